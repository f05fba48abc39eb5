/*
 * Builds this host's joystick, registry and keyboard-layout backends once, at construction, and
 * hands out references to them. The preprocessor picks each type: DirectInput only on Windows
 * builds with STICKWELL_DIRECTINPUT, SDL everywhere else.
 */
#include "platform/host_backends.h"

#if !defined(_WIN32) || !defined(STICKWELL_DIRECTINPUT)
#include "platform/sdl/sdl_joysticks.h"
#endif
#ifdef _WIN32
#ifdef STICKWELL_DIRECTINPUT
#include "platform/win32/dinput_joysticks.h"
#endif
#include "platform/win32/win32_keyboard_layouts.h"
#include "platform/win32/win32_registry.h"
#else
#include "platform/posix/file_registry.h"
#include "platform/x11/x11_keyboard_layouts.h"
#endif

namespace stickwell {

// Defined only here, so the header needs none of the platform headers.
struct HostBackends::Parts {
#if defined(_WIN32) && defined(STICKWELL_DIRECTINPUT)
  DirectInputJoystickBackend joysticks;
#else
  SdlJoystickBackend joysticks;
#endif
#ifdef _WIN32
  Win32Registry registry;
  Win32KeyboardLayouts layouts;
#else
  FileRegistry registry{FileRegistry::DefaultStorePath()};
  X11KeyboardLayouts layouts;
#endif
};

#ifdef _WIN32
const bool HostBackends::kRecordsJoystickModels = false;
#else
const bool HostBackends::kRecordsJoystickModels = true;
#endif

// Parts is allocated once and never replaced, so the references the getters return stay valid for
// this object's lifetime.
HostBackends::HostBackends() : parts_(std::make_unique<Parts>()) {}
HostBackends::~HostBackends() = default;

JoystickBackend& HostBackends::joysticks() {
  return parts_->joysticks;
}
Registry& HostBackends::registry() {
  return parts_->registry;
}
KeyboardLayouts& HostBackends::layouts() {
  return parts_->layouts;
}

}  // namespace stickwell
