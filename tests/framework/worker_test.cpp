// Work handed to a worker while the window's thread yields: results and
// errors come back, the events go on meanwhile, and a stop ends the wait.

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "framework/Testing.h"
#include "framework/Worker.h"

namespace ft = fw::testing;
using fw::detail::OffThread;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class WorkerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    release_.set_value();  // lets a worker still held end its work
    ft::ResetRuntime();
  }
  // Work that waits until the test ends, as a call on a dead drive does.
  std::function<int()> Stalled() {
    return [held = held_] {
      held.wait();
      return 0;
    };
  }
  std::promise<void> release_;
  std::shared_future<void> held_ = release_.get_future().share();
};

TEST_F(WorkerTest, ResultsAndErrorsComeBack) {
  EXPECT_EQ(OffThread([] { return 7; }), 7);
  EXPECT_NE(OffThread([] { return std::this_thread::get_id(); }), std::this_thread::get_id());
  EXPECT_THROW(OffThread([]() -> int { throw std::runtime_error("drive"); }), std::runtime_error);
  EXPECT_EQ(OffThread([] { return OffThread([] { return std::this_thread::get_id(); }) == std::this_thread::get_id(); }),
            true)
      << "work asked for by a worker's work runs on that worker";
}

TEST_F(WorkerTest, EventsGoOnWhileTheWorkWaits) {
  bool fired = false;
  QTimer::singleShot(10, [&] { fired = true; });
  OffThread([] { std::this_thread::sleep_for(100ms); });
  EXPECT_TRUE(fired);
}

// A stop during work that never ends raises at once; work that ends just
// after the stop counts, and the next yield raises instead.
struct StopCase {
  const char* name;
  std::chrono::milliseconds workTakes;  // after the stop; -1: never
  bool raises;
};

class WorkerStopTest : public WorkerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WorkerStopTest, AQuitEndsTheWaitUnlessTheWorkIsAboutToEnd) {
  const StopCase& c = GetParam();
  std::atomic<bool> stopped{false};
  QTimer::singleShot(20, [&] {
    Quit(0);
    stopped = true;
  });
  auto stall = Stalled();
  const auto work = [&, stall]() -> int {
    while (!stopped) std::this_thread::sleep_for(1ms);
    if (c.workTakes.count() < 0) return stall();
    std::this_thread::sleep_for(c.workTakes);
    return 1;
  };
  const auto start = Clock::now();
  bool raised = false;
  try {
    EXPECT_EQ(OffThread(work), 1);
  } catch (const Abandoned&) {
    raised = true;
  }
  EXPECT_EQ(raised, c.raises);
  EXPECT_LT(Clock::now() - start, 1s);
  if (!c.raises) {
    EXPECT_THROW(Yield(), Abandoned);
  }
  // Another worker serves the next call while the first still waits.
  ft::ResetRuntime();
  EXPECT_EQ(OffThread([] { return 2; }), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerStopTest,
                         ::testing::Values(StopCase{"NeverEnds", -1ms, true},
                                           StopCase{"EndsWithinTheGrace", 30ms, false},
                                           StopCase{"EndsPastTheGrace", 600ms, true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Clean-up after a stopped handler: quick work is waited for, a stall is not.
TEST_F(WorkerTest, CleanUpWhileUnwindingWaitsASecondAtMost) {
  struct CleanUp {
    std::function<void()> work;
    bool& done;
    bool& raised;
    ~CleanUp() {
      try {
        OffThread(work);
        done = true;
      } catch (const Abandoned&) {
        raised = true;
      }
    }
  };
  Quit(0);
  for (bool stalls : {false, true}) {
    bool done = false, raised = false;
    auto stall = Stalled();
    const auto start = Clock::now();
    try {
      CleanUp cleanUp{stalls ? std::function<void()>([stall] { stall(); })
                             : std::function<void()>([] { std::this_thread::sleep_for(50ms); }),
                      done, raised};
      throw Abandoned{};
    } catch (const Abandoned&) {
    }
    EXPECT_EQ(done, !stalls);
    EXPECT_EQ(raised, stalls);
    EXPECT_LT(Clock::now() - start, 2s);
  }
}

}  // namespace
