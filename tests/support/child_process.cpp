/*
 * Starts a program with fork and execve in its own environment and folder, with input from
 * /dev/null and output and error output into one file, then polls waitpid every 20 ms until it
 * ends or the deadline passes, when it is killed. A close-on-exec pipe tells a failed start from a
 * running one: the child writes its errno there only when open, chdir or execve fails, so after a
 * successful exec the parent reads zero bytes. IsolatedEnvironment builds the kind of environment
 * list RunChild takes.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace stickwell::testing {

namespace {

// The pointers point into strings, so that vector must outlive every use of them and must not
// change size; the trailing null ends the array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

std::vector<std::string> IsolatedEnvironment(std::vector<std::string> first,
                                             const std::vector<std::string>& dropped) {
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    bool drop = false;
    // rfind at position 0 is a prefix test: with "HOME=" in dropped, an entry "HOME=/x" is left
    // out. One matching prefix is enough.
    for (const std::string& prefix : dropped) drop = drop || v.rfind(prefix, 0) == 0;
    if (!drop) first.emplace_back(v);
  }
  return first;
}

ChildRun RunChild(std::vector<std::string> args, std::vector<std::string> env,
                  const std::string& cwd, const std::string& outPath, int timeoutSeconds) {
  ChildRun run;
  // Built before fork, so the child does no allocation of its own.
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);

  // The child reports a failed start through this pipe, which a successful exec closes.
  int failPipe[2];
  if (pipe2(failPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Only calls that are safe after fork in a threaded process.
    close(failPipe[0]);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_RDONLY);
    if (out >= 0 && null >= 0 && chdir(cwd.c_str()) == 0) {
      dup2(null, 0);
      dup2(out, 1);
      dup2(out, 2);
      execve(argv[0], argv.data(), envp.data());
    }
    int err = errno;
    if (write(failPipe[1], &err, sizeof err) < 0) _exit(127);
    _exit(127);
  }
  close(failPipe[1]);
  ssize_t got;
  // Retries only on EINTR. got is 0 once a successful exec has closed the write end, and
  // sizeof(int) when the child wrote its errno into startError.
  while ((got = read(failPipe[0], &run.startError, sizeof run.startError)) < 0 && errno == EINTR) {
  }
  close(failPipe[0]);
  run.started = got == 0;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    // Past the deadline the child gets SIGKILL and is reaped with a blocking wait, so the status
    // below is that of the ended child.
    if (std::chrono::steady_clock::now() >= deadline) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child killed at the time limit reports 128 + 9 = 137.
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.exitStatus = 128 + WTERMSIG(status);
  return run;
}

}  // namespace stickwell::testing
