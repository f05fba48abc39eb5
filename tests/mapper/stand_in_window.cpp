// A stand-in for the frontend's window: an X window of the given class that reports each key it
// receives on its standard output, "press <keycode> <key symbol> <monotonic µs>" or "release ...".
// Lines on its standard input: "focus" brings it in front, "hide" withdraws it (as a program
// hides its window, not minimised), "show" maps it again, "quit" (or the end of input) closes it.
//
//   mapper_stand_in [class] [title] [ime]    class "ThunderRT6FormDC" by default
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

long long NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// In front the way a user would put it there: through the window manager when one runs (it
// keeps _NET_ACTIVE_WINDOW), else by taking the input focus.
void Focus(Display* d, Window w) {
  XRaiseWindow(d, w);
  Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = active;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager: the user's own request
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
  XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
  std::string cls = argc > 1 ? argv[1] : "ThunderRT6FormDC";
  std::string title = argc > 2 ? argv[2] : "Frontend stand-in";
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "mapper_stand_in: no X display\n");
    return 1;
  }
  // A held key repeats as presses only, as Windows reports it.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(d, True, &supported);

  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 40, 320, 120, 1,
                                 BlackPixel(d, DefaultScreen(d)), WhitePixel(d, DefaultScreen(d)));
  XClassHint hint;
  hint.res_name = cls.data();
  hint.res_class = cls.data();
  XSetClassHint(d, w, &hint);
  XStoreName(d, w, title.c_str());
  XWMHints wmHints{};
  wmHints.flags = InputHint;
  wmHints.input = True;
  XSetWMHints(d, w, &wmHints);
  XSelectInput(d, w, KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
  XMapWindow(d, w);
  // "ime": a hidden window of the same class above it, as Wine makes for every program.
  if (argc > 3 && std::string(argv[3]) == "ime") {
    Window ime = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetClassHint(d, ime, &hint);
    XStoreName(d, ime, "Default IME");
  }
  XFlush(d);

  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {0, POLLIN, 0}};
  std::string input;
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify) {
        std::printf("ready %lu\n", static_cast<unsigned long>(w));
      } else if (e.type == MappingNotify) {
        XRefreshKeyboardMapping(&e.xmapping);
      } else if (e.type == KeyPress || e.type == KeyRelease) {
        // The symbol is what Wine makes the frontend's virtual key from.
        const char* sym = XKeysymToString(XLookupKeysym(&e.xkey, 0));
        std::printf("%s %u %s %lld\n", e.type == KeyPress ? "press" : "release", e.xkey.keycode,
                    sym ? sym : "NoSymbol", NowMicros());
      } else if (e.type == FocusIn) {
        std::printf("focus\n");
      }
      std::fflush(stdout);
    }
    if (poll(fds, 2, -1) < 0) break;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buf[256];
      ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) break;
      input.append(buf, static_cast<size_t>(n));
      bool quit = false;
      for (size_t nl; (nl = input.find('\n')) != std::string::npos;) {
        std::string line = input.substr(0, nl);
        input.erase(0, nl + 1);
        if (line == "focus") {
          Focus(d, w);
          // Already in front, it gets no FocusIn: say so once the focus is here.
          for (int i = 0; i < 300; ++i) {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            if (focus == w) {
              std::printf("focus\n");
              std::fflush(stdout);
              break;
            }
            usleep(10000);
          }
        }
        if (line == "hide") {
          XWithdrawWindow(d, w, DefaultScreen(d));
          XSync(d, False);
          std::printf("hidden\n");
          std::fflush(stdout);
        }
        if (line == "show") XMapWindow(d, w);  // "ready" again once mapped
        if (line == "quit") quit = true;
      }
      if (quit) break;
    }
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return 0;
}
