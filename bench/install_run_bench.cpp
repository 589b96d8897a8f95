// A complete install of the fifteen fonts of volume 1, 8 MiB of random bytes
// each, from the selection screen to "完了", against the floor of that work in
// one process. For each font: an in-kernel copy (copy_file_range) from the disc
// into a temporary folder, not flushed; one from there into an unnamed file in
// the fonts folder, its data flushed (fdatasync) before it takes its name; the
// unlink of the temporary copy. After the last font, the fonts folder itself is
// flushed (fsync), so that the new names are on the disk as well.
//
// Once with empty fonts folders, and once with 10,000 other files in ours and
// in the floor's, where any work per font that grows with the folder shows.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

constexpr size_t kFontBytes = 8u << 20;
constexpr int kFonts = 15;
// The other files of a full fonts folder: empty, and never a catalogue font's name.
constexpr const char* kOtherPrefix = "FillerFont-";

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

bool IsOther(const fs::path& item) { return item.filename().string().starts_with(kOtherPrefix); }

// Adds other files to the folder until it holds count of them.
void MakeOthers(const fs::path& folder, int count) {
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%05d.otf", kOtherPrefix, i);
    const int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ::close(fd) != 0) bench::Fail("cannot make " + (folder / name).string());
  }
}

// Takes away everything but the other files.
void Empty(const fs::path& folder) {
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (!IsOther(e.path())) fs::remove_all(e.path());
}

// The folder holds exactly the names given (with the extension), each a whole
// font, beside the other files.
void Check(const fs::path& folder, const std::vector<std::string>& names, const std::string& extension, int others,
           const char* who) {
  size_t items = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    ++items;
    if (e.file_size() != (IsOther(e.path()) ? 0 : kFontBytes))
      bench::Fail(std::string(who) + ": " + e.path().string() + " is not whole");
  }
  for (const std::string& n : names)
    if (!fs::exists(folder / (n + extension))) bench::Fail(std::string(who) + ": " + n + extension + " is missing");
  if (items != names.size() + static_cast<size_t>(others))
    bench::Fail(std::string(who) + ": the fonts folder holds other items");
}

// Copies all of in to out in the kernel, as cp does on one file system.
void CopyAll(int in, int out, const fs::path& from) {
  struct stat st {};
  if (::fstat(in, &st) != 0) bench::Fail("floor: cannot stat " + from.string());
  for (off_t left = st.st_size; left > 0;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
    if (n <= 0) bench::Fail("floor: copy_file_range failed on " + from.string());
    left -= n;
  }
}

// The temporary copy: nothing of it needs to outlive the run, so it is not flushed.
void CopyToTemporary(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) bench::Fail("floor: cannot open " + from.string() + " or " + to.string());
  CopyAll(in, out, from);
  ::close(in);
  if (::close(out) != 0) bench::Fail("floor: cannot close " + to.string());
}

// The copy into the fonts folder, as an install must make it: written where
// nobody sees it, and given its name only once its data is on the disk.
void CopyIntoFolder(const fs::path& from, int folder, const std::string& name) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  std::string part;
  if (out < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a hidden name, renamed at the end.
    part = "." + name + ".part";
    out = ::openat(folder, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  }
  if (in < 0 || out < 0) bench::Fail("floor: cannot open " + from.string() + " or a file for " + name);
  CopyAll(in, out, from);
  ::close(in);
  if (::fdatasync(out) != 0) bench::Fail("floor: cannot flush " + name);
  const std::string unnamed = "/proc/self/fd/" + std::to_string(out);
  const bool named = part.empty() ? ::linkat(AT_FDCWD, unnamed.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                                  : ::renameat(folder, part.c_str(), folder, name.c_str()) == 0;
  if (!named) bench::Fail("floor: cannot name " + name);
  if (::close(out) != 0) bench::Fail("floor: cannot close " + name);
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
    fw::testing::Sandbox sandbox;
    const fs::path disc = sandbox.MakeFolder("Volumes/HOLMVERA-vol1/fonts/vol1");
    const fs::path fonts = sandbox.Root() / "Library" / "Fonts";
    const fs::path floorTemporary = sandbox.MakeFolder("floor/tmp");
    const fs::path floorFonts = sandbox.MakeFolder("floor/Fonts");

    bench::CreateModuleGlobals();
    FONT_Name_Set::FONT_List_Other("1");
    std::vector<std::string> names;
    for (int i = 0; i < kFonts; ++i) names.push_back(FONT_Name_Set::OTF_FileName(i));
    for (int i = 0; i < kFonts; ++i) WriteRandomFile(disc / names[i], 0x5eed0000u + i);

    std::printf("Installing the 15 fonts of volume 1 (8 MiB of random bytes each), against the floor\n");
    std::printf("  ours: select the 15 rows, \"インストール\", \"実行\", until the caption reads \"完了\";\n");
    std::printf("  floor: in one process, for each font copy_file_range from the disc into a temporary folder\n");
    std::printf("  (not flushed), copy_file_range from there into an unnamed file in the fonts folder (O_TMPFILE),\n");
    std::printf("  fdatasync, linkat to its name, unlink of the temporary copy; after the last font, fsync of the\n");
    std::printf("  fonts folder (same file system). Each with the fonts folder empty, and holding 10,000 other\n");
    std::printf("  (empty) files. Median of %d runs each, interleaved; page cache warm, sync before each run.\n", runs);
    std::printf("  Phases of ours: selecting the 15 rows, opening the install screen, \"実行\" to \"完了\".\n\n");
    std::printf("  %11s  %10s  %10s  %10s  %10s  %10s  %6s  %s\n", "other files", "ours", "selecting", "opening",
                "running", "floor", "ratio", "goal");

    std::vector<std::string> goals;
    for (const int others : {0, 10000}) {
      MakeOthers(fonts, others);
      MakeOthers(floorFonts, others);

      // Ours: from the freshly opened selection screen to "完了". The agreement's
      // hand-over (volume scan, catalogue, first scan of the fonts folder) comes before.
      auto ours = [&] {
        fw::testing::ResetRuntime();
        Empty(fonts);
        ::sync();
        Font_Select_Start();
        Phases p;
        auto start = bench::Clock::now();
        class Mac_Font_Show_Screen& show = Mac_Font_Show_Screen();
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
        p.run = bench::MillisecondsSince(start);
        if (!done) bench::Fail("the install run did not end with \"完了\": " + install.Label1()->Text());
        Check(fonts, names, ".otf", others, "ours");
        if (!fs::is_empty(SpecialFolder::Temporary()->NativePath())) bench::Fail("ours: a temporary copy was left");
        return p;
      };
      auto baseline = [&] {
        Empty(floorFonts);
        ::sync();
        const double ms = bench::TimeMs([&] {
          const int folder = ::open(floorFonts.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          if (folder < 0) bench::Fail("floor: cannot open " + floorFonts.string());
          for (const std::string& n : names) {
            CopyToTemporary(disc / n, floorTemporary / n);
            CopyIntoFolder(floorTemporary / n, folder, n + ".otf");
            if (::unlink((floorTemporary / n).c_str()) != 0) bench::Fail("floor: cannot unlink " + n);
          }
          if (::fsync(folder) != 0) bench::Fail("floor: cannot flush " + floorFonts.string());
          ::close(folder);
        });
        Check(floorFonts, names, ".otf", others, "floor");
        return ms;
      };
      ours();  // warm-up: the disc files come into the page cache, the widgets into use
      baseline();
      std::vector<double> select, open, run, total, floor;
      for (int r = 0; r < runs; ++r) {
        Phases p;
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
      const double o = bench::Median(total), c = bench::Median(floor);
      std::printf("  %11d  %7.1f ms  %7.1f ms  %7.1f ms  %7.1f ms  %7.1f ms  %6.2f  <= 1.1\n", others, o,
                  bench::Median(select), bench::Median(open), bench::Median(run), c, o / c);
      std::fflush(stdout);
      goals.push_back(bench::Goal(others ? "install run of 15 fonts, " + std::to_string(others) +
                                               " other files in the fonts folder"
                                         : std::string("install run of 15 fonts"),
                                  o / c, "x the floor", 1.1));
    }
    std::printf("\n");
    for (const std::string& g : goals) std::printf("%s\n", g.c_str());
    std::printf("\n");
    fw::testing::ResetRuntime();
    test_support::ResetModuleGlobals();
  }
  RuntimeExit();
  return 0;
}
