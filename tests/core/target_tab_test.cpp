/*
 * Exercises the TargetTab base through TestTab, a minimal subclass whose bindings come from a
 * name-to-code map and whose conversions refuse key 9 and odd hat indexes. The fixture writes a
 * three-system profile (a normal pad, one with no buttons, one with a malformed position), and
 * each test fills the list so that system 0 is loaded. Capture tests drive the capture layer
 * (capture_) with key and joystick events and read the labels, the capture host's polling and
 * status, and the hook flag. Other tests cover collision colouring, the save question when
 * changing system, and the free helpers ParseLabelRect and PutPlayer.
 */
#include "core/target_tab.h"

#include <gtest/gtest.h>

#include <map>

#include "common/hook_bridge.h"
#include "common/input_code.h"
#include "common/joystick.h"
#include "core/capture.h"
#include "fake_capture_host.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "tab_fixture.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// A small target: bindings by function name; it refuses Tab (9) and diagonal hats.
class TestTab : public TargetTab {
 public:
  // "Test" is the tab's name, passed to the base; the profile is held by reference and must
  // outlive the tab.
  TestTab(TabContext& ctx, TargetProfile& profile) : TargetTab(ctx, "Test"), profile_(profile) {}
  // Picking system 0 loads it, which is why most tests only call FillSystemList before inspecting
  // labels.
  void FillSystemList() override {
    systems = ReadSystemList(profile_);
    if (!systems.empty()) SystemPicked(0);
  }
  // A name missing from stored binds code 0; the binding text is "t" plus the code, which appears
  // after "->" in each label's hint.
  bool LoadSystem(int index) override {
    return BuildButtonLayout(profile_, index, systems[static_cast<size_t>(index)].section,
                             [this](const std::string& name) {
                               int code = stored.count(name) ? stored[name] : 0;
                               return Binding{code, "t" + std::to_string(code)};
                             });
  }
  // Counts saves and clears modified, so the save question is not asked again afterwards.
  bool Save(bool) override {
    ++saves;
    modified = false;
    return true;
  }
  bool CanSave() const override { return true; }
  // Preset codes by function name, read by LoadSystem.
  std::map<std::string, int> stored;
  int saves = 0;
  // Every code handed to either conversion, in order, as received (before a refusal zeroes it).
  std::vector<int> converted;
  // Recorded inside ConvertKey to check that the capture stops polling and mutes the hook while
  // converting.
  bool pollingDuringConversion = true;
  bool hookDuringConversion = true;

 protected:
  // Key 9 is refused with an error box and zeroed; other codes pass through and get "k" plus the
  // code as text.
  std::string ConvertKey(int& code) override {
    converted.push_back(code);
    pollingDuringConversion = ctx_.capture.host().Polling();
    hookDuringConversion = ctx_.hook.HookEventsEnabled;
    if (code == 9) {
      ctx_.boxes.Error("refused");
      code = 0;
    }
    return "k" + std::to_string(code);
  }
  // A hat control with an odd index is zeroed, which the capture treats as a refusal.
  std::string ConvertJoystick(int& code) override {
    converted.push_back(code);
    JoystickControl c = UnpackJoystickCode(code);
    if (c.kind == JoystickControlKind::Hat && c.index % 2 == 1) code = 0;
    return "j" + std::to_string(code);
  }

 private:
  TargetProfile& profile_;
};

class TabTest : public ::testing::Test, protected testing::TabFixture {
 protected:
  void SetUp() override {
    host_ = drives_.MapDrive('c');
    paths_ = ProgramPaths::FromProgramFile("C:\\S\\Stickwell.exe");
    settings_.nbPlayers = 2;
    TempDrives::WriteHostFile(host_ + "/S/StickwellSettings/img/pad.png", "png");
    // pad: 3 buttons, up to 4 players, the third with no position; other: no buttons; broken:
    // pos_btn2 has only three numbers.
    WriteProfile(
        "[systemlist]\r\nnbSystem=3\r\nsystem1=pad\r\nsystem2=other\r\nsystem3=broken\r\n"
        "[pad]\r\nsystem_libelle=Pad\r\nimg_file=pad.png\r\nmax_players=4\r\ncontroler_btn_count="
        "3\r\n"
        "pos_btn1=10,20,60,21\r\nmap_btn1=P\xA4_UP\r\npos_btn2=100,20,60,21\r\nmap_btn2=P\xA4_"
        "B\xA4\r\n"
        "map_btn3=SHARED\r\n"
        "[other]\r\nsystem_libelle=Other\r\nimg_file=pad.png\r\ncontroler_btn_count=0\r\n"
        "[broken]\r\nsystem_libelle=Broken\r\nimg_file=pad.png\r\ncontroler_btn_count=2\r\n"
        "pos_btn1=1,2,3,4\r\npos_btn2=1,2,3\r\n");
    tab_ = std::make_unique<TestTab>(ctx_, profile_);
    // Set so the tests can see the hook muted during conversion and enabled again afterwards.
    hook_.HookEventsEnabled = true;
  }
  void WriteProfile(const std::string& text) {
    TempDrives::WriteHostFile(host_ + "/S/StickwellSettings/Test.ini", text);
  }
  BindingLabel& L(int i) { return tab_->labels[static_cast<size_t>(i)]; }
  // A key pressed and released through the hook while the tab's handler is installed.
  bool PressKey(int code) {
    capture_.KeyDown(code);
    // The release's answer is returned because a key binds on release.
    return capture_.KeyUp(code);
  }

  std::string host_;
  TargetProfile profile_{"C:\\S\\StickwellSettings\\Test.ini"};
  std::unique_ptr<TestTab> tab_;
};

TEST_F(TabTest, LayoutFromTheProfile) {
  tab_->stored["P1_UP"] = 38;
  tab_->stored["P2_B\xA4"] = 10000003;
  tab_->FillSystemList();
  ASSERT_EQ(tab_->systems.size(), 3u);
  EXPECT_EQ(tab_->systems[1].libelle, "Other");
  EXPECT_EQ(tab_->loadedIndex, 0);
  EXPECT_EQ(tab_->playerItems, (std::vector<std::string>{"1", "2"}));  // min(2, 4)
  // 3 buttons for each of min(2, 4) players: player 1 fills labels 0 to 2 and player 2 fills 3 to
  // 5, in button order.
  ASSERT_EQ(tab_->labels.size(), 6u);
  EXPECT_EQ(L(0).rect, (LabelRect{10, 20, 60, 21}));
  EXPECT_EQ(L(2).rect, (LabelRect{0, 0, 100, 21}));  // no pos_btn: the default place
  EXPECT_EQ(L(0).functionName, "P1_UP");
  EXPECT_EQ(L(4).functionName, "P2_B\xA4");  // only the first sign is the player
  EXPECT_EQ(L(2).functionName, "SHARED");
  EXPECT_EQ(L(5).functionName, "SHARED");
  EXPECT_EQ(L(0).tag, 38);
  EXPECT_EQ(L(0).caption, "Haut");
  // The hint joins the caption and the binding text from LoadSystem.
  EXPECT_EQ(L(0).hint, "Haut->t38");
  EXPECT_EQ(L(4).caption, "J1 Btn 4");
  EXPECT_TRUE(L(0).visible);
  // Only player 1's labels start visible; ShowPlayerLabels(1) swaps to player 2's.
  EXPECT_FALSE(L(3).visible);
  EXPECT_TRUE(tab_->saveEnabled);
  EXPECT_EQ(tab_->picturePath, "C:\\S\\StickwellSettings\\img\\pad.png");
  tab_->ShowPlayerLabels(1);
  EXPECT_FALSE(L(0).visible);
  EXPECT_TRUE(L(3).visible);
}

TEST_F(TabTest, NoButtonsAndFailures) {
  tab_->FillSystemList();
  EXPECT_TRUE(tab_->SystemPicked(1));
  EXPECT_TRUE(tab_->labels.empty());
  EXPECT_TRUE(tab_->saveEnabled);  // a picture and no labels can still be saved

  EXPECT_TRUE(tab_->SystemPicked(2));  // pos_btn2 has three numbers
  ASSERT_EQ(boxes_.shown.size(), 1u);
  // The bad position is reported in one box; SystemPicked still returns true, but no labels are
  // built and saving stays off.
  EXPECT_EQ(boxes_.shown[0].text, "'' n'est pas une valeur enti\xE8re correcte");
  EXPECT_TRUE(tab_->labels.empty());
  EXPECT_FALSE(tab_->saveEnabled);

  struct Case {
    const char* img;
    const char* message;
  } cases[] = {
      {"pad.gif", "Extension de fichier image inconnue (.gif)"},
      {"missing.png",
       "Impossible d'ouvrir le fichier \"C:\\S\\StickwellSettings\\img\\missing.png\". fichier ou "
       "dossier introuvable"},
  };
  for (const Case& c : cases) {
    WriteProfile(std::string("[systemlist]\r\nnbSystem=1\r\nsystem1=x\r\n[x]\r\nimg_file=") +
                 c.img + "\r\ncontroler_btn_count=1\r\n");
    boxes_.shown.clear();
    tab_->FillSystemList();
    ASSERT_EQ(boxes_.shown.size(), 1u) << c.img;
    EXPECT_EQ(boxes_.shown[0].text, c.message);
    // A picture that cannot be used clears the picture path and disables saving.
    EXPECT_TRUE(tab_->picturePath.empty());
    EXPECT_FALSE(tab_->saveEnabled);
  }
  // A missing systemN names "NotFound", whose picture cannot be found.
  WriteProfile("[systemlist]\r\nnbSystem=1\r\n");
  boxes_.shown.clear();
  tab_->FillSystemList();
  EXPECT_EQ(tab_->systems[0].section, "NotFound");
  EXPECT_EQ(tab_->systems[0].libelle, "NotFound");
  EXPECT_EQ(boxes_.shown.size(), 1u);
  // A profile that does not exist: no systems, nothing loaded.
  TargetProfile none("C:\\S\\StickwellSettings\\None.ini");
  TestTab empty(ctx_, none);
  empty.FillSystemList();
  EXPECT_TRUE(empty.systems.empty());
  EXPECT_EQ(empty.loadedIndex, -1);
  EXPECT_FALSE(empty.saveEnabled);
}

TEST_F(TabTest, CaptureStartsMovesAndCancels) {
  tab_->FillSystemList();
  capture_.SetTarget(tab_.get());
  capture_.StartBindingCapture(*tab_, 0);
  EXPECT_EQ(L(0).color, LabelColor::Lime);
  EXPECT_TRUE(captureHost_.polling);
  EXPECT_EQ(captureHost_.status, "Presser \"Echap\" pour supprimer l'affectation");
  // Moving the capture puts the old label back to ButtonFace and keeps polling.
  capture_.StartBindingCapture(*tab_, 1);  // another label: the capture moves
  EXPECT_EQ(L(0).color, LabelColor::ButtonFace);
  EXPECT_EQ(L(1).color, LabelColor::Lime);
  capture_.StartBindingCapture(*tab_, 1);  // the same label again: cancelled
  EXPECT_EQ(L(1).color, LabelColor::ButtonFace);
  EXPECT_FALSE(captureHost_.polling);
  EXPECT_EQ(captureHost_.status, "");
  EXPECT_FALSE(capture_.CaptureOpen());
  // Cancelling a capture is not a modification.
  EXPECT_FALSE(tab_->modified);
}

TEST_F(TabTest, KeysAreCapturedOnReleaseAndRefusalsKeepTheCaptureOpen) {
  tab_->FillSystemList();
  capture_.SetTarget(tab_.get());
  capture_.StartBindingCapture(*tab_, 1);
  EXPECT_TRUE(capture_.KeyDown(9));  // handled: kept from the focused program
  EXPECT_TRUE(capture_.KeyUp(9));
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"refused"}));
  EXPECT_FALSE(tab_->pollingDuringConversion);  // timer stopped and hook muted meanwhile
  EXPECT_FALSE(tab_->hookDuringConversion);
  EXPECT_TRUE(capture_.CaptureOpen());  // refused: still capturing the same label
  EXPECT_TRUE(captureHost_.polling);
  EXPECT_TRUE(hook_.HookEventsEnabled);
  // The refused key left the label unbound.
  EXPECT_EQ(L(1).tag, 0);

  EXPECT_TRUE(PressKey(65));
  // The accepted key binds, closes the capture, stops polling and marks the tab modified.
  EXPECT_EQ(L(1).tag, 65);
  EXPECT_EQ(L(1).caption, "A");
  EXPECT_EQ(L(1).hint, "A->k65");
  EXPECT_FALSE(capture_.CaptureOpen());
  EXPECT_FALSE(captureHost_.polling);
  EXPECT_TRUE(tab_->modified);
  EXPECT_FALSE(PressKey(66));  // no capture: the key goes on
}

TEST_F(TabTest, AKeyHeldBeforeTheCaptureIsNotCaptured) {
  tab_->FillSystemList();
  // Wraps the tab to count how often the capture hands it a key, without changing the answers.
  struct Counting : CaptureTarget {
    explicit Counting(TargetTab& t) : tab(t) {}
    bool KeyCaptured(int c) override {
      ++captured;
      return tab.KeyCaptured(c);
    }
    bool JoystickCaptured(const JoystickEvent&) override { return false; }
    TargetTab& tab;
    int captured = 0;
  } counting(*tab_);
  capture_.SetTarget(&counting);
  EXPECT_FALSE(capture_.KeyDown(70));  // held before the capture opens
  capture_.StartBindingCapture(*tab_, 0);
  EXPECT_TRUE(capture_.KeyDown(70));  // its repeats during the capture are kept back
  EXPECT_FALSE(capture_.KeyUp(70));   // its release reaches the focused program
  // The held key reached the handler neither on repeat nor on release.
  EXPECT_EQ(counting.captured, 0);
  EXPECT_TRUE(capture_.CaptureOpen());
  EXPECT_TRUE(PressKey(70));  // pressed again during the capture: captured
  EXPECT_EQ(L(0).tag, 70);
}

TEST_F(TabTest, TheHooksQuickAnswerIsTheAnswerOfTheHandlers) {
  tab_->FillSystemList();
  capture_.SetTarget(tab_.get());
  struct Step {
    int code;
    bool pressed;
    bool startCaptureBefore;
  } steps[] = {
      {70, true, false},  {70, false, false},                      // no capture
      {71, true, false},  {71, true, true},   {71, false, false},  // held before the capture
      {72, true, false},  {72, false, false},                      // pressed during it: bound
      {73, false, false},                                          // a release never pressed
  };
  for (const Step& s : steps) {
    if (s.startCaptureBefore) capture_.StartBindingCapture(*tab_, 0);
    // WouldTakeKey is asked first, before the real handler changes any state, and must give the
    // same answer for every step.
    bool quick = capture_.WouldTakeKey(s.code, s.pressed);
    bool real = s.pressed ? capture_.KeyDown(s.code) : capture_.KeyUp(s.code);
    EXPECT_EQ(quick, real) << s.code << (s.pressed ? " down" : " up");
  }
  // Only 72, pressed and released within the capture, was bound; 71 was held before it opened.
  EXPECT_EQ(L(0).tag, 72);
}

TEST_F(TabTest, ClearKeyEmptiesAndCollisionsFollow) {
  tab_->stored["P1_UP"] = 38;
  tab_->stored["P1_B\xA4"] = 38;
  tab_->FillSystemList();
  // Both labels share code 38, so both start marked Yellow.
  EXPECT_EQ(L(0).color, LabelColor::Yellow);
  EXPECT_EQ(L(1).color, LabelColor::Yellow);
  capture_.SetTarget(tab_.get());
  capture_.StartBindingCapture(*tab_, 1);
  EXPECT_TRUE(PressKey(27));             // the clear key
  EXPECT_EQ(tab_->converted.back(), 0);  // the conversion still runs, on 0
  EXPECT_EQ(L(1).tag, 0);
  EXPECT_EQ(L(1).caption, "");
  EXPECT_TRUE(tab_->modified);
  // Once one is cleared the codes no longer match, and both labels go back to ButtonFace.
  EXPECT_EQ(L(0).color, LabelColor::ButtonFace);
  EXPECT_EQ(L(1).color, LabelColor::ButtonFace);
  // Shared functions (no player sign) collide with themselves across players.
  tab_->labels[2].tag = tab_->labels[5].tag = 13;
  // A false result goes with a collision found here.
  EXPECT_FALSE(MarkCollisions(tab_->labels));
  EXPECT_EQ(L(5).color, LabelColor::Yellow);
}

TEST_F(TabTest, JoysticksOnReleaseWhileTheTimerRuns) {
  tab_->FillSystemList();
  // No target is set; the tab's JoystickCaptured is called directly with the capture open on label
  // 0.
  capture_.StartBindingCapture(*tab_, 0);
  EXPECT_FALSE(tab_->JoystickCaptured(
      testing::MakeEvent(0, testing::kButton, 2, 0, testing::kPress)));  // presses do nothing
  captureHost_.polling = false;
  EXPECT_FALSE(
      tab_->JoystickCaptured(testing::Released(0, testing::kButton, 2, 0)));  // timer stopped
  captureHost_.polling = true;
  EXPECT_FALSE(
      tab_->JoystickCaptured(testing::Released(1, testing::kHat, 1, 0)));  // refused diagonal
  // The refused diagonal left the capture open for another try.
  EXPECT_TRUE(capture_.CaptureOpen());
  EXPECT_TRUE(tab_->JoystickCaptured(testing::Released(1, testing::kHat, 4, 0)));
  // The hat with an even index is accepted and bound; caption and hint come from the packed code.
  EXPECT_EQ(L(0).tag, 11020004);
  EXPECT_EQ(L(0).caption, "J2 Pov1 S");
  EXPECT_EQ(L(0).hint, "J2 Pov1 S->j11020004");
}

// The main window takes the capture layer's joystick rule: a control held while the capture
// moves to another label binds nothing there when it is let go.
TEST_F(TabTest, AJoystickReleaseBindsOnlyWhatWasPressedDuringTheSameCapture) {
  tab_->FillSystemList();
  capture_.SetTarget(tab_.get());
  const JoystickEvent press = testing::MakeEvent(0, testing::kButton, 2, 0, testing::kPress);
  const JoystickEvent release = testing::Released(0, testing::kButton, 2, 0);
  capture_.StartBindingCapture(*tab_, 0);
  // Pressed while label 0 is being captured, then the capture moves to label 1 while the button is
  // still held.
  capture_.Joystick(press);
  capture_.StartBindingCapture(*tab_, 1);
  capture_.Joystick(press);  // repeats of the same hold
  // The release ends a hold that began under another label, so it is answered false, binds nothing
  // and runs no conversion.
  EXPECT_FALSE(capture_.Joystick(release));
  EXPECT_EQ(L(1).tag, 0);
  EXPECT_EQ(capture_.targetLabel(), 1);
  EXPECT_TRUE(tab_->converted.empty());
  capture_.Joystick(press);
  EXPECT_TRUE(capture_.Joystick(release));
  // A fresh press and release under label 1 binds it with the packed button code; label 0 stays
  // unbound.
  EXPECT_EQ(L(1).tag, PackJoystickCode({0, JoystickControlKind::Button, 0, 2}));
  EXPECT_EQ(L(0).tag, 0);
}

TEST_F(TabTest, SystemChangeAsksToSave) {
  tab_->FillSystemList();
  struct Case {
    MsgAnswer answer;
    int saves;
    int loaded;
  } cases[] = {{MsgAnswer::Cancel, 0, 0}, {MsgAnswer::No, 0, 1}, {MsgAnswer::Yes, 1, 1}};
  for (const Case& c : cases) {
    tab_->SystemPicked(0);
    tab_->saves = 0;
    tab_->modified = true;
    boxes_.shown.clear();
    boxes_.Queue(c.answer);
    tab_->SystemPicked(1);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Vous avez modifi\xE9 des touches. Voulez vous sauvegarder");
    EXPECT_EQ(boxes_.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(tab_->saves, c.saves);
    EXPECT_EQ(tab_->loadedIndex, c.loaded);
    // The selection follows what is loaded, so a cancelled change puts the selection back.
    EXPECT_EQ(tab_->selectedIndex, c.loaded);
  }
  boxes_.shown.clear();
  tab_->SystemPicked(0);  // nothing changed: no question
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST(LabelRects, Parse) {
  // An empty position gives the default place, the same one given to a button without pos_btn.
  EXPECT_EQ(ParseLabelRect(""), (LabelRect{0, 0, 100, 21}));
  EXPECT_EQ(ParseLabelRect("1,2,3,4"), (LabelRect{1, 2, 3, 4}));
  EXPECT_EQ(ParseLabelRect(" 1, 2 ,3,4"), (LabelRect{1, 2, 3, 4}));
  EXPECT_EQ(ParseLabelRect("-5,2,3,4"), (LabelRect{-5, 2, 3, 4}));
  // Three or five numbers, a non-number, or another separator all throw InvalidInteger.
  for (const char* bad : {"1,2,3", "a,2,3,4", "1,2,3,4,5", "1;2;3;4"})
    EXPECT_THROW(ParseLabelRect(bad), InvalidInteger) << bad;
  // Only the first player sign is replaced; a name without one is returned unchanged.
  EXPECT_EQ(PutPlayer("P\xA4_BUTTON\xA4", 3), "P3_BUTTON\xA4");
  EXPECT_EQ(PutPlayer("NONE", 3), "NONE");
}

}  // namespace
}  // namespace stickwell
