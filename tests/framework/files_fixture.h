#pragma once
// A throw-away startup volume with one disc file and an empty fonts folder.

#include <gtest/gtest.h>

#include "framework/Testing.h"

namespace files_test {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox.WriteFile("Volumes/DISC/fonts/vol3/Font-Light", "glyphs");
    sandbox.MakeFolder("Library/Fonts");
  }
  void TearDown() override { fw::testing::ResetRuntime(); }
  fw::testing::Sandbox sandbox;
};

}  // namespace files_test
