#include "platform/qt/qt_process.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/files.h"
#include "common/text.h"
#endif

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

#ifdef Q_OS_UNIX
// The program's output files, made by us as new files: never opened through a link planted at
// their name, never over a file that is there. The program gets them as its standard output
// and error; a start that fails leaves none.
class OutputFiles {
 public:
  explicit OutputFiles(const ProcessRequest& request) {
    out_ = Open(request.outputFile);
    err_ = Open(request.errorFile);
  }
  ~OutputFiles() {
    for (int fd : {out_.fd, err_.fd})
      if (fd >= 0) close(fd);
    if (!started_)
      for (const std::string& path : {out_.path, err_.path})
        if (!path.empty()) unlink(path.c_str());
  }
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  void Started() { started_ = true; }
  // Runs in the child, between fork and exec: only async-signal-safe calls.
  void Redirect() const {
    if (out_.fd >= 0) dup2(out_.fd, STDOUT_FILENO);
    if (err_.fd >= 0) dup2(err_.fd, STDERR_FILENO);
  }

 private:
  struct File {
    std::string path;
    int fd = -1;
  };
  File Open(const std::string& path) {
    if (path.empty()) return {};
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw ProcessError(Utf8ToCp1252(path) + " : " + FileErrorReason(errno));
    return {path, fd};
  }
  File out_, err_;
  bool started_ = false;
};
#endif

}  // namespace

std::unique_ptr<RunningProcess> QtProcessLauncher::Start(const ProcessRequest& request) {
  auto process = std::make_unique<QProcess>();
  process->setProgram(HostName(request.program));
  QStringList arguments;
  for (const std::string& a : request.arguments) arguments << QString::fromStdString(a);
  process->setArguments(arguments);
  if (!request.workingDir.empty()) process->setWorkingDirectory(HostName(request.workingDir));
  process->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
  OutputFiles files(request);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->setChildProcessModifier([&files] { files.Redirect(); });
#else
  process->setStandardOutputFile(request.outputFile.empty() ? QProcess::nullDevice()
                                                            : HostName(request.outputFile));
  process->setStandardErrorFile(request.errorFile.empty() ? QProcess::nullDevice()
                                                          : HostName(request.errorFile));
#endif
  process->start();
  // Only the start is awaited, which the system answers at once.
  if (!process->waitForStarted(10000)) throw ProcessError(FromQString(process->errorString()));
#ifdef Q_OS_UNIX
  files.Started();
  process->setChildProcessModifier({});  // it holds files, which ends here
#endif
  return std::make_unique<QtRunningProcess>(std::move(process));
}

std::string QtProcessLauncher::FindProgram(const std::string& name) {
  QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
  return found.toStdString();
}

}  // namespace stickwell
