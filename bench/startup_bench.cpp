// Start-up to the first paint, as whole processes under X: the program against a Qt window of
// the same kind (bench/bare_window.cpp), paired round by round (bench/paired.h). Each start is
// timed from just before the process is spawned to the first drawing into one of its top-level
// windows, as the X server reports it (a Damage object is put on every window the process
// creates, before it is mapped); the process is then killed and its processor time read from
// wait4. One start of each first, not counted, so that both find their files in the cache.
//   build/bin/startup_bench [ROUNDS] [PROGRAM]    (DISPLAY set; PROGRAM: build/bin/Stickwell)
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "paired.h"

extern char** environ;

namespace {

// The Damage extension's library, without its development files: the three calls used.
struct DamageLib {
  using QueryExtension = Bool (*)(Display*, int*, int*);
  using QueryVersion = Status (*)(Display*, int*, int*);
  using Create = XID (*)(Display*, Drawable, int);
  QueryExtension queryExtension = nullptr;
  QueryVersion queryVersion = nullptr;
  Create create = nullptr;
  bool Load() {
    void* lib = dlopen("libXdamage.so.1", RTLD_NOW);
    if (!lib) return false;
    queryExtension = reinterpret_cast<QueryExtension>(dlsym(lib, "XDamageQueryExtension"));
    queryVersion = reinterpret_cast<QueryVersion>(dlsym(lib, "XDamageQueryVersion"));
    create = reinterpret_cast<Create>(dlsym(lib, "XDamageCreate"));
    return queryExtension && queryVersion && create;
  }
};
constexpr int kReportNonEmpty = 3;  // XDamageReportNonEmpty: one event at the first drawing

struct Start {
  stickwell::bench::Times times;
  bool painted = false;
};

Start TimeStart(Display* d, DamageLib& damage, int damageEvent, const std::string& program) {
  using Clock = std::chrono::steady_clock;
  Start s;
  // Events already queued belong to earlier starts.
  XSync(d, True);
  const Clock::time_point t0 = Clock::now();
  pid_t pid;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return s;
  const Clock::time_point deadline = t0 + std::chrono::seconds(30);
  while (!s.painted && Clock::now() < deadline) {
    if (!XPending(d)) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == CreateNotify && !e.xcreatewindow.override_redirect) {
      damage.create(d, e.xcreatewindow.window, kReportNonEmpty);
      XFlush(d);
    } else if (e.type == damageEvent) {
      s.times.wall = std::chrono::duration<double>(Clock::now() - t0).count();
      s.painted = true;
    }
  }
  kill(pid, SIGKILL);
  int status;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  auto secs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  s.times.cpu = secs(usage.ru_utime) + secs(usage.ru_stime);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
  const std::string program = argc > 2 ? argv[2] : (bin / "Stickwell").string();
  const std::string bare = (bin / "bare_window").string();
  Display* d = XOpenDisplay(nullptr);
  DamageLib damage;
  int damageEvent = 0, damageError = 0, major = 1, minor = 1;
  if (!d || !damage.Load() || !damage.queryExtension(d, &damageEvent, &damageError) ||
      !damage.queryVersion(d, &major, &minor)) {
    std::fprintf(stderr, "startup_bench needs an X display with the Damage extension\n");
    return 1;
  }
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  TimeStart(d, damage, damageEvent, bare);
  TimeStart(d, damage, damageEvent, program);
  stickwell::bench::Ratios ratios;
  std::vector<stickwell::bench::Times> ours, bases;
  for (int r = 0; r < rounds; ++r) {
    Start a, b;
    if (r % 2 == 0) {
      a = TimeStart(d, damage, damageEvent, program);
      b = TimeStart(d, damage, damageEvent, bare);
    } else {
      b = TimeStart(d, damage, damageEvent, bare);
      a = TimeStart(d, damage, damageEvent, program);
    }
    if (!a.painted || !b.painted) {
      std::fprintf(stderr, "no first paint within 30 s (%s)\n",
                   a.painted ? "bare window" : "program");
      return 1;
    }
    std::printf("round %2d: program %.1f ms (cpu %.1f), bare window %.1f ms (cpu %.1f)\n", r + 1,
                a.times.wall * 1000, a.times.cpu * 1000, b.times.wall * 1000, b.times.cpu * 1000);
    ratios.Add(a.times, b.times);
    ours.push_back(a.times);
    bases.push_back(b.times);
  }
  std::printf("median: program %.1f ms, bare window %.1f ms\n", stickwell::bench::MedianMs(ours),
              stickwell::bench::MedianMs(bases));
  stickwell::bench::PrintRow("start-up to first paint", "Qt window of the same kind", "1.2", ratios,
                             stickwell::bench::MedianMs(ours));
  return 0;
}
