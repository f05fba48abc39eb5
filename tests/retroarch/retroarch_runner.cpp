/*
 * Runs a RetroArch binary on a given configuration text under its own Xvfb server and reads back
 * the configuration it saved on exit. RunRetroArchOnConfig finds both binaries, writes a headless
 * copy of the text into a fresh temporary folder, starts PrivateXvfb, runs RetroArch there with
 * its own HOME and DISPLAY, and parses the saved file with RetroArchConfigValues.
 * RetroArchBindMismatches then compares a text's bind entries with a run's values. A missing
 * binary or a server that does not start is reported through skipped rather than thrown.
 */
#include "retroarch_runner.h"

#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace stickwell::testing {

namespace fs = std::filesystem;

namespace {

// What a headless run needs; every other line of the file stays as given.
const std::pair<const char*, const char*> kHeadless[] = {
    {"video_driver", "sdl2"},
    {"audio_driver", "null"},
    {"config_save_on_exit", "true"},
    // No pad of the machine the test runs on may reach the binds.
    {"input_joypad_driver", "null"},
    {"input_autodetect_enable", "false"},
};

// Directories also pass access with X_OK, so they are excluded explicitly.
bool Executable(const std::string& path) {
  return !path.empty() && access(path.c_str(), X_OK) == 0 && !fs::is_directory(path);
}

// Each non-empty PATH entry is tried in order and the first executable hit wins. The fallback is
// used only after that, and an empty string comes back if it is not executable either.
std::string OnPath(const std::string& name, const std::string& fallback) {
  if (const char* path = std::getenv("PATH")) {
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');)
      if (!dir.empty() && Executable(dir + "/" + name)) return dir + "/" + name;
  }
  return Executable(fallback) ? fallback : std::string();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Checking the stream after the write catches both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened reads as an empty string, as when RetroArch never started and wrote
// no output.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// For example, "  video_driver\t= \"gl\"" gives "video_driver". A line without '=' gives an empty
// key.
std::string KeyOf(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  std::string_view key = line.substr(0, eq);
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  return std::string(key);
}

// Every line whose key is in kHeadless is dropped and the forced values are appended, so each of
// those keys occurs once. For example, audio_driver = "alsa" becomes audio_driver = "null" at the
// end. Kept lines keep any '\r', since getline strips only '\n'.
std::string HeadlessCopy(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string key = KeyOf(line);
    bool replaced = false;
    for (const auto& [name, value] : kHeadless) replaced = replaced || key == name;
    if (!replaced) out += line + "\n";
  }
  for (const auto& [name, value] : kHeadless) out += std::string(name) + " = \"" + value + "\"\n";
  return out;
}

// The pointers point into the strings' buffers, so strings must not change while they are used.
// The null entry ends the list as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Waits for the child until the deadline; kills it there. Answers its wait status.
int WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& timedOut) {
  int status = 0;
  for (;;) {
    // Polls without blocking every 20 ms, so the deadline can be checked between polls.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= deadline) {
      timedOut = true;
      // After SIGKILL a blocking waitpid reaps the child, retrying on EINTR, so no zombie remains.
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A private X server; its display number comes back through -displayfd, so no number is
// guessed and no other server is disturbed.
class PrivateXvfb {
 public:
  explicit PrivateXvfb(const std::string& xvfb) {
    int fds[2];
    // Xvfb must not inherit either end under its own number, so both are close-on-exec. The write
    // end is then re-exposed as fd 3 in the child.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {xvfb, "-displayfd", "3",         "-screen",
                                     "0",  "640x480x24", "-nolisten", "tcp"};
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp = Pointers(envStrings);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      // dup2 onto the same descriptor would leave close-on-exec set, so the flag is cleared
      // directly when the pipe already owns fd 3.
      if (fds[1] == 3)
        fcntl(3, F_SETFD, 0);
      else
        dup2(fds[1], 3);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    // The parent closes its write end so that read sees end of file if Xvfb exits without writing
    // a number.
    close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Reads one byte at a time until a newline, end of file or 15 seconds. For example, "5\n"
    // gives the display ":5". The 200 ms poll timeout lets the deadline be rechecked.
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      ssize_t got = read(fds[0], &c, 1);
      if (got <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    // An empty number leaves display_ empty, which the caller treats as a failed start. The
    // destructor still stops the process.
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateXvfb() {
    // SIGTERM first, then WaitUntil sends SIGKILL if Xvfb is still running after 5 seconds.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    bool timedOut = false;
    WaitUntil(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(5), timedOut);
  }
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace

std::string FindRetroArch() {
  // A non-empty STICKWELL_RETROARCH overrides PATH even when it names no executable; in that case
  // the result is empty.
  if (const char* env = std::getenv("STICKWELL_RETROARCH"); env && *env)
    return Executable(env) ? env : std::string();
  return OnPath("retroarch", "/usr/bin/retroarch");
}

// Values keep their quotes, and only blanks and tabs are trimmed. For example, input_player1_a =
// "x" followed by '\r' maps input_player1_a to "\"x\"". On a duplicate key, emplace keeps the
// first occurrence. Comment lines are skipped by their leading '#'.
std::map<std::string, std::string> RetroArchConfigValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string key = KeyOf(line);
    if (key.empty() || key[0] == '#') continue;
    std::string value = line.substr(line.find('=') + 1);
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    values.emplace(key, value);
  }
  return values;
}

std::vector<std::string> RetroArchBindMismatches(const std::string& ourText,
                                                 const RetroArchRun& run, int* compared) {
  std::map<std::string, std::string> ours = RetroArchConfigValues(ourText);
  std::vector<std::string> mismatches;
  int count = 0;
  for (const auto& [key, value] : ours) {
    // A key counts as a bind only when ours also has its _btn and _axis entries. This way
    // input_player1_a is compared with its up to four forms, while input_player1_a_btn is never
    // taken as a base.
    if (!ours.count(key + "_btn") || !ours.count(key + "_axis")) continue;
    for (const char* suffix : {"", "_btn", "_axis", "_mbtn"}) {
      auto mine = ours.find(key + suffix);
      if (mine == ours.end()) continue;
      ++count;
      auto saved = run.values.find(mine->first);
      std::string theirs = saved == run.values.end() ? "(missing)" : saved->second;
      if (theirs != mine->second)
        mismatches.push_back(mine->first + ": " + mine->second + " -> " + theirs);
    }
  }
  if (compared) *compared = count;
  return mismatches;
}

RetroArchRun RunRetroArchOnConfig(const std::string& configText, int timeoutSeconds) {
  RetroArchRun run;
  const std::string retroarch = FindRetroArch();
  if (retroarch.empty()) {
    run.skipped = "no retroarch binary (Debian package retroarch)";
    return run;
  }
  const std::string xvfb = OnPath("Xvfb", "/usr/bin/Xvfb");
  if (xvfb.empty()) {
    run.skipped = "no Xvfb (Debian package xvfb)";
    return run;
  }

  std::string pattern = (fs::temp_directory_path() / "stickwell-retroarch-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, giving a folder no other run shares.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  const fs::path dir = pattern;
  const fs::path home = dir / "home";
  fs::create_directories(home);
  const fs::path config = dir / "retroarch.cfg";
  const std::string written = HeadlessCopy(configText);
  WriteFile(config, written);
  const std::string outPath = (dir / "output.txt").string();

  {
    // The block ends with the server's destructor, so Xvfb is stopped before the output and saved
    // files are read.
    PrivateXvfb x(xvfb);
    if (x.display().empty()) {
      run.skipped = "Xvfb did not start";
      std::error_code ignored;
      fs::remove_all(dir, ignored);
      return run;
    }
    std::vector<std::string> args = {retroarch, "--config", config.string(), "--menu",
                                     "--max-frames=30"};
    std::vector<std::string> env =
        IsolatedEnvironment({"HOME=" + home.string(), "DISPLAY=" + x.display()},
                            {"HOME=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_", "XAUTHORITY="});
    ChildRun child =
        RunChild(std::move(args), std::move(env), dir.string(), outPath, timeoutSeconds);
    if (!child.started)
      run.skipped = std::string("retroarch did not start: ") + std::strerror(child.startError);
    run.timedOut = child.timedOut;
    run.exitStatus = child.exitStatus;
  }
  run.output = ReadFile(outPath);
  run.saved = ReadFile(config);
  run.values = RetroArchConfigValues(run.saved);
  // A saved file identical to the written one means RetroArch did not save on exit, so that run
  // counts as not completed.
  run.completed =
      run.skipped.empty() && run.exitStatus == 0 && !run.timedOut && run.saved != written;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return run;
}

}  // namespace stickwell::testing
