// Runs an outside program for a test: its own environment and folder, no input, its output and
// error output into one file, bounded in time.
#pragma once

#include <string>
#include <vector>

namespace stickwell::testing {

struct ChildRun {
  bool started = false;   // the program could be executed
  int startError = 0;     // errno of a failed start
  bool timedOut = false;  // killed at the time limit
  int exitStatus = -1;    // exit code, or 128 + the signal that ended it
};

// args[0] is the program's path. Waits at most timeoutSeconds, then kills it.
ChildRun RunChild(std::vector<std::string> args, std::vector<std::string> env,
                  const std::string& cwd, const std::string& outPath, int timeoutSeconds);

// This process's environment without the user's home, display and desktop session (and
// whatever else names a prefix in dropped), with first put in front.
std::vector<std::string> IsolatedEnvironment(std::vector<std::string> first,
                                             const std::vector<std::string>& dropped);

}  // namespace stickwell::testing
