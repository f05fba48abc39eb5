// The RetroArch tab end to end: keys and the controls of two virtual pads for two players, a
// pad refused for the player who does not use it, the clear key, three players, a hot key in
// the advanced dialog; the configuration file compared byte for byte with the expected file,
// then loaded by the real RetroArch.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <regex>

#include "e2e_harness.h"
#include "retroarch_runner.h"

namespace stickwell::testing {
namespace {

const char kNes[] = "D:\\DEVUDED\\Emulators\\RetroArch\\config\\nes.cfg";
const char kSnes[] = "D:\\DEVUDED\\Emulators\\RetroArch\\config\\snes.cfg";
constexpr int kRetroArchTab = 1;
constexpr int kNesIndex = 0, kSnesIndex = 1;
enum NesLabel { kUp, kDown, kLeft, kRight, kSelect, kStart, kB, kA };
constexpr int kNesLabels = 8;

// The sample's pads unbound, so that each player can take the pad the test gives them.
void UnbindPads(E2eBox& box, const char* path) {
  std::string text = box.Read(path);
  text = std::regex_replace(text, std::regex(R"re((input_player\d+_\w+_(btn|axis) = )"[^"]*")re"),
                            "$1\"nul\"");
  WriteWholeFile(path, text);
}

TEST(RetroArchEndToEnd, TwoPadsThreePlayersAndAHotKey) {
  E2eBox box("[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=3\r\nRemap=0\r\nDelXpadder=1\r\n");
  SDL_Joystick* first = box.AttachPad(0x045E, 0x028E, 10, 0);
  SDL_Joystick* second = box.AttachPad(0x054C, 0x05C4, 10, 1);
  UnbindPads(box, kNes);
  UnbindPads(box, kSnes);
  box.Open();
  box.SelectTab(kRetroArchTab);
  box.SelectSystem(kNesIndex);
  RetroArchTab& tab = box.window().retroArch();

  box.ClickLabel(kA);
  box.PressKey(Qt::Key_X);
  box.ClickLabel(kB);
  box.PressPadButton(second, 2);  // player 1 takes the second pad
  box.ClickLabel(kLeft);
  box.MovePadAxis(second, 0, -32767);
  box.ClickLabel(kUp);
  box.PushPadHat(second, 0, SDL_HAT_UP);
  EXPECT_EQ(tab.labels[kLeft].hint, "J2 -X->\"-0\"");
  EXPECT_EQ(tab.labels[kUp].hint, "J2 Pov1 N->\"h0up\"");
  EXPECT_EQ(tab.PlayerJoysticks[0], 1);

  box.SelectPlayer(1);
  box.ClickLabel(kNesLabels + kA);
  box.PressPadButton(second, 3);  // player 1's pad: ignored, the capture goes on
  EXPECT_EQ(tab.labels[kNesLabels + kA].tag, 0);
  EXPECT_TRUE(box.window().TimerJoy->isActive());
  box.PressPadButton(first, 3);
  EXPECT_EQ(tab.labels[kNesLabels + kA].caption, "J1 Btn 4");
  box.ClickLabel(kNesLabels + kSelect);
  box.PressKey(Qt::Key_Escape);  // the clear key
  EXPECT_EQ(tab.labels[kNesLabels + kSelect].tag, 0);

  box.WithAdvancedDialog([](TFAdvancedConfig& d) {
    E2eBox::DoubleClickRow(d, 1);  // input_menu_toggle
    QTest::keyClick(d.windowHandle(), Qt::Key_F1);
    EXPECT_EQ(d.SG->item(1, 1)->text(), "F1");
  });
  EXPECT_TRUE(tab.modified);
  box.ClickSave();
  EXPECT_FALSE(tab.modified);
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  box.ExpectFile(kNes, "retroarch/nes.cfg");

  // A file without input_max_users still has none after a save.
  box.SelectSystem(kSnesIndex);
  box.ClickLabel(0);
  box.PressKey(Qt::Key_Z);
  box.ClickSave();
  EXPECT_EQ(box.Read(kSnes).find("input_max_users"), std::string::npos);

  // The real RetroArch reads every bind we wrote.
  if (FindRetroArch().empty()) GTEST_SKIP() << "no retroarch binary (Debian package retroarch)";
  RetroArchRun run = RunRetroArchOnConfig(box.Read(kNes));
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.completed) << run.output;
  int compared = 0;
  EXPECT_EQ(RetroArchBindMismatches(box.Read(kNes), run, &compared), std::vector<std::string>{});
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace stickwell::testing
