#include "core/mame_tokens.h"

#include <gtest/gtest.h>

#include <set>

#include "common/ansi.h"
#include "common/files.h"
#include "common/input_code.h"
#include "common/winpath.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;
using Kind = JoystickControlKind;

int Joy(int j, Kind kind, int sub, int index) {
  return PackJoystickCode({j, kind, sub, index});
}

KeyNameTable ShippedMameKeys() {
  TempDrives drives;  // Z: is / here
  return LoadKeyNameTable(
             WindowsPath(testing::SourceDir() + "/data/StickwellSettings/MKey2Vkey.txt"), false)
      .lines;
}

class MameTokensTest : public ::testing::Test {
 protected:
  std::string Refused() const { return Ansi("Touche non gérée par MAME"); }

  KeyNameTable keys_ = ShippedMameKeys();
  ShippedLayouts layouts_{LayoutId::French};
  ScriptedMessageBoxes boxes_;
  MameTokens tokens_{keys_, layouts_, boxes_};
};

TEST_F(MameTokensTest, JoystickCodesToTokens) {
  struct Case {
    int code;
    const char* token;
    bool refused;  // code set to 0 with the message
  } cases[] = {
      // Not joystick codes: quietly nothing.
      {0, "NONE", false},
      {9999999, "NONE", false},
      {20000000, "NONE", false},
      // Buttons: MAME's 32, then its 16 additional switches; nothing past them.
      {Joy(0, Kind::Button, 0, 0), "JOYCODE_1_BUTTON1", false},
      {Joy(1, Kind::Button, 0, 4), "JOYCODE_2_BUTTON5", false},
      {Joy(0, Kind::Button, 0, 31), "JOYCODE_1_BUTTON32", false},
      {Joy(0, Kind::Button, 0, 32), "JOYCODE_1_ADDSW1", false},
      {Joy(9, Kind::Button, 0, 47), "JOYCODE_10_ADDSW16", false},
      {Joy(0, Kind::Button, 0, 48), "NONE", true},
      {Joy(0, Kind::Button, 0, 99), "NONE", true},
      // Axes, with their direction or whole.
      {Joy(0, Kind::Axis, 0, 0), "JOYCODE_1_XAXIS_POS_SWITCH", false},
      {Joy(1, Kind::Axis, 1, 1), "JOYCODE_2_YAXIS_NEG_SWITCH", false},
      {Joy(0, Kind::Axis, 2, 0), "JOYCODE_1_XAXIS", false},
      {Joy(0, Kind::Axis, 7, 5), "JOYCODE_1_RZAXIS", false},
      {Joy(0, Kind::Axis, 2, 2), "JOYCODE_1_ZAXIS", false},
      {Joy(0, Kind::Axis, 0, 3), "JOYCODE_1_RXAXIS_POS_SWITCH", false},
      {Joy(0, Kind::Axis, 1, 4), "JOYCODE_1_RYAXIS_NEG_SWITCH", false},
      {Joy(0, Kind::Axis, 2, 6), "JOYCODE_1_SLIDER1", false},
      {Joy(0, Kind::Axis, 0, 7), "JOYCODE_1_SLIDER2_POS_SWITCH", false},
      {Joy(0, Kind::Axis, 1, 8), "JOYCODE_1_ADDAXIS1_NEG_SWITCH", false},
      {Joy(4, Kind::Axis, 2, 11), "JOYCODE_5_ADDAXIS4", false},
      {Joy(0, Kind::Axis, 0, 12), "NONE", true},
      // Hats: MAME's own names keep the hat; no diagonal, no fifth hat.
      {Joy(0, Kind::Hat, 0, 0), "JOYCODE_1_HAT1UP", false},
      {Joy(0, Kind::Hat, 1, 2), "JOYCODE_1_HAT2RIGHT", false},
      {Joy(0, Kind::Hat, 2, 4), "JOYCODE_1_HAT3DOWN", false},
      {Joy(2, Kind::Hat, 0, 6), "JOYCODE_3_HAT1LEFT", false},
      {Joy(0, Kind::Hat, 3, 6), "JOYCODE_1_HAT4LEFT", false},
      {Joy(0, Kind::Hat, 0, 1), "NONE", true},
      {Joy(0, Kind::Hat, 2, 7), "NONE", true},
      {Joy(0, Kind::Hat, 0, 8), "NONE", true},
      {Joy(0, Kind::Hat, 4, 0), "NONE", true},
      // A kind past the hats (only a file can hold one) has no MAME item.
      {Joy(0, static_cast<Kind>(3), 0, 0), "NONE", true},
      {Joy(9, static_cast<Kind>(7), 1, 2), "NONE", true},
  };
  for (const Case& c : cases) {
    ScriptedMessageBoxes boxes;
    MameTokens tokens(keys_, layouts_, boxes);
    int code = c.code;
    EXPECT_EQ(tokens.MameJoyToToken(code), c.token) << c.code;
    bool quietNone = c.code < kJoystickBase || c.code >= 2 * kJoystickBase;
    EXPECT_EQ(code, c.refused || quietNone ? 0 : c.code) << c.code;
    EXPECT_EQ(boxes.Texts(),
              c.refused ? std::vector<std::string>{Refused()} : std::vector<std::string>{})
        << c.code;
    if (c.refused) {
      EXPECT_EQ(boxes.shown[0].kind, MsgKind::Error);
    }
  }
}

TEST_F(MameTokensTest, TokensToJoystickCodes) {
  struct Case {
    const char* token;
    int code;
    const char* tokenAfter;
  } cases[] = {
      {"JOYCODE_2_BUTTON5", Joy(1, Kind::Button, 0, 4), nullptr},
      {"JOYCODE_10_BUTTON32", Joy(9, Kind::Button, 0, 31), nullptr},
      {"JOYCODE_1_ADDSW1", Joy(0, Kind::Button, 0, 32), nullptr},
      {"JOYCODE_1_ADDSW16", Joy(0, Kind::Button, 0, 47), nullptr},
      {"JOYCODE_1_BUTTON", Joy(0, Kind::Button, 0, 0), nullptr},
      {"JOYCODE_1_BUTTON0", Joy(0, Kind::Button, 0, 0), nullptr},
      {"JOYCODE_1_RZAXIS", Joy(0, Kind::Axis, 2, 5), nullptr},
      {"JOYCODE_1_XAXIS_NEG_SWITCH", Joy(0, Kind::Axis, 1, 0), nullptr},
      {"JOYCODE_3_YAXIS_POS_SWITCH", Joy(2, Kind::Axis, 0, 1), nullptr},
      {"JOYCODE_1_SLIDER1", Joy(0, Kind::Axis, 2, 6), nullptr},
      // MAME's own switches of an axis: up and left are its minus side.
      {"JOYCODE_1_YAXIS_DOWN_SWITCH", Joy(0, Kind::Axis, 0, 1), nullptr},
      {"JOYCODE_1_YAXIS_UP_SWITCH", Joy(0, Kind::Axis, 1, 1), nullptr},
      {"JOYCODE_2_XAXIS_LEFT_SWITCH", Joy(1, Kind::Axis, 1, 0), nullptr},
      {"JOYCODE_1_XAXIS_RIGHT_SWITCH", Joy(0, Kind::Axis, 0, 0), nullptr},
      {"JOYCODE_1_RZAXIS_UP_SWITCH", Joy(0, Kind::Axis, 1, 5), nullptr},
      {"JOYCODE_1_SLIDER2_NEG_SWITCH", Joy(0, Kind::Axis, 1, 7), nullptr},
      {"JOYCODE_1_ADDAXIS4_POS_SWITCH", Joy(0, Kind::Axis, 0, 11), nullptr},
      {"JOYCODE_1_HAT1UP", Joy(0, Kind::Hat, 0, 0), nullptr},
      {"JOYCODE_2_HAT3DOWN", Joy(1, Kind::Hat, 2, 4), nullptr},
      {"JOYCODE_1_HAT4LEFT", Joy(0, Kind::Hat, 3, 6), nullptr},
      {"JOYCODE_1_HAT2RIGHT", Joy(0, Kind::Hat, 1, 2), nullptr},
      // Older files: one hat word for every hat, "???" for the axes past the sixth.
      {"JOYCODE_1_COMMANDEDEPOUCED", Joy(0, Kind::Hat, 0, 4), nullptr},
      {"JOYCODE_1_COMMANDEDEPOUCEU", Joy(0, Kind::Hat, 0, 0), nullptr},
      {"JOYCODE_4_COMMANDEDEPOUCER", Joy(3, Kind::Hat, 0, 2), nullptr},
      {"JOYCODE_1_COMMANDEDEPOUCEL", Joy(0, Kind::Hat, 0, 6), nullptr},
      {"JOYCODE_1_???_POS_SWITCH", Joy(0, Kind::Axis, 0, 6), nullptr},
      {"JOYCODE_1_???", Joy(0, Kind::Axis, 2, 6), nullptr},
      // MAME reads its tokens in any case; so do we.
      {"joycode_2_hat1left", Joy(1, Kind::Hat, 0, 6), nullptr},
      // Item names we have no code for: the joystick's first button.
      {"JOYCODE_1_START", Joy(0, Kind::Button, 0, 0), nullptr},
      {"JOYCODE_1_HAT5UP", Joy(0, Kind::Button, 0, 0), nullptr},
      {"JOYCODE_1_ADDAXIS5", Joy(0, Kind::Button, 0, 0), nullptr},
      {"JOYCODE_1", Joy(0, Kind::Button, 0, 0), nullptr},
      // No joystick we can name.
      {"JOYCODE_X_BUTTON1", 0, nullptr},
      {"JOYCODE_0_BUTTON1", 0, nullptr},
      {"JOYCODE_11_BUTTON1", 0, nullptr},
      // Not joystick tokens at all.
      {"KEYCODE_A", 0, "NONE"},
      {"", 0, "NONE"},
      {"JOYCODE", 0, "NONE"},
  };
  for (const Case& c : cases) {
    std::string token = c.token;
    EXPECT_EQ(tokens_.MameTokenToJoy(token), c.code) << c.token;
    EXPECT_EQ(token, c.tokenAfter ? c.tokenAfter : c.token);
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MameTokensTest, JoystickCodesComeBackFromTheirTokens) {
  std::vector<int> same;
  for (int j : {0, 9}) {
    for (int b = 0; b < 48; ++b) same.push_back(Joy(j, Kind::Button, 0, b));
    for (int a = 0; a < 12; ++a)
      for (int s : {0, 1, 2}) same.push_back(Joy(j, Kind::Axis, s, a));
    for (int h = 0; h < 4; ++h)
      for (int d : {0, 2, 4, 6}) same.push_back(Joy(j, Kind::Hat, h, d));
  }
  for (int code : same) {
    int in = code;
    std::string token = tokens_.MameJoyToToken(in);
    EXPECT_EQ(tokens_.MameTokenToJoy(token), code) << token;
  }
  // Any whole-axis sub-index comes back as the one the tab writes.
  int wide = Joy(2, Kind::Axis, 9, 3);
  std::string token = tokens_.MameJoyToToken(wide);
  EXPECT_EQ(tokens_.MameTokenToJoy(token), Joy(2, Kind::Axis, 2, 3));
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MameTokensTest, KeysToTokensAndBack) {
  struct Case {
    int code;
    const char* token;
  } cases[] = {
      {0, "NONE"},            // no binding
      {65, "KEYCODE_Q"},      // French A sits where a US keyboard has Q
      {81, "KEYCODE_A"},      // and French Q where it has A
      {77, "KEYCODE_COLON"},  // French M: the US ; place
      {188, "KEYCODE_M"},     // French , : the US M place
      {13, "KEYCODE_ENTER"},  // both Enters: the first entry is written
      {96, "KEYCODE_0PAD"},   // MAME's keypad names
      {105, "KEYCODE_9PAD"},
      {111, "KEYCODE_SLASHPAD"},
      {106, "KEYCODE_ASTERISK"},
      {109, "KEYCODE_MINUSPAD"},
      {107, "KEYCODE_PLUSPAD"},
      {110, "KEYCODE_DELPAD"},
      {160, "KEYCODE_LSHIFT"},
      {0x10, "KEYCODE_LSHIFT"},  // Shift without a side: the left one's place
      {123, "KEYCODE_F12"},
  };
  for (const Case& c : cases) {
    int code = c.code;
    EXPECT_EQ(tokens_.MameKeyToToken(code), c.token) << c.code;
    EXPECT_EQ(code, c.code);
    std::string token = c.token;
    int back = tokens_.MameTokenToKey(token);
    if (c.code != 0x10) {
      EXPECT_EQ(back, c.code) << c.token;
    }
    EXPECT_EQ(token, c.token);
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MameTokensTest, KeysMameHasNoTokenForAreRefusedWithOneMessage) {
  // Volume mute has a place but no MAME name; 0xFF has no place on the layout at all, which
  // must not pass for "no key".
  for (int key : {0xAD, 0xFF, 0x87}) {
    ScriptedMessageBoxes boxes;
    MameTokens tokens(keys_, layouts_, boxes);
    int code = key;
    EXPECT_EQ(tokens.MameKeyToToken(code), "NONE") << key;
    EXPECT_EQ(code, 0) << key;
    ASSERT_EQ(boxes.shown.size(), 1u) << key;
    EXPECT_EQ(boxes.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(boxes.shown[0].text, Refused());
  }
}

TEST_F(MameTokensTest, TokensToKeys) {
  struct Case {
    const char* token;
    int code;
    const char* tokenAfter;
  } cases[] = {
      {"", 0, "NONE"},
      {" \t ", 0, "NONE"},
      {"NONE", 0, "NONE"},
      {"KEYCODE_Q", 65, "KEYCODE_Q"},
      {"keycode_q", 65, "keycode_q"},
      {"KEYCODE_ENTERPAD", 13, "KEYCODE_ENTERPAD"},
      {"KEYCODE_NOSUCHKEY", 0, "KEYCODE_NOSUCHKEY"},
      // Files written with the older table's keypad names still read.
      {"KEYCODE_1_PAD", 97, "KEYCODE_1_PAD"},
      {"KEYCODE_ENTER_PAD", 13, "KEYCODE_ENTER_PAD"},
      {"KEYCODE_SLASH_PAD", 111, "KEYCODE_SLASH_PAD"},
      {"KEYCODE_NOSUCH_PAD", 0, "KEYCODE_NOSUCH_PAD"},
  };
  for (const Case& c : cases) {
    std::string token = c.token;
    EXPECT_EQ(tokens_.MameTokenToKey(token), c.code) << c.token;
    EXPECT_EQ(token, c.tokenAfter);
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

// The user's layout when it is not the reference: letters go by their place.
TEST_F(MameTokensTest, OtherLayoutsCarryByPlace) {
  struct Case {
    LayoutId layout;
    int key;
    const char* token;
  } cases[] = {
      {LayoutId::US, 'A', "KEYCODE_A"},      {LayoutId::US, 'Q', "KEYCODE_Q"},
      {LayoutId::US, 'W', "KEYCODE_W"},      {LayoutId::US, 'M', "KEYCODE_M"},
      {LayoutId::US, 0xBA, "KEYCODE_COLON"}, {LayoutId::US, 0xBF, "KEYCODE_SLASH"},
      {LayoutId::German, 'Z', "KEYCODE_Y"},  {LayoutId::German, 'Y', "KEYCODE_Z"},
      {LayoutId::German, 'A', "KEYCODE_A"},  {LayoutId::German, 0xC0, "KEYCODE_COLON"},
  };
  for (const Case& c : cases) {
    layouts_.SetCurrent(c.layout);
    int code = c.key;
    EXPECT_EQ(tokens_.MameKeyToToken(code), c.token) << c.key;
    std::string token = c.token;
    EXPECT_EQ(tokens_.MameTokenToKey(token), c.key) << c.token;
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

// A current layout without keypad digits: they are looked up as they are, never carried.
TEST_F(MameTokensTest, KeypadDigitsAreNotCarried) {
  struct LettersOnly : KeyboardLayouts {
    const KeyboardLayout& Reference() override { return ShippedLayout(LayoutId::French); }
    const KeyboardLayout& Current() override { return letters; }
    TableLayout letters{{{0x10, 'A'}, {0x1E, 'Q'}}};
  } layouts;
  MameTokens tokens(keys_, layouts, boxes_);
  for (int d = 0; d < 10; ++d) {
    int code = 96 + d;
    std::string token = tokens.MameKeyToToken(code);
    EXPECT_EQ(token, "KEYCODE_" + std::to_string(d) + "PAD");
    EXPECT_EQ(tokens.MameTokenToKey(token), 96 + d);
  }
  EXPECT_TRUE(boxes_.shown.empty());
  // A key the layout lacks is carried, finds no place, and is refused.
  int decimal = 110;
  EXPECT_EQ(tokens.MameKeyToToken(decimal), "NONE");
  EXPECT_EQ(decimal, 0);
}

// MAME's keyboard item names: the keyboard rows of MAME's item token table (MAME 0.251, the
// one Debian ships), each name checked by running that MAME on a controller file holding it,
// which it read without "Dropping invalid input token".
const char* const kMameKeyNames[] = {
    "A",          "B",       "C",        "D",        "E",         "F",          "G",
    "H",          "I",       "J",        "K",        "L",         "M",          "N",
    "O",          "P",       "Q",        "R",        "S",         "T",          "U",
    "V",          "W",       "X",        "Y",        "Z",         "0",          "1",
    "2",          "3",       "4",        "5",        "6",         "7",          "8",
    "9",          "F1",      "F2",       "F3",       "F4",        "F5",         "F6",
    "F7",         "F8",      "F9",       "F10",      "F11",       "F12",        "F13",
    "F14",        "F15",     "F16",      "F17",      "F18",       "F19",        "F20",
    "ESC",        "TILDE",   "MINUS",    "EQUALS",   "BACKSPACE", "TAB",        "OPENBRACE",
    "CLOSEBRACE", "ENTER",   "COLON",    "QUOTE",    "BACKSLASH", "BACKSLASH2", "COMMA",
    "STOP",       "SLASH",   "SPACE",    "INSERT",   "DEL",       "HOME",       "END",
    "PGUP",       "PGDN",    "LEFT",     "RIGHT",    "UP",        "DOWN",       "0PAD",
    "1PAD",       "2PAD",    "3PAD",     "4PAD",     "5PAD",      "6PAD",       "7PAD",
    "8PAD",       "9PAD",    "SLASHPAD", "ASTERISK", "MINUSPAD",  "PLUSPAD",    "DELPAD",
    "ENTERPAD",   "BSPAD",   "TABPAD",   "00PAD",    "000PAD",    "COMMAPAD",   "EQUALSPAD",
    "PRTSCR",     "PAUSE",   "LSHIFT",   "RSHIFT",   "LCONTROL",  "RCONTROL",   "LALT",
    "RALT",       "SCRLOCK", "NUMLOCK",  "CAPSLOCK", "LWIN",      "RWIN",       "MENU",
    "CANCEL",
};

TEST(ShippedMameKeys, EveryNameIsOneMameReads) {
  std::set<std::string> mame;
  for (const char* n : kMameKeyNames) mame.insert(std::string("KEYCODE_") + n);
  KeyNameTable table = ShippedMameKeys();
  ASSERT_FALSE(table.empty());
  // NONE is MAME's own "no input", read by its controller files as an empty sequence.
  EXPECT_EQ(table.front(), "NONE=0");
  std::set<std::string> seen;
  for (size_t i = 1; i < table.size(); ++i) {
    std::string name = table[i].substr(0, table[i].find('='));
    EXPECT_TRUE(mame.count(name)) << "MAME drops " << table[i];
    EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
  }
}

}  // namespace
}  // namespace stickwell
