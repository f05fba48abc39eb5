// Starting outside programs: the program file and its arguments as a list, never a command line
// for a shell, so that no path or name from a file or a setting can be taken as a command.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace stickwell {

// What to start. Paths are host paths (HostPath of a Windows path, or a program found on the
// search path), UTF-8 like the arguments.
struct ProcessRequest {
  std::string program;
  std::vector<std::string> arguments;  // handed to the program as they are
  std::string workingDir;              // empty: ours
  std::string outputFile;  // standard output goes there: a new file, never one that is there
  std::string errorFile;   // standard error likewise; empty: dropped
};

// A program that could not be started; what() says why, in French (Windows-1252).
class ProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One started program. Destroying it stops the program if it still runs.
class RunningProcess {
 public:
  virtual ~RunningProcess() = default;
  // Whether the program has ended; never waits.
  virtual bool Finished() = 0;
  // Once finished: its exit code, and whether it was killed or crashed (the code then means
  // nothing).
  virtual int ExitCode() const = 0;
  virtual bool Crashed() const = 0;
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the program without a window and returns at once; throws ProcessError when it
  // cannot be started.
  virtual std::unique_ptr<RunningProcess> Start(const ProcessRequest& request) = 0;
  // The host path of a program of that name on the search path; empty when there is none.
  virtual std::string FindProgram(const std::string& name) = 0;
};

}  // namespace stickwell
