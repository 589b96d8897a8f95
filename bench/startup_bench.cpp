// Start-up of the installer against Qt Widgets programs that show a window like
// its first one, each started afresh under the X server named by DISPLAY (with no window manager, as Xvfb
// comes):
//   - wall time from the start of the process to the mapping of its window
//     with the given title, seen as the X server's MapNotify on the root window;
//   - peak memory (maximum resident set) of the whole process, taken from the
//     kernel when it ends;
//   - CPU time of the process;
//   - optionally, the instructions it runs under valgrind's callgrind.
// Every run ends the same way for both programs: once the window is mapped the
// process is left until it has used no CPU for a while (its event loop idles),
// then it gets SIGTERM. The installer's splash timer (3 s) never fires before
// that; if any other window of the program shows up, the run says so.
//
// Usage: startup_bench [--runs N] [--callgrind] --work DIR
//          -- LABEL TITLE PROGRAM [ARG...] -- LABEL TITLE PEER [ARG...] [-- LABEL TITLE OTHER [ARG...]]...
// The first program is ours, the second the peer that the goals are set
// against; any further one is shown beside them. DIR receives what the
// programs write and the callgrind outputs (K.log, K.callgrind, K counted from 0).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.empty() ? 0 : v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
  std::exit(2);
}

std::string Tail(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::string out;
  for (size_t i = lines.size() > 15 ? lines.size() - 15 : 0; i < lines.size(); ++i) out += "  | " + lines[i] + "\n";
  return out;
}

// The X server, watched for windows that are mapped.
class Display {
 public:
  Display() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c_)) Fail("cannot connect to the X server (DISPLAY unset or no server?)");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    netWmName_ = Atom("_NET_WM_NAME");
    utf8_ = Atom("UTF8_STRING");
    xcb_flush(c_);
  }
  ~Display() { xcb_disconnect(c_); }

  int Fd() const { return xcb_get_file_descriptor(c_); }

  // Drops every event that has come so far.
  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
  }

  // The windows mapped since the last call, each with the time its event was read.
  std::vector<std::pair<xcb_window_t, Clock::time_point>> Mapped() {
    std::vector<std::pair<xcb_window_t, Clock::time_point>> out;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY)
        out.emplace_back(reinterpret_cast<xcb_map_notify_event_t*>(e)->window, Clock::now());
      std::free(e);
    }
    if (xcb_connection_has_error(c_)) Fail("lost the connection to the X server");
    return out;
  }

  std::string Title(xcb_window_t w) {
    std::string t = Property(w, netWmName_, utf8_);
    return t.empty() ? Property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : t;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!r) Fail(std::string("cannot intern ") + name);
    xcb_atom_t a = r->atom;
    std::free(r);
    return a;
  }
  std::string Property(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, 1024), nullptr);
    if (!r) return {};
    std::string s(static_cast<const char*>(xcb_get_property_value(r)),
                  static_cast<size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return s;
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_atom_t netWmName_, utf8_;
};

// CPU time the process has used so far, in clock ticks; nothing once it is gone.
std::optional<long long> CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The command name may hold blanks; the fields after it are plain.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 3 && f == "Z") return std::nullopt;
    if (i == 14) utime = std::atoll(f.c_str());
    if (i == 15) stime = std::atoll(f.c_str());
  }
  return utime + stime;
}

struct Launch {
  std::vector<std::string> argv;
  std::string title;
  std::string log;
  std::chrono::milliseconds mapTimeout, quiet;
};

struct Outcome {
  double mapMs = 0;      // process start to the window's MapNotify
  long maxRssKiB = 0;    // peak resident set of the whole process
  double cpuMs = 0;      // user and system time of the whole process
  std::vector<std::string> otherWindows;  // titles of windows mapped after it
};

Outcome RunOnce(Display& x, const Launch& l) {
  x.Drain();
  std::vector<char*> args;
  for (const std::string& a : l.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    int fd = ::open(l.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }

  Outcome out;
  std::optional<Clock::time_point> mapped;
  std::optional<long long> lastTicks;
  Clock::time_point lastChange{};
  const Clock::time_point giveUp = start + l.mapTimeout;
  for (;;) {
    pollfd p{x.Fd(), POLLIN, 0};
    ::poll(&p, 1, 20);
    for (auto [w, when] : x.Mapped()) {
      std::string title = x.Title(w);
      if (!mapped && title == l.title) mapped = when;
      else if (mapped) out.otherWindows.push_back(title.empty() ? "(untitled)" : title);
    }
    std::optional<long long> ticks = CpuTicks(pid);
    if (!ticks) {
      int status = 0;
      waitpid(pid, &status, 0);
      Fail(l.argv[0] + " ended before it was stopped; what it wrote:\n" + Tail(l.log));
    }
    const Clock::time_point now = Clock::now();
    if (!mapped) {
      if (now > giveUp) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        Fail("no window titled \"" + l.title + "\" was mapped by " + l.argv.back() + "; what it wrote:\n" +
             Tail(l.log));
      }
      continue;
    }
    if (ticks != lastTicks) {
      lastTicks = ticks;
      lastChange = now;
    } else if (now - lastChange >= l.quiet) {
      break;  // the event loop idles
    }
    if (now - *mapped > std::chrono::seconds(60)) break;
  }

  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) Fail("lost the program");
  out.mapMs = Ms(*mapped - start);
  out.maxRssKiB = usage.ru_maxrss;
  out.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return out;
}

// The instruction count of a callgrind output file.
long long Instructions(const std::string& file) {
  std::ifstream in(file);
  long long summary = -1;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("summary:", 0) == 0 || l.rfind("totals:", 0) == 0) summary = std::atoll(l.c_str() + l.find(':') + 1);
  }
  if (summary < 0) Fail("no instruction count in " + file);
  return summary;
}

// One line per goal, in the form that scripts/bench gathers into its summary.
std::string Goal(const std::string& figure, double ratio, const std::string& peer, double limit) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "  goal: %s: %.2f x the %s (at most %.1f): %s", figure.c_str(), ratio, peer.c_str(),
                limit, ratio <= limit ? "met" : "MISSED");
  return buf;
}

// One program to measure: its label, the title of the window it shows, and its command.
struct Program {
  std::string label, title;
  std::vector<std::string> argv;
};

struct Figures {
  std::vector<double> map, rss, cpu;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  bool callgrind = false;
  std::string work;
  std::vector<Program> programs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i])) | 1;
    else if (a == "--callgrind") callgrind = true;
    else if (a == "--work" && i + 1 < argc) work = argv[++i];
    else if (a == "--" && i + 3 < argc) {
      Program p{argv[i + 1], argv[i + 2], {}};
      for (i += 3; i < argc && std::string(argv[i]) != "--"; ++i) p.argv.push_back(argv[i]);
      --i;
      programs.push_back(p);
    } else Fail("unknown argument " + a);
  }
  if (programs.size() < 2 || work.empty())
    Fail("usage: startup_bench [--runs N] [--callgrind] --work DIR -- LABEL TITLE PROGRAM [ARG...] -- LABEL "
         "TITLE PEER [ARG...] [-- LABEL TITLE OTHER [ARG...]]...");

  // The first program is ours, the second the peer the goals are set against;
  // any further one is shown for comparison.
  std::vector<Launch> launches;
  for (size_t k = 0; k < programs.size(); ++k)
    launches.push_back({programs[k].argv, programs[k].title, work + "/" + std::to_string(k) + ".log",
                        std::chrono::seconds(30), std::chrono::milliseconds(400)});

  Display x;
  for (const Launch& l : launches) RunOnce(x, l);  // warm-up: libraries, fonts and caches come into memory
  std::vector<Figures> figures(launches.size());
  std::vector<std::string> stray;
  for (int r = 0; r < runs; ++r) {
    // In turn, and every other round the other way round.
    for (size_t n = 0; n < launches.size(); ++n) {
      const size_t k = r % 2 ? launches.size() - 1 - n : n;
      Outcome o = RunOnce(x, launches[k]);
      figures[k].map.push_back(o.mapMs);
      figures[k].rss.push_back(o.maxRssKiB / 1024.0);
      figures[k].cpu.push_back(o.cpuMs);
      if (k == 0)
        for (auto& t : o.otherWindows) stray.push_back(t);
    }
  }

  std::printf("Start-up under Xvfb (xcb platform, no window manager)\n");
  std::printf("  Process start to the MapNotify of its window; each run is stopped with SIGTERM once its event\n");
  std::printf("  loop idles (no CPU used for %lld ms). Median of %d runs each, interleaved, after one warm-up\n",
              static_cast<long long>(launches[0].quiet.count()), runs);
  std::printf("  run each. Ratios: ours / that program.\n\n");
  std::printf("  %-46s %12s %12s %12s\n", "", "mapped", "max RSS", "CPU time");
  std::vector<double> map, rss, cpu;
  for (size_t k = 0; k < launches.size(); ++k) {
    map.push_back(Median(figures[k].map));
    rss.push_back(Median(figures[k].rss));
    cpu.push_back(Median(figures[k].cpu));
    std::printf("  %-46s %9.1f ms %8.1f MiB %9.1f ms\n", programs[k].label.c_str(), map[k], rss[k], cpu[k]);
  }
  for (size_t k = 1; k < launches.size(); ++k)
    std::printf("  %-46s %12.2f %12.2f %12.2f\n", ("  ratio to " + programs[k].label).c_str(), map[0] / map[k],
                rss[0] / rss[k], cpu[0] / cpu[k]);
  if (!stray.empty())
    std::printf("  note: other windows were mapped before the end of a run: %s\n", stray.front().c_str());
  std::vector<std::string> goals{Goal("start-up, start to splash window mapped", map[0] / map[1], programs[1].label, 1.0)};

  if (callgrind) {
    std::printf("\n  Instructions under valgrind --tool=callgrind, from exec to the first idle moment of the event\n");
    std::printf("  loop after the window is mapped (no CPU used for 1000 ms), then SIGTERM; one run each:\n");
    std::vector<long long> counts;
    for (size_t k = 0; k < launches.size(); ++k) {
      Launch c = launches[k];
      const std::string file = work + "/" + std::to_string(k) + ".callgrind";
      c.argv = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + file};
      c.argv.insert(c.argv.end(), launches[k].argv.begin(), launches[k].argv.end());
      c.log = work + "/" + std::to_string(k) + ".callgrind.log";
      c.mapTimeout = std::chrono::seconds(180);
      c.quiet = std::chrono::milliseconds(1000);
      Outcome o = RunOnce(x, c);
      counts.push_back(Instructions(file));
      std::printf("  %-46s %10.1f M", programs[k].label.c_str(), counts[k] / 1e6);
      if (k > 0) std::printf("   ours / this %6.3f", static_cast<double>(counts[0]) / static_cast<double>(counts[k]));
      std::printf("   (%s)\n", file.c_str());
      if (k == 0 && !o.otherWindows.empty())
        std::printf("  note: under callgrind the installer mapped \"%s\" before it idled; its count includes that\n",
                    o.otherWindows.front().c_str());
    }
    goals.push_back(Goal("start-up instructions (callgrind)",
                         static_cast<double>(counts[0]) / static_cast<double>(counts[1]), programs[1].label, 1.0));
  }
  std::printf("\n");
  for (const std::string& g : goals) std::printf("%s\n", g.c_str());
  std::printf("\n");
  return 0;
}
