#pragma once
// What the tests of start-up, shut-down and the menu bar share: a sandboxed
// startup volume, and every global of the program back as it was before start-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Installer.h"
#include "app/MenuBar1.h"
#include "framework/Testing.h"
#include "tests/support/module_globals.h"

namespace app_test {

using test_support::CatalogueArrays;

inline void ResetModuleGlobals() {
  test_support::ResetModuleGlobals();
  MenuBar1_implicitInstance = nullptr;
}

class AppFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    fw::testing::ResetRuntime();
    ResetModuleGlobals();
  }

  fw::testing::Sandbox sandbox_;
};

inline std::vector<std::string> VisibleNames() {
  std::vector<std::string> names;
  for (Window* w : fw::testing::VisibleWindows()) names.push_back(w->FullClassName());
  return names;
}

}  // namespace app_test
