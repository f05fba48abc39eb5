// The key mapper (-remap): while the frontend's window is in front, each joystick control or key
// the user bound to a frontend function is turned into the fixed key the frontend listens to
// for that function.
#pragma once

#include <string>
#include <vector>

#include "common/input_route.h"
#include "common/joystick.h"
#include "common/message_boxes.h"
#include "common/program_settings.h"
#include "common/window_service.h"

namespace stickwell {

// One line of the key map: the user's binding (an InputCode) and the frontend's key for it.
struct KeyMapLine {
  int code = 0;
  int key = 0;
  bool operator==(const KeyMapLine&) const = default;
};

// Players whose functions are mapped, and the map's length.
inline constexpr int kMappedPlayers = 2;
inline constexpr int kKeyMapLines = kMappedPlayers * 11;

// What the mapper's window does for it.
class KeyMapperHost {
 public:
  virtual ~KeyMapperHost() = default;
  // TimerJoy: joysticks are read every 100 ms while on.
  virtual void SetPolling(bool on) = 0;
  // The frontend's window went away: the mapper ends.
  virtual void CloseMapper() = 0;
};

class KeyMapper : public InputListener {
 public:
  enum class State { Waiting, Watching, Active };

  KeyMapper(KeyMapperHost& host, WindowService& windows, MessageBoxes& boxes);

  // Reads the key map from ProgramIni and the frontend's Settings.ini. False (after the error
  // box) when the key mapper is not chosen in the settings.
  bool LoadMapping(const ProgramPaths& paths);
  const std::vector<KeyMapLine>& KeyMap() const { return keyMap_; }

  // TimerProcess, every 500 ms: looks for the frontend's window, follows the foreground, and
  // keeps the frontend's activation fresh while it is in front.
  void TimerProcessTimer();
  // A frontend window found (or 0): a known one that disappears ends the mapper.
  void SetFrontendWindow(WindowHandle window);
  void SetMapperActive(bool active);

  // A key or joystick control seen: sends its function's key when one is bound. Handled keys
  // are kept from the frontend where the platform can do so.
  bool SendMappedKey(int code, bool release);
  // Whether SendMappedKey would send a key, changing nothing: the Windows hook must answer
  // before the key is delivered.
  bool WouldSendKey(int code) const;
  bool JoystickEventReceived(const JoystickEvent& event);

  // The input route's listener: a key pressed is sent pressed, a key released released.
  bool KeyDown(int code) override { return SendMappedKey(code, false); }
  bool KeyUp(int code) override { return SendMappedKey(code, true); }
  bool WouldTakeKey(int code, bool) override { return WouldSendKey(code); }
  bool Joystick(const JoystickEvent& event) override { return JoystickEventReceived(event); }

  State state() const;
  bool Active() const { return active_; }
  WindowHandle FrontendWindow() const { return frontend_; }
  int LastSentKey() const { return lastSentKey_; }
  // Lets go of every key sent pressed and not yet released (the mapper leaves the frontend or
  // ends while a control is held: the key would stay down in the system).
  void ReleaseHeldKeys();

 private:
  int MappedKey(int code) const;

  KeyMapperHost& host_;
  WindowService& windows_;
  MessageBoxes& boxes_;
  std::vector<KeyMapLine> keyMap_;
  WindowHandle frontend_ = 0;
  bool active_ = false;
  int lastSentKey_ = 0;
  std::vector<int> held_;
};

}  // namespace stickwell
