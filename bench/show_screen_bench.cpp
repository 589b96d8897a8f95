// Opening the font selection screen on fonts folders of growing size, against
// one raw readdir pass over that folder, which is what the opening itself must
// do at the least. The opening runs the installed-font scan: one listing of the
// fonts folder, each item's name looked up among the volume's 15 fonts.
//
// Three kinds of folder: names that differ from every catalogue font's at the
// first letter; names as long as a catalogue font's that share all but their
// last six letters with it, the hardest for a comparison from the front; and
// names as long as a catalogue font's that end as it does ("-Bold.otf") and
// differ in the middle, which a sieve on the length and the ending lets
// through to the full comparison.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "framework/Testing.h"
#include "install/Mac_Font_Show_Screen.h"

namespace fs = std::filesystem;

namespace {

enum class Names { Distinct, SharedPrefix, SharedEnding };

const char* Describe(Names kind) {
  switch (kind) {
    case Names::Distinct: return "differ at the first letter";
    case Names::SharedPrefix: return "share all but six letters";
    case Names::SharedEnding: return "differ in six letters in the middle";
  }
  return "";
}

// The i-th filler name: never a catalogue font's installed name.
std::string FillerName(Names kind, int i) {
  char digits[16];
  if (kind == Names::Distinct) {
    std::snprintf(digits, sizeof digits, "%d", i);
    return std::string("FillerFont-") + digits + ".otf";
  }
  const std::string stem = FONT_Name_Set::OTF_FileName(i % FONT_Name_Set::OTF_Font_Suu);
  std::snprintf(digits, sizeof digits, "%06d", i % 1000000);
  if (kind == Names::SharedPrefix) return stem.substr(0, stem.size() - 6) + digits + ".otf";
  // The six letters before the weight, so that the length and the last eight
  // bytes stay the catalogue name's: "CaldusStd-Bold" gives "Cal000007-Bold".
  const size_t weight = stem.rfind('-');
  if (weight == std::string::npos || weight < 6) bench::Fail("no family of six letters before the weight: " + stem);
  return stem.substr(0, weight - 6) + digits + stem.substr(weight) + ".otf";
}

// Adds empty files to the folder until it holds count of them.
void FillTo(const fs::path& folder, Names kind, int from, int count) {
  for (int i = from; i < count; ++i) {
    std::string path = (folder / FillerName(kind, i)).string();
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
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

// The baseline: one readdir pass over the folder, reading every item's name.
double ReaddirOnce(const fs::path& folder, int expected) {
  size_t items = 0, bytes = 0;
  double ms = bench::TimeMs([&] {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
      bytes += std::strlen(e->d_name);
      ++items;
    }
    ::closedir(dir);
  });
  items -= 2;  // "." and ".."
  if (items != static_cast<size_t>(expected) || bytes == 0)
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

    std::printf("Opening the font selection screen (volume 1, 15 fonts), against one readdir pass over the\n");
    std::printf("fonts folder\n");
    std::printf("  ours: Mac_Font_Show_Screen() built through its accessor, installed-font scan included;\n");
    std::printf("  baseline: opendir, readdir until the end reading each name (strlen), closedir.\n");
    std::printf("  Median of %d runs each, interleaved; offscreen platform. Per file: ours (t(N) - t(0)) / N,\n", runs);
    std::printf("  readdir t(N) / N. Goal: ours at most 1.3 x readdir at 100,000 and 300,000 files, and the time\n");
    std::printf("  per file growing from 100,000 to 300,000 files no more than readdir's (at most 1.3 x).\n");

    std::vector<std::string> goals;
    for (Names kind : {Names::Distinct, Names::SharedPrefix, Names::SharedEnding}) {
      const char* label = Describe(kind);
      std::printf("\n  File names that %s, e.g. \"%s\"\n", label, FillerName(kind, 7).c_str());
      std::printf("  %8s  %12s  %12s  %7s  %13s  %13s  %s\n", "files", "ours", "readdir", "ratio", "ours/file",
                  "readdir/file", "goal");
      // A fresh folder: one that held many names may stay as large as it was.
      fs::remove_all(fonts);
      fs::create_directory(fonts);
      const int sizes[] = {0, 10000, 100000, 300000};
      double fixed = 0, ours100k = 0, ours300k = 0, readdir100k = 0, readdir300k = 0;
      int made = 0;
      for (int n : sizes) {
        FillTo(fonts, kind, made, n);
        made = n;
        OpenSelectionScreen();  // warm-up: caches, first use of the widgets
        ReaddirOnce(fonts, n);
        std::vector<double> ours, readdir;
        for (int r = 0; r < runs; ++r) {
          if (r % 2) {
            readdir.push_back(ReaddirOnce(fonts, n));
            ours.push_back(OpenSelectionScreen());
          } else {
            ours.push_back(OpenSelectionScreen());
            readdir.push_back(ReaddirOnce(fonts, n));
          }
        }
        const double o = bench::Median(ours), l = bench::Median(readdir);
        if (n == 0) fixed = o;
        const double ratio = n && l > 0 ? o / l : 0;
        std::string goal = "-";
        if (n >= 100000) {
          goal = "<= 1.3";
          goals.push_back(bench::Goal(std::string("selection screen on ") + std::to_string(n) + " files (names that " +
                                          label + ")",
                                      ratio, "x readdir", 1.3));
        }
        const double oursPerFile = n ? (o - fixed) * 1e6 / n : 0, readdirPerFile = n ? l * 1e6 / n : 0;
        if (n == 100000) ours100k = oursPerFile, readdir100k = readdirPerFile;
        if (n == 300000) ours300k = oursPerFile, readdir300k = readdirPerFile;
        std::printf("  %8d  %9.3f ms  %9.3f ms  %7s  %13s  %13s  %s\n", n, o, l,
                    n ? (std::to_string(ratio).substr(0, 4)).c_str() : "-", n ? PerFile(oursPerFile).c_str() : "-",
                    n ? PerFile(readdirPerFile).c_str() : "-", goal.c_str());
        std::fflush(stdout);
      }
      // readdir, linear by nature, is the yardstick: measured against it, a
      // machine that slows down between the two sizes does not pass for growth.
      const double oursGrowth = ours300k / ours100k, readdirGrowth = readdir300k / readdir100k;
      std::printf("  Time per file from 100,000 to 300,000 files: ours x %.2f, readdir x %.2f.\n", oursGrowth,
                  readdirGrowth);
      goals.push_back(bench::Goal(std::string("selection screen, growth per file from 100,000 to 300,000 files "
                                              "(names that ") + label + ")",
                                  oursGrowth / readdirGrowth, "x readdir's", 1.3));
    }
    std::printf("\n");
    for (const std::string& g : goals) std::printf("%s\n", g.c_str());
    std::printf("\n");
    test_support::ResetModuleGlobals();
  }
  RuntimeExit();
  return 0;
}
