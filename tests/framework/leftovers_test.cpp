// What killed runs leave behind, and its removal by the next run.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

#include "framework/Leftovers.h"
#include "framework/TemporaryFolder.h"
#include "framework/Testing.h"
#include "tests/framework/files_fixture.h"
#include "tests/framework/shims/file_system_faults.h"
#include "tests/support/helpers.h"

namespace fs = std::filesystem;
namespace faults = file_system_faults;
using fw::detail::Leftover;
using fw::detail::Maker;

namespace fw::detail {
// GoogleTest finds PrintTo by the namespace of its argument's type, so this must stand in
// fw::detail, where Leftover is declared.
void PrintTo(Leftover kind, std::ostream* os) { *os << (kind == Leftover::PartFile ? "PartFile" : "TemporaryFolder"); }
}  // namespace fw::detail

namespace {

using files_test::FilesTest;

using test_support::Contents;
using test_support::Names;

std::string KindName(Leftover kind) { return kind == Leftover::PartFile ? "PartFile" : "TemporaryFolder"; }

// What a killed run left is removed by the next one, what a live run holds is
// not: part files beside a copy's target, and temporary folders of runs.
TEST_F(FilesTest, LeftoversOfGoneRunsAreRemovedAndThoseOfLiveOnesStay) {
  fs::path fonts = sandbox.Root() / "Library/Fonts";
  fs::path elsewhere = sandbox.WriteFile("elsewhere/keep", "keep me");
  sandbox.WriteFile("Library/Fonts/.Gone.otf.abcdefghij.part", "part of a font");
  fs::path live = sandbox.WriteFile("Library/Fonts/.Live.otf.0123456789.part", "being written");
  // This name lacks the ten-character middle part of the two above, so the sweep must leave it
  // although it begins with a dot and ends in .part.
  sandbox.WriteFile("Library/Fonts/.notes.part", "not a part file's name");
  fs::path liveTemp = sandbox.MakeFolder("tmp/otf-installer-live000001");
  fs::path goneTemp = sandbox.MakeFolder("tmp/otf-installer-gone000001");
  sandbox.WriteFile("tmp/otf-installer-gone000001/Font-Light", "a whole font");
  // The link leads to the folder holding "keep". Removing the gone run's folder must remove the
  // link itself and not go through it.
  fs::create_directory_symlink(elsewhere.parent_path(), goneTemp / "link");
  // A live run holds its files locked.
  int liveFd = ::open(live.c_str(), O_RDONLY);
  // A lock of flock belongs to the open file, not to the process. Another open of the same entry
  // therefore meets this lock even from within this test, which lets one process play both runs.
  int liveTempFd = ::open(liveTemp.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
  ASSERT_EQ(::flock(liveTempFd, LOCK_EX), 0);

  // The first call has to clear tmp and the second the fonts folder the copy goes to, so both must
  // come after the locks are taken.
  Ref<FolderItem> temp = SpecialFolder::Temporary();
  GetFolderItem("DISC:fonts:vol3:Font-Light")->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));

  EXPECT_EQ(Names(fonts), (std::vector<std::string>{".Live.otf.0123456789.part", ".notes.part", "Font-Light.otf"}));
  // The new folder's name is not known beforehand, so the expected names are sorted to match the
  // listing.
  std::vector<std::string> temporaries{"otf-installer-live000001", temp->NativePath().filename().string()};
  std::sort(temporaries.begin(), temporaries.end());
  EXPECT_EQ(Names(sandbox.Root() / "tmp"), temporaries);
  EXPECT_EQ(Contents(elsewhere), "keep me") << "a link in a removed folder is not followed";
  ::close(liveFd);
  ::close(liveTempFd);
}

// ---------------------------------------------------------------------------
// One sweep for both kinds: the name tells whether a process of this machine
// that made the entry still runs; for another machine's entry, or one whose
// name tells no maker, the lock does; where there are no locks, such an entry stays.

enum class Who { GoneProcess, ThisProcess, OtherMachine, Untold };
// Held means that the test keeps an exclusive lock during the sweep; NotOffered makes every flock
// fail with ENOLCK.
enum class Lock { Free, Held, NotOffered };

struct SweepCase {
  const char* label;
  Who who;
  Lock lock;
  // Whether the sweep is expected to delete the entry.
  bool removed;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.label; }

class SweepTest : public FilesTest, public ::testing::WithParamInterface<std::tuple<Leftover, SweepCase>> {
 protected:
  void TearDown() override {
    // Faults hold for the whole process, so they are cleared before the fixture cleans up and
    // before another test starts.
    faults::Set({});
    FilesTest::TearDown();
  }
};

// A process of this machine that has ended.
Maker GoneProcess() {
  // The child leaves through _exit, which skips the exit handlers and stream flushes inherited
  // from the test program. The parent then waits for it, because an ended child that is not waited
  // for still occupies its process number.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Starting from this process's own maker keeps the machine the same, so that only the process
  // number tells the two apart.
  Maker m = fw::detail::ThisProcess();
  m.pid = child;
  return m;
}

// Builds one entry with the name and lock state of the case, sweeps its folder once and looks at
// what remains.
TEST_P(SweepTest, RemovesWhatNobodyAliveHolds) {
  const auto& [kind, c] = GetParam();
  const fs::path folder = sandbox.MakeFolder("leftovers");
  Maker maker = fw::detail::ThisProcess();
  if (c.who == Who::GoneProcess) maker = GoneProcess();
  // Flipping one bit is enough to make another machine. The process number is still that of this
  // live process, so a sweep that looked at the number alone would wrongly keep OtherMachineGone.
  if (c.who == Who::OtherMachine) maker.machine ^= 1;
  std::string name = fw::detail::LeftoverName(kind, "Font-Light.otf", maker);
  if (c.who == Who::Untold) {
    name = kind == Leftover::PartFile ? ".Font-Light.otf.abcdefghij.part" : "otf-installer-abcdefghij";
  }
  // A name the sweep does not recognise would stay for that reason alone, and the cases expecting
  // an entry to stay would pass without testing anything.
  ASSERT_TRUE(fw::detail::NameOf(kind, name)) << name;
  const fs::path entry = folder / name;
  if (kind == Leftover::PartFile) {
    sandbox.WriteFile(fs::relative(entry, sandbox.Root()), "part of a font");
  } else {
    sandbox.WriteFile(fs::relative(entry / "Font-Light", sandbox.Root()), "a whole font");
  }
  // The entry is opened in every case but locked only for Held. The lock must be taken before the
  // faults are set, since they act on this process's flock calls too.
  const int held = ::open(entry.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  if (c.lock == Lock::Held) {
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
  }
  faults::Faults f;
  if (c.lock == Lock::NotOffered) f.locks = ENOLCK;
  faults::Set(f);

  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  fw::detail::Sweep(fd, kind);
  ::close(fd);
  ::close(held);

  // The vector holds zero or one copy of the name: an empty folder if the entry should go,
  // otherwise just that entry.
  EXPECT_EQ(Names(folder), std::vector<std::string>(c.removed ? 0 : 1, name));
}

// Two kinds times nine cases give 18 tests.
INSTANTIATE_TEST_SUITE_P(
    Leftovers, SweepTest,
    ::testing::Combine(::testing::Values(Leftover::PartFile, Leftover::TemporaryFolder),
                       ::testing::Values(SweepCase{"GoneProcess", Who::GoneProcess, Lock::Free, true},
                                         SweepCase{"GoneProcessWithoutLocks", Who::GoneProcess, Lock::NotOffered, true},
                                         SweepCase{"LiveProcessNotYetLocked", Who::ThisProcess, Lock::Free, false},
                                         SweepCase{"LiveProcessWithoutLocks", Who::ThisProcess, Lock::NotOffered, false},
                                         SweepCase{"OtherMachineLocked", Who::OtherMachine, Lock::Held, false},
                                         SweepCase{"OtherMachineGone", Who::OtherMachine, Lock::Free, true},
                                         SweepCase{"OtherMachineWithoutLocks", Who::OtherMachine, Lock::NotOffered, false},
                                         SweepCase{"UntoldLocked", Who::Untold, Lock::Held, false},
                                         SweepCase{"UntoldGone", Who::Untold, Lock::Free, true})),
    [](const ::testing::TestParamInfo<std::tuple<Leftover, SweepCase>>& info) {
      // GoogleTest allows only letters, digits and underscores here, and each name must be unique,
      // as in PartFile_UntoldGone.
      return KindName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).label;
    });

// ---------------------------------------------------------------------------
// Many runs start together, each sweeping the folder and then making its own
// entry in it: no run's sweep takes another's entry, whether they run on this
// machine or on several that share the folder (where only locks tell).

class RunsStartingTogetherTest : public FilesTest, public ::testing::WithParamInterface<std::tuple<Leftover, bool>> {};

TEST_P(RunsStartingTogetherTest, KeepTheirEntries) {
  const auto [kind, manyMachines] = GetParam();
  // 16 runs in each of 20 rounds give 320 chances per parameter for one run to sweep away
  // another's entry.
  constexpr int kRuns = 16, kRounds = 20;
  const fs::path folder = sandbox.MakeFolder("shared");
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Three pipes keep the processes in step. Closing go starts the runs, each run writes one byte
    // to made, and closing check lets them compare and leave.
    int go[2], made[2], check[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(made), 0);
    ASSERT_EQ(::pipe(check), 0);
    std::vector<pid_t> runs;
    for (int k = 0; k < kRuns; ++k) {
      const pid_t pid = ::fork();
      // The child must close its own copies of the writing ends of go and check. A pipe reports
      // its end only when no process has the writing end open, so a copy kept here would leave the
      // reads below waiting forever.
      if (pid == 0) {
        ::close(go[1]);
        ::close(made[0]);
        ::close(check[1]);
        // Each child has its own copy of the faults after the fork, so every run can answer with a
        // different host name, machine-0 to machine-15.
        if (manyMachines) {
          faults::Faults f;
          f.hostName = "machine-" + std::to_string(k);
          faults::Set(f);
        }
        // No byte ever arrives: the read returns at end of file once the parent closes go.
        char byte;
        ::read(go[0], &byte, 1);  // all start at once
        std::string name;
        int fd;
        // Declared outside the branch so that the temporary folder and its lock last until the
        // check. On failure the name is empty and fd is -1, which counts as lost.
        std::unique_ptr<fw::detail::LockedTemporary> temporary;
        if (kind == Leftover::TemporaryFolder) {
          temporary = fw::detail::MakeTemporary(folder);
          name = temporary ? temporary->folder.filename().string() : std::string();
          fd = temporary ? temporary->lock : -1;
        } else {
          const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
          fw::detail::Sweep(parent, kind);
          // MakeLeftover hands back the chosen name through its last argument and a descriptor as
          // its result.
          fd = fw::detail::MakeLeftover(parent, kind, "Font-Light.otf", name);
        }
        ::write(made[1], "m", 1);
        ::read(check[0], &byte, 1);  // until every run has made its entry
        // An open descriptor outlives the removal of its name. Comparing inode numbers shows that
        // the name still leads to the entry this run made, not to nothing or to another one.
        struct stat held {}, named {};
        const bool kept = fd >= 0 && ::fstat(fd, &held) == 0 && ::stat((folder / name).c_str(), &named) == 0 &&
                          held.st_ino == named.st_ino;
        ::_exit(kept ? 0 : 1);  // the entry stays for the round's end; no destructor runs
      }
      runs.push_back(pid);
    }
    ::close(go[0]);
    ::close(made[1]);
    ::close(check[0]);
    ::close(go[1]);
    char byte;
    // Waits for one byte from each run. The parent has closed its own writing end, so if a run
    // dies early these reads meet the end of the pipe instead of hanging.
    for (int k = 0; k < kRuns; ++k) ::read(made[0], &byte, 1);
    ::close(check[1]);
    for (pid_t pid : runs) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      // A run ended by a signal counts as lost just like one that exits with 1.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++lost;
    }
    ::close(made[0]);
    // All runs have ended by now, so the folder can be emptied and the next round starts without
    // old entries.
    fs::remove_all(folder);
    fs::create_directory(folder);
  }
  EXPECT_EQ(lost, 0) << "of " << kRuns * kRounds << " runs";
}

// Two kinds, each on one machine and on many, give four tests.
INSTANTIATE_TEST_SUITE_P(Leftovers, RunsStartingTogetherTest,
                         ::testing::Combine(::testing::Values(Leftover::PartFile, Leftover::TemporaryFolder),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Leftover, bool>>& info) {
                           return KindName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_OnManyMachines" : "_OnOneMachine");
                         });

}  // namespace
