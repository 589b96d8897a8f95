#include "framework/CaseFold.h"

#include <algorithm>
#include <cstring>

namespace CaseFold {

bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

std::string Folded(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = Fold(c);
  return s;
}

Key KeyOf(std::string_view name) {
  uint64_t tail = 0;
  const size_t n = std::min<size_t>(sizeof tail, name.size());
  std::memcpy(&tail, name.data() + name.size() - n, n);
  return {tail | 0x2020202020202020ull, name.size()};
}

}  // namespace CaseFold
