#include "platform/x11/x11_window_service.h"

#include <dlfcn.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "common/virtual_keys.h"

namespace stickwell {

namespace {

Display* D(void* display) {
  return static_cast<Display*>(display);
}

// XTest is loaded when the first key is sent (only the key mapper sends keys), not at the start
// of every run. Looked up in the global scope, as the linker would have bound it; null when the
// library is missing, and then no key is sent.
decltype(&::XTestFakeKeyEvent) FakeKeyEvent() {
  static const auto fake = [] {
    if (!dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL)) return decltype(&::XTestFakeKeyEvent){};
    return reinterpret_cast<decltype(&::XTestFakeKeyEvent)>(
        dlsym(RTLD_DEFAULT, "XTestFakeKeyEvent"));
  }();
  return fake;
}

// Windows come and go between two requests: an error about one that is gone must not end the
// program, as Xlib's own handler would.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d) : d_(d) {
    XSync(d_, False);
    failed_ = false;
    previous_ = XSetErrorHandler(&ErrorTrap::Handle);
  }
  ~ErrorTrap() {
    XSync(d_, False);
    XSetErrorHandler(previous_);
  }
  bool Failed() {
    XSync(d_, False);
    return failed_;
  }

 private:
  static int Handle(Display*, XErrorEvent*) {
    failed_ = true;
    return 0;
  }
  Display* d_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
  static inline bool failed_ = false;
};

// One window-valued property; 0 when it is missing.
Window WindowProperty(Display* d, Window w, const char* name, bool* present = nullptr) {
  if (present) *present = false;
  Atom prop = XInternAtom(d, name, True);
  if (prop == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window result = 0;
  if (XGetWindowProperty(d, w, prop, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (type == XA_WINDOW && format == 32 && count == 1) {
      result = *reinterpret_cast<unsigned long*>(data);
      if (present) *present = true;
    }
    XFree(data);
  }
  return result;
}

std::vector<Window> WindowListProperty(Display* d, Window w, const char* name) {
  std::vector<Window> list;
  Atom prop = XInternAtom(d, name, True);
  if (prop == None) return list;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, 65536, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (type == XA_WINDOW && format == 32) {
      auto* ids = reinterpret_cast<unsigned long*>(data);
      list.assign(ids, ids + count);
    }
    XFree(data);
  }
  return list;
}

// A window manager that follows the EWMH is running: its check window exists and names itself.
bool EwmhManagerRunning(Display* d) {
  Window root = DefaultRootWindow(d);
  Window check = WindowProperty(d, root, "_NET_SUPPORTING_WM_CHECK");
  if (check == 0) return false;
  ErrorTrap trap(d);
  bool present = false;
  Window self = WindowProperty(d, check, "_NET_SUPPORTING_WM_CHECK", &present);
  return !trap.Failed() && present && self == check;
}

}  // namespace

X11WindowService::X11WindowService(KeyboardLayouts& layouts, std::string frontendProgram)
    : layouts_(layouts), frontendProgram_(std::move(frontendProgram)) {}

X11WindowService::~X11WindowService() {
  if (!display_) return;
  Display* d = D(display_);
  // The spare keys go back to no symbol: the keymap is as the mapper found it.
  for (auto [keycode, sym] : bound_) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(d, keycode, 1, &none, 1);
  }
  if (owner_) XDestroyWindow(d, owner_);
  XCloseDisplay(d);
}

bool X11WindowService::DisplayAvailable() {
  Display* d = XOpenDisplay(nullptr);
  if (d) XCloseDisplay(d);
  return d != nullptr;
}

bool X11WindowService::Open() {
  if (!display_) display_ = XOpenDisplay(nullptr);
  return display_ != nullptr;
}

bool X11WindowService::ClaimMapperInstance() {
  // No display, nothing to map for: let it start and find nothing.
  if (!display_) return true;
  Display* d = D(display_);
  Atom selection = XInternAtom(d, "_STICKWELL_KEY_MAPPER", False);
  Window owner = XGetSelectionOwner(d, selection);
  if (owner != None) return owner_ != 0 && owner == owner_;
  if (!owner_) owner_ = XCreateSimpleWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, selection, owner_, CurrentTime);
  return XGetSelectionOwner(d, selection) == owner_;
}

bool X11WindowService::IsFrontendClass(const std::string& name) const {
  return SameText(name, "ThunderRT6FormDC") || SameText(name, frontendProgram_);
}

bool X11WindowService::HasProperty(unsigned long window, const char* atomName) {
  Display* d = D(display_);
  Atom prop = XInternAtom(d, atomName, True);
  if (prop == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool has = XGetWindowProperty(d, window, prop, 0, 0, False, AnyPropertyType, &type, &format,
                                &count, &after, &data) == Success &&
             type != None;
  if (data) XFree(data);
  return has;
}

unsigned long X11WindowService::ClientWindow(unsigned long window, int depth) {
  // A window manager marks the windows it manages with WM_STATE and puts them in frames of
  // its own; without one, the top-level window is the client.
  if (HasProperty(window, "WM_STATE")) return window;
  if (depth == 0) return 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(D(display_), window, &root, &parent, &children, &n)) return 0;
  unsigned long found = 0;
  for (unsigned int i = n; i-- > 0 && !found;) found = ClientWindow(children[i], depth - 1);
  if (children) XFree(children);
  return found;
}

WindowHandle X11WindowService::FindFrontendWindow() {
  if (!display_) return 0;
  Display* d = D(display_);
  ErrorTrap trap(d);
  std::vector<Window> candidates;  // top-most first, as FindWindow looks
  if (EwmhManagerRunning(d)) {
    candidates = WindowListProperty(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING");
    if (candidates.empty())
      candidates = WindowListProperty(d, DefaultRootWindow(d), "_NET_CLIENT_LIST");
    std::vector<Window> reversed(candidates.rbegin(), candidates.rend());
    candidates = std::move(reversed);
  }
  // The manager lists only the windows it manages: a withdrawn (hidden) frontend window is
  // back among the root's children, and the frontend still runs.
  {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    // Wine gives every window of a program its class, hidden ones too (its "Default IME"
    // window is never mapped): shown windows come first.
    std::vector<Window> shown, hidden;
    for (unsigned int i = n; i-- > 0;) {
      XWindowAttributes a;
      // Menus and tooltips are no top-level client windows.
      if (!XGetWindowAttributes(d, children[i], &a) || a.override_redirect) continue;
      unsigned long client = ClientWindow(children[i], 3);
      Window w = client ? client : children[i];
      if (std::find(candidates.begin(), candidates.end(), w) == candidates.end())
        (a.map_state == IsViewable ? shown : hidden).push_back(w);
    }
    if (children) XFree(children);
    candidates.insert(candidates.end(), shown.begin(), shown.end());
    candidates.insert(candidates.end(), hidden.begin(), hidden.end());
  }
  for (Window w : candidates) {
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(d, w, &hint)) continue;
    bool match = (hint.res_name && IsFrontendClass(hint.res_name)) ||
                 (hint.res_class && IsFrontendClass(hint.res_class));
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (match) return w;
  }
  return 0;
}

WindowHandle X11WindowService::ForegroundWindow() {
  if (!display_) return 0;
  Display* d = D(display_);
  ErrorTrap trap(d);
  Window root = DefaultRootWindow(d);
  windowManager_ = EwmhManagerRunning(d);
  if (windowManager_) {
    bool present = false;
    Window active = WindowProperty(d, root, "_NET_ACTIVE_WINDOW", &present);
    if (present) return active;
  }
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  // Up to the window that carries the program's class (a client may give the focus to a
  // window inside it), or to the top-level one.
  for (Window w = focus; w != 0 && w != root;) {
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(d, w, &hint)) {
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      return w;
    }
    Window r = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &r, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

bool X11WindowService::IsForeground(WindowHandle window) {
  if (!display_) return false;
  if (windowManager_) {
    // The root window never goes away: no error to trap, one round trip.
    bool present = false;
    Window active =
        WindowProperty(D(display_), DefaultRootWindow(D(display_)), "_NET_ACTIVE_WINDOW", &present);
    if (present) return active == window;
  }
  return ForegroundWindow() == window;
}

int X11WindowService::SpareKeycode() {
  Display* d = D(display_);
  int first = 0, last = 0;
  XDisplayKeycodes(d, &first, &last);
  int perKeycode = 0;
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(first), last - first + 1, &perKeycode);
  if (!map) return 0;
  int spare = 0;
  for (int k = last; k >= first && spare == 0; --k) {
    bool empty = true;
    for (int i = 0; i < perKeycode && empty; ++i)
      empty = map[(k - first) * perKeycode + i] == NoSymbol;
    if (empty) spare = k;
  }
  XFree(map);
  return spare;
}

int X11WindowService::KeycodeOfKeysym(unsigned long keysym) {
  Display* d = D(display_);
  for (auto [keycode, sym] : bound_)
    if (sym == keysym) return keycode;
  if (KeyCode keycode = XKeysymToKeycode(d, keysym)) return keycode;
  // No key has it: a key with no symbol at all is given it for the mapper's life, as tools
  // that type arbitrary symbols do.
  int spare = SpareKeycode();
  if (spare == 0) return 0;
  KeySym sym = keysym;
  XChangeKeyboardMapping(d, spare, 1, &sym, 1);
  XSync(d, False);
  bound_.push_back({spare, keysym});
  return spare;
}

int X11WindowService::KeycodeOf(int vk) {
  if (!display_) return 0;
  // F13 to F24 by their symbol: X keymaps put multimedia symbols (XF86Tools, XF86Launch5...) on
  // the keys with those scan codes, and Wine makes a key's virtual key from its symbol.
  if (vk >= kVkF13 && vk <= kVkF24) return KeycodeOfKeysym(XK_F13 + (vk - kVkF13));
  int scan = layouts_.Current().VkToScan(vk);
  if (scan == 0) return 0;
  // X key codes on evdev are the Linux input codes plus 8; the shipped tables go from those to
  // scan codes, so the way back is a search.
  for (int code = 1; code < 248; ++code)
    if (ScanFromLinuxKeycode(code) == scan) return code + 8;
  return 0;
}

void X11WindowService::PrepareKeys(const std::vector<int>& vks) {
  if (!display_) return;
  for (int vk : vks) KeycodeOf(vk);
}

void X11WindowService::SendKey(int vk, bool release) {
  if (!display_) return;
  int keycode = KeycodeOf(vk);
  // A code no key gives (some of the second player's fixed codes) cannot be typed on X.
  if (keycode == 0) return;
  Display* d = D(display_);
  // X refuses a second press of a key that is down: while a control is held the frontend gets
  // the first press, then the server's own auto-repeat, as from a key held on the keyboard.
  auto fake = FakeKeyEvent();
  if (!fake) return;
  fake(d, static_cast<unsigned>(keycode), release ? False : True, CurrentTime);
  XFlush(d);
}

}  // namespace stickwell
