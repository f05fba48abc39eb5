/*
 * Maps between the packed decimal InputCode of a joystick control and its digits, and builds each
 * code's display text from virtual-key ranges, the key name table or the axis and hat name arrays.
 */
#include "common/input_code.h"

#include "common/ansi.h"
#include "common/virtual_keys.h"

namespace stickwell {

// Each field owns its own digits, so joystick stays within 0..9 and kind, sub and index within
// 0..99. Example: pad 1, Axis, sub 1, index 3 gives 10000000 + 1000000 + 10000 + 100 + 3 =
// 11010103.
int PackJoystickCode(const JoystickControl& c) {
  return kJoystickBase + c.joystick * 1000000 + static_cast<int>(c.kind) * 10000 + c.sub * 100 +
         c.index;
}

// Division and remainder undo the packing: 11010103 leaves 1010103, giving joystick 1, kind 101 %
// 100 = 1, sub 10101 % 100 = 1 and index 3.
JoystickControl UnpackJoystickCode(int code) {
  int rest = code - kJoystickBase;
  return {rest / 1000000, static_cast<JoystickControlKind>(rest / 10000 % 100), rest / 100 % 100,
          rest % 100};
}

namespace {

const char* KeyName(int code) {
  for (const NamedKey& k : kKeyNames)
    if (k.code == code) return k.name;
  return nullptr;
}

const char* const kAxisNames[12] = {"X",    "Y",    "Z",    "RX",  "RY",  "RZ",
                                    "Curs", "Dial", "Roue", "PdV", "Pal", "Gaz"};
const char* const kHatNames[8] = {"N", "NE", "E", "SE", "S", "SO", "O", "NO"};

}  // namespace

std::string KeyDisplayName(int code) {
  if (!IsKeyCode(code)) return {};
  if (code >= kVkNumpad0 && code <= kVkNumpad9) return "Num " + std::to_string(code - kVkNumpad0);
  if (code >= kVkF1 && code <= kVkF24) return "F" + std::to_string(code - kVkF1 + 1);
  if (const char* name = KeyName(code)) return Ansi(name);
  // Anything else shows the character of its low byte, as the original table did.
  return std::string(1, static_cast<char>(code & 0xFF));
}

std::string JoystickDisplayName(int code) {
  if (!IsJoystickCode(code)) return {};
  JoystickControl c = UnpackJoystickCode(code);
  std::string out = "J" + std::to_string(c.joystick + 1);
  switch (c.kind) {
    case JoystickControlKind::Button:
      return out + " Btn " + std::to_string(c.index + 1);
    case JoystickControlKind::Axis: {
      // An axis index past the twelve names, as a code read from a file may hold, shows no name.
      std::string axis = c.index <= 11 ? kAxisNames[c.index] : "";
      if (c.sub == 0) return out + " +" + axis;
      if (c.sub == 1) return out + " -" + axis;
      return out + " " + axis;
    }
    case JoystickControlKind::Hat:
      return out + " Pov" + std::to_string(c.sub + 1) + " " +
             (c.index <= 7 ? kHatNames[c.index] : "");
    default:
      return out;
  }
}

// Zero and negative codes go to KeyDisplayName, which shows them as empty text.
std::string InputDisplayName(int code) {
  return code < kJoystickBase ? KeyDisplayName(code) : JoystickDisplayName(code);
}

}  // namespace stickwell
