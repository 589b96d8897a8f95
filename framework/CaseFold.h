#pragma once
// Names compared as the Mac's disks compare them: ASCII letters in either
// case are the same letter, every other byte only itself.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace CaseFold {

inline char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two names are equal once ASCII letters are folded to one case.
// Inline, since scans call it for every name of a folder.
inline bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The name with its ASCII letters folded.
std::string Folded(std::string_view name);

// A cheap sieve for looking a name up among many: its length and its last
// eight bytes with the bit that tells ASCII letters' case set. Names that are
// the Same have equal keys; names with equal keys must still be compared.
struct Key {
  uint64_t tail = 0;
  size_t size = 0;
  bool operator==(const Key&) const = default;
};
inline Key KeyOf(std::string_view name) {
  uint64_t tail = 0;
  const size_t n = name.size() < sizeof tail ? name.size() : sizeof tail;
  std::memcpy(&tail, name.data() + name.size() - n, n);
  return {tail | 0x2020202020202020ull, name.size()};
}

}  // namespace CaseFold
