// The MAME tab end to end: keys, pad buttons, both directions of an axis, the four hat
// directions and the clear key on the default system and on a driver system; the controller
// file, mame.ini and ProgramIni compared byte for byte with the expected files.
#include <gtest/gtest.h>

#include "e2e_harness.h"

namespace stickwell::testing {
namespace {

const char kCtrlr[] = "D:\\DEVUDED\\Emulators\\MAME\\ctrlr\\Stickwell.cfg";
const char kMameIni[] = "D:\\DEVUDED\\Emulators\\MAME\\ini\\mame.ini";
const char kIni[] =
    "[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=0\r\nDelXpadder=1\r\n";
constexpr int kMameTab = 2;
constexpr int kNeoGeo = 6;

// The labels of the default system, by their place in the profile.
enum DefaultLabel { kUp, kDown, kLeft, kRight, kB1, kB2, kB3, kB4, kB5, kB6, kStart, kCoin };

void CaptureEverything(E2eBox& box, SDL_Joystick* pad) {
  box.ClickLabel(kB1);
  box.PressKey(Qt::Key_Space);
  box.ClickLabel(kB2);
  box.PressPadButton(pad, 2);
  box.ClickLabel(kUp);
  box.MovePadAxis(pad, 1, -32767);
  box.ClickLabel(kDown);
  box.MovePadAxis(pad, 1, 32767);
  box.ClickLabel(kLeft);
  box.PushPadHat(pad, 0, SDL_HAT_LEFT);
  box.ClickLabel(kRight);
  box.PushPadHat(pad, 0, SDL_HAT_RIGHT);
  box.ClickLabel(kB3);
  box.PushPadHat(pad, 0, SDL_HAT_UP);
  box.ClickLabel(kB4);
  box.PushPadHat(pad, 0, SDL_HAT_DOWN);
  box.ClickLabel(kStart);
  box.PressKey(Qt::Key_1);
  box.ClickLabel(kCoin);
  box.PressKey(Qt::Key_Escape);  // the clear key
}

TEST(MameEndToEnd, DefaultAndDriverSystems) {
  E2eBox box(kIni);
  SDL_Joystick* pad = box.AttachPad(0x045E, 0x028E, 10, 1);
  box.Open();
  box.SelectTab(kMameTab);
  CaptureEverything(box, pad);
  const auto& labels = box.window().mame().labels;
  EXPECT_EQ(labels[kUp].hint, "J1 -Y->JOYCODE_1_YAXIS_NEG_SWITCH");
  EXPECT_EQ(labels[kLeft].hint, "J1 Pov1 O->JOYCODE_1_HAT1LEFT");
  EXPECT_EQ(labels[kCoin].hint, "->NONE");
  box.ClickSave();
  EXPECT_FALSE(box.window().mame().modified);

  box.SelectSystem(kNeoGeo);
  EXPECT_EQ(box.window().mame().MameSystemName, "neogeo.cpp");
  box.ClickLabel(4);  // P1_BUTTON1
  box.PressPadButton(pad, 0);
  box.SelectPlayer(1);
  box.ClickLabel(10 + 4);  // P2_BUTTON1
  box.PressKey(Qt::Key_A);
  box.ClickSave();
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  box.ExpectFile(kCtrlr, "mame/Stickwell.cfg");
  box.ExpectFile(kMameIni, "mame/mame.ini");
  box.ExpectFile(box.paths.programIni, "mame/Stickwell.ini");
}

TEST(MameEndToEnd, ADeletedControllerFileIsRecreatedAndMameIsPointedToIt) {
  E2eBox box(kIni);
  SDL_Joystick* pad = box.AttachPad(0x045E, 0x028E, 10, 1);
  box.DeleteFile(kCtrlr);
  box.Open();
  box.SelectTab(kMameTab);
  CaptureEverything(box, pad);
  box.ClickSave();
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  box.ExpectFile(kCtrlr, "mame-new/Stickwell.cfg");
  box.ExpectFile(kMameIni, "mame-new/mame.ini");
  EXPECT_TRUE(box.HasBackup("Emulators\\MAME\\ini\\mame.ini"));
}

}  // namespace
}  // namespace stickwell::testing
