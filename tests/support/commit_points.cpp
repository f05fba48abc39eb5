/*
 * Runs a piece of work in a forked child under ptrace, stopping it at each system call's entry and
 * exit, and records the target path of each rename or link call that succeeds. After each recorded
 * path a predicate decides whether to kill the child at once, which leaves the files as they were
 * at exactly that moment. RunTraced and RunTracedUntil differ only in that predicate.
 * RunKilledAfter kills by elapsed time instead and does no tracing.
 */
#include "commit_points.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace stickwell::testing {
namespace {

// The argument that names the place a file is put in, for the calls that put one there.
int TargetArgument(std::uint64_t nr) {
  // rename and link take (old, new) and the at-forms take (olddirfd, old, newdirfd, new), so the
  // new path is argument 1 or 3. A relative path is recorded as passed, not resolved against the
  // directory descriptor.
  switch (nr) {
#ifdef SYS_rename
    case SYS_rename:
      return 1;
#endif
#ifdef SYS_link
    case SYS_link:
      return 1;
#endif
    case SYS_renameat:
#ifdef SYS_renameat2
    case SYS_renameat2:
#endif
    case SYS_linkat:
      return 3;
    default:
      return -1;
  }
}

// Reads the child's NUL-ended string 256 bytes at a time, starting each read where the text
// gathered so far ends; a failed read returns what was gathered.
std::string ReadChildString(pid_t child, std::uint64_t address) {
  std::string text;
  char chunk[256];
  for (;;) {
    iovec local{chunk, sizeof chunk};
    iovec remote{reinterpret_cast<void*>(address + text.size()), sizeof chunk};
    ssize_t n = process_vm_readv(child, &local, 1, &remote, 1, 0);
    if (n <= 0) return text;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] == '\0') return text;
      text += chunk[i];
    }
  }
}

TracedRun Trace(const std::function<bool()>& work,
                const std::function<bool(const TracedRun&)>& killNow) {
  TracedRun run;
  pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    // The child asks to be traced and stops itself, so the parent can set its options before work
    // makes its first call.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    raise(SIGSTOP);  // until the parent follows
    _exit(work() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    // A child that ended before stopping, for instance with 125 when PTRACE_TRACEME failed, leaves
    // traced false.
    if (WIFEXITED(status) || WIFSIGNALED(status)) return run;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return run;
  }
  run.traced = true;
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  std::string target;  // of the call now running, empty when it puts no file in place
  int signal = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(signal)) != 0) break;
    signal = 0;
    if (waitpid(child, &status, 0) != child) break;
    if (WIFEXITED(status)) {
      run.exitCode = WEXITSTATUS(status);
      return run;
    }
    if (WIFSIGNALED(status)) return run;
    // Other signal stops are handed to the child at its next resume, except SIGSTOP, such as the
    // one the child raised on itself.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <= 0)
      continue;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      int arg = TargetArgument(info.entry.nr);
      // The path is read at entry, while the argument still holds it; the exit stop then only
      // tells whether the call succeeded.
      target = arg < 0 ? std::string() : ReadChildString(child, info.entry.args[arg]);
    } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      // Only a call that succeeded counts as putting a file in place.
      if (!target.empty() && !info.exit.is_error) {
        run.placed.push_back(target);
        // killNow sees placed with the new path already appended.
        if (killNow(run)) {
          kill(child, SIGKILL);
          waitpid(child, &status, 0);
          run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
          return run;
        }
      }
      target.clear();
    }
  }
  // Reached when ptrace or waitpid fails; the child is killed so that none is left running.
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return run;
}

}  // namespace

TracedRun RunTraced(const std::function<bool()>& work, std::size_t killAfter) {
  // placed.size() - 1 is the index of the path just placed. With the default SIZE_MAX it never
  // matches, because placed is never empty here, so the work runs to its end.
  return Trace(work,
               [killAfter](const TracedRun& run) { return run.placed.size() - 1 == killAfter; });
}

TracedRun RunTracedUntil(const std::function<bool()>& work, const std::string& hostPath) {
  // Compares the path exactly as the child passed it, with no normalising.
  return Trace(work, [&hostPath](const TracedRun& run) { return run.placed.back() == hostPath; });
}

bool RunKilledAfter(const std::function<bool()>& work, long long delayUs) {
  pid_t child = fork();
  if (child < 0) return false;
  // The child runs the work without tracing.
  if (child == 0) _exit(work() ? 0 : 1);
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs);
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, WNOHANG) == child) return false;  // ended before
    if (std::chrono::steady_clock::now() >= end) break;
    // Sleeps at most 200 µs between checks, or less for a shorter delay, so the kill lands close
    // to delayUs.
    std::this_thread::sleep_for(std::chrono::microseconds(std::min<long long>(delayUs, 200)));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  // False both when the work ended first and when something other than this SIGKILL ended it.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace stickwell::testing
