#include "platform/sdl/sdl_joysticks.h"

#include <SDL.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdio>
#include <set>

#include "common/text.h"

namespace stickwell {

namespace {

// The SDL calls used. On Linux the library is opened when the joysticks start, not when the
// program does: it brings some thirty libraries of its own (sound, Wayland) that would be loaded
// and relocated before the window shows.
// clang-format off
#define STICKWELL_SDL_CALLS(X)       \
  X(SDL_SetHint)                     \
  X(SDL_InitSubSystem)               \
  X(SDL_QuitSubSystem)               \
  X(SDL_JoystickEventState)          \
  X(SDL_JoystickUpdate)              \
  X(SDL_NumJoysticks)                \
  X(SDL_JoystickOpen)                \
  X(SDL_JoystickClose)               \
  X(SDL_JoystickGetAttached)         \
  X(SDL_JoystickInstanceID)          \
  X(SDL_JoystickName)                \
  X(SDL_JoystickGetVendor)           \
  X(SDL_JoystickGetProduct)          \
  X(SDL_JoystickNumAxes)             \
  X(SDL_JoystickNumButtons)          \
  X(SDL_JoystickNumHats)             \
  X(SDL_JoystickGetAxis)             \
  X(SDL_JoystickGetAxisInitialState) \
  X(SDL_JoystickGetButton)           \
  X(SDL_JoystickGetHat)              \
  X(SDL_JoystickGetDeviceInstanceID) \
  X(SDL_JoystickGetDeviceVendor)     \
  X(SDL_JoystickGetDeviceProduct)

// clang-format on

// Each call under its own name: the code below reads as plain SDL.
#define STICKWELL_SDL_POINTER(f) decltype(&::f) f = nullptr;
STICKWELL_SDL_CALLS(STICKWELL_SDL_POINTER)
#undef STICKWELL_SDL_POINTER

// True when every call was found; once.
bool LoadSdl() {
  static const bool loaded = [] {
#ifdef _WIN32
#define STICKWELL_SDL_TAKE(f) f = &::f;
    STICKWELL_SDL_CALLS(STICKWELL_SDL_TAKE)
#undef STICKWELL_SDL_TAKE
    return true;
#else
    // Looked up in the global scope, as the linker would have bound them: a library preloaded
    // in front of SDL still stands in for it.
    if (!dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL)) return false;
    bool all = true;
#define STICKWELL_SDL_FIND(f)                                    \
  f = reinterpret_cast<decltype(&::f)>(dlsym(RTLD_DEFAULT, #f)); \
  all = all && f;
    STICKWELL_SDL_CALLS(STICKWELL_SDL_FIND)
#undef STICKWELL_SDL_FIND
    return all;
#endif
  }();
  return loaded;
}

}  // namespace

struct SdlJoystickBackend::Subsystem {
  ~Subsystem() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }
  // The SDL devices our devices read: a pad that comes back is taken by one device only.
  std::set<SDL_JoystickID> held;
};

namespace {

using Subsystem = SdlJoystickBackend::Subsystem;

std::string Hex4(Uint16 v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

int HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return kHatCentred;
  }
}

class SdlDevice : public JoystickDevice {
 public:
  SdlDevice(SDL_Joystick* js, std::shared_ptr<Subsystem> subsystem)
      : js_(js), subsystem_(std::move(subsystem)) {
    subsystem_->held.insert(SDL_JoystickInstanceID(js));
    JoystickInfo info;
    // SDL names devices in UTF-8; the registry and the windows hold Windows-1252.
    info.name = Utf8ToCp1252(SDL_JoystickName(js) ? SDL_JoystickName(js) : "");
    vendorNumber_ = SDL_JoystickGetVendor(js);
    productNumber_ = SDL_JoystickGetProduct(js);
    info.vendor = Hex4(vendorNumber_);
    info.product = Hex4(productNumber_);
    // SDL numbers axes in the order the system's driver does, which is the order RetroArch's
    // and MAME's own Linux drivers use; axes past the table share its last index.
    int axes = std::max(0, SDL_JoystickNumAxes(js));
    for (int i = 0; i < axes; ++i) {
      info.axisIndexes.push_back(std::min(i, 11));
      // A trigger rests at one end of its range; read it as a half axis that rests at 0, so
      // pulling it is a push in the positive direction and letting go is a release.
      Sint16 initial = 0;
      halfAxis_.push_back(SDL_JoystickGetAxisInitialState(js, i, &initial) &&
                          initial <= kAxisPushedNegative);
    }
    info.buttons = std::min(std::max(0, SDL_JoystickNumButtons(js)), kMaxButtons);
    info.hats = std::max(0, SDL_JoystickNumHats(js));
    Describe(std::move(info));
  }
  ~SdlDevice() override {
    subsystem_->held.erase(SDL_JoystickInstanceID(js_));
    SDL_JoystickClose(js_);
  }

  bool Read() override {
    // Unplugged: the list releases its controls until the pad comes back.
    if (!SDL_JoystickGetAttached(js_) && !Reacquire()) return false;
    for (size_t i = 0; i < state_.axes.size(); ++i) {
      int v = SDL_JoystickGetAxis(js_, static_cast<int>(i));
      state_.axes[i] = halfAxis_[i] ? (v + 32768) / 2 : v;
    }
    for (size_t i = 0; i < state_.buttons.size(); ++i)
      state_.buttons[i] = SDL_JoystickGetButton(js_, static_cast<int>(i));
    for (size_t i = 0; i < state_.hats.size(); ++i)
      state_.hats[i] = HatAngle(SDL_JoystickGetHat(js_, static_cast<int>(i)));
    return true;
  }

 private:
  // Opens the first attached pad of this model (name, numbers, controls) that no device of
  // ours reads: the one unplugged, plugged back. SDL gives it a new instance.
  bool Reacquire() {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
      if (id < 0 || subsystem_->held.count(id) || SDL_JoystickGetDeviceVendor(i) != vendorNumber_ ||
          SDL_JoystickGetDeviceProduct(i) != productNumber_)
        continue;
      SDL_Joystick* js = SDL_JoystickOpen(i);
      if (!js) continue;
      const char* name = SDL_JoystickName(js);
      if (Utf8ToCp1252(name ? name : "") != info_.name ||
          SDL_JoystickNumAxes(js) != static_cast<int>(info_.axisIndexes.size()) ||
          std::min(std::max(0, SDL_JoystickNumButtons(js)), kMaxButtons) != info_.buttons ||
          std::max(0, SDL_JoystickNumHats(js)) != info_.hats) {
        SDL_JoystickClose(js);
        continue;
      }
      subsystem_->held.erase(SDL_JoystickInstanceID(js_));
      SDL_JoystickClose(js_);
      js_ = js;
      subsystem_->held.insert(id);
      return true;
    }
    return false;
  }

  SDL_Joystick* js_;
  std::shared_ptr<Subsystem> subsystem_;  // released after the joystick is closed
  Uint16 vendorNumber_ = 0, productNumber_ = 0;
  std::vector<bool> halfAxis_;
};

}  // namespace

SdlJoystickBackend::SdlJoystickBackend() = default;

SdlJoystickBackend::~SdlJoystickBackend() = default;

// SDL's joystick layer starts on the first enumeration, so that a window can show first.
void SdlJoystickBackend::Start() {
  if (started_) return;
  started_ = true;
  if (!LoadSdl()) return;
  // Input keeps arriving while another program has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // SDL would otherwise take SIGINT and SIGTERM for an event nobody reads, and the program
  // could no longer be ended by the system.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  subsystem_ = std::make_shared<Subsystem>();
  // Nobody reads SDL's event queue: states come from SDL_JoystickUpdate, an unplugged pad from
  // SDL_JoystickGetAttached and new pads from the next enumeration. Left on, every move would
  // queue an event until SDL finds its queue full.
  SDL_JoystickEventState(SDL_IGNORE);
}

void SdlJoystickBackend::Update() {
  if (subsystem_) SDL_JoystickUpdate();
}

std::vector<std::unique_ptr<JoystickDevice>> SdlJoystickBackend::Enumerate() {
  std::vector<std::unique_ptr<JoystickDevice>> devices;
  Start();
  if (!subsystem_) return devices;
  SDL_JoystickUpdate();
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    SDL_Joystick* js = SDL_JoystickOpen(i);
    if (!js) return {};  // one device that cannot be set up: no joysticks at all
    devices.push_back(std::make_unique<SdlDevice>(js, subsystem_));
  }
  return devices;
}

}  // namespace stickwell
