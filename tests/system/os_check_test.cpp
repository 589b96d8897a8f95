// The system-version check: the system code for each answer of the system, and
// the path separators it leaves behind.

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "framework/Testing.h"
#include "system/OS_Check.h"

namespace {

void ResetModuleGlobals() {
  OS_Error_Check::osCheck = 0;
  OS_Check::Separator1.clear();
  OS_Check::Separator2.clear();
}

class OSCheckTest : public ::testing::Test {
 protected:
  void TearDown() override {
    fw::testing::ResetRuntime();
    ResetModuleGlobals();
  }

  // Runs the check with the system answering v (nothing: no answer).
  int32_t CheckWith(std::optional<int32_t> v) {
    sandbox_.Host().SetSystemVersion(v);
    return OS_Check::OS_Check();
  }

  fw::testing::Sandbox sandbox_;
};

struct Answer {
  const char* name;
  std::optional<int32_t> version;
  int32_t code;
};

void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

const Answer kAnswers[] = {
    {"MacOS850", 0x850, 0},
    {"MacOS851", 0x851, 1},
    {"MacOS9Last", 0x9FF, 1},
    {"MacOS10Pre", 0xA00, 0},
    {"MacOSX1010", 0x1010, 2},
    {"MacOSX106Last", 0x106F, 2},
    {"MacOSX1070", 0x1070, 222},
    {"MacOSX1080", 0x1080, 222},
    {"HighestPositive", std::numeric_limits<int32_t>::max(), 222},
    {"TopBitSet", static_cast<int32_t>(0x80001070u), 0},
    {"MinusOne", -1, 0},
    {"Zero", 0, 0},
    {"NoAnswer", std::nullopt, 0},
};

class OSCheckAnswerTest : public OSCheckTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(OSCheckAnswerTest, CodeIsReturnedAndLeftInTheGlobal) {
  const Answer& a = GetParam();
  EXPECT_EQ(CheckWith(a.version), a.code);
  EXPECT_EQ(OS_Error_Check::osCheck, a.code);
  EXPECT_EQ(OS_Check::Separator1, ":");
  EXPECT_EQ(OS_Check::Separator2, ":");
}

INSTANTIATE_TEST_SUITE_P(Answers, OSCheckAnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

// Whole bands of answers: 10.0.x is not provided for, and the six ranges of
// 10.1 to 10.6.x meet without a gap.
TEST_F(OSCheckTest, EveryAnswerOfABandGivesItsCode) {
  struct Band {
    int32_t first, last, code;
  };
  const Band bands[] = {
      {0x1000, 0x100F, 0},
      {0x1010, 0x106F, 2},
      {0x851, 0x9FF, 1},
  };
  for (const Band& b : bands) {
    for (int32_t v = b.first; v <= b.last; ++v) {
      SCOPED_TRACE(::testing::Message() << std::hex << "sysv 0x" << v);
      EXPECT_EQ(CheckWith(v), b.code);
    }
  }
}

TEST_F(OSCheckTest, SeparatorsAndCodeBeforeAndAfterTheFirstCheck) {
  EXPECT_EQ(OS_Error_Check::osCheck, 0);
  EXPECT_EQ(OS_Check::Separator1, "");
  EXPECT_EQ(OS_Check::Separator2, "");

  CheckWith(std::nullopt);

  EXPECT_EQ(OS_Error_Check::osCheck, 0);
  EXPECT_EQ(OS_Check::Separator1, ":");
  EXPECT_EQ(OS_Check::Separator2, ":");
}

// Each check starts again from nothing: a later check that gets no answer
// does not keep what an earlier one found.
TEST_F(OSCheckTest, EachCheckStartsFromNothing) {
  EXPECT_EQ(CheckWith(0x1070), 222);
  EXPECT_EQ(CheckWith(0x1070), 222);
  EXPECT_EQ(CheckWith(std::nullopt), 0);
  EXPECT_EQ(OS_Error_Check::osCheck, 0);
  EXPECT_EQ(CheckWith(0x1060), 2);
}

}  // namespace
