// Paired rounds: each round times a job and its floor one after the other (in turns, so that
// neither always runs first), and the ratio is taken per round; the spread of those ratios is
// what is printed, for wall time and processor time. A line starting with "row\t" is what
// scripts/bench.sh puts in its table.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace stickwell::bench {

struct Times {
  double wall = 0, cpu = 0;  // seconds
  double user = 0;           // the part of cpu spent outside the kernel (tick-grained)
};

inline double Seconds(const timeval& v) {
  return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) * 1e-6;
}

// User time of this process and its waited-for children.
inline double UserSeconds() {
  rusage self, children;
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return Seconds(self.ru_utime) + Seconds(children.ru_utime);
}

// Processor time of this process and of its children that have been waited for (cp -r).
inline double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  rusage children;
  getrusage(RUSAGE_CHILDREN, &children);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9 +
         Seconds(children.ru_utime) + Seconds(children.ru_stime);
}

inline Times Time(const std::function<void()>& work) {
  const double cpu = CpuSeconds(), user = UserSeconds();
  const auto wall = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
          CpuSeconds() - cpu, UserSeconds() - user};
}

struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// The ratios of a job to one yardstick, round by round.
struct Ratios {
  std::vector<double> wall, cpu;
  void Add(const Times& job, const Times& base) {
    wall.push_back(job.wall / base.wall);
    cpu.push_back(job.cpu / base.cpu);
  }
};

// Prints the spread, and the row for the table: name, yardstick, target (may be empty),
// rounds, wall min/median/max, cpu min/median/max, and the job's median wall time in ms.
inline void PrintRow(const std::string& name, const std::string& yardstick,
                     const std::string& target, const Ratios& r, double jobMedianMs) {
  const Spread w = SpreadOf(r.wall), c = SpreadOf(r.cpu);
  std::printf("%s / %s (%zu paired rounds; target %s)\n", name.c_str(), yardstick.c_str(),
              r.wall.size(), target.empty() ? "none" : target.c_str());
  std::printf("  wall: min %.2f  median %.2f  max %.2f\n", w.min, w.median, w.max);
  std::printf("  cpu:  min %.2f  median %.2f  max %.2f\n", c.min, c.median, c.max);
  std::printf("row\t%s\t%s\t%s\t%zu\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.1f\n", name.c_str(),
              yardstick.c_str(), target.empty() ? "-" : target.c_str(), r.wall.size(), w.min,
              w.median, w.max, c.min, c.median, c.max, jobMedianMs);
  std::fflush(stdout);
}

inline double MedianMs(const std::vector<Times>& t) {
  std::vector<double> v;
  for (const Times& x : t) v.push_back(x.wall * 1000);
  return SpreadOf(v).median;
}

// Median user and kernel processor time, in ms.
inline void PrintUserKernel(const char* what, const std::vector<Times>& t) {
  std::vector<double> user, kernel;
  for (const Times& x : t) {
    user.push_back(x.user * 1000);
    kernel.push_back((x.cpu - x.user) * 1000);
  }
  std::printf("%s: user %.0f ms, kernel %.0f ms (medians)\n", what, SpreadOf(user).median,
              SpreadOf(kernel).median);
}

}  // namespace stickwell::bench
