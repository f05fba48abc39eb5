/*
 * Runs the program under test on a private Xvfb display, with icewm when asked, and gives tests a
 * way to drive it and look at its windows. Child forks a process with piped stdin and stdout and
 * its stderr in a file. XServer injects keys and clicks through XTest and finds windows by walking
 * the whole window tree. StandIn runs a helper window whose stdout lines report readiness, focus
 * and received keys. MapperRun builds a temporary drive tree with the ini files and a FIFO for the
 * virtual pad, then launches the program with an environment pointing there. An XServer must exist
 * first, since the others take their DISPLAY from its Environment.
 */
#include "mapper_harness.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "common/files.h"
#include "common/ini_file.h"

extern char** environ;

namespace fs = std::filesystem;

namespace stickwell::testing {

namespace {

Display* D(void* c) {
  return static_cast<Display*>(c);
}

// The pointers point into the given strings, so the vector is valid only while they live; the
// trailing null ends the list for execve.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (const std::string& s : strings) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

std::vector<std::string> OwnEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

void SetVariable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  for (std::string& v : env)
    if (v.rfind(name + "=", 0) == 0) {
      v = name + "=" + value;
      return;
    }
  env.push_back(name + "=" + value);
}

// Returning 0 ignores the error instead of letting Xlib's default handler end the test process.
int TolerateErrors(Display*, XErrorEvent*) {
  return 0;  // windows of other programs come and go while they are looked at
}

}  // namespace

// done is called once before the deadline is checked, so a timeout of 0 still tests it once;
// between tries it sleeps 2 ms.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

long long MonotonicMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // For example 3 s and 500000 ns give 3000500 microseconds.
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& stderrFile) {
  int in[2], out[2];
  // O_CLOEXEC keeps these pipe ends out of later children; the dup2 copies onto 0 and 1 in the
  // child lose the flag and so survive execve.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  // Opened before fork; if it fails the child keeps the parent's stderr.
  int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (err >= 0) dup2(err, 2);
    execve(args[0], args.data(), envp.data());
    // _exit with 127 on a failed execve, so the forked copy runs none of the parent's destructors
    // or exit handlers.
    _exit(127);
  }
  if (err >= 0) close(err);
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  // Non-blocking, so ReadLines returns at once when nothing is waiting.
  fcntl(out_, F_SETFL, O_NONBLOCK);
}

Child::~Child() {
  if (Running()) {
    kill(pid_, SIGTERM);
    // SIGTERM first, then SIGKILL if the process is still there after 3 s.
    if (Wait(3000) == -1) {
      kill(pid_, SIGKILL);
      Wait(3000);
    }
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

bool Child::Running() {
  // status_ keeps the status once the child is reaped, since a reaped pid cannot be waited for
  // again; -1 means not yet reaped.
  if (status_ != -1 || pid_ <= 0) return false;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    status_ = st;
    return false;
  }
  return true;
}

int Child::Wait(int timeoutMs) {
  WaitUntil([this] { return !Running(); }, timeoutMs);
  // -1 when the child still runs at the timeout.
  return status_;
}

void Child::WriteLine(const std::string& line) {
  std::string s = line + "\n";
  if (write(in_, s.data(), s.size()) < 0) {
    // the child is gone: nothing reads the line
  }
}

std::vector<std::string> Child::ReadLines() {
  char buf[4096];
  for (;;) {
    ssize_t n = read(out_, buf, sizeof buf);
    // n <= 0 covers EAGAIN when the pipe is empty as well as end of file.
    if (n <= 0) break;
    pending_.append(buf, static_cast<size_t>(n));
  }
  std::vector<std::string> lines;
  // A trailing partial line stays in pending_ until a later read completes it.
  for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
    lines.push_back(pending_.substr(0, nl));
    pending_.erase(0, nl + 1);
  }
  return lines;
}

XServer::XServer(bool windowManager) {
  int fds[2];
  // On any failure connection_ stays null.
  if (pipe(fds) != 0) return;
  std::vector<std::string> env = OwnEnvironment();
  std::string fd = std::to_string(fds[1]);
  // With -displayfd, Xvfb picks a free display number itself and writes it, ending with a newline,
  // to the given descriptor.
  xvfb_ =
      std::make_unique<Child>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", fd, "-screen",
                                                       "0", "800x600x24", "-nolisten", "tcp"},
                              env);
  // The parent's copy of the write end is closed so that the read sees end of file if Xvfb dies.
  close(fds[1]);
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline) {
    pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    // Read one character at a time up to the newline: "99\n" gives display ":99".
    if (read(fds[0], &c, 1) <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) return;
  display_ = ":" + number;
  connection_ = XOpenDisplay(display_.c_str());
  if (!connection_) return;
  XSetErrorHandler(TolerateErrors);
  if (windowManager) {
    wm_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/icewm", "--replace"},
                                  Environment());
    // Ready when it owns the screen's manager selection and names itself for the EWMH.
    Atom wmSelection = XInternAtom(D(connection_), "WM_S0", False);
    // The tray selection is awaited too, so tests looking for the tray icon find a notification
    // area.
    Atom tray = XInternAtom(D(connection_), "_NET_SYSTEM_TRAY_S0", False);
    if (!WaitUntil(
            [&] {
              return XGetSelectionOwner(D(connection_), wmSelection) != None &&
                     XGetSelectionOwner(D(connection_), tray) != None;
            },
            20000)) {
      // A window manager that is not ready within 20 s leaves the server without a connection.
      XCloseDisplay(D(connection_));
      connection_ = nullptr;
    }
  }
}

XServer::~XServer() {
  // The window manager ends first, while the display it uses still runs; Xvfb goes last.
  wm_.reset();
  if (connection_) XCloseDisplay(D(connection_));
  xvfb_.reset();
}

std::vector<std::string> XServer::Environment() const {
  std::vector<std::string> env = OwnEnvironment();
  SetVariable(env, "DISPLAY", display_);
  SetVariable(env, "QT_QPA_PLATFORM", "xcb");
  return env;
}

void XServer::Key(int keycode, bool press) {
  XTestFakeKeyEvent(D(connection_), static_cast<unsigned>(keycode), press ? True : False,
                    CurrentTime);
  // XSync makes the event reach the server before Key returns.
  XSync(D(connection_), False);
}

bool XServer::HasKeysym(const std::string& keysym) {
  // A connection of its own: this one's keymap would be the one read at its start.
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  bool has = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str())) != 0;
  XCloseDisplay(d);
  return has;
}

bool XServer::RepeatRate(unsigned& delay, unsigned& interval) {
  return XkbGetAutoRepeatRate(D(connection_), XkbUseCoreKbd, &delay, &interval);
}

bool XServer::MapperRunning() {
  // The program owns this selection while its mapper runs.
  Atom a = XInternAtom(D(connection_), "_STICKWELL_KEY_MAPPER", False);
  return XGetSelectionOwner(D(connection_), a) != None;
}

namespace {
// Visits every window in pre-order, depth first, from w down.
void Walk(Display* d, Window w, const std::function<void(Window)>& visit) {
  visit(w);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; ++i) Walk(d, children[i], visit);
  if (children) XFree(children);
}

bool Viewable(Display* d, Window w, XWindowAttributes& a) {
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}
}  // namespace

std::vector<unsigned long> XServer::WindowsNamed(const std::string& title) {
  std::vector<unsigned long> found;
  Display* d = D(connection_);
  Walk(d, DefaultRootWindow(d), [&](Window w) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, w, &name) && name) {
      // A match counts only while viewable, so withdrawn or unmapped windows of that title are
      // skipped.
      if (title == name && Viewable(d, w, a)) found.push_back(w);
      XFree(name);
    }
  });
  return found;
}

std::vector<XServer::Box> XServer::WindowsOfClass(const std::string& cls) {
  std::vector<Box> found;
  Display* d = D(connection_);
  Walk(d, DefaultRootWindow(d), [&](Window w) {
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(d, w, &hint)) return;
    bool match = hint.res_class && cls == hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    XWindowAttributes a;
    if (!match || !Viewable(d, w, a)) return;
    int x = 0, y = 0;
    Window child = 0;
    // The window's origin in root coordinates, so Box gives its client area's place on the screen.
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    found.push_back({w, x, y, a.width, a.height});
  });
  return found;
}

XServer::Box XServer::FrameOf(unsigned long window) {
  Display* d = D(connection_);
  Window w = window;
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    // Climbs to the child of the root: the window manager's frame when there is one, the window
    // itself otherwise.
    if (parent == root || parent == 0) break;
    w = parent;
  }
  XWindowAttributes a{};
  XGetWindowAttributes(d, w, &a);
  // Border width is added on both sides, so the box covers the whole frame.
  return {w, a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

void XServer::Click(int x, int y, int button) {
  Display* d = D(connection_);
  // Screen -1 means the pointer's current screen.
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
  // The release is stamped 30 ms after the press.
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, 30);
  XSync(d, False);
}

void XServer::FocusWindow(unsigned long window) {
  XSetInputFocus(D(connection_), window, RevertToPointerRoot, CurrentTime);
  XSync(D(connection_), False);
}

bool XServer::Screenshot(const std::string& path) {
  // ImageMagick's import captures the root window into the file.
  Child shot({"/usr/bin/import", "-window", "root", path}, Environment());
  int st = shot.Wait(20000);
  return st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

StandIn::StandIn(XServer& x, const std::string& cls, bool imeTwin) {
  // The helper gets the class, a title made from it and, when asked, "ime".
  std::vector<std::string> args = {MAPPER_STAND_IN, cls, cls + " window"};
  if (imeTwin) args.push_back("ime");
  child_ = std::make_unique<Child>(args, x.Environment());
  WaitUntil(
      [this] {
        Read();
        return window_ != 0;
      },
      10000);
}

void StandIn::Read() {
  for (const std::string& line : child_->ReadLines()) {
    // The widths 15 and 63 in the sscanf formats below keep the fields inside these buffers.
    char kind[16] = {0}, sym[64] = {0};
    unsigned long a = 0;
    long long t = 0;
    if (line == "focus") {
      focused_ = true;
    } else if (line == "hidden") {
      hidden_ = true;
    } else if (std::sscanf(line.c_str(), "ready %lu", &a) == 1) {
      window_ = a;
      mapped_ = true;
    } else if (std::sscanf(line.c_str(), "%15s %lu %63s %lld", kind, &a, sym, &t) == 4) {
      keys.push_back({std::strcmp(kind, "press") == 0, static_cast<int>(a), sym, t});
    }
  }
}

bool StandIn::Focus() {
  // The flag is cleared before the request, so an earlier "focus" line cannot end the wait.
  focused_ = false;
  child_->WriteLine("focus");
  return WaitUntil(
      [this] {
        Read();
        return focused_;
      },
      5000);
}

bool StandIn::Hide() {
  hidden_ = false;
  child_->WriteLine("hide");
  return WaitUntil(
      [this] {
        Read();
        return hidden_;
      },
      5000);
}

bool StandIn::Show() {
  mapped_ = false;
  child_->WriteLine("show");
  return WaitUntil(
      [this] {
        Read();
        return mapped_;
      },
      5000);
}

int StandIn::Count(const std::string& keysym, bool press) const {
  int n = 0;
  for (const Key& k : keys)
    if (k.keysym == keysym && k.press == press) ++n;
  return n;
}

MapperRun::MapperRun(XServer& x, const std::string& programIni) : x_(x) {
  drives_.CopySampleBox('d');
  // The data beside the program, as in the build tree; its settings where Linux keeps them
  // (XDG_CONFIG_HOME, set in Start), and none beside it.
  drives_.InstallProgram('c', "S", "");
  dir_ = drives_.root() + "/drive_c/S";
  // Settings beside the program are removed, so only the one under XDG_CONFIG_HOME is read.
  fs::remove(dir_ + "/StickwellSettings/Stickwell.ini");
  TempDrives::WriteHostFile(ProgramIniHost(), programIni);
  fs::copy_file(MAPPER_PROGRAM, dir_ + "/Stickwell");
  // The frontend's keys, as the Frontend tab's remap save writes them.
  IniUpdate hs("D:\\DEVUDED\\Settings\\Settings.ini");
  const char* functions[] = {"Exit",      "Start",    "Up",           "Down",
                             "SkipUp",    "SkipDown", "SkipUpNumber", "SkipDownNumber",
                             "HyperSpin", "Genre",    "Favorites"};
  // One row per player, one value per function in the order of functions above.
  const int fixed[2][11] = {{124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134},
                            {59, 60, 61, 62, 63, 64, 135, 136, 137, 138, 139}};
  for (int p = 0; p < 2; ++p)
    for (int f = 0; f < 11; ++f)
      hs.WriteInteger("P" + std::to_string(p + 1) + " Controls", functions[f], fixed[p][f]);
  hs.Commit();
  fifo_ = drives_.root() + "/pad";
  mkfifo(fifo_.c_str(), 0600);
  // Read and write: opening never waits for the program, and commands wait in the pipe.
  padFd_ = open(fifo_.c_str(), O_RDWR | O_CLOEXEC);
}

MapperRun::~MapperRun() {
  // The processes end before the pad FIFO closes.
  processes_.clear();
  if (padFd_ >= 0) close(padFd_);
}

void MapperRun::Start(bool withDisplay, bool mapper) {
  std::vector<std::string> env = x_.Environment();
  if (!withDisplay)
    std::erase_if(env, [](const std::string& v) { return v.rfind("DISPLAY=", 0) == 0; });
  SetVariable(env, "STICKWELL_DRIVES", drives_.root() + "/dosdevices");
  SetVariable(env, "XDG_CONFIG_HOME", drives_.root() + "/config");
  SetVariable(env, "LD_PRELOAD", MAPPER_PAD_PRELOAD);
  SetVariable(env, "STICKWELL_TEST_PAD", fifo_);
  // Files are numbered by start order, stderr0, stderr1 and so on, which is the index ErrorOutput
  // and process take.
  std::string err = drives_.root() + "/stderr" + std::to_string(processes_.size());
  processes_.push_back(
      std::make_unique<Child>(mapper ? std::vector<std::string>{dir_ + "/Stickwell", "-remap"}
                                     : std::vector<std::string>{dir_ + "/Stickwell"},
                              env, err));
}

void MapperRun::Pad(const std::string& command) {
  std::string s = command + "\n";
  // Unlike Child::WriteLine, a failed pad write throws and fails the test.
  if (write(padFd_, s.data(), s.size()) < 0) throw std::runtime_error("pad: write failed");
}

std::string MapperRun::ProgramIniHost() const {
  return drives_.root() + "/config/stickwell/Stickwell.ini";
}

std::string MapperRun::ProgramIniText() const {
  return TempDrives::ReadHostFile(ProgramIniHost());
}

std::string MapperRun::ErrorOutput(size_t i) const {
  return TempDrives::ReadHostFile(drives_.root() + "/stderr" + std::to_string(i));
}

}  // namespace stickwell::testing
