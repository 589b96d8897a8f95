#include "catalogue/FONT_Name_Set.h"

#include <array>
#include <vector>

#include "system/OS_Check.h"

namespace FONT_Name_Set {

StringArray OTF_FileName;
StringArray OTF_FontName;
StringArray OTF_NewFileName;
StringArray OTF_NewFontName;
StringArray OTF_SelectFileName;
StringArray OTF_SelectFontName;
int32_t OTF_Font_Suu = 0;
std::string ID_2;

namespace {

// A weight has a word, written in the file name, and a code, written in the
// display name.
enum Weight { Light, Regular, Medium, DemiBold, Bold, Extra, Ultra, Heavy, Black };

struct WeightNames {
  const char* word;
  const char* code;
};

constexpr WeightNames kWeights[] = {
    {"Light", "L"}, {"Regular", "R"}, {"Medium", "M"}, {"DemiBold", "DB"}, {"Bold", "B"},
    {"Extra", "E"}, {"Ultra", "U"},   {"Heavy", "H"},  {"Black", "BK"},
};

// A family gives one font per weight: file name "stem-Word", display name
// "stem Std CODE".
struct Family {
  const char* fileStem;
  const char* displayStem;
  std::vector<Weight> weights;
};

const std::vector<Weight> kFiveWeights{Light, Medium, Bold, Extra, Ultra};

// The volumes' families in catalogue order; volume N is element N - 1.
const std::array<std::vector<Family>, 15> kVolumes{{
    /* 1 */ {{"SorbelStd", "ソルベル", kFiveWeights},
             {"CaldusStd", "カルダス", kFiveWeights},
             {"OstrelStd", "オストレル", kFiveWeights}},
    /* 2 */ {{"ZelbinStd", "ゼルビン", kFiveWeights}, {"UlvaniStd", "ウルバニ", kFiveWeights}},
    /* 3 */ {{"TovrekStd", "トブレク", kFiveWeights}, {"VastelStd", "バステル", kFiveWeights}},
    /* 4 */ {{"DremloStd", "ドレムロ", {Light, Medium, Bold, Extra}},
             {"NebriskStd", "ネブリスク", {Light, Medium, Bold, Extra}}},
    /* 5 */ {{"FenrowStd", "フェンロウ", kFiveWeights}, {"BexorStd", "ベクソル", kFiveWeights}},
    /* 6 */ {{"KorranStd", "コラン", kFiveWeights}, {"PavlenStd", "パブレン", kFiveWeights}},
    /* 7 */ {{"TrivaneStd", "トリバネ", kFiveWeights}},
    /* 8 */ {{"ElmotStd", "エルモット", kFiveWeights}},
    /* 9 */ {{"JaskenStd", "ヤスケン", kFiveWeights}},
    // The Black weights of volumes 2 and 5 come on discs of their own, under
    // their family's file stem but a display stem of their own.
    /* 10 */ {{"ZelbinStd", "ゼルビンブラック", {Black}}},
    /* 11 */ {{"HuvestStd", "フベスト", kFiveWeights}},
    /* 12 */ {{"WendarStd", "ウェンダー", {Medium, Bold, Extra, Ultra}}},
    /* 13 */ {{"FenrowStd", "フェンロウブラック", {Black}}},
    /* 14 */ {{"RuvenaStd", "ルベナ", {Regular, Medium, DemiBold, Bold, Heavy, Ultra}}},
    /* 15 */ {{"Tesmor-AbruneStd", "アブルネ", {Light, Regular, Medium, DemiBold, Bold}}},
}};

void LoadVolume(int volume) {
  const std::vector<Family>& families = kVolumes[volume - 1];
  int32_t count = 0;
  for (const Family& f : families) count += static_cast<int32_t>(f.weights.size());
  OTF_Font_Suu = count;

  int32_t i = 0;
  for (const Family& f : families)
    for (Weight w : f.weights) OTF_FileName(i++) = std::string(f.fileStem) + "-" + kWeights[w].word;
  i = 0;
  for (const Family& f : families)
    for (Weight w : f.weights)
      OTF_FontName(i++) = std::string(f.displayStem) + " Std " + kWeights[w].code;
}

}  // namespace

void Font_Name_01() { LoadVolume(1); }
void Font_Name_02() { LoadVolume(2); }
void Font_Name_03() { LoadVolume(3); }
void Font_Name_04() { LoadVolume(4); }
void Font_Name_05() { LoadVolume(5); }
void Font_Name_06() { LoadVolume(6); }
void Font_Name_07() { LoadVolume(7); }
void Font_Name_08() { LoadVolume(8); }
void Font_Name_09() { LoadVolume(9); }
void Font_Name_10() { LoadVolume(10); }
void Font_Name_11() { LoadVolume(11); }
void Font_Name_12() { LoadVolume(12); }
void Font_Name_13() { LoadVolume(13); }
void Font_Name_14() { LoadVolume(14); }
void Font_Name_15() { LoadVolume(15); }

void FONT_List_Other(const std::string& volume) {
  // Renews the system code and the path separators that later steps read.
  OS_Check::OS_Check();

  for (int32_t i = 0; i <= 255; ++i) {
    OTF_FileName(i) = "";
    OTF_FontName(i) = "";
    OTF_NewFileName(i) = "";
    OTF_NewFontName(i) = "";
    OTF_SelectFileName(i) = "";
    OTF_SelectFontName(i) = "";
    Yield();
  }

  ID_2 = Left(volume, 2);
  const int32_t n = CInt32(Val(ID_2));

  static void (*const kTables[])() = {
      Font_Name_01, Font_Name_02, Font_Name_03, Font_Name_04, Font_Name_05,
      Font_Name_06, Font_Name_07, Font_Name_08, Font_Name_09, Font_Name_10,
      Font_Name_11, Font_Name_12, Font_Name_13, Font_Name_14, Font_Name_15,
  };
  if (n >= 1 && n <= 15) kTables[n - 1]();
}

}  // namespace FONT_Name_Set
