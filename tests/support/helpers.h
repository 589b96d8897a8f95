#pragma once
// Small looks at files and lists that many tests take.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/framework.h"

namespace test_support {

// The bytes of a file; empty when it cannot be read.
inline std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every name in a folder, hidden ones too, sorted; none when it is missing.
inline std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The installed names of fonts: each file name followed by ".otf", sorted.
inline std::vector<std::string> Otf(std::vector<std::string> files) {
  for (auto& f : files) f += ".otf";
  std::sort(files.begin(), files.end());
  return files;
}

// The process holds a file open in the folder: a copy into it is under way.
inline bool WritingInto(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path target = std::filesystem::read_symlink(it->path(), ec);
    if (!ec && target.parent_path() == folder && !std::filesystem::is_directory(target, ec)) return true;
  }
  return false;
}

// The rows of a one-column list, top to bottom.
inline std::vector<std::string> Rows(const Listbox& list) {
  std::vector<std::string> rows;
  for (int32_t r = 0; r < list.ListCount(); ++r) rows.push_back(list.Cell(r, 0));
  return rows;
}

}  // namespace test_support
