// InputCode: one integer for any binding. 0 none; 1..9999999 a virtual-key code;
// 10000000 + J*1000000 + K*10000 + S*100 + I a joystick control.
#pragma once

#include <string>

namespace stickwell {

inline constexpr int kJoystickBase = 10000000;

// K of an InputCode. A code read from a file may hold any digit there.
enum class JoystickControlKind : int { Button = 0, Axis = 1, Hat = 2 };

// The digits of a joystick InputCode.
struct JoystickControl {
  int joystick = 0;                                        // J, 0..9
  JoystickControlKind kind = JoystickControlKind::Button;  // K
  int sub = 0;    // S: axis direction (0 +, 1 -, other whole axis) or hat index
  int index = 0;  // I: button, axis index or hat direction (0, 2, 4, 6 for the main four)
  bool operator==(const JoystickControl&) const = default;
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
