// The system-wide keyboard on Windows: a low-level keyboard hook that sees every key and keeps
// a handled one from the focused program.
#pragma once

#include <cstdint>

#include "common/hook_bridge.h"

namespace stickwell {

// What the program gives the keys it sends itself (the dwExtraInfo of SendInput or keybd_event),
// so that the hook passes them over: the key mapper's keys are not captured again. Keys other
// programs send (an on-screen keyboard, a joystick-to-key tool) are seen as typed keys.
inline constexpr std::uintptr_t kStickwellKeyMark = 0x5354574C;  // "STWL"

// Windows removes a low-level hook that overruns its time-out, without a word, and a handler may
// open a modal message box. So the hook only asks the sink's decide, which answers at once, and
// queues the key to a message-only window, whose procedure runs the handlers from the event loop.
// Load, Start and Stop belong to the thread that runs the event loop: the hook is called on it.
class Win32KeyHook : public KeySource {
 public:
  Win32KeyHook() = default;
  ~Win32KeyHook() override;
  Win32KeyHook(const Win32KeyHook&) = delete;
  Win32KeyHook& operator=(const Win32KeyHook&) = delete;
  // Makes the window the keys are queued to.
  bool Load() override;
  void Start(Sink sink) override;
  void Stop() override;

 private:
  void* hook_ = nullptr;
  void* window_ = nullptr;
};

}  // namespace stickwell
