#include "core/wizard.h"

#include <gtest/gtest.h>

#include <map>

#include "common/ansi.h"
#include "common/files.h"
#include "common/hook_bridge.h"
#include "common/input_code.h"
#include "fake_capture_host.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::FakeCaptureHost;
using testing::kAxis;
using testing::kButton;
using testing::kPress;
using testing::MakeEvent;
using testing::Released;
using testing::ScriptedMessageBoxes;
using testing::TempDrives;

using Control = WizardControl;
using Speed = WizardSpeed;

TEST(WizardSequence, NamesFollowTheChoicesAndThePlayers) {
  struct Case {
    Control control;
    Speed speed;
    int players;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {Control::Borne,
       Speed::HyperRapide,
       1,
       {"tabHyperSpin1", "tabCapcom1", "tabRocketLauncher1"}},
      {Control::Borne,
       Speed::Rapide,
       1,
       {"tabHyperSpin1", "tabCapcom1", "tabXBoxBtn1", "tabRocketLauncher1"}},
      {Control::Manette,
       Speed::Rapide,
       1,
       {"tabHyperSpin1", "tabXBox1", "tabCapcomBtn1", "tabRocketLauncher1"}},
      {Control::Autre,
       Speed::Rapide,
       1,
       {"tabHyperSpin1", "tabDefault1", "tabXBoxBtn1", "tabRocketLauncher1"}},
      {Control::Manette,
       Speed::HyperRapide,
       3,
       {"tabHyperSpin1", "tabHyperSpin2", "tabXBox1", "tabXBox2", "tabXBox3",
        "tabRocketLauncher1"}},
      {Control::Autre,
       Speed::HyperRapide,
       2,
       {"tabHyperSpin1", "tabHyperSpin2", "tabDefault1", "tabDefault2", "tabRocketLauncher1"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WizardSequenceNames(c.control, c.speed, c.players), c.names)
        << static_cast<int>(c.control) << " " << static_cast<int>(c.speed) << " " << c.players;
}

class AssistantIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.MapDrive('c');
    dir_ = "C:\\S\\StickwellSettings\\";
  }
  void Write(const std::string& text) {
    TempDrives::WriteHostFile(HostPath(dir_ + "Assistant.ini"), text);
  }
  TempDrives drives_;
  std::string dir_;
};

TEST_F(AssistantIniTest, PagesPerSetAndPlayerWithTheirLabels) {
  Write(
      "[systemlist]\r\nnbSystem=2\r\nsystem1=hyperspin\r\nsystem2=capcom\r\n"
      "[hyperspin]\r\nmax_players=2\r\nimg_file=h.png\r\ntransparentImg=0\r\n"
      "controler_btn_count=2\r\npos_btn1=1,2,3,4\r\nmap_btn1=P\xA4 Controls|Exit\r\n"
      "caption1=Quitter J\xA4\r\nmap_btn2=P\xA4_\xA4\r\n"
      "[capcom]\r\nimg_file=c.png\r\ncontroler_btn_count=1\r\nmap_btn1=COIN\xA4\r\n");
  WizardPages pages = CreateWizardPages(dir_, 3);
  EXPECT_EQ(pages.setNames, (std::vector<std::string>{"hyperspin", "capcom"}));
  std::vector<std::string> names;
  for (const WizardPage& p : pages.pages) names.push_back(p.name);
  // max_players 2 stops the frontend set; the other set takes the default of 16.
  EXPECT_EQ(names, (std::vector<std::string>{"tabhyperspin1", "tabhyperspin2", "tabcapcom1",
                                             "tabcapcom2", "tabcapcom3"}));
  const WizardPage* h2 = pages.Find("TabHyperSpin2");
  ASSERT_NE(h2, nullptr);
  EXPECT_EQ(h2->player, 2);
  EXPECT_EQ(h2->picturePath, dir_ + "img\\h.png");
  EXPECT_FALSE(h2->transparentPicture);
  ASSERT_EQ(h2->labels.size(), 2u);
  EXPECT_EQ(h2->labels[0].rect, (LabelRect{1, 2, 3, 4}));
  EXPECT_EQ(h2->labels[0].functionName, "P2 Controls|Exit");
  EXPECT_EQ(h2->labels[0].caption, "Quitter J2");
  EXPECT_EQ(h2->labels[1].functionName, "P2_\xA4");  // only the first sign is the player
  EXPECT_EQ(h2->labels[1].caption, "toto");
  EXPECT_TRUE(h2->labels[0].pending);
  EXPECT_EQ(h2->labels[0].tag, 0);
  EXPECT_EQ(FindPagePanel(*h2, "p2 controls|EXIT"), &h2->labels[0]);
  EXPECT_EQ(FindPagePanel(*h2, "P1 Controls|Exit"), nullptr);
  EXPECT_EQ(pages.Find("tabcapcom4"), nullptr);
}

TEST_F(AssistantIniTest, AMissingFileNamesIt) {
  try {
    CreateWizardPages(dir_, 2);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(OpenErrorText(e).find("Assistant.ini"), std::string::npos) << OpenErrorText(e);
  }
}

TEST_F(AssistantIniTest, TheShippedFileHasEverySetTheApplyReads) {
  drives_.InstallProgram('c', "S", "[Config]\r\n");  // the shipped settings folder
  WizardPages pages = CreateWizardPages(dir_, 2);
  const std::map<std::string, std::vector<std::string>> needs = {
      {"tabhyperspin1", {"P1 Controls|Exit", "P1 Controls|Start", "P1 Controls|HyperSpin"}},
      {"tabcapcom2",
       {"P2_JOYSTICK_UP", "P2_JOYSTICK_DOWN", "P2_JOYSTICK_LEFT", "P2_JOYSTICK_RIGHT", "COIN2",
        "START2", "P2_BUTTON1", "P2_BUTTON6"}},
      {"tabxbox1", {"P1_JOYSTICK_UP", "COIN1", "START1", "P1_BUTTON1", "P1_BUTTON8"}},
      {"tabdefault2", {"P2_JOYSTICK_RIGHT", "P2_BUTTON7", "P2_BUTTON8"}},
      {"tabcapcombtn1", {"P1_BUTTON1", "P1_BUTTON6"}},
      {"tabxboxbtn2", {"P2_BUTTON1", "P2_BUTTON6"}},
      {"tabrocketlauncher1", {"RL|Pause|Pause_Key", "RL|Navigation|Navigation_Up_Key"}},
  };
  for (const auto& [name, functions] : needs) {
    const WizardPage* page = pages.Find(name);
    ASSERT_NE(page, nullptr) << name;
    for (const std::string& f : functions) EXPECT_NE(FindPagePanel(*page, f), nullptr) << f;
    EXPECT_TRUE(FileExists(page->picturePath)) << page->picturePath;
  }
  // The first frontend label defines the clear key: it must be the exit key.
  EXPECT_EQ(pages.Find("tabhyperspin1")->labels.at(0).functionName, "P1 Controls|Exit");
  EXPECT_EQ(pages.Find("tabrocketlauncher2"), nullptr);
}

// Pages made by hand: set name and function names (with "¤" for the player).
WizardPages MakePages(const std::vector<std::pair<std::string, std::vector<std::string>>>& sets,
                      int players) {
  WizardPages pages;
  for (const auto& [set, functions] : sets) {
    pages.setNames.push_back(set);
    const int most = set == "hyperspin" ? 2 : set == "rocketlauncher" ? 1 : players;
    for (int p = 1; p <= std::min(players, most); ++p) {
      WizardPage page;
      page.name = "tab" + set + std::to_string(p);
      page.set = set;
      page.player = p;
      for (const std::string& f : functions) {
        BindingLabel l;
        l.functionName = PutPlayer(f, p);
        l.caption = "c";
        l.pending = true;
        page.labels.push_back(l);
      }
      pages.pages.push_back(std::move(page));
    }
  }
  return pages;
}

const int kEsc = 27, kTab = 9, kA = 65, kD = 68, kB = 66, kC = 67, kL = 76, kM = 77, kR = 82;
const int kRCtrl = 163, kLCtrl = 162;

class WizardModelTest : public ::testing::Test {
 protected:
  WizardModelTest() { hook_.HookEventsEnabled = true; }

  // Each check notes its calls; each refuses its own key (and Tab); the frontend's key check
  // turns Right Ctrl into Left Ctrl, as HyperSpin's does.
  BindingConverter Check(const std::string& name, int refused) {
    return [this, name, refused](int& code) {
      calls_.push_back(name + ":" + std::to_string(code));
      if (host_.polling || hook_.HookEventsEnabled) checkedWhileListening_ = true;
      if (code == refused || code == kTab) {
        boxes_.Error(name + " refuse");
        code = 0;
      } else if (name == "frontendKey" && code == kRCtrl) {
        code = kLCtrl;
      }
      return name;
    };
  }
  WizardChecks Checks() {
    const int joyRefused = PackJoystickCode({0, JoystickControlKind::Button, 0, 9});
    return {Check("frontendKey", kB),  Check("frontendJoystick", joyRefused),
            Check("launcherKey", kL),  Check("launcherJoystick", joyRefused),
            Check("retroArchKey", kR), Check("retroArchJoystick", joyRefused),
            Check("mameKey", kM),      Check("mameJoystick", joyRefused)};
  }
  void Open(int players, bool remap = true,
            std::vector<std::pair<std::string, std::vector<std::string>>> sets = {}) {
    if (sets.empty())
      sets = {
          {"hyperspin", {"P\xA4 Controls|Exit", "P\xA4 Controls|Start", "P\xA4 Controls|Genre"}},
          {"capcom", {"P\xA4_JOYSTICK_UP", "COIN\xA4", "P\xA4_BUTTON1"}},
          {"xbox", {"P\xA4_JOYSTICK_UP", "P\xA4_BUTTON1"}},
          {"default", {"P\xA4_BUTTON1"}},
          {"capcombtn", {"P\xA4_BUTTON1", "P\xA4_BUTTON2"}},
          {"xboxbtn", {"P\xA4_BUTTON1", "P\xA4_BUTTON2"}},
          {"rocketlauncher", {"RL|Pause|Pause_Key", "RL|Pause|Pause_Zoom_In_Key"}}};
    model_ = std::make_unique<WizardModel>(host_, hook_, boxes_, Checks(), MakePages(sets, players),
                                           players, remap, kEsc);
    model_->changed = [this] { ++repaints_; };
  }
  // From the first choice page to the first picture page.
  void Walk(Control control, Speed speed) {
    model_->control = control;
    model_->speed = speed;
    EXPECT_TRUE(model_->SuivantClick());
    EXPECT_EQ(model_->shown(), WizardModel::Shown::Config);
    EXPECT_TRUE(model_->SuivantClick());
  }
  std::string PageName() { return model_->page() ? model_->page()->name : ""; }
  BindingLabel& Label(int i) { return model_->page()->labels.at(static_cast<size_t>(i)); }
  bool Key(int code) { return model_->KeyCaptured(code); }
  // Binds every label of the shown page with successive letters from first.
  void BindPage(int first) {
    const int n = static_cast<int>(model_->page()->labels.size());
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Key(first + i)) << PageName() << " " << i;
  }

  FakeCaptureHost host_;
  HookBridge hook_;
  ScriptedMessageBoxes boxes_;
  std::unique_ptr<WizardModel> model_;
  std::vector<std::string> calls_;
  bool checkedWhileListening_ = false;
  int repaints_ = 0;
};

TEST_F(WizardModelTest, WalksEveryPageLabelByLabelAndStopsAfterTheLast) {
  Open(1);
  EXPECT_EQ(model_->shown(), WizardModel::Shown::Control);
  EXPECT_TRUE(model_->illustrationVisible());
  EXPECT_FALSE(model_->precedentEnabled());
  Walk(Control::Borne, Speed::Rapide);
  EXPECT_EQ(model_->sequence(), (std::vector<std::string>{"tabhyperspin1", "tabcapcom1",
                                                          "tabxboxbtn1", "tabrocketlauncher1"}));
  EXPECT_EQ(PageName(), "tabhyperspin1");
  EXPECT_FALSE(model_->illustrationVisible());
  EXPECT_TRUE(model_->precedentEnabled());
  EXPECT_EQ(model_->captureLabel(), 0);
  EXPECT_EQ(Label(0).color, LabelColor::Lime);
  EXPECT_TRUE(host_.polling);
  EXPECT_EQ(host_.status,
            "Presser \"" + InputDisplayName(kEsc) + "\" pour supprimer l'affectation");

  BindPage(kD);  // the last label of a page moves on by itself
  EXPECT_EQ(PageName(), "tabcapcom1");
  EXPECT_EQ(model_->captureLabel(), 0);
  BindPage(kD);
  BindPage(kD);
  EXPECT_EQ(PageName(), "tabrocketlauncher1");
  EXPECT_TRUE(model_->finishing());
  BindPage(kD);
  // After the last label of the last page nothing is captured until a click.
  EXPECT_EQ(PageName(), "tabrocketlauncher1");
  EXPECT_EQ(model_->captureLabel(), -1);
  EXPECT_FALSE(host_.polling);
  EXPECT_EQ(host_.status, "");
  EXPECT_FALSE(Key(kC));
  EXPECT_FALSE(model_->SuivantClick());  // "Terminer": the owner applies
  for (const BindingLabel& l : model_->page()->labels) EXPECT_FALSE(l.pending);
  EXPECT_EQ(Label(1).tag, kD + 1);
  EXPECT_EQ(Label(1).caption, KeyDisplayName(kD + 1));
}

TEST_F(WizardModelTest, PagesAssistantIniDidNotMakeAreLeftOut) {
  Open(3, true,
       {{"hyperspin", {"P\xA4 Controls|Exit"}},
        {"xbox", {}},  // a page without labels is passed over at once
        {"rocketlauncher", {"RL|Pause|Pause_Key"}}});
  Walk(Control::Manette, Speed::Rapide);
  // Two frontend pages, three pad pages, no cabinet-layout pages, the launcher page.
  EXPECT_EQ(model_->sequence(),
            (std::vector<std::string>{"tabhyperspin1", "tabhyperspin2", "tabxbox1", "tabxbox2",
                                      "tabxbox3", "tabrocketlauncher1"}));
  ASSERT_TRUE(Key(kA));
  ASSERT_TRUE(Key(kC));
  EXPECT_EQ(PageName(), "tabrocketlauncher1");
  EXPECT_TRUE(model_->finishing());
  EXPECT_EQ(model_->captureLabel(), 0);
  model_->PrecedentClick();
  EXPECT_EQ(PageName(), "tabhyperspin2");  // the empty pages were never shown
}

TEST_F(WizardModelTest, NoPictureForTheChoicesSaysSoAndStays) {
  Open(1, true, {{"capcom", {"P\xA4_BUTTON1"}}});
  Walk(Control::Autre, Speed::HyperRapide);
  EXPECT_EQ(model_->shown(), WizardModel::Shown::Config);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].text.find("Assistant.ini"), std::string::npos);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
}

TEST_F(WizardModelTest, PrecedentShowsThePreviousPageWithoutACaptureAndSuivantRebuilds) {
  Open(1);
  Walk(Control::Borne, Speed::HyperRapide);
  BindPage(kD);
  EXPECT_EQ(PageName(), "tabcapcom1");
  ASSERT_TRUE(Key(kC));
  model_->PrecedentClick();
  EXPECT_EQ(PageName(), "tabhyperspin1");
  EXPECT_EQ(model_->captureLabel(), -1);
  EXPECT_FALSE(host_.polling);
  EXPECT_FALSE(Key(kC));        // nothing is waiting
  EXPECT_EQ(Label(0).tag, kD);  // bindings stay on their page
  model_->PrecedentClick();
  EXPECT_EQ(model_->shown(), WizardModel::Shown::Config);
  EXPECT_TRUE(model_->illustrationVisible());
  // New choices, new sequence, first label of its first page.
  model_->control = Control::Manette;
  model_->speed = Speed::Rapide;
  model_->SuivantClick();
  EXPECT_EQ(model_->sequence(), (std::vector<std::string>{"tabhyperspin1", "tabxbox1",
                                                          "tabcapcombtn1", "tabrocketlauncher1"}));
  EXPECT_EQ(PageName(), "tabhyperspin1");
  EXPECT_EQ(model_->captureLabel(), 0);
  EXPECT_EQ(Label(0).tag, kD);
  BindPage(kD);
  EXPECT_EQ(PageName(), "tabxbox1");
  EXPECT_FALSE(model_->finishing());
  model_->NextPage();
  model_->NextPage();
  EXPECT_EQ(PageName(), "tabrocketlauncher1");
  EXPECT_TRUE(model_->finishing());
  model_->PrecedentClick();
  EXPECT_EQ(PageName(), "tabcapcombtn1");
  EXPECT_FALSE(model_->finishing());
  model_->NextPage();  // on from where the user went back to
  EXPECT_EQ(PageName(), "tabrocketlauncher1");
}

TEST_F(WizardModelTest, ClicksMoveOrEndTheCapture) {
  Open(1);
  Walk(Control::Borne, Speed::HyperRapide);
  BindPage(kD);
  model_->StartCapture(2);  // another label: the capture moves there
  EXPECT_EQ(Label(0).color, LabelColor::ButtonFace);
  EXPECT_EQ(Label(2).color, LabelColor::Lime);
  model_->StartCapture(2);  // the label under capture: the capture ends
  EXPECT_EQ(model_->captureLabel(), -1);
  EXPECT_EQ(Label(2).color, LabelColor::ButtonFace);
  EXPECT_FALSE(host_.polling);
  model_->StartCapture(1);
  ASSERT_TRUE(Key(kC));
  EXPECT_EQ(model_->captureLabel(), 2);  // on with the label after it
}

TEST_F(WizardModelTest, TheFirstFrontendKeyIsTheClearKeyThatLaterClearsAnyLabel) {
  Open(1);
  Walk(Control::Borne, Speed::HyperRapide);
  const int joy = PackJoystickCode({0, JoystickControlKind::Button, 0, 3});
  // The exit key is also the launcher's: it stays as pressed (HyperSpin's check would have
  // made Right Ctrl Left Ctrl).
  ASSERT_TRUE(Key(kRCtrl));
  EXPECT_EQ(model_->clearKey(), kRCtrl);
  EXPECT_EQ(host_.status,
            "Presser \"" + InputDisplayName(kRCtrl) + "\" pour supprimer l'affectation");
  ASSERT_TRUE(model_->JoystickCaptured(Released(0, kButton, 3, 0)));
  WizardPage& frontend = *model_->pages().Find("tabhyperspin1");
  EXPECT_EQ(frontend.labels[1].tag, joy);
  EXPECT_EQ(frontend.labels[1].caption, JoystickDisplayName(joy));
  ASSERT_TRUE(Key(kRCtrl));  // the clear key clears
  EXPECT_EQ(frontend.labels[2].tag, 0);
  EXPECT_EQ(frontend.labels[2].caption, KeyDisplayName(0));
  EXPECT_FALSE(frontend.labels[2].pending);
  EXPECT_EQ(PageName(), "tabcapcom1");
  ASSERT_TRUE(Key(kRCtrl));  // on every page
  EXPECT_EQ(Label(0).tag, 0);
  // On the first frontend label again the clear key is what is pressed, not a clearing.
  model_->PrecedentClick();
  model_->StartCapture(0);
  ASSERT_TRUE(Key(kEsc));
  EXPECT_EQ(frontend.labels[0].tag, kEsc);
  EXPECT_EQ(model_->clearKey(), kEsc);
}

TEST_F(WizardModelTest, ARefusedClearKeyIsNotTheClearKey) {
  Open(1);
  Walk(Control::Borne, Speed::HyperRapide);
  EXPECT_FALSE(Key(kB));  // the frontend refuses it
  EXPECT_EQ(model_->clearKey(), kEsc);
  EXPECT_EQ(model_->captureLabel(), 0);
  EXPECT_EQ(Label(0).color, LabelColor::Lime);
  EXPECT_TRUE(Label(0).pending);
}

TEST_F(WizardModelTest, JoysticksCountOnReleaseAndOnlyInRemapMode) {
  for (bool remap : {true, false}) {
    SCOPED_TRACE(remap);
    Open(1, remap);
    Walk(Control::Borne, Speed::HyperRapide);
    BindPage(kD);
    EXPECT_FALSE(model_->JoystickCaptured(MakeEvent(0, kAxis, 0, 1, kPress)));
    EXPECT_EQ(model_->captureLabel(), 0);
    // A stick direction is taken when the stick comes back to the centre.
    EXPECT_EQ(model_->JoystickCaptured(Released(0, kAxis, 0, 1)), remap);
    EXPECT_EQ(model_->captureLabel(), remap ? 1 : 0);
    EXPECT_TRUE(Key(kA));  // keys still work
  }
}

// A hand lets go of a diagonal or of two controls a little apart: the first release binds the
// label, the rest lands in the next label's capture, which opens at once, and must bind nothing.
// Through the real route: a pad read by the joystick list, its events through the capture layer.
TEST_F(WizardModelTest, OneJoystickGestureBindsOneLabel) {
  using testing::ScriptedBackend;
  using testing::ScriptedDevice;
  struct Poll {
    std::vector<int> axes;
    std::vector<std::uint8_t> buttons;
    int hat;
  };
  const int kNorthEast = 4500, kNorth = 0, kCentre = kHatCentred, kMax = 32767;
  struct Case {
    const char* gesture;
    std::vector<Poll> polls;
    JoystickControl bound;  // what label 0 takes
  };
  const Case cases[] = {
      {"diagonal hat let go at once",
       {{{0, 0}, {0, 0}, kNorthEast}, {{0, 0}, {0, 0}, kCentre}},
       {0, JoystickControlKind::Hat, 0, 0}},
      {"diagonal hat let go through north",
       {{{0, 0}, {0, 0}, kNorthEast}, {{0, 0}, {0, 0}, kNorth}, {{0, 0}, {0, 0}, kCentre}},
       {0, JoystickControlKind::Hat, 0, 2}},
      {"stick let go on Y before X",
       {{{kMax, -kMax}, {0, 0}, kCentre},
        {{kMax, -kMax}, {0, 0}, kCentre},
        {{kMax, 0}, {0, 0}, kCentre},
        {{kMax, 0}, {0, 0}, kCentre},
        {{0, 0}, {0, 0}, kCentre}},
       {0, JoystickControlKind::Axis, 1, 1}},
      {"two buttons let go in one poll",
       {{{0, 0}, {1, 1}, kCentre}, {{0, 0}, {0, 0}, kCentre}},
       {0, JoystickControlKind::Button, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gesture);
    Open(1);
    testing::FakeCaptureHost mainHost;
    int clearKey = kEsc;
    CaptureController capture(mainHost, clearKey);
    CaptureTargetScope route(capture, *model_);
    Walk(Control::Borne, Speed::HyperRapide);
    ASSERT_TRUE(Key(kEsc));  // the clear key; the gesture goes to "Start"
    WizardPage& page = *model_->pages().Find("tabhyperspin1");
    ScriptedBackend backend;
    ScriptedDevice* pad =
        backend.Add(std::make_unique<ScriptedDevice>(std::vector<int>{0, 1}, 2, 1));
    testing::MemoryRegistry registry;
    JoystickList list;
    list.OpenJoysticks(backend, registry, false);
    list.OnJoystickEvent = [&capture](const JoystickEvent& e) { return capture.Joystick(e); };
    for (const Poll& p : c.polls) {
      pad->next.axes = p.axes;
      pad->next.buttons = p.buttons;
      pad->next.hats = {p.hat};
      list.PollJoysticks();
    }
    EXPECT_EQ(page.labels[1].tag, PackJoystickCode(c.bound));
    EXPECT_EQ(model_->captureLabel(), 2);
    EXPECT_TRUE(page.labels[2].pending);
    // A new press and release binds the label under capture.
    pad->next.buttons = {0, 1};
    list.PollJoysticks();
    pad->next.buttons = {0, 0};
    list.PollJoysticks();
    EXPECT_EQ(page.labels[2].tag, PackJoystickCode({0, JoystickControlKind::Button, 0, 1}));
  }
}

TEST_F(WizardModelTest, ChecksByPageWithTheirOrderAndTheirMessagesOnlyCases) {
  struct Case {
    std::string page;  // the page the capture happens on
    int label;
    int code;
    bool accepted;
    int tag;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      // Frontend: its check answers the code; a refusal (turned into 0) keeps the label waiting.
      {"tabhyperspin1", 2, kRCtrl, true, kLCtrl, {"frontendKey:163"}},
      {"tabhyperspin1", 2, kB, false, 0, {"frontendKey:66"}},
      // The launcher's own keys on the frontend page: its check for messages, the code as pressed.
      {"tabhyperspin1", 1, kL, true, kL, {"frontendKey:76", "launcherKey:76"}},
      {"tabhyperspin1", 1, kRCtrl, true, kRCtrl, {"frontendKey:163", "launcherKey:163"}},
      {"tabhyperspin1", 2, kL, true, kL, {"frontendKey:76"}},
      {"tabrocketlauncher1", 0, kL, false, 0, {"launcherKey:76"}},
      {"tabrocketlauncher1", 0, kM, true, kM, {"launcherKey:77"}},
      // Controller pages: RetroArch then MAME, either refuses; the directions also ask the
      // frontend, for its messages only.
      {"tabcapcom1", 0, kC, true, kC, {"retroArchKey:67", "mameKey:67", "frontendKey:67"}},
      {"tabcapcom1",
       0,
       kRCtrl,
       true,
       kRCtrl,
       {"retroArchKey:163", "mameKey:163", "frontendKey:163"}},
      {"tabcapcom1", 1, kC, true, kC, {"retroArchKey:67", "mameKey:67"}},
      {"tabcapcom1", 1, kR, false, 0, {"retroArchKey:82"}},
      {"tabcapcom1", 1, kM, false, 0, {"retroArchKey:77", "mameKey:77"}},
      {"tabxboxbtn1", 0, kM, false, 0, {"retroArchKey:77", "mameKey:77"}},
      {"tabcapcombtn1", 0, kR, false, 0, {"retroArchKey:82"}},
      // Other pages: no check.
      {"tabdefault1", 0, kTab, true, kTab, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page + " " + std::to_string(c.code));
    Open(1);
    Walk(c.page == "tabdefault1"                         ? Control::Autre
         : c.page.find("xbox") != std::string::npos      ? Control::Borne
         : c.page.find("capcombtn") != std::string::npos ? Control::Manette
                                                         : Control::Borne,
         c.page.find("btn") != std::string::npos ? Speed::Rapide : Speed::HyperRapide);
    for (int i = 0; i < 5 && PageName() != c.page; ++i) model_->NextPage();
    ASSERT_EQ(PageName(), c.page);
    if (model_->captureLabel() != c.label) model_->StartCapture(c.label);
    calls_.clear();
    checkedWhileListening_ = false;
    EXPECT_EQ(Key(c.code), c.accepted);
    EXPECT_EQ(calls_, c.calls);
    EXPECT_FALSE(checkedWhileListening_);  // no timer and a muted hook while a box may show
    EXPECT_TRUE(hook_.HookEventsEnabled);
    // An accepted last label moves on to the next page.
    EXPECT_EQ(model_->pages().Find(c.page)->labels.at(static_cast<size_t>(c.label)).tag, c.tag);
    if (!c.accepted) {
      EXPECT_EQ(model_->captureLabel(), c.label);
      EXPECT_EQ(Label(c.label).color, LabelColor::Lime);
      EXPECT_TRUE(host_.polling);
    }
  }
}

TEST_F(WizardModelTest, CollisionsOnAPageTurnYellow) {
  Open(1);
  Walk(Control::Borne, Speed::HyperRapide);
  BindPage(kD);
  ASSERT_TRUE(Key(kC));
  ASSERT_TRUE(Key(kA));  // collides with nothing on this page: frontend keys are elsewhere
  ASSERT_TRUE(Key(kC));
  model_->PrecedentClick();  // back on the controller page, without a capture
  EXPECT_EQ(PageName(), "tabcapcom1");
  EXPECT_EQ(Label(0).color, LabelColor::Yellow);
  EXPECT_EQ(Label(1).color, LabelColor::ButtonFace);
  EXPECT_EQ(Label(2).color, LabelColor::Yellow);
}

}  // namespace
}  // namespace stickwell
