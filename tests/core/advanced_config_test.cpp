#include "core/advanced_config.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/ansi.h"
#include "common/hook_bridge.h"
#include "common/input_code.h"
#include "core/capture.h"
#include "fake_capture_host.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"

namespace stickwell {
namespace {

using testing::FakeCaptureHost;
using testing::kAxis;
using testing::kButton;
using testing::kHat;
using testing::kPress;
using testing::MakeEvent;
using testing::Released;
using testing::ScriptedMessageBoxes;

const int kEsc = 27;
const int kTab = 9;  // the scripted key converter refuses it

int Joy(int j, int kind, int sub, int index) {
  return PackJoystickCode({j, static_cast<JoystickControlKind>(kind), sub, index});
}

// Boxes that also note whether the dialog's timer ran and the hook listened while each was up.
class WatchedBoxes : public ScriptedMessageBoxes {
 public:
  WatchedBoxes(FakeCaptureHost& host, HookBridge& hook) : host_(host), hook_(hook) {}
  MsgAnswer Show(MsgKind kind, const std::string& text, MsgButtons buttons) override {
    if (host_.polling || hook_.HookEventsEnabled) listening = true;
    return ScriptedMessageBoxes::Show(kind, text, buttons);
  }
  bool listening = false;

 private:
  FakeCaptureHost& host_;
  HookBridge& hook_;
};

class AdvancedConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hook_.HookEventsEnabled = true;
    model_.rows = {{"Menu", 65, "menu", false},
                   {"Volant", Joy(0, kAxis, 2, 0), "wheel", true},
                   {"Pause", 0, "pause", false}};
    model_.changed = [this] { ++repaints_; };
  }
  BindingConverter Converter(bool joystick) {
    return [this, joystick](int& code) {
      (joystick ? joyConverted_ : keyConverted_).push_back(code);
      if (dialogHost_.polling || hook_.HookEventsEnabled) convertedWhileListening_ = true;
      bool refuse = joystick ? IsJoystickCode(code) &&
                                   UnpackJoystickCode(code).kind == JoystickControlKind::Hat &&
                                   UnpackJoystickCode(code).index % 2 == 1
                             : code == kTab;
      if (refuse) {
        boxes_.Error("refused");
        code = 0;
      }
      return "t" + std::to_string(code);
    };
  }
  void StartCapture(int row) {
    model_.SelectRow(row);
    model_.DoubleClick();
    ASSERT_EQ(model_.captureRow, row);
  }
  // The capture is still open on the row and its binding did not change.
  void ExpectStillCapturing(int row, int code) {
    EXPECT_EQ(model_.captureRow, row);
    EXPECT_TRUE(dialogHost_.polling);
    EXPECT_TRUE(hook_.HookEventsEnabled);
    EXPECT_EQ(model_.rows[static_cast<size_t>(row)].code, code);
  }

  FakeCaptureHost mainHost_;
  FakeCaptureHost dialogHost_;
  HookBridge hook_;
  WatchedBoxes boxes_{dialogHost_, hook_};
  int clearKey_ = kEsc;
  CaptureController capture_{mainHost_, clearKey_};
  std::vector<int> keyConverted_, joyConverted_;
  bool convertedWhileListening_ = false;
  AdvancedConfig model_{dialogHost_, hook_, boxes_, clearKey_, Converter(false), Converter(true)};
  int repaints_ = 0;
};

TEST_F(AdvancedConfigTest, DoubleClickStartsMovesAndCancelsTheCapture) {
  model_.DoubleClick();  // nothing selected yet
  EXPECT_FALSE(model_.Capturing());
  EXPECT_FALSE(dialogHost_.polling);

  model_.SelectRow(0);
  model_.DoubleClick();
  EXPECT_EQ(model_.captureRow, 0);
  EXPECT_TRUE(model_.Capturing());
  EXPECT_EQ(dialogHost_.status, "Presser \"Echap\" pour supprimer l'affectation");
  EXPECT_TRUE(dialogHost_.polling);
  EXPECT_EQ(repaints_, 1);
  // The main window's status bar and timer are not the dialog's.
  EXPECT_EQ(mainHost_.status, "");
  EXPECT_FALSE(mainHost_.polling);

  model_.SelectRow(2);
  model_.DoubleClick();
  EXPECT_EQ(model_.captureRow, 2);

  model_.DoubleClick();  // the row under capture: cancelled, its binding kept
  EXPECT_FALSE(model_.Capturing());
  EXPECT_EQ(dialogHost_.status, "");
  EXPECT_FALSE(dialogHost_.polling);
  EXPECT_EQ(model_.rows[0].code, 65);
  EXPECT_EQ(repaints_, 3);
  EXPECT_TRUE(keyConverted_.empty());
}

TEST_F(AdvancedConfigTest, ThePromptNamesTheClearKeyOfTheSettings) {
  clearKey_ = 0x70;
  StartCapture(0);
  EXPECT_EQ(dialogHost_.status, "Presser \"F1\" pour supprimer l'affectation");
}

TEST_F(AdvancedConfigTest, KeysGoThroughTheKeyConverter) {
  struct Case {
    int key;
    bool accepted;
    int converted;  // what the converter was given
    int code;       // the row's binding afterwards
  } cases[] = {
      {66, true, 66, 66},
      {kEsc, true, 0, 0},  // the clear key: code 0, which the owner turns into its unbound text
      {kTab, false, kTab, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    model_.rows[0].code = 65;
    keyConverted_.clear();
    StartCapture(0);
    EXPECT_EQ(model_.KeyCaptured(c.key), c.accepted);
    EXPECT_EQ(keyConverted_, std::vector<int>{c.converted});
    if (c.accepted) {
      EXPECT_FALSE(model_.Capturing());
      EXPECT_FALSE(dialogHost_.polling);
      EXPECT_EQ(dialogHost_.status, "");
      EXPECT_EQ(model_.rows[0].code, c.code);
    } else {
      ExpectStillCapturing(0, 65);
      EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"refused"});
      model_.EndRowCapture();
    }
  }
  EXPECT_FALSE(convertedWhileListening_);
  EXPECT_FALSE(boxes_.listening);
  EXPECT_TRUE(joyConverted_.empty());
}

TEST_F(AdvancedConfigTest, AnAnalogOnlyRowTakesOnlyAWholeAxis) {
  const int before = model_.rows[1].code;
  StartCapture(1);
  // Keys (the clear key too) and joystick controls that are not axes are refused with the
  // message; the capture goes on.
  EXPECT_FALSE(model_.KeyCaptured(66));
  EXPECT_FALSE(model_.KeyCaptured(kEsc));
  EXPECT_FALSE(model_.JoystickCaptured(Released(0, kButton, 3, 0)));
  EXPECT_FALSE(model_.JoystickCaptured(Released(1, kHat, 2, 0)));
  const std::string notAnalog = Ansi("Cette touche doit être analogique");
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>(4, notAnalog));
  for (const auto& shown : boxes_.shown) {
    EXPECT_EQ(shown.kind, MsgKind::Error);
    EXPECT_EQ(shown.buttons, MsgButtons::Ok);
  }
  EXPECT_FALSE(boxes_.listening);  // the keys closing the box bind nothing
  ExpectStillCapturing(1, before);
  EXPECT_TRUE(keyConverted_.empty());
  EXPECT_TRUE(joyConverted_.empty());

  // A stick pushed down (the negative direction of Y) binds the whole Y axis.
  EXPECT_TRUE(model_.JoystickCaptured(Released(1, kAxis, 1, 1)));
  const int whole = Joy(1, kAxis, 2, 1);
  EXPECT_EQ(joyConverted_, std::vector<int>{whole});
  EXPECT_EQ(model_.rows[1].code, whole);
  EXPECT_EQ(InputDisplayName(model_.rows[1].code), "J2 Y");
  EXPECT_FALSE(model_.Capturing());
}

TEST_F(AdvancedConfigTest, OtherRowsKeepTheDirectionOfTheEvent) {
  struct Case {
    JoystickEvent event;
    int code;
    const char* name;
  } cases[] = {
      {Released(0, kAxis, 1, 1), Joy(0, kAxis, 1, 1), "J1 -Y"},
      {Released(0, kAxis, 0, 0), Joy(0, kAxis, 0, 0), "J1 +X"},
      {Released(2, kHat, 4, 1), Joy(2, kHat, 1, 4), "J3 Pov2 S"},
      {Released(0, kButton, 5, 0), Joy(0, kButton, 0, 5), "J1 Btn 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    joyConverted_.clear();
    StartCapture(2);
    EXPECT_TRUE(model_.JoystickCaptured(c.event));
    EXPECT_EQ(joyConverted_, std::vector<int>{c.code});
    EXPECT_EQ(model_.rows[2].code, c.code);
    EXPECT_EQ(InputDisplayName(model_.rows[2].code), c.name);
    EXPECT_FALSE(model_.Capturing());
  }
  EXPECT_FALSE(convertedWhileListening_);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(AdvancedConfigTest, JoystickEventsCountOnlyOnAReleaseWhileTheTimerRuns) {
  EXPECT_FALSE(model_.JoystickCaptured(Released(0, kButton, 1, 0)));  // no capture
  StartCapture(0);
  EXPECT_FALSE(model_.JoystickCaptured(MakeEvent(0, kButton, 1, 0, kPress)));
  dialogHost_.polling = false;
  EXPECT_FALSE(model_.JoystickCaptured(Released(0, kButton, 1, 0)));
  dialogHost_.polling = true;
  // A diagonal the converter refuses: its message, and the capture goes on.
  EXPECT_FALSE(model_.JoystickCaptured(Released(0, kHat, 1, 0)));
  EXPECT_EQ(joyConverted_, std::vector<int>{Joy(0, kHat, 0, 1)});
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"refused"});
  ExpectStillCapturing(0, 65);
}

TEST_F(AdvancedConfigTest, RazClearsEveryBinding) {
  StartCapture(2);
  int before = repaints_;
  model_.Raz();
  for (const AdvancedRow& r : model_.rows) {
    EXPECT_EQ(r.code, 0) << r.key;
    EXPECT_EQ(InputDisplayName(r.code), "");
  }
  EXPECT_GT(repaints_, before);
  EXPECT_EQ(model_.rows[1].key, "wheel");  // the functions stay
  EXPECT_TRUE(model_.rows[1].analogOnly);
}

// The tab the owner sequence has to put back on the route.
struct TabRoute : CaptureTarget {
  std::vector<int> keys;
  int joysticks = 0;
  bool KeyCaptured(int code) override {
    keys.push_back(code);
    return true;
  }
  bool JoystickCaptured(const JoystickEvent&) override {
    ++joysticks;
    return true;
  }
};

TEST_F(AdvancedConfigTest, KeysAndJoysticksReachTheDialogWhileItCaptures) {
  TabRoute tab;
  capture_.SetTarget(&tab);
  bool ok = RunAdvancedConfig(capture_, model_, [&] {
    // Idle: keys go on to the focused window.
    EXPECT_FALSE(capture_.CaptureOpen());
    EXPECT_FALSE(capture_.KeyDown(66));
    EXPECT_FALSE(capture_.KeyUp(66));
    StartCapture(0);
    EXPECT_TRUE(capture_.CaptureOpen());
    EXPECT_TRUE(capture_.KeyDown(67));
    EXPECT_TRUE(capture_.KeyUp(67));
    EXPECT_EQ(model_.rows[0].code, 67);
    StartCapture(2);
    capture_.Joystick(MakeEvent(0, kButton, 2, 0, kPress));
    capture_.Joystick(Released(0, kButton, 2, 0));
    EXPECT_EQ(model_.rows[2].code, Joy(0, kButton, 0, 2));
    // A control held while the capture moves to another row binds nothing there.
    StartCapture(1);
    capture_.Joystick(MakeEvent(0, kButton, 3, 0, kPress));
    StartCapture(0);
    capture_.Joystick(Released(0, kButton, 3, 0));
    ExpectStillCapturing(0, 67);
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(tab.keys.empty());  // the tab got nothing while the dialog was open
  EXPECT_EQ(tab.joysticks, 0);
}

TEST_F(AdvancedConfigTest, TheOwnerSequenceAlwaysGivesTheRouteBack) {
  enum class End { Ok, Cancel, Throw };
  for (End end : {End::Ok, End::Cancel, End::Throw}) {
    SCOPED_TRACE(static_cast<int>(end));
    TabRoute tab;
    capture_.SetTarget(&tab);
    mainHost_.polling = true;  // a label under capture in the main window
    mainHost_.status = "Presser";
    bool ranModal = false;
    auto showModal = [&] {
      ranModal = true;
      EXPECT_FALSE(mainHost_.polling);  // the main window's capture ended first
      EXPECT_EQ(mainHost_.status, "");
      StartCapture(1);  // left open when the dialog goes
      if (end == End::Throw) throw std::runtime_error("boom");
      return end == End::Ok;
    };
    if (end == End::Throw) {
      EXPECT_THROW(RunAdvancedConfig(capture_, model_, showModal), std::runtime_error);
    } else {
      EXPECT_EQ(RunAdvancedConfig(capture_, model_, showModal), end == End::Ok);
    }
    EXPECT_TRUE(ranModal);
    EXPECT_FALSE(model_.Capturing());
    EXPECT_FALSE(dialogHost_.polling);
    // The tab is back: keys and joysticks reach it, the dialog sees nothing.
    ASSERT_EQ(capture_.target(), &tab);
    EXPECT_FALSE(capture_.CaptureOpen());
    capture_.target()->KeyCaptured(66);
    capture_.Joystick(MakeEvent(0, kButton, 1, 0, kPress));
    capture_.Joystick(Released(0, kButton, 1, 0));
    EXPECT_EQ(tab.keys, std::vector<int>{66});
    EXPECT_EQ(tab.joysticks, 2);
    EXPECT_TRUE(keyConverted_.empty());
  }
}

}  // namespace
}  // namespace stickwell
