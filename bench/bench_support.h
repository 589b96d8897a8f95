#pragma once
// What the benchmarks share: a clock, medians, a fixed layout for the figures
// they print, and the module globals made as start-up makes them.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "system/OS_Check.h"
#include "tests/support/module_globals.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Wall time of one call of f, in milliseconds.
inline double TimeMs(const std::function<void()>& f) {
  auto start = Clock::now();
  f();
  return MillisecondsSince(start);
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The number of timed runs per figure: BENCH_RUNS, 9 unless set, made odd so
// that the median is one of the runs.
inline int Runs() {
  int runs = 9;
  if (const char* s = std::getenv("BENCH_RUNS")) runs = std::max(1, std::atoi(s));
  return runs | 1;
}

// Drops the offscreen platform's notices about window features it lacks,
// which would bury the figures; every other message goes out as before.
inline void QuietPlatformNotices() {
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QStringLiteral("This plugin does not support"))) return;
    if (previous) previous(type, context, text);
    else std::fprintf(stderr, "%s\n", qPrintable(text));
  });
}

inline const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// One line per goal, in the one form that scripts/bench gathers into its summary.
inline std::string Goal(const std::string& figure, double value, const std::string& unit, double limit) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "  goal: %s: %.2f%s%s (at most %.1f): %s", figure.c_str(), value,
                unit.empty() ? "" : " ", unit.c_str(), limit, Verdict(value <= limit));
  return buf;
}

// Stops the benchmark with a message when what it measured did not happen.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(2);
}

// The working arrays and the volume titles, created as start-up creates them,
// and the splash window's system-version check, which always runs before the
// font screens are reached.
inline void CreateModuleGlobals() {
  test_support::CreateModuleArrays();
  OS_Check::OS_Check();
}

}  // namespace bench
