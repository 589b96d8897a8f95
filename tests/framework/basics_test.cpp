// String helpers, arrays, menus and the host's settings.

#include <gtest/gtest.h>

#include "framework/Testing.h"

namespace {

TEST(Strings, StrValLeftChr) {
  EXPECT_EQ(Str(0), "0");
  EXPECT_EQ(Str(15), "15");
  EXPECT_EQ(Str(-7), "-7");
  // Val takes the decimal number at the front, past a leading space, and gives 0 when there is
  // none. "0x10" stops at the x and "inf" is no number, so both give 0 where C's strtod would give
  // 16 and infinity.
  struct { const char* text; double value; } vals[] = {
      {"12", 12}, {" 3", 3}, {"123", 123}, {"", 0}, {"abc", 0}, {"7x", 7}, {"-2", -2}, {"1.5", 1.5}, {"0x10", 0}, {"inf", 0},
  };
  for (const auto& v : vals) EXPECT_EQ(Val(v.text), v.value) << v.text;
  EXPECT_EQ(Left("123", 2), "12");
  EXPECT_EQ(Left("1", 2), "1");
  EXPECT_EQ(Left("", 2), "");
  EXPECT_EQ(Left("ソラニカ", 2), "ソラ") << "characters, not bytes";
  EXPECT_EQ(Chr(13), "\r");
  EXPECT_EQ(Chr(58), ":");
  EXPECT_EQ(Chr(0x3000), "\u3000");
  EXPECT_EQ(CInt32(125.9), 125);
  // A value past the int32 range is held at the largest int32 instead of wrapping.
  EXPECT_EQ(CInt32(1e12), 2147483647);
}

TEST(StringArrays, CreatedEmptyBoundedAndReleased) {
  StringArray a;
  EXPECT_TRUE(a.IsNil());
  EXPECT_THROW(a(0), NilObjectException);
  a = StringArray::Create(16);
  // Create takes the last index, not a count: 16 makes seventeen elements, 0 to 16, so 17 is the
  // first index refused.
  EXPECT_EQ(a.Ubound(), 16);
  EXPECT_EQ(a(16), "");
  EXPECT_THROW(a(17), OutOfBoundsException);
  EXPECT_THROW(a(-1), OutOfBoundsException);
  a(3) = "x";
  EXPECT_EQ(a(3), "x");
  a.Release();
  EXPECT_TRUE(a.IsNil());
}

TEST(Menus, ChildrenByNameAndOrder) {
  Ref<MenuBar> bar = New<MenuBar>();
  Ref<MenuItem> file = New<MenuItem>();
  file->Name("FileMenu");
  bar->Append(file);
  Ref<MenuItem> quit = New<QuitMenuItem>();
  quit->Name("FileQuit");
  bar->Child("FileMenu")->Append(quit);
  EXPECT_EQ(bar->Count(), 1);
  EXPECT_TRUE(bar->Child("FileMenu")->Item(0)->IsQuitItem());
  EXPECT_TRUE(bar->Child("EditMenu").IsNil());
  // Menu items count from 0, so index 1 is already past the single child and gives nil, not an
  // exception.
  EXPECT_TRUE(bar->Item(1).IsNil());
}

TEST(HostSettings, SystemVersionSetting) {
  // The digits are hexadecimal with or without the 0x. The outer optional says whether the text is
  // valid, the inner whether it names a version: "none" is valid but has none. 0xFFFFFFFF fills
  // the 32 bits and becomes -1.
  struct { const char* text; bool valid; std::optional<int32_t> version; } cases[] = {
      {"0x1070", true, 0x1070}, {"1068", true, 0x1068}, {"0X850", true, 0x850}, {"none", true, std::nullopt},
      {"0xFFFFFFFF", true, -1}, {"", false, std::nullopt}, {"0x", false, std::nullopt}, {"10.7", false, std::nullopt},
      {"0x123456789", false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = ParseSystemVersionSetting(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (parsed) {
      EXPECT_EQ(*parsed, c.version) << c.text;
    }
  }
}

TEST(HostSettings, GestaltAsksTheHost) {
  fw::testing::Sandbox sandbox(0x1068);
  int32_t v = 0;
  EXPECT_TRUE(System::Gestalt("sysv", v));
  EXPECT_EQ(v, 0x1068);
  EXPECT_FALSE(System::Gestalt("cpuf", v));
  sandbox.Host().SetSystemVersion(std::nullopt);
  EXPECT_FALSE(System::Gestalt("sysv", v));
}

}  // namespace
