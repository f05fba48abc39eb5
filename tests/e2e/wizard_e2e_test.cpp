// The wizard end to end: opened from the real window's menu, every label captured with keys
// sent to its window and SDL virtual pads, "Terminer", then every file the apply wrote compared
// byte for byte with reviewed expected files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "common/files.h"
#include "common/input_code.h"
#include "e2e_harness.h"
#include "forms/main/picture_area.h"
#include "forms/wizard/uassistant.h"

namespace stickwell::testing {
namespace {

const char kBox[] = "D:\\DEVUDED\\";
const char kCfg[] = "D:\\DEVUDED\\Emulators\\MAME\\cfg\\";

// One input the user gives for a label: a key, a pad button, a stick pushed one way, a hat.
struct Input {
  enum Kind { Key, Button, Axis, Hat } kind;
  int pad = 0;
  int value = 0;  // the Qt key, the button, the axis, or the hat direction
  int sign = 0;   // the axis direction
};
Input K(int qtKey) {
  return {Input::Key, 0, qtKey, 0};
}
Input B(int pad, int button) {
  return {Input::Button, pad, button, 0};
}
Input A(int pad, int axis, int sign) {
  return {Input::Axis, pad, axis, sign};
}
Input H(int pad, int direction) {
  return {Input::Hat, pad, direction, 0};
}

class WizardRun {
 public:
  WizardRun(E2eBox& box, std::vector<SDL_Joystick*> pads) : box_(box), pads_(std::move(pads)) {}

  // Gives each label of the page shown its input, in order; the wizard moves on by itself.
  void Page(TFAssistant& d, const std::string& name, const std::vector<Input>& inputs) {
    ASSERT_NE(d.model().page(), nullptr) << name;
    ASSERT_EQ(d.model().page()->name, name);
    ASSERT_EQ(d.model().page()->labels.size(), inputs.size()) << name;
    for (size_t i = 0; i < inputs.size(); ++i) {
      ASSERT_EQ(d.model().captureLabel(), static_cast<int>(i)) << name << " label " << i;
      Give(d, inputs[i]);
      ASSERT_FALSE(d.model().pages().Find(name)->labels[i].pending)
          << name << " label " << i
          << " refused: " << (box_.boxes.shown.empty() ? "" : box_.boxes.Texts().back());
    }
  }

 private:
  void Give(TFAssistant& d, const Input& in) {
    SDL_Joystick* pad = pads_.empty() ? nullptr : pads_[static_cast<size_t>(in.pad)];
    switch (in.kind) {
      case Input::Key:
        QTest::keyClick(d.windowHandle(), static_cast<Qt::Key>(in.value));
        QApplication::processEvents();
        break;
      case Input::Button:
        box_.PressPadButton(pad, in.value);
        break;
      case Input::Axis:
        box_.MovePadAxis(pad, in.value, static_cast<Sint16>(in.sign * 32767));
        break;
      case Input::Hat:
        box_.PushPadHat(pad, 0, static_cast<Uint8>(in.value));
        break;
    }
  }
  E2eBox& box_;
  std::vector<SDL_Joystick*> pads_;
};

// Opens the wizard from the menu, lets body fill it, and answers whether it closed.
bool RunWizard(E2eBox& box, const std::function<void(TFAssistant&)>& body) {
  bool closed = false;
  QTimer::singleShot(0, &box.window(), [&] {
    auto* d = box.window().findChild<TFAssistant*>();
    ASSERT_NE(d, nullptr);
    body(*d);
  });
  box.window().Assitant1->trigger();
  closed = box.window().findChild<TFAssistant*>() == nullptr;
  return closed;
}

// The files the apply writes, with the names of their expected copies.
void ExpectEveryTarget(E2eBox& box, const std::string& dir) {
  const std::string b = kBox;
  const std::pair<std::string, std::string> files[] = {
      {b + "Emulators\\MAME\\ctrlr\\Stickwell.cfg", "Stickwell.cfg"},
      {b + "Emulators\\MAME\\ini\\mame.ini", "mame.ini"},
      {box.paths.settingsDir + "MameButton.cfg", "MameButton.cfg"},
      {std::string(kCfg) + "ffight.cfg", "ffight.cfg"},
      {std::string(kCfg) + "1942.cfg", "1942.cfg"},
      {std::string(kCfg) + "sf2.cfg", "sf2.cfg"},
      {b + "Emulators\\RetroArch\\config\\nes.cfg", "nes.cfg"},
      {b + "Emulators\\RetroArch\\config\\snes.cfg", "snes.cfg"},
      {b + "Emulators\\RetroArch\\config\\megadrive.cfg", "megadrive.cfg"},
      {b + "Emulators\\RetroArch\\config\\pcengine.cfg", "pcengine.cfg"},
      {b + "Settings\\Settings.ini", "Settings.ini"},
      {b + "RocketLauncher\\Settings\\Global RocketLauncher.ini", "Global RocketLauncher.ini"},
      {b + "RocketLauncher\\Settings\\RocketLauncher.ini", "RocketLauncher.ini"},
      {box.paths.programIni, "Stickwell.ini"},
  };
  for (const auto& [path, name] : files) box.ExpectFile(path, dir + "/" + name);
}

TEST(WizardEndToEnd, CabinetQuickSetUpForTwoPlayersWritesEveryTarget) {
  E2eBox box(
      "[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=1\r\nDelXpadder=1\r\n"
      "MameCoin=KEYCODE_5\r\n");
  SDL_Joystick* pad1 = box.AttachPad(0x045E, 0x028E, 10, 1);
  SDL_Joystick* pad2 = box.AttachPad(0x0079, 0x0006, 10, 2, "Second Pad");
  WriteWholeFile(box.paths.settingsDir + "Mame.db", kLayoutGamesMameDb);
  WriteWholeFile(box.paths.settingsDir + "MamePerso.ini",
                 "[systemlist]\r\nnbSystem=1\r\nsystem1=galaga\r\n[galaga]\r\n"
                 "system_libelle=galaga\r\nimg_file=mame_6.png\r\n");
  box.Open();
  const std::string galaga = box.Read(std::string(kCfg) + "galaga.cfg");
  const std::string old1942 = box.Read(std::string(kCfg) + "1942.cfg");
  WizardRun run(box, {pad1, pad2});
  const bool closed = RunWizard(box, [&](TFAssistant& d) {
    d.rbControlBorne->setChecked(true);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    d.rbConfigRapide->setChecked(true);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    // Exit (the clear key), Start, HyperSpin, genre, favourites.
    run.Page(d, "tabhyperspin1",
             {K(Qt::Key_Escape), K(Qt::Key_Return), K(Qt::Key_H), K(Qt::Key_G), K(Qt::Key_F)});
    run.Page(d, "tabhyperspin2",
             {B(1, 8), B(1, 9), K(Qt::Key_J), K(Qt::Key_K),
              K(Qt::Key_Escape)});  // the clear key clears favourites
    // Up, down, left, right, coin, start, buttons 1 to 6.
    run.Page(d, "tabcapcom1",
             {K(Qt::Key_Up), K(Qt::Key_Down), K(Qt::Key_Left), K(Qt::Key_Right), K(Qt::Key_5),
              K(Qt::Key_1), B(0, 0), B(0, 1), B(0, 2), B(0, 3), B(0, 4), B(0, 5)});
    run.Page(d, "tabcapcom2",
             {A(1, 1, -1), A(1, 1, 1), H(1, SDL_HAT_LEFT), H(1, SDL_HAT_RIGHT), K(Qt::Key_6),
              K(Qt::Key_2), K(Qt::Key_A), K(Qt::Key_Z), K(Qt::Key_E), K(Qt::Key_R), K(Qt::Key_T),
              K(Qt::Key_Escape)});
    run.Page(d, "tabxboxbtn1", {B(0, 6), B(0, 7), B(0, 0), B(0, 1), B(0, 2), B(0, 3)});
    run.Page(d, "tabxboxbtn2",
             {K(Qt::Key_U), K(Qt::Key_I), K(Qt::Key_O), K(Qt::Key_P), K(Qt::Key_Q), K(Qt::Key_S)});
    ASSERT_EQ(d.btnSuivant->text(), "Terminer");
    run.Page(d, "tabrocketlauncher1",
             {K(Qt::Key_P), K(Qt::Key_Insert), K(Qt::Key_Delete), K(Qt::Key_F12), K(Qt::Key_Up),
              K(Qt::Key_Left), K(Qt::Key_Down), K(Qt::Key_Right)});
    EXPECT_EQ(d.model().captureLabel(), -1);  // after the last label nothing is captured
    EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  ExpectEveryTarget(box, "wizard-borne");
  EXPECT_EQ(box.Read(std::string(kCfg) + "galaga.cfg"), galaga);  // a driver of its own
  EXPECT_TRUE(box.HasBackup("Emulators\\MAME\\ini\\mame.ini"));
  EXPECT_TRUE(box.HasBackup("Settings\\Settings.ini"));
  // A game's file the layout replaced keeps its old bytes in BackupDir, apart from the new file:
  // MAME rewriting the new one in place leaves the copy as it was.
  const std::string copy1942 = box.paths.backupDir + "Emulators\\MAME\\cfg\\1942.cfg";
  ASSERT_NE(box.Read(std::string(kCfg) + "1942.cfg"), old1942);
  EXPECT_EQ(box.Read(copy1942), old1942);
  std::ofstream(HostPath(std::string(kCfg) + "1942.cfg"), std::ios::trunc) << "rewritten by MAME";
  EXPECT_EQ(box.Read(copy1942), old1942);
  // The tabs show their systems again, freshly loaded, with nothing to save.
  EXPECT_EQ(box.window().mame().section, "default");
  EXPECT_FALSE(box.window().mame().modified);
  EXPECT_FALSE(box.window().retroArch().modified);
  EXPECT_FALSE(box.window().frontend().modified);
}

TEST(WizardEndToEnd, PadHyperQuickSetUpForOnePlayer) {
  E2eBox box(
      "[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=1\r\nRemap=1\r\nDelXpadder=1\r\n"
      "MameCoin=KEYCODE_5\r\n");
  SDL_Joystick* pad = box.AttachPad(0x045E, 0x028E, 12, 1);
  WriteWholeFile(box.paths.settingsDir + "Mame.db", kLayoutGamesMameDb);
  box.Open();
  WizardRun run(box, {pad});
  const bool closed = RunWizard(box, [&](TFAssistant& d) {
    d.rbControlManette->setChecked(true);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);  // "Configuration Hyper rapide"
    // Exit on a button of its own: it becomes the clear key.
    run.Page(d, "tabhyperspin1", {B(0, 11), B(0, 7), K(Qt::Key_H), K(Qt::Key_G), K(Qt::Key_F)});
    // Up and down on the d-pad, left and right on the stick, eight buttons.
    run.Page(d, "tabxbox1",
             {H(0, SDL_HAT_UP), H(0, SDL_HAT_DOWN), A(0, 0, -1), A(0, 0, 1), B(0, 6), B(0, 7),
              B(0, 0), B(0, 1), B(0, 2), B(0, 3), B(0, 4), B(0, 5), B(0, 8), B(0, 9)});
    run.Page(d, "tabrocketlauncher1",
             {K(Qt::Key_P), K(Qt::Key_Insert), K(Qt::Key_Delete), K(Qt::Key_F12), K(Qt::Key_Up),
              K(Qt::Key_Left), K(Qt::Key_Down), K(Qt::Key_Right)});
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  ExpectEveryTarget(box, "wizard-manette");
}

TEST(WizardEndToEnd, FermerHalfWayWritesNothing) {
  E2eBox box("[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=0\r\n");
  box.Open();
  const std::string root = HostPath("D:\\");
  std::map<std::string, std::string> before;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file()) before[e.path().string()] = TempDrives::ReadHostFile(e.path());
  WizardRun run(box, {});
  RunWizard(box, [&](TFAssistant& d) {
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    run.Page(d, "tabhyperspin1",
             {K(Qt::Key_Escape), K(Qt::Key_Return), K(Qt::Key_H), K(Qt::Key_G), K(Qt::Key_F)});
    QTest::mouseClick(d.btnFermer, Qt::LeftButton);
  });
  std::map<std::string, std::string> after;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file()) after[e.path().string()] = TempDrives::ReadHostFile(e.path());
  EXPECT_EQ(after, before);
  EXPECT_FALSE(box.window().frontend().modified);
}

}  // namespace
}  // namespace stickwell::testing
