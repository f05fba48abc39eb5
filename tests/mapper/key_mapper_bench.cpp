// The key mapper's figures, measured on the real program under Xvfb: the time from a virtual
// pad's button press to the frontend's key reaching the stand-in window, and the program's CPU
// use while it waits for the frontend and while it is active.
//
//   key_mapper_bench [seconds per CPU measurement, 30 by default] [latency rounds, 60]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "mapper_harness.h"

using namespace stickwell::testing;
using namespace std::chrono_literals;

namespace {

// Only P1 Start is bound, to the pad's first button, so each "button 0" press the bench sends
// should come out as the frontend's F14, the only key it waits for.
const char kProgramIni[] =
    "[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=1\r\nDelXpadder=1\r\n"
    "[P1 Controls]\r\nStart=10000000\r\n";

// User and system time of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself hold spaces or ')', so parsing starts after the
  // last ')'; the +2 skips ") " and leaves the stream on field 3, which is why the loop counts
  // from 3.
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    // Fields 14 and 15 of /proc/[pid]/stat are utime and stime, in clock ticks.
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  // Ticks become seconds: for example 250 ticks at 100 ticks per second give 2.5 s.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double CpuPercent(pid_t pid, int seconds) {
  double before = CpuSeconds(pid);
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  // The measured wall time is used rather than the requested seconds, so an oversleep does not
  // inflate the figure: 0.3 s of CPU over 30 s gives 1 %.
  return 100.0 * (CpuSeconds(pid) - before) / wall;
}

// Count looks at every key gathered since the last Clear, so the caller clears first, or an old
// press would end the wait at once.
bool WaitKey(StandIn& front, bool press, int timeoutMs) {
  return WaitUntil(
      [&] {
        front.Read();
        return front.Count("F14", press) > 0;
      },
      timeoutMs);
}

int Run(bool windowManager, int seconds, int rounds) {
  std::printf("== %s\n", windowManager ? "with a window manager (icewm)" : "no window manager");
  XServer x(windowManager);
  if (!x.ok()) {
    std::printf("no X server\n");
    return 1;
  }
  MapperRun run(x, kProgramIni);
  run.Start();
  if (!WaitUntil([&] { return x.MapperRunning(); }, 20000)) {
    std::printf("the mapper did not start\n%s", run.ErrorOutput().c_str());
    return 1;
  }
  std::this_thread::sleep_for(2s);  // start-up work done
  std::printf("CPU while waiting for the frontend (%d s): %.2f %% of one core\n", seconds,
              CpuPercent(run.process().pid(), seconds));

  StandIn front(x, "ThunderRT6FormDC");
  front.Focus();
  front.Clear();
  run.Pad("button 0 1");
  // The first press also proves the mapper has seen the frontend in front; until then nothing
  // reaches the window, hence the long timeout.
  if (!WaitKey(front, true, 10000)) {
    std::printf("the mapper never became active\n");
    return 1;
  }
  run.Pad("button 0 0");
  WaitKey(front, false, 5000);

  std::vector<double> ms;
  unsigned seed = 12345;
  for (int i = 0; i < rounds; ++i) {
    // Presses fall anywhere in the 100 ms between two polls.
    seed = seed * 1103515245 + 12345;
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + (seed >> 16) % 100));
    front.Clear();
    long long t0 = MonotonicMicros();
    run.Pad("button 0 1");
    // On a timeout the rounds stop, and the figures cover only the presses already measured.
    if (!WaitKey(front, true, 5000)) break;
    for (const StandIn::Key& k : front.keys)
      if (k.press && k.keysym == "F14") {
        // t0 is taken before the command is written, so the pad's pipe, the mapper's poll and the
        // X round trip all count in the latency.
        ms.push_back(static_cast<double>(k.micros - t0) / 1000.0);
        break;
      }
    run.Pad("button 0 0");
    WaitKey(front, false, 5000);
  }
  // Sorted so the median is the middle element (ms[30] for 60 presses), the max the last and the
  // min the first.
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    double mean = 0;
    for (double v : ms) mean += v;
    mean /= static_cast<double>(ms.size());
    std::printf(
        "press-to-key latency over %zu presses: median %.1f ms, mean %.1f ms, max %.1f ms"
        " (min %.1f ms)\n",
        ms.size(), ms[ms.size() / 2], mean, ms.back(), ms.front());
  }
  std::printf("CPU while active, frontend in front (%d s): %.2f %% of one core\n", seconds,
              CpuPercent(run.process().pid(), seconds));
  front.Quit();
  run.process().Wait(5000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so a bad argument means zero-second measurements
  // or no latency rounds.
  int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 60;
  int failed = Run(false, seconds, rounds);
  // Both runs always execute; the exit status is 1 if either failed.
  failed |= Run(true, seconds, rounds);
  return failed;
}
