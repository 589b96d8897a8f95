// A complete install of the fifteen fonts of volume 1, 8 MiB of random bytes
// each, from the selection screen to "完了", against the floor of that work in
// one process: for each font, an in-kernel copy (copy_file_range) from the disc
// into a temporary folder, one from there into a fonts folder, and the unlink
// of the temporary copy.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "framework/Testing.h"
#include "install/Font_Select_Start.h"
#include "install/Mac_Font_Install_Screen.h"
#include "install/Mac_Font_Show_Screen.h"

namespace fs = std::filesystem;

namespace {

// 8u << 20 is 8,388,608 bytes, a multiple of eight, so WriteRandomFile fills the size exactly with
// 1,048,576 words of 64 bits.
constexpr size_t kFontBytes = 8u << 20;
constexpr int kFonts = 15;

// The generator is seeded by the caller, so the same seed gives the same bytes in every execution
// of the benchmark.
void WriteRandomFile(const fs::path& file, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<uint64_t> words(kFontBytes / sizeof(uint64_t));
  for (uint64_t& w : words) w = random();
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(kFontBytes));
  if (!out) bench::Fail("cannot write " + file.string());
}

// Keeps the folder itself, which the next run writes into. A folder that does not exist makes the
// iterator throw.
void Empty(const fs::path& folder) {
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
}

// The folder holds exactly the names given (with the extension), each a whole font.
void Check(const fs::path& folder, const std::vector<std::string>& names, const std::string& extension,
           const char* who) {
  // The count completes the name test below: with 15 distinct names all present and 15 items
  // counted, no other item can be there.
  size_t items = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    ++items;
    if (e.file_size() != kFontBytes) bench::Fail(std::string(who) + ": " + e.path().string() + " is not whole");
  }
  for (const std::string& n : names)
    if (!fs::exists(folder / (n + extension))) bench::Fail(std::string(who) + ": " + n + extension + " is missing");
  if (items != names.size()) bench::Fail(std::string(who) + ": the fonts folder holds other items");
}

// Copies a whole file in the kernel, as cp does on one file system.
void CopyInKernel(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) bench::Fail("floor: cannot open " + from.string() + " or " + to.string());
  struct stat st {};
  ::fstat(in, &st);
  // copy_file_range may copy less than asked, so the loop goes on with the rest. The null offsets
  // make the kernel advance both file positions by n, so each call continues where the last one
  // stopped.
  for (off_t left = st.st_size; left > 0;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
    // Zero counts as a failure too: if the source ended early, left would never reach 0 and the
    // loop would not end.
    if (n <= 0) bench::Fail("floor: copy_file_range failed on " + from.string());
    left -= n;
  }
  ::close(in);
  // Some file systems report a failed write as late as close, so the result is checked for the
  // written file.
  if (::close(out) != 0) bench::Fail("floor: cannot close " + to.string());
}

// Milliseconds spent in the three consecutive parts of one of our runs.
struct Phases {
  double select = 0, open = 0, run = 0;
  double Total() const { return select + open + run; }
};

}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::QuietPlatformNotices();
  RuntimeInit();
  const int runs = bench::Runs();
  {
    // The sandbox lives in this inner block, so it is destroyed before RuntimeExit, and the resets
    // at the block's end run while it still exists.
    fw::testing::Sandbox sandbox;
    const fs::path disc = sandbox.MakeFolder("Volumes/HOLMVERA-vol1/fonts/vol1");
    const fs::path fonts = sandbox.Root() / "Library" / "Fonts";
    const fs::path floorTemporary = sandbox.MakeFolder("floor/tmp");
    const fs::path floorFonts = sandbox.MakeFolder("floor/Fonts");

    bench::CreateModuleGlobals();
    // Loads volume 1 into the arrays made just above; the names are read from them next, so this
    // order matters.
    FONT_Name_Set::FONT_List_Other("1");
    std::vector<std::string> names;
    for (int i = 0; i < kFonts; ++i) names.push_back(FONT_Name_Set::OTF_FileName(i));
    // Adding i to the seed gives each font its own content.
    for (int i = 0; i < kFonts; ++i) WriteRandomFile(disc / names[i], 0x5eed0000u + i);

    // Ours: from the freshly opened selection screen to "完了". The agreement's
    // hand-over (volume scan, catalogue, first scan of the fonts folder) comes before.
    auto ours = [&] {
      // The reset, the emptying and the sync stay outside the clock. The sync writes out what
      // earlier runs left in memory, so that this writing does not fall into the timed part.
      fw::testing::ResetRuntime();
      Empty(fonts);
      ::sync();
      Font_Select_Start();
      Phases p;
      auto start = bench::Clock::now();
      // The word class is needed because the accessor function has the same name as the type and
      // hides it.
      class Mac_Font_Show_Screen& show = Mac_Font_Show_Screen();
      // Rows 0 to 14 get one click each; if a font was not picked, Check fails the run for its
      // missing file.
      for (int row = 0; row < kFonts; ++row) fw::testing::ClickRow(*show.Listbox1(), row);
      p.select = bench::MillisecondsSince(start);
      start = bench::Clock::now();
      fw::testing::Click(*show.PushButton1());
      class Mac_Font_Install_Screen& install = Mac_Font_Install_Screen();
      p.open = bench::MillisecondsSince(start);
      start = bench::Clock::now();
      fw::testing::Click(*install.PushButton2());
      const bool done = fw::testing::WaitUntil([&] { return install.PushButton1()->Caption() == "完了"; },
                                               std::chrono::minutes(2));
      // Read before the checks below, so that their cost stays out of the figure. After a timeout
      // the value is never used, since Fail ends the program.
      p.run = bench::MillisecondsSince(start);
      if (!done) bench::Fail("the install run did not end with \"完了\": " + install.Label1()->Text());
      Check(fonts, names, ".otf", "ours");
      // The floor pays for removing its temporary copies, so a run of ours that left one behind
      // would not have done the same work.
      if (!fs::is_empty(SpecialFolder::Temporary()->NativePath())) bench::Fail("ours: a temporary copy was left");
      return p;
    };
    auto baseline = [&] {
      Empty(floorFonts);
      ::sync();
      // Times the copies and unlinks alone; the emptying, the sync and the check stay outside, as
      // they do for ours.
      const double ms = bench::TimeMs([&] {
        for (const std::string& n : names) {
          CopyInKernel(disc / n, floorTemporary / n);
          // The disc file has no extension and the installed one does: a font N is read as N and
          // ends up as N.otf, the name Check looks for.
          CopyInKernel(floorTemporary / n, floorFonts / (n + ".otf"));
          if (::unlink((floorTemporary / n).c_str()) != 0) bench::Fail("floor: cannot unlink " + n);
        }
      });
      Check(floorFonts, names, ".otf", "floor");
      return ms;
    };
    ours();  // warm-up: the disc files come into the page cache, the widgets into use
    baseline();
    std::vector<double> select, open, run, total, floor;
    for (int r = 0; r < runs; ++r) {
      Phases p;
      // Even rounds start with ours and odd rounds with the floor, so that neither side always
      // runs on what the other left behind. With 9 runs, ours goes first five times and the floor
      // four times.
      if (r % 2) {
        floor.push_back(baseline());
        p = ours();
      } else {
        p = ours();
        floor.push_back(baseline());
      }
      select.push_back(p.select);
      open.push_back(p.open);
      run.push_back(p.run);
      total.push_back(p.Total());
    }
    // Each median is taken on its own, so the printed phases need not add up to the whole. Three
    // runs with phases 1, 1, 4 and 1, 4, 1 and 4, 1, 1 each total 6, while the three phase medians
    // are 1 and add up to 3.
    const double o = bench::Median(total), c = bench::Median(floor);
    std::printf("Installing the 15 fonts of volume 1 (8 MiB of random bytes each), against the floor\n");
    std::printf("  ours: select the 15 rows, \"インストール\", \"実行\", until the caption reads \"完了\";\n");
    std::printf("  floor: in one process, for each font copy_file_range from the disc into a temporary folder,\n");
    std::printf("  copy_file_range from there into a fonts folder, unlink of the temporary copy (same file\n");
    std::printf("  system). Median of %d runs each, interleaved; page cache warm, sync before each run.\n\n", runs);
    std::printf("  %10.1f ms  ours, the whole run\n", o);
    std::printf("  %10.1f ms    selecting the 15 rows\n", bench::Median(select));
    std::printf("  %10.1f ms    opening the install screen\n", bench::Median(open));
    std::printf("  %10.1f ms    \"実行\" to \"完了\"\n", bench::Median(run));
    std::printf("  %10.1f ms  the floor\n", c);
    // The goal is judged on the ratio of the medians: 315 ms against 300 ms is 1.05 and meets it,
    // 345 ms is 1.15 and misses it. A miss changes the printed verdict, not the exit status, which
    // stays 0.
    std::printf("\n%s\n\n", bench::Goal("install run of 15 fonts", o / c, "x the floor", 1.1).c_str());
    fw::testing::ResetRuntime();
    test_support::ResetModuleGlobals();
  }
  RuntimeExit();
  return 0;
}
