// Starts outside programs with QProcess: no shell, no window, standard output and error
// written to files by the system, so nothing of the program's output passes through us.
#pragma once

#include "common/process.h"

namespace stickwell {

class QtProcessLauncher : public ProcessLauncher {
 public:
  std::unique_ptr<RunningProcess> Start(const ProcessRequest& request) override;
  std::string FindProgram(const std::string& name) override;
};

}  // namespace stickwell
