// The shell's screens as they open: titles, sizes, controls in creation order
// with their texts and tab indexes, default buttons and the tab key's path;
// the two pictures; and a picture of every screen for the reviewer.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "resources/texts.h"
#include "screens/Mac_Cansel_Screen.h"
#include "screens/Mac_Error_Screen.h"
#include "screens/Mac_Licence_Screen.h"
#include "screens/Mac_Message_Screen.h"
#include "screens/Mac_Thanks_Screen.h"
#include "screens/Top_Screen.h"
#include "screens_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace ft = fw::testing;
using screens_test::ScreensFixture;

// What one control must look like. A null text means the text is not compared, while an empty
// string would be. The tab index is compared only for controls that are a RectControl, so for
// others the value has no effect.
struct ControlDesign {
  const char* name;
  const char* kind;
  const char* text;  // caption or text; nullptr for a control without one
  int32_t tabIndex;
};

// One screen as it must open. The part of className before the dot also names the screenshot file,
// so it must differ between rows. Labels do not appear in tabOrder although they have tab indexes.
struct ScreenDesign {
  const char* name;
  Window& (*open)();
  const char* className;
  const char* title;
  int32_t width, height;
  std::vector<ControlDesign> controls;  // in creation order
  const char* defaultButton;          // nullptr: none
  std::vector<std::string> tabOrder;  // the controls the tab key visits
};

void PrintTo(const ScreenDesign& s, std::ostream* os) { *os << s.name; }

// Creation order and tab order are separate: the agreement creates PushButton2 (index 4) before
// PushButton1 (index 3), yet the tab key visits PushButton1 first. Gaps in the indexes, such as 1
// to 4 on the welcome screen, are part of the design. The abort and unsupported windows share a
// title, so only the class name tells them apart.
const ScreenDesign kScreens[] = {
    {"Splash", []() -> Window& { return Top_Screen(); }, "Top_Screen.Top_Screen", "OpenType", 600, 450,
     {{"Timer1", "Timer", nullptr, 0}},
     nullptr, {}},
    {"Welcome", []() -> Window& { return Mac_Message_Screen(); }, "Mac_Message_Screen.Mac_Message_Screen",
     "OpenType Font", 596, 429,
     {{"Label1", "Label", "OpenType Font", 0},
      {"Label2", "Label", "この度は「ソラニカ」をご購入いただき、誠にありがとうございます。", 1},
      {"Line2", "Line", nullptr, 0},
      {"ImageWell1", "ImageWell", nullptr, 4},
      {"Label4", "Label", "NO COPY", 5},
      {"Label5", "Label", texts::kWelcomeNotice, 6},
      {"Label6", "Label", "HOLMVERA", 7},
      {"PushButton1", "PushButton", "次へ", 8},
      {"PushButton2", "PushButton", "中止", 9},
      {"Label7", "Label",
       "●このインストーラを実行する前に、必ずCDドライブに、\r"
       "　「ソラニカ」CDディスクをセットしてください。",
       10}},
     "PushButton1", {"PushButton1", "PushButton2"}},
    {"Agreement", []() -> Window& { return Mac_Licence_Screen(); }, "Mac_Licence_Screen.Mac_Licence_Screen",
     "フォントソフトウェア使用許諾契約書", 620, 430,
     {{"Label1", "Label", "以下のフォントソフトウェア使用許諾契約書をお読みください。", 0},
      {"TextArea1", "TextArea", texts::kLicenceAgreement, 1},
      {"Label2", "Label",
       "このフォントソフトウェア使用許諾契約書に同意する場合は「同意する」をクリックしてください。\r"
       "同意されない場合は、「同意しない」をクリックしてインストーラを終了してください。\r"
       "同意されない場合は、ソラニカは使用できません。",
       2},
      {"PushButton2", "PushButton", "同意しない", 4},
      {"PushButton1", "PushButton", "同意する", 3}},
     "PushButton1", {"TextArea1", "PushButton1", "PushButton2"}},
    {"Abort", []() -> Window& { return Mac_Cansel_Screen(); }, "Mac_Cansel_Screen.Mac_Cansel_Screen",
     "インストール中断の確認", 330, 133,
     {{"PushButton1", "PushButton", "いいえ", 0},
      {"PushButton2", "PushButton", "はい", 1},
      {"StaticText1", "Label", "インストールを中断します。\rよろしいですか。", 2}},
     "PushButton2", {"PushButton1", "PushButton2"}},
    {"Unsupported", []() -> Window& { return Mac_Error_Screen(); }, "Mac_Error_Screen.Mac_Error_Screen",
     "インストール中断の確認", 330, 280,
     {{"PushButton1", "PushButton", "終了", 0},
      {"StaticText1", "Label", "このインストーラは、\r MacOS 10.7.x Lion 専用です。", 2},
      {"StaticText11", "Label",
       "お使いのPCが\rMacOS 10.6.x 以前の場合は、\rフォントCDの中に入っている\r正規のインストーラをご使用ください。",
       3}},
     "PushButton1", {"PushButton1"}},
    {"Finished", []() -> Window& { return Mac_Thanks_Screen(); }, "Mac_Thanks_Screen.Mac_Thanks_Screen",
     "インストールの終了", 596, 428,
     {{"Label1", "Label", "フォントをインストールした場合は、", 0},
      {"Label3", "Label", "●ユーザー登録を行っていただきますようお願いいたします。", 2},
      {"Label4", "Label",
       "ユーザー登録は、パッケージに同梱のハガキにてお願いいたします。\r\r"
       "ユーザー登録が無い場合は、弊社よりのサポートが受けられませんので、\r"
       "あらかじめご了承いただけますようお願いいたします。",
       3},
      {"Label5", "Label", "今後とも弊社製品をよろしくお願いいたします。", 4},
      {"PushButton1", "PushButton", "了解", 5},
      {"Label2", "Label", "コンピューターを再起動してください。", 1}},
     nullptr, {"PushButton1"}},
};

// The kind comes from the control's type, not its name, so StaticText1 counts as a Label. A type
// not tried here gives "other", which matches no row and makes the test fail.
std::string KindOf(const Ref<Control>& c) {
  if (c.As<Label>()) return "Label";
  if (c.As<PushButton>()) return "PushButton";
  if (c.As<TextArea>()) return "TextArea";
  if (c.As<Line>()) return "Line";
  if (c.As<ImageWell>()) return "ImageWell";
  if (c.As<Timer>()) return "Timer";
  return "other";
}

// The empty result for other kinds is not compared as long as their rows carry a null text.
std::string TextOf(const Ref<Control>& c) {
  if (auto l = c.As<Label>()) return l->Text();
  if (auto b = c.As<PushButton>()) return b->Caption();
  if (auto t = c.As<TextArea>()) return t->Text();
  return "";
}

// Splits at carriage returns and keeps empty lines between them: "a\r\rb" gives "a", "" and "b". A
// text that ends in a carriage return gets no extra line, so "a\r" gives just "a", and an empty
// text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The search runs in the condition, and start moves past the carriage return found, so after the
  // loop start marks the text behind the last one.
  for (size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 1)
    lines.push_back(text.substr(start, cr - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class ScreenDesignTest : public ScreensFixture, public ::testing::WithParamInterface<ScreenDesign> {};

TEST_P(ScreenDesignTest, OpensWithItsDesign) {
  const ScreenDesign& s = GetParam();
  Window& w = s.open();

  EXPECT_EQ(w.FullClassName(), s.className);
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Title(), s.title);
  EXPECT_EQ(w.Width(), s.width);
  EXPECT_EQ(w.Height(), s.height);

  std::vector<std::string> names;
  for (const auto& c : w.Controls()) names.push_back(c->Name());
  std::vector<std::string> expected;
  for (const ControlDesign& c : s.controls) expected.push_back(c.name);
  // Comparing the whole list catches extra, missing and reordered controls, which the lookups by
  // name below would not.
  EXPECT_EQ(names, expected) << "creation order";

  for (const ControlDesign& want : s.controls) {
    SCOPED_TRACE(want.name);
    Ref<Control> c = w.ControlByName(want.name);
    // Ends the test here when the control is missing, before the lines below use it.
    ASSERT_FALSE(c.IsNil());
    EXPECT_EQ(KindOf(c), want.kind);
    if (want.text) {
      EXPECT_EQ(TextOf(c), want.text);
    }
    if (auto rc = c.As<RectControl>()) {
      EXPECT_EQ(rc->TabIndex(), want.tabIndex);
    }
    if (auto b = c.As<PushButton>()) {
      // The null check comes first because building a string from a null pointer is undefined; the
      // "Finished" row has no default button. The conversion to string makes this compare the
      // characters and not two pointers.
      EXPECT_EQ(b->Default(), s.defaultButton && want.name == std::string(s.defaultButton));
      EXPECT_FALSE(b->Cancel());
    }
  }

  EXPECT_EQ(ft::TabOrder(w), s.tabOrder);
}

TEST_P(ScreenDesignTest, Screenshot) {
  const ScreenDesign& s = GetParam();
  Window& w = s.open();
  // Gives the window time to handle its pending events before the picture is taken. It is far
  // below the splash timer's 3000 ms, so the splash is still the screen on view.
  ft::Pump(std::chrono::milliseconds(50));
  const std::string className = s.className;
  // "Top_Screen.Top_Screen" has its dot at position 10, so the file is Top_Screen.png.
  fs::path png = fs::path(OTF_SCREENSHOT_DIR) / (className.substr(0, className.find('.')) + ".png");
  EXPECT_TRUE(ft::Screenshot(w, png)) << png;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenDesignTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenDesign>& info) { return std::string(info.param.name); });

using ScreenTextTest = ScreensFixture;

TEST_F(ScreenTextTest, WelcomeNoticeAndDiscRequestKeepTheirLines) {
  class Mac_Message_Screen& w = Mac_Message_Screen();
  EXPECT_EQ(Lines(w.Label5()->Text()).size(), 3u);
  std::vector<std::string> request = Lines(w.Label7()->Text());
  ASSERT_EQ(request.size(), 2u);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the line has this prefix.
  EXPECT_EQ(request[1].rfind("\u3000", 0), 0u) << "the second line starts with a full-width blank";
  EXPECT_EQ(w.Label7()->TextColor(), RGB(0xBB, 0x03, 0x03));
}

TEST_F(ScreenTextTest, UnsupportedNoticeKeepsItsLeadingBlankAndRed) {
  class Mac_Error_Screen& w = Mac_Error_Screen();
  std::vector<std::string> lines = Lines(w.StaticText1()->Text());
  ASSERT_EQ(lines.size(), 2u);
  // This blank is an ordinary one, unlike the full-width blank in the welcome screen's request.
  EXPECT_EQ(lines[1].rfind(" MacOS", 0), 0u);
  EXPECT_EQ(w.StaticText1()->TextColor(), RGB(0xBA, 0x00, 0x00));
  EXPECT_EQ(Lines(w.StaticText11()->Text()).size(), 4u);
}

TEST_F(ScreenTextTest, AgreementTextHasSixtyFiveLinesEachEndedByACarriageReturn) {
  const std::string text = Mac_Licence_Screen().TextArea1()->Text();
  EXPECT_EQ(text, texts::kLicenceAgreement);
  // With the check of the last character below, 65 carriage returns mean 65 complete lines and no
  // open one after them.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 65);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Calling back on an empty string is undefined, so the test must stop here if there is no text.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\r');
  // The user can type into the agreement, and the flow test for declining it depends on that.
  EXPECT_FALSE(Mac_Licence_Screen().TextArea1()->ReadOnly());
}

TEST_F(ScreenTextTest, SplashTimerFiresOnceAfterThreeSeconds) {
  Ref<Timer> t = Top_Screen().Timer1();
  // The flow tests rely on these values: they expect the welcome screen no sooner than 3000 ms and
  // wait 3400 ms to see that a closed splash opens nothing.
  EXPECT_EQ(t->Mode(), 1);
  EXPECT_EQ(t->Period(), 3000);
}

using PictureTest = ScreensFixture;

TEST_F(PictureTest, SplashAndWelcomeShowTheCachedPictures) {
  Ref<Picture> backdrop = Top_Screen().Backdrop();
  ASSERT_FALSE(backdrop.IsNil());
  // Compares the pointers, not the pixels: the window and the function must hold the same picture
  // object, which a second read of the file would not give.
  EXPECT_EQ(backdrop.get(), Quorrel().get()) << "read once and kept";

  Ref<Picture> emblem = Mac_Message_Screen().ImageWell1()->Image();
  ASSERT_FALSE(emblem.IsNil());
  EXPECT_EQ(emblem.get(), mark().get());
  EXPECT_GT(emblem->Width(), 0);
}

TEST_F(PictureTest, MissingPicturesLeaveTheScreensPlainAndAreTriedAgain) {
  fs::path empty = sandbox_.MakeFolder("EmptyResources");
  // The folder is switched before any picture is used, because one already kept would hide that
  // the files are missing. The fixture clears both picture caches after a test, so none is carried
  // over from an earlier one.
  sandbox_.Host().SetResourcesFolder(empty);

  class Top_Screen& splash = Top_Screen();
  EXPECT_TRUE(splash.Visible());
  EXPECT_TRUE(splash.Backdrop().IsNil());
  EXPECT_FALSE(splash.Timer1().IsNil());

  class Mac_Message_Screen& welcome = Mac_Message_Screen();
  EXPECT_TRUE(welcome.Visible());
  EXPECT_TRUE(welcome.ImageWell1()->Image().IsNil());
  // The rest of the screen must be built as usual, so a missing picture may not cut short the
  // creation of the other controls.
  EXPECT_EQ(welcome.PushButton1()->Caption(), "次へ");
  EXPECT_EQ(welcome.Label4()->Text(), "NO COPY");

  // Once the files are there again, the next use reads them.
  sandbox_.Host().SetResourcesFolder({});
  // A failed read must not be kept as the answer: both pictures were nil above, and the same
  // functions have to deliver them now.
  EXPECT_FALSE(mark().IsNil());
  EXPECT_FALSE(Quorrel().IsNil());
}

TEST_F(PictureTest, NoResourcesFolderAtAllLeavesThePicturesNil) {
  // Here the folder itself does not exist, whereas the test above uses one that exists but is
  // empty. Both must end in a nil picture and not in an exception.
  sandbox_.Host().SetResourcesFolder(sandbox_.Root() / "NoSuchFolder");
  EXPECT_TRUE(mark().IsNil());
  EXPECT_TRUE(Quorrel().IsNil());
}

}  // namespace
