// The joystick identifier dialog end to end: two virtual pads and the Linux store, the dialog
// opened from the menu, an identifier changed with the up-down, and the launcher's next save.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "e2e_harness.h"
#include "forms/dialogs/ujoyid.h"

namespace stickwell::testing {
namespace {

const char kRl[] = "D:\\DEVUDED\\RocketLauncher\\Settings\\RocketLauncher.ini";
const std::string kPadA = "VID_045E&PID_028E";
const std::string kPadB = "VID_054C&PID_0268";
const std::string kStick = "VID_0001&PID_0003";
const std::string kNameless = "VID_0001&PID_0004";

std::string Section(const std::string& keyPath) {
  return "[" + keyPath.substr(1) + "]\r\n";
}

// Pad A has no identifier yet, pad B has 3; the store also knows an arcade stick that is not
// attached and a model without a name.
class JoyIdEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.UseFileRegistry();
    TempDrives::WriteHostFile(
        box_.StoreHostPath(),
        Section(OemKeyPath() + "\\" + kStick) + "OEMName=sz:Arcade Stick\r\n" +
            Section(CalibrationKeyPath(kStick)) + "Joystick Id=hex:05,00,00,00\r\n" +
            Section(OemKeyPath() + "\\" + kNameless) + "Other=sz:x\r\n");
    padA_ = box_.AttachPad(0x045E, 0x028E, 10, -1, "Pad A");
    box_.AttachPad(0x054C, 0x0268, 10, 3, "Pad B");
    box_.Open();
  }
  std::string Store() const { return TempDrives::ReadHostFile(box_.StoreHostPath()); }
  bool StoreHas(const std::string& keyPath, const std::string& line) const {
    return Store().find(Section(keyPath) + line) != std::string::npos;
  }
  // Opens the dialog from the menu and runs body while it is up.
  void RunDialog(const std::function<void(TFJoyId&)>& body) {
    bool ran = false;
    QTimer::singleShot(0, &box_.window(), [&] {
      auto* d = box_.window().findChild<TFJoyId*>();
      ASSERT_NE(d, nullptr);
      ran = true;
      body(*d);
      if (d->isVisible()) d->reject();  // a failed step must not leave it open
    });
    box_.window().IDdesjoysticks1->trigger();
    EXPECT_TRUE(ran);
  }
  static void ClickCell(TFJoyId& d, int row, int column) {
    QRect r = d.SG->visualRect(d.SG->model()->index(row, column));
    QTest::mouseClick(d.SG->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }
  // The launcher's pause key bound to pad A's first button, and saved.
  std::string BindPadAButton() {
    box_.SelectSystem(1);
    box_.ClickLabel(1);
    box_.PressPadButton(padA_, 0);
    std::string hint = box_.window().frontend().labels[1].hint;
    box_.ClickSave();
    EXPECT_TRUE(box_.boxes.shown.empty()) << box_.boxes.Texts().front();
    return hint;
  }

  E2eBox box_{"[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=1\r\nDelXpadder=0\r\n"};
  SDL_Joystick* padA_ = nullptr;
};

TEST_F(JoyIdEndToEnd, OkWritesTypedBinariesAndTheNextLauncherSaveUsesTheNewIdentifier) {
  RunDialog([&](TFJoyId& d) {
    // The store's order: the stick, then the two pads as the program recorded them at start.
    ASSERT_EQ(d.SG->rowCount(), 3);
    const char* cells[3][5] = {{"Arcade Stick", "", "5", kStick.c_str(), ""},
                               {"Pad A", "", "???", kPadA.c_str(), "X"},
                               {"Pad B", "", "3", kPadB.c_str(), "X"}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c) EXPECT_EQ(d.SG->item(r, c)->text(), cells[r][c]) << r << "," << c;
    ClickCell(d, 1, 2);
    ASSERT_TRUE(d.UpDown->isVisible());
    QTest::mouseClick(d.UpDown->btnUp, Qt::LeftButton);
    EXPECT_EQ(d.SG->item(1, 2)->text(), "1");
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
  });
  EXPECT_TRUE(box_.boxes.shown.empty()) << box_.boxes.Texts().front();
  EXPECT_TRUE(StoreHas(CalibrationKeyPath(kPadA), "Joystick Id=hex:01,00,00,00\r\n")) << Store();
  EXPECT_TRUE(StoreHas(CalibrationKeyPath(kPadB), "Joystick Id=hex:03,00,00,00\r\n")) << Store();
  EXPECT_TRUE(StoreHas(CalibrationKeyPath(kStick), "Joystick Id=hex:05,00,00,00\r\n")) << Store();
  EXPECT_EQ(Store().find(Section(CalibrationKeyPath(kNameless))), std::string::npos) << Store();

  EXPECT_EQ(BindPadAButton(), "J1 Btn 1->2joy1");  // identifier 1, plus one
  EXPECT_NE(box_.Read(kRl).find("Pause_Key=2joy1\r\n"), std::string::npos) << box_.Read(kRl);
}

TEST_F(JoyIdEndToEnd, AnnulerWritesNothing) {
  const std::string before = Store();
  RunDialog([&](TFJoyId& d) {
    ClickCell(d, 1, 2);
    QTest::mouseClick(d.UpDown->btnUp, Qt::LeftButton);
    EXPECT_EQ(d.SG->item(1, 2)->text(), "1");
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
  });
  EXPECT_EQ(Store(), before);
  EXPECT_EQ(BindPadAButton(), "J1 Btn 1->1joy1");
  EXPECT_NE(box_.Read(kRl).find("Pause_Key=1joy1\r\n"), std::string::npos) << box_.Read(kRl);
}

}  // namespace
}  // namespace stickwell::testing
