// The font catalogue: loading a volume into the working arrays.
#include "catalogue/FONT_Name_Set.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "framework/Testing.h"
#include "system/OS_Check.h"

namespace {

using namespace FONT_Name_Set;

std::vector<StringArray*> AllArrays() {
  return {&OTF_FileName,    &OTF_FontName,       &OTF_NewFileName,
          &OTF_NewFontName, &OTF_SelectFileName, &OTF_SelectFontName};
}

// Puts the catalogue's globals, and the system code the load renews, back as
// they are before start-up.
void ResetModuleGlobals() {
  for (StringArray* a : AllArrays()) a->Release();
  OTF_Font_Suu = 0;
  ID_2.clear();
  OS_Error_Check::osCheck = 0;
  OS_Check::Separator1.clear();
  OS_Check::Separator2.clear();
}

// Works on the catalogue without starting the program, so the fixture creates the arrays itself
// before each test and puts the globals back after it.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 255 is the highest index, not the size: each array gets 256 elements.
    for (StringArray* a : AllArrays()) *a = StringArray::Create(255);
  }
  void TearDown() override {
    fw::testing::ResetRuntime();
    ResetModuleGlobals();
  }

  // The elements of the array from first to 255 that are not empty.
  static std::vector<int> FilledFrom(const StringArray& a, int first) {
    // Returns the indexes and not just a yes or no, so a test can also count them. A first of 0
    // covers the whole array.
    std::vector<int> filled;
    for (int i = first; i <= 255; ++i)
      if (!a(i).empty()) filled.push_back(i);
    return filled;
  }

  fw::testing::Sandbox sandbox_;
};

struct VolumeCase {
  const char* label;
  const char* argument;
  // The volume number as the load keeps it. It differs from the argument when that is longer than
  // two characters: "123" is kept as "12" and loads volume 12.
  const char* id2;
  int32_t count;
  // Counted from 0, so the last font of a volume with 10 stands at 9.
  int element;  // an element of the catalogue pair to look at
  const char* fileName;
  const char* fontName;
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.label; }

class CatalogueVolumeTest : public CatalogueTest,
                            public ::testing::WithParamInterface<VolumeCase> {};

// Checks one known pair, then that the elements below the count are filled and those from the
// count on are empty. For volume 3 that means 0 to 9 filled and 10 to 255 empty.
TEST_P(CatalogueVolumeTest, LoadsTheVolumesFontsAndNothingElse) {
  const VolumeCase& c = GetParam();
  FONT_List_Other(c.argument);

  EXPECT_EQ(ID_2, c.id2);
  // Stops the test on a wrong count, since the loop and the checks for empty elements below rely
  // on it.
  ASSERT_EQ(OTF_Font_Suu, c.count);
  EXPECT_EQ(OTF_FileName(c.element), c.fileName);
  EXPECT_EQ(OTF_FontName(c.element), c.fontName);
  for (int i = 0; i < c.count; ++i) {
    EXPECT_FALSE(OTF_FileName(i).empty()) << i;
    EXPECT_FALSE(OTF_FontName(i).empty()) << i;
  }
  EXPECT_TRUE(FilledFrom(OTF_FileName, c.count).empty());
  EXPECT_TRUE(FilledFrom(OTF_FontName, c.count).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, CatalogueVolumeTest,
    ::testing::Values(
        VolumeCase{"Volume1Element6", "1", "1", 15, 6, "CaldusStd-Medium", "カルダス Std M"},
        VolumeCase{"Volume3First", "3", "3", 10, 0, "TovrekStd-Light", "トブレク Std L"},
        VolumeCase{"Volume3Last", "3", "3", 10, 9, "VastelStd-Ultra", "バステル Std U"},
        VolumeCase{"Volume4NoUltra", "4", "4", 8, 7, "NebriskStd-Extra", "ネブリスク Std E"},
        VolumeCase{"Volume10Black", "10", "10", 1, 0, "ZelbinStd-Black", "ゼルビンブラック Std BK"},
        VolumeCase{"Volume12NoLight", "12", "12", 4, 0, "WendarStd-Medium", "ウェンダー Std M"},
        VolumeCase{"Volume13Black", "13", "13", 1, 0, "FenrowStd-Black", "フェンロウブラック Std BK"},
        VolumeCase{"Volume14HeavyBeforeUltra", "14", "14", 6, 4, "RuvenaStd-Heavy", "ルベナ Std H"},
        VolumeCase{"Volume14UltraLast", "14", "14", 6, 5, "RuvenaStd-Ultra", "ルベナ Std U"},
        VolumeCase{"Volume14DemiBold", "14", "14", 6, 2, "RuvenaStd-DemiBold", "ルベナ Std DB"},
        VolumeCase{"Volume15First", "15", "15", 5, 0, "Tesmor-AbruneStd-Light", "アブルネ Std L"},
        VolumeCase{"Volume15Last", "15", "15", 5, 4, "Tesmor-AbruneStd-Bold", "アブルネ Std B"},
        VolumeCase{"ThreeDigitsReadAsTwo", "123", "12", 4, 0, "WendarStd-Medium", "ウェンダー Std M"}),
    [](const ::testing::TestParamInfo<VolumeCase>& info) { return info.param.label; });

// Takes the numbers on either side of 1 to 15 and no number at all. The count is 0 here only
// because no volume was loaded before.
TEST_F(CatalogueTest, NumbersOutsideTheVolumesLoadNothing) {
  for (const char* argument : {"0", "16", ""}) {
    SCOPED_TRACE(argument);
    FONT_List_Other(argument);
    EXPECT_EQ(OTF_Font_Suu, 0);
    for (StringArray* a : AllArrays()) EXPECT_TRUE(FilledFrom(*a, 0).empty());
  }
}

// Volume 2 sets the count to 10. Loading "0" then empties the arrays but leaves the count at 10,
// so a count above zero does not prove that the arrays hold fonts.
TEST_F(CatalogueTest, ANumberOutsideTheVolumesKeepsTheCountOfTheLastLoad) {
  FONT_List_Other("2");
  FONT_List_Other("0");
  EXPECT_EQ(OTF_Font_Suu, 10);
  EXPECT_TRUE(FilledFrom(OTF_FileName, 0).empty());
}

// Going from 15 fonts to 5, the elements 5 to 14 would keep the names of volume 1 if the load did
// not empty them.
TEST_F(CatalogueTest, ASmallerVolumeAfterALargerOneLeavesNoFontBehind) {
  FONT_List_Other("1");
  ASSERT_EQ(OTF_Font_Suu, 15);
  FONT_List_Other("7");
  EXPECT_EQ(OTF_Font_Suu, 5);
  EXPECT_EQ(OTF_FileName(0), "TrivaneStd-Light");
  EXPECT_EQ(OTF_FontName(4), "トリバネ Std U");
  EXPECT_TRUE(FilledFrom(OTF_FileName, 5).empty());
  EXPECT_TRUE(FilledFrom(OTF_FontName, 5).empty());
}

// Fills all 256 elements of the six arrays, then loads the ten fonts of volume 5. The catalogue
// pair may keep only those ten, and the other two pairs must end up empty.
TEST_F(CatalogueTest, EveryPairIsEmptiedWhateverTheScreensLeftInIt) {
  for (StringArray* a : AllArrays())
    for (int i = 0; i <= 255; ++i) (*a)(i) = "left over " + std::to_string(i);

  FONT_List_Other("5");

  EXPECT_EQ(FilledFrom(OTF_FileName, 0).size(), 10u);
  EXPECT_TRUE(FilledFrom(OTF_FileName, 10).empty());
  EXPECT_TRUE(FilledFrom(OTF_FontName, 10).empty());
  for (StringArray* a : {&OTF_NewFileName, &OTF_NewFontName, &OTF_SelectFileName, &OTF_SelectFontName})
    EXPECT_TRUE(FilledFrom(*a, 0).empty());
}

TEST_F(CatalogueTest, LoadingRenewsTheSystemCodeAndTheSeparators) {
  // 0x1050 is the lower end of the range from 0x1050 up to but not including 0x1060, which gives
  // code 2.
  sandbox_.Host().SetSystemVersion(0x1050);
  // No volume has the number 0, which shows that the system check runs even when nothing is
  // loaded.
  FONT_List_Other("0");
  EXPECT_EQ(OS_Error_Check::osCheck, 2);
  EXPECT_EQ(OS_Check::Separator2, ":");
}

std::string Lower(std::string s) {
  // The cast is needed because tolower is undefined for negative values, which a plain char can
  // hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Loads the volumes one after another and gathers their names, so that a duplicate is found across
// volumes and not just within one.
TEST_F(CatalogueTest, TheHundredFontsAreDistinctAndNamedByTheirWeight) {
  const std::vector<std::pair<std::string, std::string>> weights = {
      {"Light", "L"}, {"Regular", "R"}, {"Medium", "M"}, {"DemiBold", "DB"}, {"Bold", "B"},
      {"Extra", "E"}, {"Ultra", "U"},   {"Heavy", "H"},  {"Black", "BK"}};
  // Fonts per volume, volume 1 first, hence the index volume - 1. They add up to 100, so a changed
  // catalogue needs this table and the totals below changed with it.
  const int32_t counts[] = {15, 10, 10, 8, 10, 10, 5, 5, 5, 1, 5, 4, 1, 6, 5};

  std::set<std::string> fileNames, fontNames;
  int total = 0;
  for (int volume = 1; volume <= 15; ++volume) {
    FONT_List_Other(std::to_string(volume));
    ASSERT_EQ(OTF_Font_Suu, counts[volume - 1]) << "volume " << volume;
    for (int i = 0; i < OTF_Font_Suu; ++i, ++total) {
      // Copies, because the next load empties the arrays.
      const std::string file = OTF_FileName(i), font = OTF_FontName(i);
      // Put in lower case first, so that two file names differing only in case count as one.
      fileNames.insert(Lower(file));
      fontNames.insert(font);
      // The weight word closing the file name and the code closing the display name agree.
      const std::string word = file.substr(file.rfind('-') + 1);
      // Both cuts search from the end: "Tesmor-AbruneStd-Light" has two hyphens and gives "Light",
      // and "アブルネ Std L" gives "L".
      const std::string code = font.substr(font.rfind(' ') + 1);
      bool matched = false;
      // Word and code have to come from the same pair: "DemiBold" with "DB" matches, while
      // "DemiBold" with "B" does not.
      for (const auto& [w, c] : weights) matched = matched || (w == word && c == code);
      EXPECT_TRUE(matched) << file << " / " << font;
      EXPECT_NE(font.find(" Std "), std::string::npos) << font;
    }
  }
  EXPECT_EQ(total, 100);
  // A set drops repeats, so a size equal to the total means that no name occurs twice.
  EXPECT_EQ(fileNames.size(), 100u);
  EXPECT_EQ(fontNames.size(), 100u);
}

}  // namespace
