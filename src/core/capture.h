// The capture of one binding: the label under capture, the prompt, the joystick timer, and the
// keys of the hook with their 65,536-entry state table.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/hook_bridge.h"
#include "common/input_route.h"
#include "common/joystick.h"
#include "core/target_tab.h"

namespace stickwell {

// What the window does for the capture: the status bar and the joystick timer (TimerJoy).
class CaptureHost {
 public:
  virtual ~CaptureHost() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetPolling(bool on) = 0;
  virtual bool Polling() const = 0;
};

class CaptureController;

// What the user sees of one capture, whoever runs it (a tab, the wizard, the advanced dialog):
// the prompt naming the clear key and the joystick timer while it is open, and the label it
// binds shown lime, put back as it was after.
class LabelCapture {
 public:
  LabelCapture(CaptureHost& host, const int& clearKey) : host_(host), clearKey_(clearKey) {}
  // The prompt and the timer on; on route (when given) what is held now binds nothing.
  void Open(CaptureController* route);
  // The label turns lime; its colour is kept for PutBack.
  void Mark(BindingLabel& label) {
    remembered_ = label.color;
    label.color = LabelColor::Lime;
  }
  void PutBack(BindingLabel& label) const { label.color = remembered_; }
  // The prompt cleared and the timer off.
  void Close();

 private:
  CaptureHost& host_;
  const int& clearKey_;
  LabelColor remembered_ = LabelColor::ButtonFace;
};

// Who receives what a capture catches: the active tab, or a window that took the route over
// (the advanced dialog, the wizard). Either may be empty.
struct CaptureHandlers {
  std::function<bool(int)> key;                        // a key released during a capture
  std::function<bool(const JoystickEvent&)> joystick;  // every joystick event while polling
  // Whether the owner has a capture of its own open (a row of the advanced dialog): keys
  // are then kept from the focused program and delivered as for a label.
  std::function<bool()> capturing;
};

// The one route of captured input: the main window's input route delivers the hook's keys and
// the joystick list's events here (as its listener), and both go to the installed handlers.
class CaptureController : public InputListener {
 public:
  CaptureController(CaptureHost& host, const int& clearKey)
      : host_(host), clearKey_(clearKey), labelCapture_(host, clearKey) {}

  // A click on a label: a second click on the label under capture cancels.
  void StartBindingCapture(TargetTab& tab, int label);
  void StopBindingCapture();

  TargetTab* targetTab() const { return tab_; }
  int targetLabel() const { return label_; }
  bool CaptureOpen() const {
    return tab_ != nullptr || (handlers_.capturing && handlers_.capturing());
  }

  // The hook's two handlers: keys are captured on their release; a key pressed during a
  // capture never reaches the focused program; a key already held when it opened is not taken.
  bool HookKeyDown(int code);
  bool HookKeyUp(int code);
  // What HookKeyDown or HookKeyUp would answer, without changing or running anything: a
  // system-wide hook must answer at once and leave the handlers to the event loop.
  bool WouldHandleKey(int code, bool pressed) const;
  // A joystick release reaches the handlers only when its press began during the same
  // capture: a hat let go from a diagonal, or a stick let go one axis after the other, would
  // otherwise bind the next label with its second half.
  bool DeliverJoystick(const JoystickEvent& event);
  // A new label or row is under capture: what is held now binds nothing when it is let go.
  // StartBindingCapture does it; the wizard and the advanced dialog call it for theirs.
  void NewCapture() { joyPressedInCapture_.clear(); }

  // The input route's listener.
  bool KeyDown(int code) override { return HookKeyDown(code); }
  bool KeyUp(int code) override { return HookKeyUp(code); }
  bool WouldTakeKey(int code, bool pressed) override { return WouldHandleKey(code, pressed); }
  bool Joystick(const JoystickEvent& event) override { return DeliverJoystick(event); }

  // Installs handlers and answers the ones they replace, for their owner to put back.
  CaptureHandlers SetHandlers(CaptureHandlers handlers);
  const CaptureHandlers& handlers() const { return handlers_; }

  CaptureHost& host() { return host_; }
  int clearKey() const { return clearKey_; }

 private:
  static constexpr std::uint8_t kPressedDuringCapture = 1;
  static constexpr std::uint8_t kHeldOutsideCapture = 2;
  CaptureHost& host_;
  const int& clearKey_;
  TargetTab* tab_ = nullptr;
  int label_ = -1;
  LabelCapture labelCapture_;
  CaptureHandlers handlers_;
  std::vector<std::uint8_t> keys_ = std::vector<std::uint8_t>(65536, 0);
  // Joystick controls by InputCode: held as the events tell, and pressed since NewCapture.
  std::set<int> joyHeld_;
  std::set<int> joyPressedInCapture_;
};

// The handlers of a target tab.
CaptureHandlers TabCaptureHandlers(TargetTab& tab);

// Takes the capture route over for its lifetime and always gives it back, also when the owner
// leaves through an exception.
class CaptureHandlerScope {
 public:
  CaptureHandlerScope(CaptureController& capture, CaptureHandlers handlers)
      : capture_(capture), previous_(capture.SetHandlers(std::move(handlers))) {}
  ~CaptureHandlerScope() { capture_.SetHandlers(std::move(previous_)); }
  CaptureHandlerScope(const CaptureHandlerScope&) = delete;
  CaptureHandlerScope& operator=(const CaptureHandlerScope&) = delete;

 private:
  CaptureController& capture_;
  CaptureHandlers previous_;
};

// Stops the joystick timer and mutes the hook while a conversion may show a message box.
class CapturePause {
 public:
  CapturePause(CaptureHost& host, HookBridge& hook);
  ~CapturePause();
  CapturePause(const CapturePause&) = delete;
  CapturePause& operator=(const CapturePause&) = delete;

 private:
  CaptureHost& host_;
  HookMute mute_;
  bool polling_;
};

}  // namespace stickwell
