// The Frontend tab end to end: captures with the keyboard and virtual pads, then the save,
// compared byte for byte with the expected files beside this test.
#include <gtest/gtest.h>

#include "e2e_harness.h"

namespace stickwell::testing {
namespace {

const char kSettings[] = "D:\\DEVUDED\\Settings\\Settings.ini";
const char kGlobalRl[] = "D:\\DEVUDED\\RocketLauncher\\Settings\\Global RocketLauncher.ini";
const char kRl[] = "D:\\DEVUDED\\RocketLauncher\\Settings\\RocketLauncher.ini";
constexpr int N = 11;  // labels per player

void ExpectBackups(const E2eBox& box) {
  EXPECT_TRUE(box.HasBackup("Settings\\Settings.ini"));
  EXPECT_TRUE(box.HasBackup("RocketLauncher\\Settings\\Global RocketLauncher.ini"));
  EXPECT_TRUE(box.HasBackup("RocketLauncher\\Settings\\RocketLauncher.ini"));
}

TEST(FrontendEndToEnd, DirectModeKeys) {
  E2eBox box("[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=0\r\nDelXpadder=1\r\n");
  box.Open();
  box.ClickLabel(1);
  box.PressKey(Qt::Key_Space);  // P1 Start
  box.ClickLabel(4);
  box.PressKey(Qt::Key_Escape);  // the clear key empties P1 SkipUp
  box.ClickLabel(0);
  box.PressKey(Qt::Key_Backspace);  // P1 Exit, and the new clear key
  box.SelectPlayer(1);
  box.ClickLabel(N + 6);
  box.PressKey(Qt::Key_A);  // P2 SkipUpNumber
  box.ClickLabel(N + 7);
  box.PressKey(Qt::Key_Backspace);  // the new clear key empties P2 SkipDownNumber
  EXPECT_TRUE(box.window().frontend().modified);
  box.ClickSave();
  EXPECT_FALSE(box.window().frontend().modified);
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  box.ExpectFile(kSettings, "direct/Settings.ini");
  box.ExpectFile(kGlobalRl, "direct/Global RocketLauncher.ini");
  box.ExpectFile(kRl, "direct/RocketLauncher.ini");
  box.ExpectFile(box.paths.programIni, "direct/Stickwell.ini");
  ExpectBackups(box);
}

TEST(FrontendEndToEnd, RemapModeThreePlayersWithAPad) {
  E2eBox box("[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=3\r\nRemap=1\r\nDelXpadder=1\r\n");
  SDL_Joystick* pad = box.AttachPad(0x045E, 0x028E, 10, 1);
  box.Open();
  box.ClickLabel(1);
  box.PressPadButton(pad, 2);  // P1 Start: J1 Btn 3
  EXPECT_EQ(box.window().frontend().labels[1].caption, "J1 Btn 3");
  box.ClickLabel(2);
  box.PressKey(Qt::Key_Up);  // P1 Up: a key works in remap mode too
  box.SelectPlayer(2);
  box.ClickLabel(2 * N + 0);
  box.PressPadButton(pad, 9);  // P3 Exit
  box.ClickSave();
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  box.ExpectFile(kSettings, "remap/Settings.ini");
  box.ExpectFile(kGlobalRl, "remap/Global RocketLauncher.ini");
  box.ExpectFile(kRl, "remap/RocketLauncher.ini");
  box.ExpectFile(box.paths.programIni, "remap/Stickwell.ini");
  ExpectBackups(box);
}

TEST(FrontendEndToEnd, RocketLauncherKeysAndPadButtons) {
  E2eBox box("[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=1\r\nDelXpadder=0\r\n");
  SDL_Joystick* pad = box.AttachPad(0x045E, 0x028E, 10, 1);
  box.Open();
  box.SelectSystem(1);
  box.ClickLabel(1);
  box.PressPadButton(pad, 0);  // the first button of the joystick whose identifier is 1
  EXPECT_EQ(box.window().frontend().labels[1].hint, "J1 Btn 1->2joy1");
  box.ClickLabel(3);
  box.PressKey(Qt::Key_Z);  // Zoom in
  box.ClickLabel(0);
  box.PressKey(Qt::Key_Escape);  // the launcher's first label takes the clear key as a key
  box.ClickSave();
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  box.ExpectFile(kGlobalRl, "launcher/Global RocketLauncher.ini");
  box.ExpectFile(kRl, "launcher/RocketLauncher.ini");
  box.ExpectFile(box.paths.programIni, "launcher/Stickwell.ini");
  // DelXpadder clear: HyperSpin's file is not touched by the launcher's save.
  box.ExpectFile(kSettings, "launcher/Settings.ini");
}

}  // namespace
}  // namespace stickwell::testing
