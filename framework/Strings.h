#pragma once
// The string and colour helpers that program code uses.

#include <cstdint>
#include <string>

// The decimal digits of n, with a leading "-" when negative and nothing else.
std::string Str(int32_t n);
// The number at the start of s (leading blanks skipped, decimal, optional sign,
// fraction and exponent); 0 when s does not start with a number.
double Val(const std::string& s);
// The first n characters of s (characters, not bytes, of UTF-8 text); all of s when shorter.
std::string Left(const std::string& s, int32_t n);
// The character with code point c, in UTF-8. Chr(13) is a carriage return.
std::string Chr(int32_t c);
// A double made whole the way the framework converts a double to an integer:
// the fraction is cut off, and values beyond the 32-bit range are clamped.
int32_t CInt32(double d);

struct Color {
  uint8_t Red = 0, Green = 0, Blue = 0;
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

constexpr Color RGB(int red, int green, int blue) {
  return Color{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
}
