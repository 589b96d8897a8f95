#pragma once
// What the tests of the shell's screens share: a sandboxed startup volume, the
// module arrays created as start-up creates them, and everything these screens
// touch put back afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Testing.h"
#include "tests/support/module_globals.h"

namespace screens_test {

using ScreensFixture = test_support::ProgramFixture;

// The program's windows on the screen, by class name.
inline std::vector<std::string> VisibleNames() {
  std::vector<std::string> names;
  for (Window* w : fw::testing::VisibleWindows()) names.push_back(w->FullClassName());
  return names;
}

inline bool IsLive(const char* className) {
  for (Window* w : fw::testing::LiveWindows())
    if (w->FullClassName() == className) return true;
  return false;
}

}  // namespace screens_test
