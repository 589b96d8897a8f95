#include "resources/texts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kIdeographicSpace = "\u3000";
constexpr std::string_view kFullWidthColon = "\uFF1A";
constexpr std::string_view kDiamond = "\u25C7";
constexpr std::string_view kFullWidthCloseParen = "\uFF09";
constexpr std::string_view kFullWidthDigits[] = {
    "\uFF11", "\uFF12", "\uFF13", "\uFF14", "\uFF15", "\uFF16", "\uFF17",
};

// Number of code points in a UTF-8 string (continuation bytes don't count).
std::size_t CodePoints(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Splits at carriage returns. A text that ends in a carriage return gives no
// trailing empty piece, so "a\rb\r" and "a\rb" both give {"a", "b"}.
std::vector<std::string> SplitAtCr(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto cr = text.find('\r');
    lines.emplace_back(text.substr(0, cr));
    if (cr == std::string_view::npos) break;
    text.remove_prefix(cr + 1);
  }
  return lines;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// True for lines that begin like "１）": a full-width digit (U+FF10..U+FF19)
// followed by a full-width closing parenthesis.
bool StartsWithNumberedItem(std::string_view line) {
  if (line.size() < 6) return false;
  const auto third = static_cast<unsigned char>(line[2]);
  return line.substr(0, 2) == "\xEF\xBC" && third >= 0x90 && third <= 0x99 &&
         line.substr(3, 3) == kFullWidthCloseParen;
}

class LicenceAgreement : public ::testing::Test {
 protected:
  const std::string_view text_ = texts::kLicenceAgreement;
  const std::vector<std::string> lines_ = SplitAtCr(text_);

  // Line numbers count from 1, as in the printed agreement.
  const std::string& Line(int number) const { return lines_.at(number - 1); }
};

TEST_F(LicenceAgreement, IsSixtyFiveCrTerminatedLinesWithoutLineFeeds) {
  EXPECT_EQ(text_.find('\n'), std::string_view::npos);
  ASSERT_FALSE(text_.empty());
  EXPECT_EQ(text_.back(), '\r') << "the last line must end in a CR too";
  EXPECT_EQ(lines_.size(), 65u);

  int blank = 0;
  for (const auto& line : lines_) blank += line.empty() ? 1 : 0;
  EXPECT_EQ(blank, 14);

  const auto length = CodePoints(text_);
  EXPECT_GE(length, 2300u);
  EXPECT_LE(length, 2700u);
}

TEST_F(LicenceAgreement, OpensWithParagraphAndTermsHeading) {
  ASSERT_EQ(lines_.size(), 65u);
  for (int number = 1; number <= 4; ++number) {
    EXPECT_FALSE(Line(number).empty()) << "line " << number;
  }
  EXPECT_TRUE(StartsWith(Line(1), kIdeographicSpace));
  EXPECT_FALSE(StartsWith(Line(1).substr(kIdeographicSpace.size()),
                          kIdeographicSpace));
  EXPECT_TRUE(Line(5).empty());
  EXPECT_EQ(CodePoints(Line(6)), 18u) << Line(6);
  EXPECT_TRUE(Line(7).empty());
}

TEST_F(LicenceAgreement, NamesMakerProductAndDiscSet) {
  for (std::string_view name : {"タマリス", "ソラニカ", "HOLMVERA"}) {
    EXPECT_NE(text_.find(name), std::string_view::npos) << name;
  }
  // The maker is named in the terms themselves, not only in the opening.
  std::string terms;
  for (std::size_t i = 7; i < lines_.size(); ++i) terms += lines_[i];
  EXPECT_NE(terms.find("タマリス"), std::string::npos);
}

enum class Items { kNone, kDiamond, kNumbered };

struct Clause {
  const char* number;  // as written in the heading
  int heading;         // line of the heading
  int last;            // last line of the clause
  Items items;
  int first_item;      // first item line, when the clause has items
};

std::ostream& operator<<(std::ostream& os, const Clause& clause) {
  return os << "clause at line " << clause.heading;
}

// Clauses 1-5 are numbered in full-width digits, 6-11 in half-width digits,
// 12 and 13 as a full-width one followed by a half-width digit.
const Clause kClauses[] = {
    {"\uFF11", 8, 9, Items::kNone, 0},
    {"\uFF12", 11, 17, Items::kDiamond, 14},
    {"\uFF13", 19, 26, Items::kDiamond, 21},
    {"\uFF14", 28, 29, Items::kNone, 0},
    {"\uFF15", 31, 39, Items::kNumbered, 33},
    {"6", 41, 42, Items::kNone, 0},
    {"7", 44, 45, Items::kNone, 0},
    {"8", 47, 48, Items::kNone, 0},
    {"9", 50, 51, Items::kNone, 0},
    {"10", 53, 55, Items::kNumbered, 54},
    {"11", 57, 58, Items::kNone, 0},
    {"\uFF11" "2", 60, 61, Items::kNone, 0},
    {"\uFF11" "3", 63, 65, Items::kNone, 0},
};

class LicenceClause : public LicenceAgreement,
                      public ::testing::WithParamInterface<Clause> {};

TEST_P(LicenceClause, HeadingBodyItemsAndSeparator) {
  const Clause& clause = GetParam();
  ASSERT_EQ(lines_.size(), 65u);

  const std::string& heading = Line(clause.heading);
  const std::string prefix = std::string(clause.number) + std::string(kFullWidthColon);
  EXPECT_TRUE(StartsWith(heading, prefix)) << heading;
  EXPECT_GT(heading.size(), prefix.size()) << "heading has no subject";
  EXPECT_EQ(heading.find(' '), std::string::npos) << heading;
  EXPECT_EQ(heading.find(kIdeographicSpace), std::string::npos) << heading;

  // The line before every heading is the blank that closes the previous part.
  EXPECT_TRUE(Line(clause.heading - 1).empty());

  for (int number = clause.heading + 1; number <= clause.last; ++number) {
    const std::string& line = Line(number);
    EXPECT_FALSE(line.empty()) << "line " << number;

    const bool is_item =
        clause.items != Items::kNone && number >= clause.first_item;
    const bool diamond = StartsWith(line, kDiamond);
    EXPECT_EQ(diamond, is_item && clause.items == Items::kDiamond)
        << "line " << number << ": " << line;

    if (is_item && clause.items == Items::kNumbered) {
      const int index = number - clause.first_item;
      ASSERT_LT(index, static_cast<int>(std::size(kFullWidthDigits)));
      const std::string marker =
          std::string(kFullWidthDigits[index]) + std::string(kFullWidthCloseParen);
      EXPECT_TRUE(StartsWith(line, marker)) << "line " << number << ": " << line;
    } else {
      EXPECT_FALSE(StartsWithNumberedItem(line))
          << "line " << number << ": " << line;
    }
  }

  if (clause.last < 65) {
    EXPECT_TRUE(Line(clause.last + 1).empty())
        << "no blank line after " << clause;
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllClauses, LicenceClause, ::testing::ValuesIn(kClauses),
    [](const ::testing::TestParamInfo<Clause>& info) {
      return "Clause" + std::to_string(info.index + 1);
    });

TEST(WelcomeNotice, IsThreeNonEmptyLinesSeparatedByCr) {
  const std::string_view text = texts::kWelcomeNotice;
  EXPECT_EQ(text.find('\n'), std::string_view::npos);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\r') << "no break after the last line";

  const auto lines = SplitAtCr(text);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) EXPECT_FALSE(line.empty());
}

}  // namespace
