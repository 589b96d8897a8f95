// Opening the font selection screen on fonts folders of growing size, against
// listing that folder once. The opening runs the installed-font scan: one
// listing of the fonts folder, then for each of the volume's 15 fonts a walk
// over every item comparing names.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "framework/Testing.h"
#include "install/Mac_Font_Show_Screen.h"

namespace fs = std::filesystem;

namespace {

// Adds empty files to the folder until it holds count of them. Their names
// look like fonts but match no catalogue font, so every walk goes to the end.
void FillTo(const fs::path& folder, int from, int count) {
  for (int i = from; i < count; ++i) {
    std::string path = (folder / ("FillerFont-" + std::to_string(i) + ".otf")).string();
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) bench::Fail("cannot make " + path);
    ::close(fd);
  }
}

double OpenSelectionScreen() {
  double ms = bench::TimeMs([] { Mac_Font_Show_Screen(); });
  // Checked outside the timing: the scan found nothing installed.
  class Mac_Font_Show_Screen& screen = Mac_Font_Show_Screen();
  if (screen.Listbox1()->ListCount() != 15 || screen.Listbox2()->ListCount() != 0)
    bench::Fail("the selection screen did not list the 15 fonts of volume 1 as still to install");
  fw::testing::ResetRuntime();
  return ms;
}

// The baseline: one listing of the folder, reading every item's name.
double ListOnce(const fs::path& folder, int expected) {
  size_t items = 0, bytes = 0;
  double ms = bench::TimeMs([&] {
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
      bytes += e.path().filename().native().size();
      ++items;
    }
  });
  if (items != static_cast<size_t>(expected) || (expected > 0 && bytes == 0))
    bench::Fail("the listing found " + std::to_string(items) + " items, not " + std::to_string(expected));
  return ms;
}

std::string PerFile(double ns) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f ns", ns);
  return buf;
}

}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::QuietPlatformNotices();
  RuntimeInit();
  const int runs = bench::Runs();
  {
    fw::testing::Sandbox sandbox;
    bench::CreateModuleGlobals();
    FONT_Name_Set::FONT_List_Other("1");
    if (FONT_Name_Set::OTF_Font_Suu != 15) bench::Fail("volume 1 did not load 15 fonts");
    const fs::path fonts = sandbox.Root() / "Library" / "Fonts";

    std::printf("Opening the font selection screen (volume 1, 15 fonts), against one listing of the fonts folder\n");
    std::printf("  ours: Mac_Font_Show_Screen() built through its accessor, installed-font scan included;\n");
    std::printf("  baseline: std::filesystem::directory_iterator over the folder, reading each name.\n");
    std::printf("  Median of %d runs each, interleaved; offscreen platform. Per file: ours (t(N) - t(0)) / N,\n", runs);
    std::printf("  the listing t(N) / N. Goal: ours at most 2 x the listing at 10,000 and 100,000 files, linear.\n\n");
    std::printf("  %8s  %12s  %12s  %7s  %13s  %13s  %s\n", "files", "ours", "listing", "ratio", "ours/file",
                "listing/file", "goal");

    const int sizes[] = {0, 1000, 10000, 100000};
    double fixed = 0;
    // Time per file at 10,000 and at 100,000 files, ours and the listing's.
    double ours10k = 0, ours100k = 0, listing10k = 0, listing100k = 0;
    std::vector<std::string> goals;
    int made = 0;
    for (int n : sizes) {
      FillTo(fonts, made, n);
      made = n;
      OpenSelectionScreen();  // warm-up: caches, first use of the widgets
      ListOnce(fonts, n);
      std::vector<double> ours, listing;
      for (int r = 0; r < runs; ++r) {
        if (r % 2) {
          listing.push_back(ListOnce(fonts, n));
          ours.push_back(OpenSelectionScreen());
        } else {
          ours.push_back(OpenSelectionScreen());
          listing.push_back(ListOnce(fonts, n));
        }
      }
      const double o = bench::Median(ours), l = bench::Median(listing);
      if (n == 0) fixed = o;
      const double ratio = l > 0 ? o / l : 0;
      std::string goal = "-";
      if (n >= 10000) {
        goal = "<= 2.0";
        goals.push_back(bench::Goal("selection screen on " + std::to_string(n) + " files", ratio,
                                    "x the listing", 2.0));
      }
      const double oursPerFile = n ? (o - fixed) * 1e6 / n : 0;
      if (n == 10000) ours10k = oursPerFile, listing10k = l * 1e6 / n;
      if (n == 100000) ours100k = oursPerFile, listing100k = l * 1e6 / n;
      std::printf("  %8d  %9.3f ms  %9.3f ms  %7.2f  %13s  %13s  %s\n", n, o, l, ratio,
                  n ? PerFile(oursPerFile).c_str() : "-", n ? PerFile(l * 1e6 / n).c_str() : "-", goal.c_str());
      std::fflush(stdout);
    }
    // The listing, linear by nature, is the yardstick: measured against it, a
    // machine that slows down between the two sizes does not pass for growth.
    const double oursGrowth = ours100k / ours10k, listingGrowth = listing100k / listing10k;
    std::printf("\n  Time per file from 10,000 to 100,000 files: ours x %.2f, the listing x %.2f.\n", oursGrowth,
                listingGrowth);
    goals.push_back(bench::Goal("selection screen, growth per file from 10,000 to 100,000 files",
                                oursGrowth / listingGrowth, "x the listing's", 1.5));
    std::printf("\n");
    for (const std::string& g : goals) std::printf("%s\n", g.c_str());
    std::printf("\n");
    test_support::ResetModuleGlobals();
  }
  RuntimeExit();
  return 0;
}
