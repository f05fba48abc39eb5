#include "platform/qt/qt_process.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/qt/codec.h"

namespace stickwell {

namespace {

// Host paths are UTF-8 on every system.
QString HostName(const std::string& path) {
  return QString::fromStdString(path);
}

class QtRunningProcess : public RunningProcess {
 public:
  explicit QtRunningProcess(std::unique_ptr<QProcess> process) : process_(std::move(process)) {}
  ~QtRunningProcess() override {
    if (process_->state() == QProcess::NotRunning) return;
    process_->kill();
    process_->waitForFinished(5000);
  }
  bool Finished() override {
    // Without waiting: this only collects an end that has already come.
    if (process_->state() != QProcess::NotRunning) process_->waitForFinished(0);
    return process_->state() == QProcess::NotRunning;
  }
  int ExitCode() const override { return process_->exitCode(); }
  bool Crashed() const override { return process_->exitStatus() == QProcess::CrashExit; }

 private:
  std::unique_ptr<QProcess> process_;
};

}  // namespace

std::unique_ptr<RunningProcess> QtProcessLauncher::Start(const ProcessRequest& request) {
  auto process = std::make_unique<QProcess>();
  process->setProgram(HostName(request.program));
  QStringList arguments;
  for (const std::string& a : request.arguments) arguments << QString::fromStdString(a);
  process->setArguments(arguments);
  if (!request.workingDir.empty()) process->setWorkingDirectory(HostName(request.workingDir));
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(request.outputFile.empty() ? QProcess::nullDevice()
                                                            : HostName(request.outputFile));
  process->setStandardErrorFile(request.errorFile.empty() ? QProcess::nullDevice()
                                                          : HostName(request.errorFile));
  process->start();
  // Only the start is awaited, which the system answers at once.
  if (!process->waitForStarted(10000)) throw ProcessError(FromQString(process->errorString()));
  return std::make_unique<QtRunningProcess>(std::move(process));
}

std::string QtProcessLauncher::FindProgram(const std::string& name) {
  QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
  return found.toStdString();
}

}  // namespace stickwell
