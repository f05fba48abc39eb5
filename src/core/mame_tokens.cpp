#include "core/mame_tokens.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "common/ansi.h"
#include "common/input_code.h"
#include "common/text.h"

namespace stickwell {

namespace {

// MAME's own joystick item names. Its joystick modules number axes X, Y, Z, RX, RY, RZ, then
// its two sliders, then its additional absolute axes; buttons 1 to 32, then 16 additional
// switches for buttons 33 to 48; hats 1 to 4. A token outside these is dropped by MAME.
constexpr std::array<std::string_view, 12> kAxisNames = {
    "XAXIS",   "YAXIS",   "ZAXIS",    "RXAXIS",   "RYAXIS",   "RZAXIS",
    "SLIDER1", "SLIDER2", "ADDAXIS1", "ADDAXIS2", "ADDAXIS3", "ADDAXIS4"};
constexpr int kMameButtons = 32;
constexpr int kMameAddSwitches = 16;
constexpr int kMameHats = 4;
// Hat directions 0, 2, 4 and 6: north, east, south, west.
constexpr std::array<std::string_view, 4> kHatDirections = {"UP", "RIGHT", "DOWN", "LEFT"};

// What older versions wrote and files still hold: one hat word for every hat (read as hat 0)
// and "???" for axes 6 to 11 (read as axis 6).
constexpr std::string_view kOldHatWord = "COMMANDEDEPOUCE";
constexpr std::string_view kOldAxisName = "???";

constexpr std::string_view kJoystickHead = "JOYCODE_";

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

// The text as a whole number from low to high; nothing otherwise.
std::optional<int> NumberIn(std::string_view text, int low, int high) {
  int n = 0;
  if (!TryParseInt(text, n) || n < low || n > high) return std::nullopt;
  return n;
}

// Older tables named the keypad keys KEYCODE_0_PAD ... KEYCODE_ENTER_PAD; MAME's names have
// no "_" before PAD.
std::string OldKeypadName(std::string_view name) {
  constexpr std::string_view kOldTail = "_PAD";
  if (name.size() <= kOldTail.size() ||
      !SameText(name.substr(name.size() - kOldTail.size()), kOldTail))
    return {};
  return std::string(name.substr(0, name.size() - kOldTail.size())) + "PAD";
}

// Hat index and direction of an item such as "HAT2LEFT"; nothing otherwise.
std::optional<int> HatOfItem(std::string_view item) {
  if (!StartsWith(item, "HAT") || item.size() < 5) return std::nullopt;
  std::optional<int> hat = NumberIn(item.substr(3, 1), 1, kMameHats);
  if (!hat) return std::nullopt;
  for (size_t d = 0; d < kHatDirections.size(); ++d)
    if (item.substr(4) == kHatDirections[d]) return (*hat - 1) * 100 + static_cast<int>(d) * 2;
  return std::nullopt;
}

}  // namespace

MameTokens::MameTokens(const KeyNameTable& mameKeys, KeyboardLayouts& layouts, MessageBoxes& boxes)
    : mameKeys_(mameKeys), layouts_(layouts), boxes_(boxes) {}

std::string MameTokens::Refuse(int& code) {
  boxes_.Error(Ansi("Touche non gérée par MAME"));
  code = 0;
  return "NONE";
}

std::string MameTokens::MameKeyToToken(int& code) {
  int reference = CarryToReference(code, layouts_);
  // A key the user's layout has no place for carries to 0, which is no key at all: it must
  // not save quietly as NONE.
  if (code != 0 && reference == 0) return Refuse(code);
  if (std::optional<std::string> name = LookupKeyName(mameKeys_, reference)) return *name;
  return Refuse(code);
}

int MameTokens::MameTokenToKey(std::string& token) {
  std::string name = Trim(token);
  if (name.empty()) token = name = "NONE";
  int reference = LookupKeyCode(mameKeys_, name);
  if (reference == 0) {
    std::string old = OldKeypadName(name);
    if (!old.empty()) reference = LookupKeyCode(mameKeys_, old);
  }
  return CarryFromReference(reference, layouts_);
}

std::string MameTokens::MameJoyToToken(int& code) {
  if (!IsJoystickCode(code)) {
    code = 0;
    return "NONE";
  }
  JoystickControl c = UnpackJoystickCode(code);
  std::string head = std::string(kJoystickHead) + std::to_string(c.joystick + 1);
  switch (c.kind) {
    case JoystickControlKind::Button:
      if (c.index < kMameButtons) return head + "_BUTTON" + std::to_string(c.index + 1);
      if (c.index < kMameButtons + kMameAddSwitches)
        return head + "_ADDSW" + std::to_string(c.index - kMameButtons + 1);
      return Refuse(code);
    case JoystickControlKind::Axis: {
      if (c.index >= static_cast<int>(kAxisNames.size())) return Refuse(code);
      std::string token = head + "_" + std::string(kAxisNames[c.index]);
      if (c.sub == 0) return token + "_POS_SWITCH";
      if (c.sub == 1) return token + "_NEG_SWITCH";
      return token;
    }
    case JoystickControlKind::Hat:
      // MAME has no diagonal: a hat pushed that way is two of its items at once.
      if (c.sub >= kMameHats || c.index % 2 != 0 || c.index > 6) return Refuse(code);
      return head + "_HAT" + std::to_string(c.sub + 1) + std::string(kHatDirections[c.index / 2]);
  }
  // A kind we do not know names no item: "JOYCODE_n" alone is no token MAME reads.
  return Refuse(code);
}

int MameTokens::MameTokenToJoy(std::string& token) {
  // MAME reads its tokens in any case.
  std::string text = AnsiUpperCase(Trim(token));
  if (!StartsWith(text, kJoystickHead)) {
    token = "NONE";
    return 0;
  }
  std::string_view rest = std::string_view(text).substr(kJoystickHead.size());
  size_t score = rest.find('_');
  // A joystick past the tenth has no InputCode.
  std::optional<int> n = NumberIn(rest.substr(0, score), 1, 10);
  if (!n) return 0;
  rest = score == std::string_view::npos ? std::string_view() : rest.substr(score + 1);
  const int code = kJoystickBase + (*n - 1) * 1000000;
  const int hatBase = code + static_cast<int>(JoystickControlKind::Hat) * 10000;
  const int axisBase = code + static_cast<int>(JoystickControlKind::Axis) * 10000;

  std::string_view item = rest.substr(0, rest.find('_'));
  if (StartsWith(item, "BUTTON")) return code + NumberIn(item.substr(6), 1, 100).value_or(1) - 1;
  if (StartsWith(item, "ADDSW")) {
    if (std::optional<int> sw = NumberIn(item.substr(5), 1, kMameAddSwitches))
      return code + kMameButtons + *sw - 1;
    return code;
  }
  if (std::optional<int> hat = HatOfItem(item)) return hatBase + *hat;
  if (StartsWith(rest, kOldHatWord)) {
    std::string_view letter = rest.substr(kOldHatWord.size());
    return hatBase + (letter == "R" ? 2 : letter == "D" ? 4 : letter == "L" ? 6 : 0);
  }
  int axis = -1;
  if (item == kOldAxisName) axis = 6;
  for (size_t i = 0; axis < 0 && i < kAxisNames.size(); ++i)
    if (item == kAxisNames[i]) axis = static_cast<int>(i);
  // Any other item name: the joystick's first button, as before.
  if (axis < 0) return code;
  int direction = rest.find("POS") != std::string_view::npos   ? 0
                  : rest.find("NEG") != std::string_view::npos ? 1
                                                               : 2;
  if (direction == 2) {
    // MAME's own switches of an axis: left and up are its minus side, right and down its plus
    // side; read as the whole axis they would be written back as one.
    std::string_view side = rest.substr(std::min(rest.size(), item.size() + 1));
    side = side.substr(0, side.find('_'));
    if (side == "RIGHT" || side == "DOWN") direction = 0;
    if (side == "LEFT" || side == "UP") direction = 1;
  }
  return axisBase + direction * 100 + axis;
}

}  // namespace stickwell
