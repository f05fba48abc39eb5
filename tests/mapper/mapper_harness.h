// The key mapper end to end: a private X server (with or without a window manager), the real
// program started with -remap on a copy of the sample box, an SDL virtual pad preloaded into
// it, and stand-in frontend windows that report the keys they receive. The tests and the
// latency and CPU measurements share it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_drives.h"

namespace stickwell::testing {

using Clock = std::chrono::steady_clock;

// Waits for a condition, checking every few milliseconds; whether it came true in time.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
// Microseconds of CLOCK_MONOTONIC, the clock the stand-in stamps its keys with.
long long MonotonicMicros();

// A child process with its standard input and output piped.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::string& stderrFile = "/dev/null");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Running();
  // The exit status (as waitpid gives it) once ended; -1 while it runs after timeoutMs.
  int Wait(int timeoutMs);
  void WriteLine(const std::string& line);
  // Lines written since the last call.
  std::vector<std::string> ReadLines();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  int status_ = -1;
  std::string pending_;
};

// Xvfb on a display number of its own, and icewm on it when asked.
class XServer {
 public:
  explicit XServer(bool windowManager);
  ~XServer();
  bool ok() const { return !display_.empty() && connection_ != nullptr; }
  const std::string& display() const { return display_; }
  void* connection() const { return connection_; }
  std::vector<std::string> Environment() const;  // this process's, with DISPLAY set
  // Presses or releases a key of the server's keyboard (X key code).
  void Key(int keycode, bool press);
  // Whether a key of the server's keymap carries this key symbol ("F13").
  bool HasKeysym(const std::string& keysym);
  // The server's auto-repeat of a held key, in ms.
  bool RepeatRate(unsigned& delay, unsigned& interval);
  // Whether a program holds the key mapper's selection.
  bool MapperRunning();
  // Top-level windows whose WM_NAME is this title, viewable ones only.
  std::vector<unsigned long> WindowsNamed(const std::string& title);
  // Viewable windows of this WM_CLASS anywhere in the tree, with their root geometry.
  struct Box {
    unsigned long window;
    int x, y, width, height;
  };
  std::vector<Box> WindowsOfClass(const std::string& cls);
  // What the user sees of a top-level window: its window manager's frame, or the window
  // itself where there is none.
  Box FrameOf(unsigned long window);
  void Click(int x, int y, int button);
  void FocusWindow(unsigned long window);
  // A PNG of the screen (ImageMagick's import); false when it could not be made.
  bool Screenshot(const std::string& path);

 private:
  std::unique_ptr<Child> xvfb_, wm_;
  std::string display_;
  void* connection_ = nullptr;
};

// A stand-in frontend window and the keys it saw.
class StandIn {
 public:
  struct Key {
    bool press;
    int keycode;
    std::string keysym;  // "F14", "Down"
    long long micros;
  };
  // imeTwin: with a hidden window of the same class above it, as Wine makes.
  StandIn(XServer& x, const std::string& cls, bool imeTwin = false);
  bool Ready() const { return window_ != 0; }
  unsigned long window() const { return window_; }
  // Brings it in front and waits until it has the focus.
  bool Focus();
  void Quit() { child_->WriteLine("quit"); }
  // Withdraws the window (hidden, not minimised), or maps it again; true once done.
  bool Hide();
  bool Show();
  void Read();
  std::vector<Key> keys;
  void Clear() {
    Read();
    keys.clear();
  }
  int Count(const std::string& keysym, bool press) const;
  Child& child() { return *child_; }

 private:
  std::unique_ptr<Child> child_;
  unsigned long window_ = 0;
  bool focused_ = false;
  bool hidden_ = false, mapped_ = false;
};

// The real program with -remap on a copy of the sample box.
class MapperRun {
 public:
  // programIni: the ProgramIni text; the frontend's Settings.ini gets the fixed codes.
  MapperRun(XServer& x, const std::string& programIni);
  ~MapperRun();
  // Starts the program (again); the one before keeps running. Without a display: no DISPLAY
  // in its environment. mapper false: the configuration window instead.
  void Start(bool withDisplay = true, bool mapper = true);
  Child& process() { return *processes_.back(); }
  Child& process(size_t i) { return *processes_[i]; }
  // Drives the virtual pad: "button 0 1", "axis 1 -32768", ...
  void Pad(const std::string& command);
  std::string ProgramIniText() const;
  std::string ProgramIniHost() const;
  std::string ErrorOutput(size_t i = 0) const;

 private:
  XServer& x_;
  TempDrives drives_;
  std::string dir_;
  std::string fifo_;
  int padFd_ = -1;
  std::vector<std::unique_ptr<Child>> processes_;
};

// Evdev X key codes of the keys the tests type.
inline constexpr int kXDown = 116, kXReturn = 36, kXRight = 114;

}  // namespace stickwell::testing
