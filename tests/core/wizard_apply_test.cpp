/*
 * Tests ApplyWizard, which takes the wizard's captured pages and writes their codes into MAME's
 * controller and layout files, RetroArch's per-system cfg files, HyperSpin's Settings.ini and the
 * launcher's ini files. The fixture copies a sample box onto temporary drives, opens the MAME,
 * RetroArch and frontend tabs and bundles them into the WizardTargets that ApplyWizard writes
 * through. The page helpers give every set and player a joystick of its own, so the code read back
 * from a file shows which page and button it came from. Seq and RetroArchValue read the written
 * files back. Parameterised suites cover the control and speed choices, player counts and kill
 * points during the apply; other tests cover progress reporting, message boxes, backups and
 * counting file writes with inotify.
 */
#include "core/wizard_apply.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>

#include "commit_points.h"
#include "common/ansi.h"
#include "common/files.h"
#include "common/hook_bridge.h"
#include "common/ini_file.h"
#include "common/input_code.h"
#include "common/joystick.h"
#include "common/keyboard_layout.h"
#include "common/text.h"
#include "common/winpath.h"
#include "core/capture.h"
#include "fake_capture_host.h"
#include "scripted_message_boxes.h"
#include "tab_fixture.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// Seq reads this file for every section that does not start with "default_", so plain "default"
// and "neogeo" are looked up here.
const char kCtrlr[] = "D:\\DEVUDED\\Emulators\\MAME\\ctrlr\\Stickwell.cfg";
// Seq reads the layout sections, those starting with "default_" such as default_4, from this file.
const char kLayouts[] = "C:\\S\\StickwellSettings\\MameButton.cfg";
// Ends with a backslash, so RetroArchValue joins it directly to the system name and ".cfg".
const char kRetroArchDir[] = "D:\\DEVUDED\\Emulators\\RetroArch\\config\\";
// The HyperSpin settings the tests read back with IniFile, keyed by sections such as "P1
// Controls".
const char kSettingsIni[] = "D:\\DEVUDED\\Settings\\Settings.ini";
// Receives the "GRL|" launcher entries; the kill-point test also stops a run right after this file
// is put in place.
const char kGlobalLauncher[] = "D:\\DEVUDED\\RocketLauncher\\Settings\\Global RocketLauncher.ini";

// The wizard's page sets. Each set and player is captured on a joystick of its own, so a
// written binding tells which page and which button fed it.
enum Set { kCapcom, kCapcomBtn, kXBox, kXBoxBtn, kDefault, kSets };
// Indexed by Set. MakePage uses these names for page.set and to build page names, so kCapcom's
// player 1 page is "tabCapcom1".
const char* const kSetNames[kSets] = {"Capcom", "CapcomBtn", "XBox", "XBoxBtn", "Default"};

// Past the tenth joystick the numbers wrap: only players 1 and 2 are told apart.
int Joystick(Set set, int player) {
  // Zero-based joystick index: kXBox (2) player 2 gives 2*2+2-1 = 5, and kDefault (4) player 2
  // gives 9. A third player of kDefault gives 10 % 10 = 0 and shares a joystick with kCapcom
  // player 1.
  return (set * 2 + player - 1) % 10;
}
int Button(Set set, int player, int b) {
  // b counts from 1 here and is packed as b - 1, so Button(set, n, 1) is the joystick's first
  // button.
  return PackJoystickCode({Joystick(set, player), JoystickControlKind::Button, 0, b - 1});
}
// Each set has its hat and its coin and start buttons too, as RetroArch names no joystick.
int HatIndex(Set set) {
  // kDefault (4) wraps to hat 0, the same hat as kCapcom, but on a different joystick.
  return set % 4;
}
int CoinButton(Set set) {
  // kCapcom's coin is button 9 and kDefault's is 17. Start is one higher (10 to 18), so coin and
  // start never land on fire buttons 1 to 8 or on another set's coin or start.
  return 9 + 2 * set;
}
int StartButton(Set set) {
  return 10 + 2 * set;
}
int Hat(Set set, int player, int direction) {
  // StickPage uses directions 0, 2, 4 and 6 for up, right, down and left. The refused-code test
  // uses direction 1 as a diagonal.
  return PackJoystickCode(
      {Joystick(set, player), JoystickControlKind::Hat, HatIndex(set), direction});
}
int Axis(int joystick, int axis, bool negative) {
  // The third packed field carries the sign (1 for the negative half) and the fourth the axis
  // number, so Axis(4, 0, true) is the negative half of joystick 4's first axis.
  return PackJoystickCode({joystick, JoystickControlKind::Axis, negative ? 1 : 0, axis});
}
std::string MameButton(Set set, int player, int b) {
  // MAME numbers joysticks from 1 but keeps the 1-based button number. kXBox player 1 button 3
  // gives joystick 4, so the result is "JOYCODE_5_BUTTON3".
  return "JOYCODE_" + std::to_string(Joystick(set, player) + 1) + "_BUTTON" + std::to_string(b);
}
std::string MameHat(Set set, int player, const char* direction) {
  // Both the joystick and the hat are shifted to MAME's 1-based numbering: kCapcom player 1 "LEFT"
  // gives "JOYCODE_1_HAT1LEFT".
  return "JOYCODE_" + std::to_string(Joystick(set, player) + 1) + "_HAT" +
         std::to_string(HatIndex(set) + 1) + direction;
}
std::string P(int n) {
  return "P" + std::to_string(n);
}

using Labels = std::vector<std::pair<std::string, int>>;

// The page's player counts from 1 but each label's player counts from 0. The name "tab" + set +
// player is what WizardPages::Find and LabelIn look up.
WizardPage MakePage(const std::string& set, int player, const Labels& labels) {
  WizardPage page;
  page.set = set;
  page.player = player;
  page.name = "tab" + set + std::to_string(player);
  for (const auto& [function, code] : labels) {
    BindingLabel l;
    l.functionName = function;
    l.player = player - 1;
    l.tag = code;
    page.labels.push_back(l);
  }
  return page;
}

// A picture page as walked through: the stick on the hat, coin and start, then the eight fire
// buttons.
WizardPage StickPage(Set set, int n) {
  // Directions first, then coin and start, then buttons. Tests that number labels by position
  // depend on this order.
  Labels labels = {{P(n) + "_JOYSTICK_UP", Hat(set, n, 0)},
                   {P(n) + "_JOYSTICK_RIGHT", Hat(set, n, 2)},
                   {P(n) + "_JOYSTICK_DOWN", Hat(set, n, 4)},
                   {P(n) + "_JOYSTICK_LEFT", Hat(set, n, 6)},
                   {"COIN" + std::to_string(n), Button(set, n, CoinButton(set))},
                   {"START" + std::to_string(n), Button(set, n, StartButton(set))}};
  // All eight buttons are captured even though the MAME columns use six; buttons 7 and 8 feed
  // "default" for controllers other than the cabinet.
  for (int b = 1; b <= 8; ++b)
    labels.push_back({P(n) + "_BUTTON" + std::to_string(b), Button(set, n, b)});
  return MakePage(kSetNames[set], n, labels);
}

// HyperSpin's eleven functions on keys: player 1 on A to K, player 2 on L to V, player 3 on
// the keypad.
int HyperSpinKey(int n, int f) {
  // Index 0 is a placeholder so that the player number indexes the array directly. Player 2
  // function 10 gives 'L' + 10 = 'V', and player 1 function 0 gives 'A', the 65 that later tests
  // read as Exit.
  constexpr int first[] = {0, 'A', 'L', 96};
  // n must be 1 to 3; any other player reads outside the array.
  return first[n] + f;
}
WizardPage HyperSpinPage(int n) {
  Labels labels;
  // Label names are "section|key", as in "P1 Controls|Exit". Function 0 ends up as Exit and
  // function 10 as Favorites in Settings.ini.
  for (int f = 0; f < 11; ++f)
    labels.push_back({P(n) + " Controls|" + kHyperSpinFunctions[f], HyperSpinKey(n, f)});
  return MakePage("HyperSpin", n, labels);
}
// The launcher's entries on F1 to F11.
WizardPage LauncherPage() {
  Labels labels;
  // Entry e gets code 112 + e, so the tests' 113 and 118 are entries 1 and 6 of
  // kRocketLauncherEntries.
  for (int e = 0; e < 11; ++e) labels.push_back({kRocketLauncherEntries[e], 112 + e});
  return MakePage("RocketLauncher", 1, labels);
}

// Pages go set by set, each set's players in order, then HyperSpin's pages, then the launcher's.
// With two players, index 1 is therefore tabCapcom2.
WizardPages AllPages(int players) {
  WizardPages pages;
  for (int s = 0; s < kSets; ++s)
    for (int n = 1; n <= players; ++n) pages.pages.push_back(StickPage(static_cast<Set>(s), n));
  for (int n = 1; n <= players; ++n) pages.pages.push_back(HyperSpinPage(n));
  pages.pages.push_back(LauncherPage());
  return pages;
}

// Returns null when either the page or the function is missing. Callers dereference the result
// directly, so they must name a page and function that exist.
BindingLabel* LabelIn(WizardPages& pages, const std::string& page, const std::string& function) {
  WizardPage* p = pages.Find(page);
  if (!p) return nullptr;
  for (BindingLabel& l : p->labels)
    if (l.functionName == function) return &l;
  return nullptr;
}

// The wizard's status label and hourglass.
struct RecordingProgress : MameLayoutProgress {
  void ShowProgress(const std::string& text) override { shown.push_back(text); }
  // Counts on and off calls. unbalanced records an off that came before its on, and maxBusy shows
  // whether the hourglass was ever on.
  void Busy(bool on) override {
    busy += on ? 1 : -1;
    if (busy < 0) unbalanced = true;
    maxBusy = std::max(maxBusy, busy);
  }
  // rfind with position 0 tests for a prefix, so only the "Enregistrement" save steps are kept, in
  // the order they were shown.
  std::vector<std::string> Steps() const {
    std::vector<std::string> steps;
    for (const std::string& s : shown)
      if (s.rfind("Enregistrement", 0) == 0) steps.push_back(s);
    return steps;
  }
  std::vector<std::string> shown;
  // busy returns to 0 only when every Busy(true) was matched by a Busy(false).
  int busy = 0, maxBusy = 0;
  bool unbalanced = false;
};

// One game of six buttons, so that the layout systems' copy has a file to write.
const char kMameDb[] =
    "<?xml version=\"1.0\"?>\n<mame build=\"0.251\">\n"
    "\t<machine name=\"sf2\" sourcefile=\"cps1.cpp\">\n"
    "\t\t<description>Street Fighter II</description>\n"
    "\t\t<input players=\"2\" buttons=\"6\"><control type=\"joy\" ways=\"8\"/><bits>"
    "<P1_BUTTON1 tag=\":IN1\" bit=\"16\" defvalue=\"16\"/>"
    "<P1_BUTTON3 tag=\":IN1\" bit=\"64\" defvalue=\"64\"/></bits></input>\n"
    "\t</machine>\n</mame>\n";

// Each test gets fresh drives. SetUp only prepares files; the tabs exist only after Open, so every
// test calls Open before Apply.
class WizardApplyTest : public ::testing::Test, protected testing::TabFixture {
 protected:
  void SetUp() override {
    // Drive D receives the sample box. Drive C receives the program in folder "S", whose ini
    // points NovoPath at D:\DEVUDED for two players.
    drives_.CopySampleBox('d');
    LoadProgram(drives_.InstallProgram(
        'c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\nnbPlayers=2\r\n"));
    // Gives the layout copy a game (sf2) to write into. Without this file the copy into the games
    // is skipped, as the Mame.db test shows.
    WriteWholeFile(paths_.settingsDir + "Mame.db", kMameDb);
  }
  // nbPlayers must be set before the tabs are built. Calling Open again builds new tabs and a new
  // WizardTargets, which is how the kill-point test simulates the next start.
  void Open(int players = 2) {
    settings_.nbPlayers = players;
    mame_ = std::make_unique<MameTab>(ctx_, mameIni_, mamePerso_, tokens_);
    retroArch_ = std::make_unique<RetroArchTab>(ctx_, retroArchIni_, layouts_);
    frontend_ = std::make_unique<FrontendTab>(ctx_, hyperSpinIni_);
    mame_->FillSystemList();
    retroArch_->FillSystemList();
    frontend_->FillSystemList();
    // Built after the three tabs have filled their system lists, and it takes the fixture's own
    // progress_, not the MAME tab's layoutProgress.
    targets_ = std::make_unique<WizardTargets>(
        WizardTargets{*mame_, *retroArch_, *frontend_, tokens_, boxes_, progress_});
    // Drops any boxes shown while the tabs loaded, so tests see only what the apply showed.
    boxes_.shown.clear();
  }
  bool Apply(const WizardPages& pages, WizardControl control,
             WizardSpeed speed = WizardSpeed::HyperRapide, int clearKey = 27) {
    // Passes the fixture's player count, so a test that opened with n players applies for n
    // players too.
    return ApplyWizard(pages, control, speed, settings_.nbPlayers, clearKey, *targets_);
  }
  // Maps a Windows-style path to the host path, as needed by chmod, inotify and RunTracedUntil.
  std::string Host(const std::string& win) { return HostPath(win); }

  // A sequence MAME's files hold for a system of the MAME tab; "-" when there is none.
  static std::string Seq(const std::string& section, const std::string& port,
                         const char* kind = "standard") {
    // "default" itself has no underscore after it, so it is read from kCtrlr; "default_6" is read
    // from kLayouts.
    bool layout = section.rfind("default_", 0) == 0;
    pugi::xml_document doc;
    LoadMameCfgDocument(layout ? kLayouts : kCtrlr, doc);
    // Turns the section into the name attribute the cfg file gives the system; the search below
    // compares against that.
    const std::string system = MameSystemNameOf(section, "DEVUDED");
    for (pugi::xml_node s : doc.child("mameconfig").children("system"))
      if (system == s.attribute("name").value()) {
        // pugixml returns null nodes for missing children, so a missing system, port or newseq of
        // the asked kind all end as "-".
        pugi::xml_node p = s.child("input").find_child_by_attribute("port", "type", port.c_str());
        pugi::xml_node q = p.find_child_by_attribute("newseq", "type", kind);
        // kind picks the newseq type: "standard" for a whole input, and "increment" or "decrement"
        // for the halves of an analog input.
        return q ? q.text().get() : "-";
      }
    return "-";
  }
  // The value a RetroArch file gives a key; "-" when no line sets it.
  static std::string RetroArchValue(const std::string& system, const std::string& key) {
    std::string text = ReadWholeFile(kRetroArchDir + system + ".cfg");
    const std::string head = key + " = ";
    // A match counts only at the start of a line, which skips a key that is the tail of a longer
    // one. The " = " in head keeps "input_player1_up" from matching "input_player1_up_btn".
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
      if (at == 0 || text[at - 1] == '\n') {
        size_t end = text.find_first_of("\r\n", at);
        // On a last line without a newline, end is npos. substr clamps the length and returns the
        // rest of the text.
        return text.substr(at + head.size(), end - at - head.size());
      }
    return "-";
  }
  // RetroArch writes values in quotes, e.g. Quoted(3) is "\"3\"".
  static std::string Quoted(int n) { return "\"" + std::to_string(n) + "\""; }

  TargetProfile mameIni_{"C:\\S\\StickwellSettings\\Mame.ini"};
  TargetProfile mamePerso_{"C:\\S\\StickwellSettings\\MamePerso.ini"};
  TargetProfile retroArchIni_{"C:\\S\\StickwellSettings\\RetroArch.ini"};
  TargetProfile hyperSpinIni_{"C:\\S\\StickwellSettings\\HyperSpin.ini"};
  // Takes the key tables and layouts from TabFixture, a base class that is built before these
  // members, and reports through the same boxes_ the tests inspect.
  MameTokens tokens_{tables_.mameKeys, layouts_, boxes_};
  // Passed to ApplyWizard through targets_. Its shown list and busy count are what the progress
  // tests check.
  RecordingProgress progress_;
  std::unique_ptr<MameTab> mame_;
  std::unique_ptr<RetroArchTab> retroArch_;
  std::unique_ptr<FrontendTab> frontend_;
  std::unique_ptr<WizardTargets> targets_;
};

// Which page button feeds button k = 1 to 6 of a target; 0 for none.
using Column = std::array<int, 6>;

struct Choice {
  WizardControl control;
  WizardSpeed speed;
  const char* name;
};
// gtest prints a Choice parameter by its name.
std::ostream& operator<<(std::ostream& out, const Choice& c) {
  return out << c.name;
}

class WizardApplyChoices : public WizardApplyTest, public ::testing::WithParamInterface<Choice> {};

// Entry k-1 is the page button that feeds target button k. For example, k4 gives target buttons 3
// and 4 page buttons 4 and 5, and leaves 5 and 6 empty. kNeoGeoBorne feeds neogeo's button 1 from
// page button 4.
constexpr Column k6 = {1, 2, 3, 4, 5, 6}, k6PadHyper = {1, 2, 5, 3, 4, 6}, k4 = {1, 2, 4, 5, 0, 0},
                 k3 = {1, 2, 3, 0, 0, 0}, k2 = {1, 2, 0, 0, 0, 0}, k1 = {1, 0, 0, 0, 0, 0},
                 kNeoGeoBorne = {4, 1, 2, 3, 0, 0}, kNeoGeoPad = {1, 3, 2, 4, 0, 0};

struct MameCase {
  const char* system;
  // The stick, coin and start come from MainSet instead; only the fire buttons follow this set.
  Set buttons;  // the page the fire buttons come from
  Column column;
};
// For each choice, every MAME system the apply writes.
std::vector<MameCase> MameCases(const Choice& c) {
  using C = WizardControl;
  // The cabinet takes every system's buttons from the Capcom page; only neogeo reorders them.
  if (c.control == C::Borne)
    return {{"default", kCapcom, k6},         {"default_6", kCapcom, k6},
            {"default_4", kCapcom, k4},       {"default_3", kCapcom, k3},
            {"default_2", kCapcom, k2},       {"default_1", kCapcom, k1},
            {"neogeo", kCapcom, kNeoGeoBorne}};
  if (c.control == C::Autre)
    return {{"default", kDefault, k6},       {"default_6", kDefault, k6},
            {"default_4", kDefault, k4},     {"default_3", kDefault, k3},
            {"default_2", kDefault, k2},     {"default_1", kDefault, k1},
            {"neogeo", kDefault, kNeoGeoPad}};
  // Reached only for Manette, since Borne and Autre have returned. Rapide takes the layouts from
  // the CapcomBtn page but neogeo from the XBox page.
  if (c.speed == WizardSpeed::Rapide)
    return {{"default", kCapcomBtn, k6},   {"default_6", kCapcomBtn, k6},
            {"default_4", kCapcomBtn, k4}, {"default_3", kCapcomBtn, k3},
            {"default_2", kCapcomBtn, k2}, {"default_1", kCapcomBtn, k1},
            {"neogeo", kXBox, kNeoGeoPad}};
  // Manette HyperRapide: all from the XBox page, with default_6 moving button 3 to page button 5.
  return {{"default", kXBox, k6},       {"default_6", kXBox, k6PadHyper}, {"default_4", kXBox, k4},
          {"default_3", kXBox, k3},     {"default_2", kXBox, k2},         {"default_1", kXBox, k1},
          {"neogeo", kXBox, kNeoGeoPad}};
}

// Any control that is neither Borne nor Manette, here Autre, falls back to the Default page.
Set MainSet(WizardControl control) {
  return control == WizardControl::Borne     ? kCapcom
         : control == WizardControl::Manette ? kXBox
                                             : kDefault;
}

TEST_P(WizardApplyChoices, EveryMameSystemTakesItsButtonsFromThePageOfTheChoice) {
  const Choice c = GetParam();
  Open();
  ASSERT_TRUE(Apply(AllPages(2), c.control, c.speed));
  // gtest builds the streamed message only when the expectation fails, so front() is reached only
  // when a box was shown.
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  const Set main = MainSet(c.control);
  for (const MameCase& m : MameCases(c))
    for (int n = 1; n <= 2; ++n) {
      for (int k = 1; k <= 6; ++k) {
        int from = m.column[static_cast<size_t>(k - 1)];
        // A target button with no source (0) must have no newseq at all, which Seq reports as "-".
        EXPECT_EQ(Seq(m.system, P(n) + "_BUTTON" + std::to_string(k)),
                  from ? MameButton(m.buttons, n, from) : "-")
            << m.system << " P" << n << " button " << k;
      }
      // Only default and neogeo are checked for stick, coin and start; these always come from the
      // main page even when the buttons come from another set.
      if (m.system == std::string("default") || m.system == std::string("neogeo")) {
        EXPECT_EQ(Seq(m.system, P(n) + "_JOYSTICK_LEFT"), MameHat(main, n, "LEFT")) << m.system;
        EXPECT_EQ(Seq(m.system, "COIN" + std::to_string(n)), MameButton(main, n, CoinButton(main)))
            << m.system;
        EXPECT_EQ(Seq(m.system, "START" + std::to_string(n)),
                  MameButton(main, n, StartButton(main)));
        // START and P_START both take the main page's start button.
        EXPECT_EQ(Seq(m.system, P(n) + "_START"), MameButton(main, n, StartButton(main)))
            << m.system;
      }
    }
  // The cabinet has six buttons; other controllers take seven and eight from the button page.
  const Set buttons = MameCases(c).front().buttons;
  for (int n = 1; n <= 2; ++n)
    for (int k : {7, 8})
      EXPECT_EQ(Seq("default", P(n) + "_BUTTON" + std::to_string(k)),
                c.control == WizardControl::Borne ? "NONE" : MameButton(buttons, n, k));
  // MAME's menu follows player 1's main page, whatever page the buttons came from.
  EXPECT_EQ(Seq("default", "UI_SELECT"), MameButton(main, 1, 1));
  EXPECT_EQ(Seq("default", "UI_CLEAR"), MameButton(main, 1, 2));
  EXPECT_EQ(Seq("default", "UI_UP"), MameHat(main, 1, "UP"));
  EXPECT_EQ(Seq("default", "UI_RIGHT"), MameHat(main, 1, "RIGHT"));
  EXPECT_EQ(Seq("default", "UI_PAUSE"), "NONE");  // every global input is cleared first
}

// RetroArch's face and shoulder buttons, y x b a l r.
constexpr const char* kFaceButtons[] = {"_y", "_x", "_b", "_a", "_l", "_r"};
// Values are page buttons, written 0-based. kRaBorneSecond feeds snes's y from page button 4,
// giving "3", while kRaBorneThird gives megadrive only b and a.
constexpr Column kRaBorneSecond = {4, 2, 5, 6, 1, 3}, kRaBorneThird = {0, 0, 1, 2, 0, 0},
                 kRaBorneOther = {1, 2, 4, 5, 3, 6}, kRaPad = {1, 2, 3, 4, 5, 6};

struct RetroArchCase {
  const char* system;
  Set buttons;
  Column column;
};
// Pads take every system from one page with kRaPad. The cabinet uses Capcom for snes and
// megadrive, and for nes and pcengine a set chosen by speed.
std::vector<RetroArchCase> RetroArchCases(const Choice& c) {
  if (c.control != WizardControl::Borne) {
    const Set pad = c.control == WizardControl::Manette ? kXBox : kDefault;
    return {{"nes", pad, kRaPad},
            {"snes", pad, kRaPad},
            {"megadrive", pad, kRaPad},
            {"pcengine", pad, kRaPad}};
  }
  // The cabinet set up quickly was walked through the pad's layout for positions 0 and 3.
  const Set other = c.speed == WizardSpeed::Rapide ? kXBoxBtn : kCapcom;
  return {{"nes", other, kRaBorneOther},
          {"snes", kCapcom, kRaBorneSecond},
          {"megadrive", kCapcom, kRaBorneThird},
          {"pcengine", other, kRaBorneOther}};
}

// Checks every RetroArch system of the choice, for players 1 and 2, against the page it should
// take its buttons from.
TEST_P(WizardApplyChoices, EveryRetroArchSystemTakesItsButtonsAndJoypadFromThePageOfTheChoice) {
  const Choice c = GetParam();
  Open();
  ASSERT_TRUE(Apply(AllPages(2), c.control, c.speed));
  const Set main = MainSet(c.control);
  for (const RetroArchCase& r : RetroArchCases(c))
    for (int n = 1; n <= 2; ++n) {
      const std::string player = "input_player" + std::to_string(n);
      for (int k = 0; k < 6; ++k) {
        int from = r.column[static_cast<size_t>(k)];
        const std::string key = player + kFaceButtons[k];
        // Each face button is written in its _btn form only; the plain key for the keyboard form
        // is expected to hold kRetroArchNul.
        EXPECT_EQ(RetroArchValue(r.system, key + "_btn"), from ? Quoted(from - 1) : kRetroArchNul)
            << r.system << " " << key;
        EXPECT_EQ(RetroArchValue(r.system, key), kRetroArchNul) << r.system << " " << key;
      }
      // The joypad follows the page of the buttons. For BorneRapide's nes, kXBoxBtn player 1 gives
      // 3*2+0 = 6.
      EXPECT_EQ(RetroArchValue(r.system, player + "_joypad_index"), Quoted(Joystick(r.buttons, n)))
          << r.system;
      // The stick, coin and start always come from the main page.
      EXPECT_EQ(RetroArchValue(r.system, player + "_up_btn"),
                "\"h" + std::to_string(HatIndex(main)) + "up\"")
          << r.system;
      // Select is fed by the coin button, shifted to 0-based like the other buttons.
      EXPECT_EQ(RetroArchValue(r.system, player + "_select_btn"), Quoted(CoinButton(main) - 1))
          << r.system;
      EXPECT_EQ(RetroArchValue(r.system, player + "_start_btn"), Quoted(StartButton(main) - 1))
          << r.system;
    }
}

// The empty prefix and the name lambda give test names such as "WizardApplyChoices.…/BorneHyper".
INSTANTIATE_TEST_SUITE_P(
    , WizardApplyChoices,
    ::testing::Values(Choice{WizardControl::Borne, WizardSpeed::HyperRapide, "BorneHyper"},
                      Choice{WizardControl::Borne, WizardSpeed::Rapide, "BorneRapide"},
                      Choice{WizardControl::Manette, WizardSpeed::HyperRapide, "ManetteHyper"},
                      Choice{WizardControl::Manette, WizardSpeed::Rapide, "ManetteRapide"},
                      Choice{WizardControl::Autre, WizardSpeed::HyperRapide, "AutreHyper"},
                      Choice{WizardControl::Autre, WizardSpeed::Rapide, "AutreRapide"}),
    [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

// For each kind of control bound to player 1's Capcom directions, checks how the apply fills the
// whole, increment and decrement sequences of the analog inputs.
TEST_F(WizardApplyTest, AStickAxisOnTheRightOrDownDirectionDrivesTheWholeAnalogInput) {
  Open();
  struct Case {
    const char* what;
    int right, left, down, up;
    // Expected sequences for the horizontal inputs, fed by the right and left pair.
    const char *whole, *inc, *dec;     // P1_PADDLE
    // Expected sequences for the vertical inputs, fed by the down and up pair.
    const char *wholeV, *incV, *decV;  // P1_PADDLE_V
  } cases[] = {
      {"axes", Axis(0, 0, false), Axis(0, 0, true), Axis(0, 1, false), Axis(0, 1, true),
       "JOYCODE_1_XAXIS", "NONE", "NONE", "JOYCODE_1_YAXIS", "NONE", "NONE"},
      // An axis that reads backwards is the whole axis all the same.
      {"reversed axes", Axis(2, 0, true), Axis(2, 0, false), Axis(2, 1, true), Axis(2, 1, false),
       "JOYCODE_3_XAXIS", "NONE", "NONE", "JOYCODE_3_YAXIS", "NONE", "NONE"},
      {"keys", 39, 37, 40, 38, "NONE", "KEYCODE_RIGHT", "KEYCODE_LEFT", "NONE", "KEYCODE_DOWN",
       "KEYCODE_UP"},
      {"hat", Hat(kCapcom, 1, 2), Hat(kCapcom, 1, 6), Hat(kCapcom, 1, 4), Hat(kCapcom, 1, 0),
       "NONE", "JOYCODE_1_HAT1RIGHT", "JOYCODE_1_HAT1LEFT", "NONE", "JOYCODE_1_HAT1DOWN",
       "JOYCODE_1_HAT1UP"},
      // Mixed pairs: each half is its own kind.
      {"keys and hat", 39, Hat(kCapcom, 1, 6), 40, Hat(kCapcom, 1, 0), "NONE", "KEYCODE_RIGHT",
       "JOYCODE_1_HAT1LEFT", "NONE", "KEYCODE_DOWN", "JOYCODE_1_HAT1UP"},
      {"buttons and keys", Button(kCapcom, 1, 7), 37, Button(kCapcom, 1, 8), 38, "NONE",
       "JOYCODE_1_BUTTON7", "KEYCODE_LEFT", "NONE", "JOYCODE_1_BUTTON8", "KEYCODE_UP"},
  };
  // Each case applies over the files the previous case wrote. A fresh page set and cleared boxes
  // keep the cases apart, and every checked port is rewritten each time.
  for (const Case& c : cases) {
    boxes_.shown.clear();
    WizardPages pages = AllPages(2);
    // Only player 1's Capcom directions change; player 2 keeps its hat as a control case.
    LabelIn(pages, "tabCapcom1", "P1_JOYSTICK_RIGHT")->tag = c.right;
    LabelIn(pages, "tabCapcom1", "P1_JOYSTICK_LEFT")->tag = c.left;
    LabelIn(pages, "tabCapcom1", "P1_JOYSTICK_DOWN")->tag = c.down;
    LabelIn(pages, "tabCapcom1", "P1_JOYSTICK_UP")->tag = c.up;
    ASSERT_TRUE(Apply(pages, WizardControl::Borne)) << c.what;
    // Right and left feed these horizontal inputs. An axis goes to the whole sequence with both
    // halves "NONE"; keys, hats and buttons go to the halves with the whole "NONE".
    for (const char* suffix : {"_PADDLE", "_DIAL", "_TRACKBALL_X", "_MOUSE_X"}) {
      const std::string port = std::string("P1") + suffix;
      EXPECT_EQ(Seq("default", port), c.whole) << c.what << " " << port;
      EXPECT_EQ(Seq("default", port, "increment"), c.inc) << c.what << " " << port;
      EXPECT_EQ(Seq("default", port, "decrement"), c.dec) << c.what << " " << port;
    }
    // The down and up pair feeds these vertical inputs by the same rule.
    for (const char* suffix : {"_PADDLE_V", "_AD_STICK_Y", "_LIGHTGUN_Y"}) {
      const std::string port = std::string("P1") + suffix;
      EXPECT_EQ(Seq("default", port), c.wholeV) << c.what << " " << port;
      EXPECT_EQ(Seq("default", port, "increment"), c.incV) << c.what << " " << port;
      EXPECT_EQ(Seq("default", port, "decrement"), c.decV) << c.what << " " << port;
    }
    // Every code was one the capture took: no message at apply.
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{}) << c.what;
    // Player 2 walked its own hat: the two halves.
    EXPECT_EQ(Seq("default", "P2_PADDLE", "increment"), MameHat(kCapcom, 2, "RIGHT")) << c.what;
    // Player 2's hat fills only the halves, so the whole sequence stays "NONE".
    EXPECT_EQ(Seq("default", "P2_PADDLE"), "NONE") << c.what;
  }
}

// Checks that RetroArch writes keys, buttons and axes each under their own key, and that a player
// with no joystick gets joypad 0.
TEST_F(WizardApplyTest, RetroArchWritesEachFormToItsOwnKeyAndNoJoystickAsJoypadZero) {
  // The exit hot key is first given a button, to show that the apply clears a hot key even when it
  // was set.
  const std::string snes = std::string(kRetroArchDir) + "snes.cfg";
  std::string text = ReadWholeFile(snes);
  const std::string exitButton = "input_exit_emulator_btn = \"nul\"";
  // Fails early if the sample snes.cfg no longer has the line that the replacement expects.
  ASSERT_NE(text.find(exitButton), std::string::npos);
  WriteWholeFile(snes, text.replace(text.find(exitButton), exitButton.size(),
                                    "input_exit_emulator_btn = \"5\""));
  Open();
  WizardPages pages = AllPages(2);
  // Up becomes a key, written in the plain form "up" with _btn and _axis "nul". Right keeps the
  // hat, giving "h2right".
  LabelIn(pages, "tabXBox1", "P1_JOYSTICK_UP")->tag = 38;  // a key
  // Positive half of axis 1 on joystick 4, written as "+1" under _axis. Left below is the negative
  // half of axis 0, "-0".
  LabelIn(pages, "tabXBox1", "P1_JOYSTICK_DOWN")->tag = Axis(4, 1, false);
  LabelIn(pages, "tabXBox1", "P1_JOYSTICK_LEFT")->tag = Axis(4, 0, true);
  // Player 2's pad page holds keys only.
  std::vector<BindingLabel>& keys = pages.Find("tabXBox2")->labels;
  // Labels get 'A', 'B' and so on by position, so player 2 has no joystick code at all.
  for (size_t i = 0; i < keys.size(); ++i) keys[i].tag = 'A' + static_cast<int>(i);
  ASSERT_TRUE(Apply(pages, WizardControl::Manette));
  struct Case {
    const char* key;
    const char *value, *btn, *axis;
  } cases[] = {
      {"input_player1_up", "\"up\"", "\"nul\"", "\"nul\""},
      {"input_player1_down", "\"nul\"", "\"nul\"", "\"+1\""},
      {"input_player1_left", "\"nul\"", "\"nul\"", "\"-0\""},
      {"input_player1_right", "\"nul\"", "\"h2right\"", "\"nul\""},
      {"input_player1_a", "\"nul\"", "\"3\"", "\"nul\""},
  };
  for (const char* system : {"nes", "snes", "megadrive", "pcengine"})
    for (const Case& c : cases) {
      EXPECT_EQ(RetroArchValue(system, c.key), c.value) << system << " " << c.key;
      EXPECT_EQ(RetroArchValue(system, std::string(c.key) + "_btn"), c.btn) << system << c.key;
      EXPECT_EQ(RetroArchValue(system, std::string(c.key) + "_axis"), c.axis) << system << c.key;
    }
  // Player 1's joypad is Joystick(kXBox, 1) = 4. Player 2, with keys only, gets 0, and its y is
  // written in the plain form instead of _btn.
  EXPECT_EQ(RetroArchValue("snes", "input_player1_joypad_index"), Quoted(4));
  EXPECT_EQ(RetroArchValue("snes", "input_player2_joypad_index"), Quoted(0));
  EXPECT_EQ(RetroArchValue("snes", "input_player2_y_btn"), kRetroArchNul);
  EXPECT_NE(RetroArchValue("snes", "input_player2_y"), kRetroArchNul);
  // The hot keys are cleared; the players' entries that are no binds are kept.
  EXPECT_EQ(RetroArchValue("snes", "input_menu_toggle"), kRetroArchNul);
  EXPECT_EQ(RetroArchValue("snes", "input_menu_toggle_btn"), kRetroArchNul);
  EXPECT_EQ(RetroArchValue("snes", "input_exit_emulator"), kRetroArchNul);
  EXPECT_EQ(RetroArchValue("snes", "input_exit_emulator_btn"), kRetroArchNul);
  // Entries for players 10 and 16 and the mouse index are not bindings, so the sample's values
  // stay.
  EXPECT_EQ(RetroArchValue("snes", "input_player10_analog_dpad_mode"), "\"0\"");
  EXPECT_EQ(RetroArchValue("snes", "input_player10_joypad_index"), "\"9\"");
  EXPECT_EQ(RetroArchValue("snes", "input_player16_mouse_index"), "\"15\"");
  EXPECT_EQ(RetroArchValue("snes", "input_player1_mouse_index"), "\"0\"");
}

class WizardApplyPlayers : public WizardApplyTest, public ::testing::WithParamInterface<int> {};

// Checks that HyperSpin gets at most two players and that the launcher takes its shared keys from
// player 1's page.
TEST_P(WizardApplyPlayers, TheFrontendTakesTwoPlayersAtMostAndTheLauncherPlayerOne) {
  const int players = GetParam();
  Open(players);
  WizardPages pages = AllPages(players);
  // 123 is the clear key; it ends up as EscKey both in the program ini and in settings_.
  ASSERT_TRUE(Apply(pages, WizardControl::Borne, WizardSpeed::HyperRapide, 123));
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  IniFile hs(kSettingsIni);
  for (int n = 1; n <= 2; ++n) {
    const std::string controls = P(n) + " Controls";
    // Reached only with one player, for n = 2: the sample's values stay.
    if (n > players) {
      // As the sample box had it.
      EXPECT_EQ(hs.ReadString(controls, "Exit", ""), "8");
      EXPECT_EQ(hs.ReadString(controls, "Up", ""), "90");
      continue;
    }
    EXPECT_EQ(hs.ReadString(controls, "Exit", ""), std::to_string(HyperSpinKey(n, 0)));
    EXPECT_EQ(hs.ReadString(controls, "Favorites", ""), std::to_string(HyperSpinKey(n, 10)));
    // The stick of the main page takes over the page's own directions.
    EXPECT_EQ(hs.ReadString(controls, "Up", ""), std::to_string(Hat(kCapcom, n, 0)));
    EXPECT_EQ(hs.ReadString(controls, "Down", ""), std::to_string(Hat(kCapcom, n, 4)));
    EXPECT_EQ(hs.ReadString(controls, "SkipUp", ""), std::to_string(Hat(kCapcom, n, 6)));
    EXPECT_EQ(hs.ReadString(controls, "SkipDown", ""), std::to_string(Hat(kCapcom, n, 2)));
    EXPECT_EQ(hs.ReadString(controls, "SkipUpNumber", "-"), "0");
    EXPECT_EQ(hs.ReadString(controls, "SkipDownNumber", "-"), "0");
  }
  if (players >= 3) {
    // A third player's HyperSpin section is left as loaded.
    EXPECT_EQ(hs.ReadString("P3 Controls", "Exit", ""), "0");  // as loaded
  }
  IniFile program(paths_.programIni);
  EXPECT_EQ(program.ReadInteger("Config", "EscKey", 0), 123);
  EXPECT_EQ(settings_.escKey, 123);
  // The launcher page, but the three keys HyperSpin shares come from player 1's page.
  EXPECT_EQ(program.ReadInteger("RocketLauncher", "RL|Pause|Pause_Key", 0), 113);
  EXPECT_EQ(program.ReadInteger("RocketLauncher", "RL|Navigation|Navigation_Up_Key", 0), 118);
  EXPECT_EQ(program.ReadInteger("RocketLauncher", "GRL|Exit|Exit_Emulator_Key", 0), 'A');
  EXPECT_EQ(program.ReadInteger("RocketLauncher", "RL|Navigation|Navigation_Select_Key", 0), 'B');
  EXPECT_EQ(program.ReadInteger("RocketLauncher", "RL|Pause|Pause_Back_to_Menu_Bar_Key", 0),
            HyperSpinKey(1, 8));
  // The global file holds the launcher's own name for key 'A', looked up in tables_.launcherKeys.
  EXPECT_EQ(IniFile(kGlobalLauncher).ReadString("Exit", "Exit_Emulator_Key", ""),
            *LookupKeyName(tables_.launcherKeys, 'A'));
}

INSTANTIATE_TEST_SUITE_P(, WizardApplyPlayers, ::testing::Values(1, 3));

TEST_F(WizardApplyTest, TheStatusNamesEachSaveAndTheTabsShowTheirSystemsAgain) {
  Open();
  // A progress window set on the MAME tab by hand, to show that the apply reports to progress_
  // instead and puts this window back afterwards.
  RecordingProgress window;
  mame_->layoutProgress = &window;
  // The apply reloads each tab on the system that was selected before it, as loadedIndex shows
  // afterwards.
  mame_->SystemPicked(2);
  retroArch_->SystemPicked(3);
  frontend_->SystemPicked(1);
  ASSERT_TRUE(Apply(AllPages(2), WizardControl::Borne));
  // The saves run in MameCases order, then RetroArch's four systems, then HyperSpin, then the
  // launcher.
  EXPECT_EQ(progress_.Steps(),
            (std::vector<std::string>{
                "Enregistrement M.A.M.E. : default", "Enregistrement M.A.M.E. : default_6",
                "Enregistrement M.A.M.E. : default_4", "Enregistrement M.A.M.E. : default_3",
                "Enregistrement M.A.M.E. : default_2", "Enregistrement M.A.M.E. : default_1",
                "Enregistrement M.A.M.E. : neogeo", "Enregistrement RetroArch : nes",
                "Enregistrement RetroArch : snes", "Enregistrement RetroArch : megadrive",
                "Enregistrement RetroArch : pcengine", "Enregistrement HyperSpin",
                "Enregistrement RocketLauncher"}));
  // The last status text is empty, which clears the label after the apply.
  EXPECT_EQ(progress_.shown.back(), "");
  EXPECT_EQ(progress_.busy, 0);
  EXPECT_GE(progress_.maxBusy, 1);
  EXPECT_FALSE(progress_.unbalanced);
  // The layout copy showed its files on the wizard's label, and the window has its own back.
  EXPECT_NE(std::find(progress_.shown.begin(), progress_.shown.end(), "MaJ du fichier sf2.cfg"),
            progress_.shown.end());
  EXPECT_TRUE(window.shown.empty());
  EXPECT_EQ(mame_->layoutProgress, &window);
  // sf2 has six buttons in kMameDb. Its P1_BUTTON3 must hold Capcom button 3, which shows the
  // layout was copied into the game.
  pugi::xml_document sf2;
  LoadMameCfgDocument("D:\\DEVUDED\\Emulators\\MAME\\cfg\\sf2.cfg", sf2);
  EXPECT_EQ(std::string(sf2.child("mameconfig")
                            .child("system")
                            .child("input")
                            .find_child_by_attribute("port", "type", "P1_BUTTON3")
                            .child_value("newseq")),
            MameButton(kCapcom, 1, 3));
  EXPECT_EQ(mame_->loadedIndex, 2);
  EXPECT_EQ(mame_->selectedIndex, 2);
  EXPECT_EQ(retroArch_->loadedIndex, 3);
  EXPECT_EQ(frontend_->loadedIndex, 1);
  // What the reload shows is what the apply wrote.
  EXPECT_EQ(mame_->MameBindings.Get("P1_BUTTON1"), MameButton(kCapcom, 1, 1));
}

// Checks that a system missing from the MAME tab's list stops the apply, keeping the saves made
// before it.
TEST_F(WizardApplyTest, AMissingMameSystemStopsTheApplyAfterTheSavesBeforeIt) {
  Open();
  // Index 3 of the list is default_3, which the apply reaches fourth, after default, default_6 and
  // default_4.
  mame_->systems.erase(mame_->systems.begin() + 3);  // default_3
  const std::string snes = ReadWholeFile(std::string(kRetroArchDir) + "snes.cfg");
  EXPECT_FALSE(Apply(AllPages(2), WizardControl::Borne));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(boxes_.shown[0].text,
            Ansi("Le système M.A.M.E. \"default_3\" est introuvable dans la liste des systèmes."));
  // The systems saved before the failure hold the new codes: default_4 takes page button 4 as
  // button 3 through k4.
  EXPECT_EQ(Seq("default", "P1_BUTTON1"), MameButton(kCapcom, 1, 1));
  EXPECT_EQ(Seq("default_4", "P1_BUTTON3"), MameButton(kCapcom, 1, 4));
  // default_2 and neogeo come after the failure, so they keep what the sample had.
  EXPECT_EQ(Seq("default_2", "P1_BUTTON1"), "-");
  EXPECT_EQ(Seq("neogeo", "P1_BUTTON1"), "JOYCODE_1_BUTTON1");  // as the sample box had it
  // RetroArch is never reached, so snes.cfg is byte for byte unchanged.
  EXPECT_EQ(ReadWholeFile(std::string(kRetroArchDir) + "snes.cfg"), snes);
  EXPECT_EQ(progress_.busy, 0);
  EXPECT_GE(progress_.maxBusy, 1);
  EXPECT_EQ(progress_.shown.back(), "");
  // No window was set in this test, so the MAME tab's progress is back to null.
  EXPECT_EQ(mame_->layoutProgress, nullptr);
}

TEST_F(WizardApplyTest, ATabWithNoSystemToShowAgainStopsTheApply) {
  Open();
  // RetroArch's saves run, but reselecting its system fails, so HyperSpin is never written.
  retroArch_->selectedIndex = -1;
  EXPECT_FALSE(Apply(AllPages(2), WizardControl::Borne));
  ASSERT_EQ(boxes_.Texts(), std::vector<std::string>{
                                Ansi("Aucun système n'est sélectionné dans l'onglet RetroArch.")});
  EXPECT_EQ(RetroArchValue("pcengine", "input_player1_y_btn"), Quoted(0));       // written before
  EXPECT_EQ(IniFile(kSettingsIni).ReadString("P1 Controls", "Exit", ""), "27");  // not run
  EXPECT_EQ(progress_.busy, 0);
}

TEST_F(WizardApplyTest, ARefusedCodeWritesTheNoneValueAndTheApplyGoesOn) {
  Open();
  WizardPages pages = AllPages(2);
  // A diagonal of the hat: neither MAME nor RetroArch has one.
  LabelIn(pages, "tabCapcom1", "P1_BUTTON2")->tag = Hat(kCapcom, 1, 1);
  // Tab: HyperSpin cannot read it.
  LabelIn(pages, "tabHyperSpin1", "P1 Controls|Genre")->tag = 9;
  ASSERT_TRUE(Apply(pages, WizardControl::Borne));
  std::vector<std::string> texts = boxes_.Texts();
  auto count = [&](const std::string& text) {
    return std::count(texts.begin(), texts.end(), text);
  };
  // default, default_6, _4, _3, _2 and neogeo each refuse it once, UI_CLEAR once more.
  EXPECT_EQ(count(Ansi("Touche non gérée par MAME")), 7);
  // The four RetroArch systems all use page button 2, including megadrive's a through
  // kRaBorneThird.
  EXPECT_EQ(count(Ansi("Touche non gérée par RetroArch")), 4);
  EXPECT_EQ(count(Ansi("Touche non gérée par HyperSpin")), 1);
  // 7 + 4 + 1: no other message is shown.
  EXPECT_EQ(texts.size(), 12u);
  EXPECT_EQ(Seq("default", "P1_BUTTON2"), "NONE");
  EXPECT_EQ(Seq("default", "UI_CLEAR"), "NONE");
  EXPECT_EQ(Seq("default_2", "P1_BUTTON2"), "NONE");
  // neogeo button 3 comes from page button 2 and is refused; button 4 comes from page button 3 and
  // is written.
  EXPECT_EQ(Seq("neogeo", "P1_BUTTON3"), "NONE");
  EXPECT_EQ(Seq("neogeo", "P1_BUTTON4"), MameButton(kCapcom, 1, 3));
  EXPECT_EQ(RetroArchValue("nes", "input_player1_x_btn"), kRetroArchNul);
  EXPECT_EQ(RetroArchValue("nes", "input_player1_y_btn"), Quoted(0));
  // Genre gets "0", and the next key, Favorites = 'A' + 10 = 75, is still written.
  EXPECT_EQ(IniFile(kSettingsIni).ReadString("P1 Controls", "Genre", ""), "0");
  EXPECT_EQ(IniFile(kSettingsIni).ReadString("P1 Controls", "Favorites", ""), "75");
}

TEST_F(WizardApplyTest, AReadOnlyTargetFileFailsAloneAndTheWarningNamesIt) {
  Open();
  const std::string snes = std::string(kRetroArchDir) + "snes.cfg";
  const std::string before = ReadWholeFile(snes);
  // Made read-only on the host for the apply, then made writable again before any check, so that
  // later tests and teardown can still write it.
  chmod(Host(snes).c_str(), 0444);
  EXPECT_TRUE(Apply(AllPages(2), WizardControl::Borne));
  chmod(Host(snes).c_str(), 0644);
  // Two boxes: an error naming snes.cfg, then a warning listing every failed save.
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
  EXPECT_NE(boxes_.shown[0].text.find("snes.cfg"), std::string::npos) << boxes_.shown[0].text;
  EXPECT_EQ(boxes_.shown[1].kind, MsgKind::Warning);
  EXPECT_EQ(boxes_.shown[1].text, Ansi("Ces enregistrements ont échoué : RetroArch snes"));
  EXPECT_EQ(ReadWholeFile(snes), before);
  // The targets after snes are still written: megadrive's b, HyperSpin's Exit ('A' = 65) and the
  // launcher's pause key.
  EXPECT_EQ(RetroArchValue("megadrive", "input_player1_b_btn"), Quoted(0));
  EXPECT_EQ(IniFile(kSettingsIni).ReadString("P1 Controls", "Exit", ""), "65");
  EXPECT_EQ(IniFile(paths_.programIni).ReadInteger("RocketLauncher", "RL|Pause|Pause_Key", 0), 113);
}

TEST_F(WizardApplyTest, TheControllerFileIsBackedUpBeforeTheApplyChangesIt) {
  Open();
  const std::string before = ReadWholeFile(kCtrlr);
  ASSERT_TRUE(Apply(AllPages(2), WizardControl::Borne));
  ASSERT_NE(ReadWholeFile(kCtrlr), before);
  // The copy sits under backupDir at the path below D:\DEVUDED and holds the contents from before
  // the apply.
  const std::string copy = paths_.backupDir + "Emulators\\MAME\\ctrlr\\Stickwell.cfg";
  ASSERT_TRUE(FileExists(copy));
  EXPECT_EQ(ReadWholeFile(copy), before);
}

TEST_F(WizardApplyTest, ASystemThatDoesNotLoadIsNotWrittenAndTheWarningNamesIt) {
  Open();
  // Without its picture the layout has no player count to save with.
  DeleteFileAt(paths_.settingsDir + "img\\mame_4.png");
  // Removing megadrive.cfg makes that RetroArch system fail to load, alongside default_4.
  DeleteFileAt(std::string(kRetroArchDir) + "megadrive.cfg");
  EXPECT_TRUE(Apply(AllPages(2), WizardControl::Borne));
  ASSERT_FALSE(boxes_.shown.empty());
  // The last box lists both failures, MAME first, in the order the saves run.
  EXPECT_EQ(boxes_.shown.back().text,
            Ansi("Ces enregistrements ont échoué : M.A.M.E. default_4, RetroArch megadrive"));
  EXPECT_EQ(Seq("default_4", "P1_BUTTON1"), "-");
  // default_3 comes right after the failed default_4 and is still written.
  EXPECT_EQ(Seq("default_3", "P1_BUTTON1"), MameButton(kCapcom, 1, 1));
  EXPECT_EQ(RetroArchValue("pcengine", "input_player1_y_btn"), Quoted(0));
}

// The natural first use: MAME's listing not made yet. The layouts still go into
// MameButton.cfg; only their copy into the games' cfg files waits for Mame.db, said once.
TEST_F(WizardApplyTest, AMameDbThatCannotBeBuiltSkipsOnlyTheCopyIntoTheGamesAndSaysItOnce) {
  Open();
  DeleteFileAt(paths_.settingsDir + "Mame.db");  // and no listing to build it from
  const std::string game = "D:\\DEVUDED\\Emulators\\MAME\\cfg\\sf2.cfg";
  const std::string gameBefore = ReadWholeFile(game);
  EXPECT_TRUE(Apply(AllPages(2), WizardControl::Borne));
  // Splits the boxes by kind; any box that is not an error counts as a warning.
  std::vector<std::string> errors, warnings;
  for (const auto& b : boxes_.shown)
    (b.kind == MsgKind::Error ? errors : warnings).push_back(b.text);
  // Once for the build (no listing), once for the read (no Mame.db): not once per layout.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Impossible de charger le fichier \r" + paths_.settingsDir + "MameDB.xml",
                        "Impossible de charger le fichier \r" + paths_.settingsDir + "Mame.db"}));
  for (const std::string& e : errors) EXPECT_NE(e.find("Mame"), std::string::npos) << e;
  EXPECT_EQ(warnings, std::vector<std::string>{
                          Ansi("Sans Mame.db, les systèmes default_6 à default_1 sont "
                               "enregistrés dans MameButton.cfg, mais pas copiés dans les "
                               "fichiers cfg des jeux.")});
  // Each layout is still saved into MameButton.cfg, with player 2's button 1 from the Capcom page.
  for (const char* section : {"default_6", "default_4", "default_3", "default_2", "default_1"})
    EXPECT_EQ(Seq(section, "P2_BUTTON1"), MameButton(kCapcom, 2, 1)) << section;
  EXPECT_EQ(Seq("default_4", "P1_BUTTON3"), MameButton(kCapcom, 1, 4));
  EXPECT_EQ(ReadWholeFile(game), gameBefore);
  // The skip does not turn the copy off, so a later layout save still tries the games.
  EXPECT_TRUE(mame_->copyLayoutToGames);  // a later save of a layout copies again
  EXPECT_NE(Seq("neogeo", "P1_BUTTON1"), "-");
  EXPECT_EQ(RetroArchValue("pcengine", "input_player1_y_btn"), Quoted(0));
}

TEST_F(WizardApplyTest, SixteenPlayersWithSetsOfFourWritesWhatThePagesHold) {
  Open(16);
  // The shipped sets stop at four players (two for the frontend): pages 5 to 16 do not exist.
  WizardPages pages = CreateWizardPages(paths_.settingsDir, 16);
  EXPECT_EQ(pages.Find("tabcapcom5"), nullptr);
  EXPECT_EQ(pages.Find("tabhyperspin3"), nullptr);
  ASSERT_NE(pages.Find("tabcapcom4"), nullptr);
  for (WizardPage& p : pages.pages)
    for (size_t i = 0; i < p.labels.size(); ++i) p.labels[i].tag = 'A' + static_cast<int>(i);
  EXPECT_TRUE(Apply(pages, WizardControl::Borne));
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  // "KEYCODE_G" is 'A' + 6, so P4_BUTTON1 came from the seventh label of the Capcom player 4 page.
  EXPECT_EQ(Seq("default", "P4_BUTTON1"), "KEYCODE_G");
  // snes's y takes page button 4 through kRaBorneSecond. 'A' + 9 is 'J', written as RetroArch's
  // lowercase "j".
  EXPECT_EQ(RetroArchValue("snes", "input_player4_y"), "\"j\"");
}

TEST_F(WizardApplyTest, AMissingPageOrLabelWritesNothingForItsKeys) {
  Open();
  WizardPages pages = AllPages(2);
  std::vector<BindingLabel>& labels = pages.Find("tabCapcom1")->labels;
  labels.erase(std::find_if(labels.begin(), labels.end(),
                            [](const BindingLabel& l) { return l.functionName == "P1_BUTTON1"; }));
  // Index 1 of AllPages(2) is tabCapcom2, as the assertion below confirms.
  pages.pages.erase(pages.pages.begin() + 1);  // tabCapcom2
  ASSERT_EQ(pages.Find("tabCapcom2"), nullptr);
  ASSERT_TRUE(Apply(pages, WizardControl::Borne));
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  // What an earlier step of the apply wrote...
  EXPECT_EQ(Seq("default", "P1_BUTTON1"), "NONE");
  EXPECT_EQ(Seq("default", "UI_SELECT"), "NONE");
  EXPECT_EQ(Seq("default", "P2_JOYSTICK_UP"), "NONE");
  EXPECT_EQ(RetroArchValue("nes", "input_player1_y_btn"), kRetroArchNul);
  EXPECT_EQ(RetroArchValue("nes", "input_player2_up_btn"), kRetroArchNul);
  EXPECT_EQ(RetroArchValue("nes", "input_player2_joypad_index"), Quoted(0));
  // ... or the load gave, stays.
  EXPECT_EQ(Seq("default_6", "P1_BUTTON1"), "-");
  // neogeo's button 2 would come from page button 1, which is missing, so the sample's code stays.
  EXPECT_EQ(Seq("neogeo", "P1_BUTTON2"), "JOYCODE_1_BUTTON2");
  // The rest is written.
  EXPECT_EQ(Seq("default", "P1_BUTTON2"), MameButton(kCapcom, 1, 2));
  // neogeo's button 1 comes from page button 4, which is still there.
  EXPECT_EQ(Seq("neogeo", "P1_BUTTON1"), MameButton(kCapcom, 1, 4));
}

// Every time a file of the given folders gets new content under its name (a rename over it, or
// a new file), as the folders saw it.
class NameWatch {
 public:
  // Non-blocking, so Writes can drain the queue without waiting. Only folders that exist at
  // construction are watched; a folder created later is not.
  explicit NameWatch(const std::string& root) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_directory()) Watch(e.path().string());
    Watch(root);
  }
  ~NameWatch() { close(fd_); }
  // Host path -> how many times a new content took that name.
  std::map<std::string, int> Writes() {
    std::map<std::string, int> writes;
    alignas(inotify_event) char buf[1 << 16];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        // Each event is its header plus len bytes of padded name, so this steps to the next event
        // in the buffer.
        p += sizeof(inotify_event) + e->len;
        // An overflow means events were dropped, and the counts would be too low.
        EXPECT_FALSE(e->mask & IN_Q_OVERFLOW);
        if (e->len == 0 || (e->mask & IN_ISDIR)) continue;
        const std::string name = e->name;
        // Temporary names are skipped, so a write to a temporary file followed by a rename counts
        // once, under the final name.
        if (IsTemporaryFileName(name)) continue;
        // Keys are the folder's canonical path, "/" and the file name, the same form the test
        // builds with canonical(Host(file)).
        ++writes[dirs_[e->wd] + "/" + name];
      }
    return writes;
  }

 private:
  void Watch(const std::string& dir) {
    int wd = inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO);
    ASSERT_GE(wd, 0) << dir;
    // Stored canonically so that event paths compare equal to canonical host paths.
    dirs_[wd] = std::filesystem::canonical(dir).string();
  }
  int fd_;
  std::map<int, std::string> dirs_;
};

TEST_F(WizardApplyTest, EachFileIsWrittenOnceWithItsFinalContent) {
  Open();
  NameWatch watch(drives_.root());
  ASSERT_TRUE(Apply(AllPages(2), WizardControl::Borne));
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  const std::map<std::string, int> writes = watch.Writes();
  // Each of the files the apply writes more than once today, and the files of every target.
  for (const std::string& file :
       {std::string(kLayouts), std::string(kCtrlr), paths_.programIni, std::string(kSettingsIni),
        std::string(kGlobalLauncher), std::string(kRetroArchDir) + "snes.cfg",
        std::string("D:\\DEVUDED\\Emulators\\MAME\\cfg\\sf2.cfg")}) {
    // canonical throws for a path that does not exist, so each listed file must exist after the
    // apply.
    auto it = writes.find(std::filesystem::canonical(Host(file)).string());
    // A listed file that was never written counts as 0 and fails, just as a second write does.
    EXPECT_EQ(it == writes.end() ? 0 : it->second, 1) << file;
  }
  // Every other file that received new content must have received it exactly once.
  for (const auto& [file, count] : writes) EXPECT_EQ(count, 1) << file;
  // What the single write holds is the whole apply: the first MAME system and the last layout.
  EXPECT_EQ(Seq("default", "P1_BUTTON1"), MameButton(kCapcom, 1, 1));
  EXPECT_EQ(Seq("neogeo", "P1_BUTTON1"), MameButton(kCapcom, 1, 4));
  EXPECT_EQ(Seq("default_6", "P1_BUTTON1"), MameButton(kCapcom, 1, 1));
  EXPECT_EQ(Seq("default_1", "P1_BUTTON1"), MameButton(kCapcom, 1, 1));
  EXPECT_EQ(IniFile(kSettingsIni).ReadString("P1 Controls", "Exit", ""), "65");
}

// The apply puts Stickwell.ini (which records the launcher keys) and the launcher files in place
// one after the other. Run to its end, or killed right after one of them, the next start's
// launcher save leaves every launcher entry holding what the tab shows.
class WizardApplyKilled : public WizardApplyTest, public ::testing::WithParamInterface<int> {};

TEST_P(WizardApplyKilled, TheNextLauncherSaveBringsTheLauncherFilesToWhatTheTabShows) {
  const std::string rlPath = "D:\\DEVUDED\\RocketLauncher\\Settings\\RocketLauncher.ini";
  // Parameter 0 runs the apply to its end; 1 and 2 stop it right after the named host file is put
  // in place.
  const std::string killedAfter[] = {"", paths_.programIni, kGlobalLauncher};
  const std::string& file = killedAfter[GetParam()];
  Open();
  // The sample box's launcher exit key is "~Esc", a value of the launcher's own syntax.
  auto apply = [this] { return Apply(AllPages(2), WizardControl::Borne); };
  if (file.empty()) {
    ASSERT_TRUE(apply());
  } else {
    // traced false means the system refused to trace the child; killed false means the run never
    // put the file in place.
    const testing::TracedRun cut = testing::RunTracedUntil(apply, Host(file));
    ASSERT_TRUE(cut.traced) << "this system does not let a test trace its child";
    ASSERT_TRUE(cut.killed) << file << " was not put in place";
  }

  // Clears the ini cache before the second Open, which stands for the next start.
  ClearIniCache();
  Open();  // the next start
  frontend_->SystemPicked(1);
  ASSERT_EQ(frontend_->labels.size(), 11u);
  ASSERT_TRUE(frontend_->Save(true));
  for (const BindingLabel& l : frontend_->labels) {
    const std::string& name = l.functionName;  // "GRL|Exit|Exit_Emulator_Key"
    // For "GRL|Exit|Exit_Emulator_Key", a is 3 and b is 8, giving section "Exit" and key
    // "Exit_Emulator_Key".
    const size_t a = name.find('|'), b = name.find('|', a + 1);
    // "GRL" entries live in the global file; the rest live in RocketLauncher.ini.
    IniFile launcher(name.substr(0, a) == "GRL" ? kGlobalLauncher : rlPath);
    int code = l.tag;
    // The launcher reads key names in any case ("BackSpace" in its own files).
    const std::string held =
        launcher.ReadString(name.substr(a + 1, b - a - 1), name.substr(b + 1), "-");
    // The value the tab shows for the label's code, which must match the file's value apart from
    // case.
    const std::string shown = frontend_->RocketLauncherKeyToValue(code);
    EXPECT_TRUE(SameText(held, shown))
        << name << ": the file holds " << held << ", the tab shows " << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, WizardApplyKilled, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Turns the kill point into a readable test name.
                           return std::string(info.param == 0   ? "RunToItsEnd"
                                              : info.param == 1 ? "AfterStickwellIni"
                                                                : "AfterTheGlobalLauncherFile");
                         });

}  // namespace
}  // namespace stickwell
