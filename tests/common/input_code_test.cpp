/*
 * Checks that input codes turn into the names shown for them, and that joystick codes pack and
 * unpack without loss. Codes from 10000000 to 19999999 are joystick controls and are built here
 * with PackJoystickCode. Smaller positive codes name keys. Zero, negative codes and codes of
 * 20000000 or more get an empty name.
 */
#include "common/input_code.h"

#include <gtest/gtest.h>

namespace stickwell {
namespace {

// Builds a code from joystick, kind number, sub and index, in that order. Kind 0 shows as a
// button, 1 as an axis and 2 as a hat, while kind 3 shows only the joystick.
int Joy(int j, int k, int s, int i) {
  return PackJoystickCode({j, static_cast<JoystickControlKind>(k), s, i});
}

TEST(InputCode, DisplayNames) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {
      {10000000, "J1 Btn 1"},
      {10010000, "J1 +X"},
      {Joy(1, 1, 1, 1), "J2 -Y"},
      {Joy(0, 1, 2, 11), "J1 Gaz"},
      {Joy(0, 1, 0, 6), "J1 +Curs"},
      {Joy(0, 1, 0, 12), "J1 +"},  // axis beyond the table: no name
      {Joy(0, 2, 0, 4), "J1 Pov1 S"},
      {Joy(0, 2, 1, 7), "J1 Pov2 NO"},
      {Joy(0, 2, 0, 8), "J1 Pov1 "},
      {Joy(0, 3, 0, 0), "J1"},
      {Joy(9, 0, 0, 99), "J10 Btn 100"},
      {20000000, ""},
      {-5, ""},
      {0, ""},
      {65, "A"},
      {48, "0"},
      {27, "Echap"},
      {186, "$ \xA3"},
      {13,
       "Entr\xE9"
       "e"},
      {96, "Num 0"},
      {105, "Num 9"},
      {112, "F1"},
      {135, "F24"},
      {145,
       "Arr\xEAt D\xE9"
       "fil"},
      {16, "\x10"},  // unnamed: its own character
      {300, ","},     // beyond the table: the character of the low byte (44)
      {9999999, "\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(InputDisplayName(c.code), c.name) << c.code;
}

TEST(InputCode, PackAndUnpackAreInverse) {
  // Each listed code must come back unchanged after an unpack and a pack. Joy(3, 2, 1, 6) then
  // checks that the fields return as joystick, kind, sub and index.
  for (int code : {10000000, 10010000, 11010101, 19029907, 10020104}) {
    JoystickControl c = UnpackJoystickCode(code);
    EXPECT_EQ(PackJoystickCode(c), code);
  }
  JoystickControl c = UnpackJoystickCode(Joy(3, 2, 1, 6));
  EXPECT_EQ(c.joystick, 3);
  EXPECT_EQ(c.kind, JoystickControlKind::Hat);
  EXPECT_EQ(c.sub, 1);
  EXPECT_EQ(c.index, 6);
  EXPECT_TRUE(IsJoystickCode(19999999));
  EXPECT_FALSE(IsJoystickCode(9999999));
  EXPECT_FALSE(IsJoystickCode(20000000));
  EXPECT_TRUE(IsKeyCode(1));
  EXPECT_FALSE(IsKeyCode(0));
}

}  // namespace
}  // namespace stickwell
