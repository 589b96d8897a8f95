// SIGTERM, SIGINT and SIGHUP end the program as its quit item does: the event
// loop ends, the shut-down steps run and the temporary folder goes. A signal
// handler may do next to nothing, so it only writes a byte to a pipe that the
// event loop watches. A second one ends the program at once, as it ends a
// terminal program, for when the first cannot get through (the window's
// thread stuck); the next run sweeps what the killed one left.

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "framework/Internal.h"

namespace fw::detail {

namespace {

int g_pipe[2] = {-1, -1};
QPointer<QSocketNotifier> g_notifier;

// Counted in a lock-free atomic, which a signal handler may use.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int sig) {
  const int saved = errno;
  if (g_received.fetch_add(1) > 0) {
    // Dies of the signal once the handler returns and it is unblocked.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    ::raise(sig);
  } else {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

void InstallQuitSignals() {
  if (g_notifier || !QCoreApplication::instance()) return;
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char bytes[64];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    Quit(0);
  });
  g_notifier = notifier;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started with it ignored (nohup): it stays so
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int other : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&sa.sa_mask, other);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace fw::detail
