/*
 * Converts between numbers and text and cuts or builds UTF-8 strings, answering unusable input
 * with 0, an empty string or a clamped value instead of an exception.
 */
#include "framework/Strings.h"

#include <cmath>
#include <cstdlib>
#include <limits>

std::string Str(int32_t n) { return std::to_string(n); }

double Val(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  const char* start = s.c_str() + i;
  // Only decimal numbers: hex floats, "inf" and "nan" read as 0.
  const char* p = start;
  if (*p == '+' || *p == '-') ++p;
  // p[1] is read only after a dot, so the look-ahead stops at the closing NUL; "" and "-" give 0.
  if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return 0;
  if (*p == '0' && (p[1] == 'x' || p[1] == 'X')) return 0;
  char* end = nullptr;
  double v = std::strtod(start, &end);
  return end == start ? 0 : v;
}

std::string Left(const std::string& s, int32_t n) {
  if (n <= 0) return {};
  size_t i = 0;
  for (int32_t count = 0; i < s.size() && count < n; ++count) {
    ++i;  // past the first byte of the character, then its continuation bytes
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

std::string Chr(int32_t c) {
  std::string out;
  auto u = static_cast<uint32_t>(c);
  // The unsigned cast makes a negative c huge, so the first test rejects it too; surrogates have
  // no UTF-8 form.
  if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return out;
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    // Three bytes: 0x20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

int32_t CInt32(double d) {
  // NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}
