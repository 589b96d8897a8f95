// The main of every test program: real widgets on Qt's offscreen platform.

#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

#include "framework/Testing.h"

int main(int argc, char** argv) {
  // Forced here, not only in the test's environment: test discovery runs the
  // program at build time too, with nothing set.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  // The tests own the Qt application, so that a run of the whole program inside
  // a test leaves it for the next test.
  QApplication app(argc, argv);
  RuntimeInit();
  int status = RUN_ALL_TESTS();
  fw::testing::ResetRuntime();
  return status;
}
