// Kills a save at a chosen moment: right after a given file was put in place (the last step of
// every whole-file write: a rename, or the naming of a new unnamed file), or at no moment chosen.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace stickwell::testing {

struct TracedRun {
  bool traced = false;              // the system let the child be traced
  std::vector<std::string> placed;  // the host paths put in place, in order
  bool killed = false;              // killed right after placed.back() was put in place
  int exitCode = -1;                // when it ran to its end
};

// Runs work in a child process (a fork of this one: no gtest in there) stopped at each of its
// system calls. With killAfter set, the child is killed with SIGKILL the moment the file
// number killAfter (from 0) is put in place, before it runs one more instruction.
TracedRun RunTraced(const std::function<bool()>& work, std::size_t killAfter = SIZE_MAX);
// The same, killed the moment the file at hostPath is first put in place.
TracedRun RunTracedUntil(const std::function<bool()>& work, const std::string& hostPath);

// Runs work in a child process, killed with SIGKILL after delayUs microseconds unless it ended
// before; answers whether the kill ended it.
bool RunKilledAfter(const std::function<bool()>& work, long long delayUs);

}  // namespace stickwell::testing
