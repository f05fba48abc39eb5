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
#include "common/message_boxes.h"
#include "core/binding_label.h"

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

// Who receives what a capture catches: the active tab, or a window that took the route over
// (the advanced dialog, the wizard).
class CaptureTarget {
 public:
  virtual ~CaptureTarget() = default;
  // A key released during a capture, or (JoystickCaptured) every joystick event while the
  // timer polls; true when it was taken.
  virtual bool KeyCaptured(int code) = 0;
  virtual bool JoystickCaptured(const JoystickEvent& event) = 0;
  // Whether the target has a capture of its own open (a wizard label, a dialog row): keys are
  // then kept from the focused program and delivered as for a label of a tab.
  virtual bool CapturingOwn() const { return false; }
  // The route the target was just installed on.
  virtual void Installed(CaptureController& /*route*/) {}
};

// A target whose labels the route captures one at a time: a tab of the main window.
class LabelTarget : public CaptureTarget {
 public:
  virtual std::vector<BindingLabel>& CaptureLabels() = 0;
  // A label changed colour: the window redraws.
  virtual void LabelsChanged() = 0;
};

// What the user sees of one capture, whoever runs it (a tab, the wizard, the advanced dialog):
// the prompt naming the clear key and the joystick timer while it is open, and the label it
// binds shown lime, put back as it was after.
class LabelCapture {
 public:
  explicit LabelCapture(CaptureHost& host) : host_(host) {}
  // The prompt and the timer on; on route (when given) what is held now binds nothing.
  void Open(int clearKey, CaptureController* route);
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
  LabelColor remembered_ = LabelColor::ButtonFace;
};

// The one route of captured input: the main window's input route delivers the hook's keys and
// the joystick list's events here (as its listener), and both go to the installed target.
class CaptureController : public InputListener {
 public:
  CaptureController(CaptureHost& host, const int& clearKey)
      : host_(host), clearKey_(clearKey), labelCapture_(host) {}

  // A click on a label: a second click on the label under capture cancels.
  void StartBindingCapture(LabelTarget& tab, int label);
  void StopBindingCapture();

  const LabelTarget* targetTab() const { return tab_; }
  int targetLabel() const { return label_; }
  bool CaptureOpen() const { return tab_ != nullptr || (target_ && target_->CapturingOwn()); }

  // The input route's listener. Keys are captured on their release; a key pressed during a
  // capture never reaches the focused program; a key already held when it opened is not taken.
  bool KeyDown(int code) override;
  bool KeyUp(int code) override;
  // What KeyDown or KeyUp would answer, without changing or running anything: a system-wide
  // hook must answer at once and leave the target to the event loop.
  bool WouldTakeKey(int code, bool pressed) override;
  // A joystick release reaches the target only when its press began during the same
  // capture: a hat let go from a diagonal, or a stick let go one axis after the other, would
  // otherwise bind the next label with its second half.
  bool Joystick(const JoystickEvent& event) override;
  // A new label or row is under capture: what is held now binds nothing when it is let go.
  // StartBindingCapture does it; the wizard and the advanced dialog do it for theirs.
  void NewCapture() { joyPressedInCapture_.clear(); }

  // Installs a target (null for none) and answers the one it replaces, for its owner to put
  // back.
  CaptureTarget* SetTarget(CaptureTarget* target);
  CaptureTarget* target() const { return target_; }

  CaptureHost& host() { return host_; }
  int clearKey() const { return clearKey_; }

 private:
  static constexpr std::uint8_t kPressedDuringCapture = 1;
  static constexpr std::uint8_t kHeldOutsideCapture = 2;
  CaptureHost& host_;
  const int& clearKey_;
  LabelTarget* tab_ = nullptr;
  int label_ = -1;
  LabelCapture labelCapture_;
  CaptureTarget* target_ = nullptr;
  std::vector<std::uint8_t> keys_ = std::vector<std::uint8_t>(65536, 0);
  // Joystick controls by InputCode: held as the events tell, and pressed since NewCapture.
  std::set<int> joyHeld_;
  std::set<int> joyPressedInCapture_;
};

// Takes the capture route over for its lifetime and always gives it back, also when the owner
// leaves through an exception.
class CaptureTargetScope {
 public:
  CaptureTargetScope(CaptureController& capture, CaptureTarget& target)
      : capture_(capture), previous_(capture.SetTarget(&target)) {}
  ~CaptureTargetScope() { capture_.SetTarget(previous_); }
  CaptureTargetScope(const CaptureTargetScope&) = delete;
  CaptureTargetScope& operator=(const CaptureTargetScope&) = delete;

 private:
  CaptureController& capture_;
  CaptureTarget* previous_;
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

// The model of a window that runs captures of its own over the main window's route, one at a
// time (the wizard's labels, the advanced dialog's rows): what both hold and do alike.
class CaptureWindow : public CaptureTarget {
 public:
  // Each capture then starts a new capture on route.
  void Installed(CaptureController& route) override { route_ = &route; }

  // The window redraws on this.
  std::function<void()> changed;

 protected:
  // host: the window's status text and joystick timer; hook: muted while a box may be up.
  CaptureWindow(CaptureHost& host, HookBridge& hook, MessageBoxes& boxes)
      : host_(host), hook_(hook), boxes_(boxes), labelCapture_(host) {}
  // The prompt and the timer on for a new capture: what is held now binds nothing.
  void OpenCapture(int clearKey) { labelCapture_.Open(clearKey, route_); }
  void Changed() {
    if (changed) changed();
  }

  CaptureHost& host_;
  HookBridge& hook_;
  MessageBoxes& boxes_;
  CaptureController* route_ = nullptr;
  LabelCapture labelCapture_;
};

}  // namespace stickwell
