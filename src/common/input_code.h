// InputCode: one integer for any binding. 0 none; 1..9999999 a virtual-key code;
// 10000000 + J*1000000 + K*10000 + S*100 + I a joystick control.
#pragma once

#include <string>

namespace stickwell {

inline constexpr int kJoystickBase = 10000000;

enum class JoyKind { Button = 0, Axis = 1, Hat = 2 };

struct JoystickControl {
  int joystick = 0;  // J, 0..9
  int kind = 0;      // K: 0 button, 1 axis, 2 hat
  int sub = 0;       // S: axis direction (0 +, 1 -, other whole axis) or hat index
  int index = 0;     // I: button, axis index or hat direction
};

inline bool IsJoystickCode(int code) {
  return code / kJoystickBase == 1;
}
inline bool IsKeyCode(int code) {
  return code > 0 && code < kJoystickBase;
}

int PackJoystickCode(const JoystickControl& c);
// Digits of a joystick code; meaningful only when IsJoystickCode.
JoystickControl UnpackJoystickCode(int code);

// Texts shown for a code (Windows-1252).
std::string KeyDisplayName(int code);
std::string JoystickDisplayName(int code);
std::string InputDisplayName(int code);

}  // namespace stickwell
