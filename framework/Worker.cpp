#include "framework/Worker.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "framework/Runtime.h"

namespace fw::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Most calls take microseconds: both sides look for a while before they sleep,
// so that a quick call costs no trip through the scheduler.
constexpr auto kSpin = std::chrono::microseconds(60);
// How long clean-up code may wait for a call while its handler unwinds.
constexpr auto kCleanUpWait = std::chrono::seconds(1);

struct Task {
  std::function<void()> work;
  std::exception_ptr error;
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::condition_variable finished;
};

struct WorkerThread {
  std::mutex mutex;
  std::condition_variable wake;
  std::shared_ptr<Task> task;
  std::atomic<bool> pending{false};
};

// The workers not busy now. Never destroyed: a worker that still waits on a
// drive when the program ends must find it there, should its call return.
struct Pool {
  std::mutex mutex;
  std::vector<WorkerThread*> idle;
};
Pool& ThePool() {
  static auto* pool = new Pool;
  return *pool;
}

// Set on the workers: work that a worker's work asks for runs right there.
thread_local bool t_onWorker = false;

void Serve(WorkerThread* w) {
  t_onWorker = true;
  // The quit signals go to the window's thread: a worker may sit in a wait
  // that no signal breaks, and a handler there would never run.
  sigset_t quits;
  sigemptyset(&quits);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quits, sig);
  ::pthread_sigmask(SIG_BLOCK, &quits, nullptr);
  for (;;) {
    std::shared_ptr<Task> task;
    for (const auto until = Clock::now() + kSpin; !w->pending.load(std::memory_order_acquire) && Clock::now() < until;)
      std::this_thread::yield();
    {
      std::unique_lock<std::mutex> lock(w->mutex);
      w->wake.wait(lock, [&] { return w->pending.load(); });
      task = std::move(w->task);
      w->pending = false;
    }
    try {
      task->work();
    } catch (...) {
      task->error = std::current_exception();
    }
    task->work = nullptr;  // what it captured goes here, not on a caller that gave up
    {
      std::lock_guard<std::mutex> lock(task->mutex);
      task->done.store(true, std::memory_order_release);
    }
    task->finished.notify_all();
    task.reset();
    std::lock_guard<std::mutex> lock(ThePool().mutex);
    ThePool().idle.push_back(w);
  }
}

// An idle worker, or a new one; nil when no thread can be made.
WorkerThread* TakeWorker() {
  Pool& pool = ThePool();
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.idle.empty()) {
      WorkerThread* w = pool.idle.back();
      pool.idle.pop_back();
      return w;
    }
  }
  auto* w = new WorkerThread;
  try {
    std::thread(Serve, w).detach();
  } catch (const std::system_error&) {
    delete w;
    return nullptr;
  }
  return w;
}

}  // namespace

void OffThread(std::function<void()> work, std::chrono::milliseconds grace) {
  if (t_onWorker) {
    work();
    return;
  }
  WorkerThread* w = TakeWorker();
  if (!w) {
    work();  // no thread to be had: better late than not at all
    return;
  }
  auto task = std::make_shared<Task>();
  task->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->task = task;
    w->pending.store(true, std::memory_order_release);
  }
  w->wake.notify_one();
  for (const auto until = Clock::now() + kSpin; !task->done.load(std::memory_order_acquire) && Clock::now() < until;)
    std::this_thread::yield();
  if (std::uncaught_exceptions() > 0) {
    // Cleaning up after a handler that stopped: the yield would only raise
    // again, so the work is waited for, but not for long.
    std::unique_lock<std::mutex> lock(task->mutex);
    if (!task->finished.wait_for(lock, kCleanUpWait, [&] { return task->done.load(); })) throw Abandoned{};
  }
  while (!task->done.load(std::memory_order_acquire)) {
    try {
      Yield();
    } catch (const Abandoned&) {
      std::unique_lock<std::mutex> lock(task->mutex);
      if (!task->finished.wait_for(lock, grace, [&] { return task->done.load(); })) throw;
      break;
    }
    std::unique_lock<std::mutex> lock(task->mutex);
    task->finished.wait_for(lock, std::chrono::milliseconds(4), [&] { return task->done.load(); });
  }
  if (task->error) std::rethrow_exception(task->error);
}

}  // namespace fw::detail
