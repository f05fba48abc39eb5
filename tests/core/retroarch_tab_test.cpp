/*
 * Tests for RetroArchTab, which loads a RetroArch .cfg for the picked system and turns each
 * player's key, _btn and _axis entries into picture labels. It converts captured keys and joystick
 * controls to RetroArch values and back, and saves bindings into the same lines of the file. The
 * RetroArchTabTest fixture copies the sample box to drive D and installs the program on C with a
 * player count. Open then builds the tab, and FillSystemList loads system 0, the NES file, so a
 * test that writes that file must do so before calling Open. ValueIn, With and SplitKeepingEnds
 * read and edit file text, and SmallConfig, SettledSettings and TwoPadsFixture supply files. The
 * tests cover the value tables, refusals with their message, which pad each player owns, how lines
 * and line ends survive a save, and files that must come back byte for byte.
 */
#include "core/retroarch_tab.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "common/ansi.h"
#include "common/backup.h"
#include "common/files.h"
#include "common/hook_bridge.h"
#include "common/input_code.h"
#include "common/joystick.h"
#include "common/keyboard_layout.h"
#include "common/winpath.h"
#include "core/capture.h"
#include "fake_capture_host.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "tab_fixture.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::kAxis;
using testing::kButton;
using testing::kHat;
using testing::Released;
using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// Windows paths of the three sample files on drive D. The tab loads them as systems 0, 1 and 2
// through SystemPicked, and Open starts on the NES one.
const char kNes[] = "D:\\DEVUDED\\Emulators\\RetroArch\\config\\nes.cfg";
const char kSnes[] = "D:\\DEVUDED\\Emulators\\RetroArch\\config\\snes.cfg";
const char kMegadrive[] = "D:\\DEVUDED\\Emulators\\RetroArch\\config\\megadrive.cfg";
// The one message a refused key or joystick control shows, passed through Ansi like the tab's own
// text, so it compares equal to boxes_.Texts().
const std::string kRefused = Ansi("Touche non gérée par RetroArch");

// The labels of the NES picture, for each player.
enum NesLabel { kUp, kDown, kLeft, kRight, kSelect, kStart, kB, kA, kNesLabels };
// Function names in NesLabel order: kNesFunctions[l] is the key part of label l, and SmallConfig
// writes each name with "", "_btn" and "_axis".
const char* const kNesFunctions[] = {"up", "down", "left", "right", "select", "start", "b", "a"};

// The value of the first line of a file that sets key, blanks around "=" aside; "-" when no
// line does.
std::string ValueIn(const std::string& text, const std::string& key) {
  // Scans the text one line at a time from at. Each line is trimmed before it is split at its
  // first '=', so indented keys still match and a value that holds '=', such as "\"a = b\"", stays
  // whole.
  size_t at = 0;
  while (at < text.size()) {
    // A last line without '\n' ends at the end of the text.
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(at, end - at));
    size_t eq = line.find('=');
    if (eq != std::string::npos && Trim(line.substr(0, eq)) == key)
      return Trim(line.substr(eq + 1));
    // Steps past the '\n'. After the last line, at goes beyond size() and the loop stops.
    at = end + 1;
  }
  // An absent key gives "-", which a test can tell apart from "", the result of a line "key =".
  return "-";
}

// The text with its first "from" replaced.
std::string With(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is replaced. A pattern that is not found fails the test and returns the
  // text unchanged, so an edit that no longer matches SmallConfig is reported instead of passing
  // silently.
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Splits after each '\n' and keeps it in its line, so comparing the vectors also compares line
// ends. "a\nb" gives two lines, a final line without '\n' is kept as it is, and an empty text
// gives none.
std::vector<std::string> SplitKeepingEnds(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // end moves past the '\n', so the next line starts just after it.
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// A small configuration file of two players with every key of the NES labels, all unbound.
std::string SmallConfig(const std::string& eol = "\n") {
  // The comment and the blank line give save tests lines that hold no key and must come back as
  // they were.
  std::string text = "# two players" + eol + eol;
  for (int p = 1; p <= 2; ++p) {
    std::string player = "input_player" + std::to_string(p) + "_";
    for (const char* f : kNesFunctions)
      for (const char* suffix : {"", "_btn", "_axis"})
        text += player + f + suffix + " = \"nul\"" + eol;
    // Player 1 sits on pad 0 and player 2 on pad 1, so a test that binds another pad can see the
    // index change.
    text += player + "joypad_index = \"" + std::to_string(p - 1) + "\"" + eol;
    text += player + "analog_dpad_mode = \"2\"" + eol;
  }
  // All 16 devices are "1", while a two-player save writes "0" for devices 3 to 16;
  // ASaveWritesEachKindOfBindingUnderItsKey checks p3 and p16.
  for (int p = 1; p <= 16; ++p)
    text += "input_libretro_device_p" + std::to_string(p) + " = \"1\"" + eol;
  text += "input_max_users = \"2\"" + eol;
  // Values a save rewrites: exit becomes "nul", autodetect becomes "false" and config_save_on_exit
  // becomes "true".
  text += "input_exit_emulator = \"escape\"" + eol;
  text += "input_autodetect_enable = \"true\"" + eol;
  text += "config_save_on_exit = \"false\"" + eol;
  // A hot key that no test binds, so a save must leave all three of its lines as they are.
  text += "input_menu_toggle = \"f1\"" + eol + "input_menu_toggle_btn = \"nul\"" + eol +
          "input_menu_toggle_axis = \"nul\"" + eol;
  return text;
}

// The settings every save of two players sets, as that save writes them: a file holding them
// has nothing a save must change.
std::string SettledSettings() {
  // Devices 1 and 2 are "1" and devices 3 to 16 are "0", followed by the four settings with their
  // two-player values. Appended to a file, these lines leave a save nothing to change, so the test
  // can demand byte equality.
  std::string text;
  for (int p = 1; p <= 16; ++p)
    text += "input_libretro_device_p" + std::to_string(p) + " = \"" + (p <= 2 ? "1" : "0") + "\"\n";
  return text +
         "input_max_users = \"2\"\ninput_exit_emulator = \"nul\"\n"
         "input_autodetect_enable = \"false\"\nconfig_save_on_exit = \"true\"\n";
}

// Made by the real RetroArch 1.14 (tests/retroarch/make_two_pads_fixture.sh): its defaults, keys
// and pad binds side by side for two players, a hot key on a pad button.
std::string TwoPadsFixture() {
  // Read straight from the source tree through the host path.
  // AFileRetroArchSavedComesBackByteForByte asserts it is over 50000 bytes, so an empty or missing
  // fixture fails there.
  return TempDrives::ReadHostFile(testing::SourceDir() + "/tests/retroarch/fixtures/two-pads.cfg");
}

// ctx_, drives_, boxes_, capture_, captureHost_, settings_, tables_ and layouts_ come from
// TabFixture. The tab receives ctx_ and layouts_, so changes a test makes through them reach the
// tab.
class RetroArchTabTest : public ::testing::Test, protected testing::TabFixture {
 protected:
  // The sample box must be on D before Install, because the installed ini points NovoPath at D.
  // Every test starts with two players.
  void SetUp() override {
    drives_.CopySampleBox('d');
    Install(2);
  }
  // Writes the program under C:\S with an ini that carries the player count, then loads it.
  // ThreePlayersSwitchOnThreeDevices sets settings_.nbPlayers instead of calling this again.
  void Install(int players) {
    program_ = drives_.InstallProgram('c', "S",
                                      "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\nnbPlayers=" +
                                          std::to_string(players) + "\r\n");
    LoadProgram(program_);
  }
  // Each call replaces the previous tab with a new one. Loops that rewrite kNes call Open again,
  // and only then does the tab see the new text.
  void Open() {
    tab_ = std::make_unique<RetroArchTab>(ctx_, profile_, layouts_);
    tab_->FillSystemList();
  }
  // Label(2, kSelect) gives 8 + 4 = 12, the thirteenth of the 16 NES labels.
  BindingLabel& L(int i) { return tab_->labels[static_cast<size_t>(i)]; }
  static int Label(int player, NesLabel l) { return (player - 1) * kNesLabels + l; }
  // The result is whether the tab took the code. A refused code returns false and leaves the
  // capture open.
  bool Key(int label, int code) { return CaptureKey(*tab_, label, code); }
  // Order matters: start the capture on label, show the page of that label's player, then feed the
  // event. The return value says whether the tab took the event.
  bool Joy(int label, const JoystickEvent& e) {
    capture_.StartBindingCapture(*tab_, label);
    tab_->ShowPlayerLabels(L(label).player);
    return tab_->JoystickCaptured(e);
  }
  // The host file path behind a Windows path on the temp drives, for chmod and std::filesystem.
  std::string Host(const std::string& win) { return HostPath(win); }

  std::string program_;
  // The tab's settings file on C. The load backs up the edited file under its folder's save
  // directory, as LoadShowsTheFileWithEachPlayersJoypad checks.
  TargetProfile profile_{"C:\\S\\StickwellSettings\\RetroArch.ini"};
  std::unique_ptr<RetroArchTab> tab_;
};

// Converts each case in both directions. Turning a value back into a code needs the player's pad
// index, because the value does not carry it: on pad 1, "3" reads as 11000003, while on pad 0 the
// table gives 10000003.
TEST_F(RetroArchTabTest, EveryJoypadValueOfTheTableBothWays) {
  Open();
  struct Case {
    int code;
    int joystick;  // the player's joypad index, which the value does not carry
    const char* value;
  } cases[] = {
      {10000003, 0, "\"3\""},       {12000012, 2, "\"12\""},     {11010000, 1, "\"+0\""},
      {11010100, 1, "\"-0\""},      {10010105, 0, "\"-5\""},     {10020000, 0, "\"h0up\""},
      {10020002, 0, "\"h0right\""}, {13020104, 3, "\"h1down\""}, {10020206, 0, "\"h2left\""},
      {19000099, 9, "\"99\""},      {10010199, 0, "\"-99\""},
  };
  for (const Case& c : cases) {
    int code = c.code;
    // RetroArchJoyToValue takes the code by reference and sets it to 0 when it refuses.
    EXPECT_EQ(tab_->RetroArchJoyToValue(code), c.value) << c.code;
    // An unchanged code shows the tab accepted it.
    EXPECT_EQ(code, c.code) << "refused " << c.code;
    // Static: reading needs no tab, only the value and the player's joypad index.
    EXPECT_EQ(RetroArchTab::RetroArchValueToJoy(c.value, c.joystick), c.code) << c.value;
  }
  // None: "nul" both ways, no message.
  int none = 0;
  // Code 0 means no binding and becomes "nul" without any message.
  EXPECT_EQ(tab_->RetroArchJoyToValue(none), "\"nul\"");
  EXPECT_EQ(RetroArchTab::RetroArchValueToJoy("\"nul\"", 3), 0);
  // An axis taken whole (the advanced dialog's form) is written with "-", as any S but 0.
  int whole = 10010203;
  // Reading "-3" back gives 10010103, the one-direction code that matches "-5" and 10010105 in the
  // table, so a whole axis does not survive a save and reload.
  EXPECT_EQ(tab_->RetroArchJoyToValue(whole), "\"-3\"");
  // gtest evaluates the streamed message only when the check fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
}

// A key's value names the US key at the same place on the keyboard. The code is taken in the
// current layout and named from the table, and reading converts back the same way. So "q" reads as
// 65 under French and as 81 under US.
TEST_F(RetroArchTabTest, KeysAreNamedByTheirPlaceOnTheKeyboard) {
  Open();
  struct Case {
    LayoutId layout;
    int code;  // in the user's layout
    const char* value;
  } cases[] = {
      {LayoutId::French, 65, "\"q\""},        // A of AZERTY sits where US has Q
      {LayoutId::US, 81, "\"q\""},            //
      {LayoutId::French, 87, "\"z\""},        //
      {LayoutId::French, 13, "\"enter\""},    //
      {LayoutId::French, 49, "\"num1\""},     // the top row
      {LayoutId::French, 97, "\"keypad1\""},  //
      {LayoutId::French, 222, "\"tilde\""},   // the first name of a code is the one written
      {LayoutId::US, 192, "\"tilde\""},       //
      {LayoutId::French, 107, "\"add\""},     //
      {LayoutId::German, 89, "\"z\""},        // QWERTZ: Y sits where US has Z
  };
  for (const Case& c : cases) {
    // layouts_ is the object the tab was built with, so switching it here changes the very next
    // conversion.
    layouts_.SetCurrent(c.layout);
    int code = c.code;
    EXPECT_EQ(tab_->RetroArchKeyToValue(code), c.value) << c.code;
    // An accepted key is left as given.
    EXPECT_EQ(code, c.code);
    std::string value = c.value;
    EXPECT_EQ(tab_->RetroArchValueToKey(value), c.code) << c.value;
  }
  layouts_.SetCurrent(LayoutId::French);
  // Names read but never written; a value without its quotes, as RetroArch takes it too.
  struct Read {
    const char* value;
    int code;
  } reads[] = {{"\"backquote\"", 222}, {"\"kp_enter\"", 13}, {"\"kp_plus\"", 107}, {"q", 65},
               {" \"q\" ", 65},        {"\"nosuchkey\"", 0}};
  for (const Read& r : reads) {
    std::string value = r.value;
    EXPECT_EQ(tab_->RetroArchValueToKey(value), r.code) << r.value;
  }
  // A blank value reads as no key, and RetroArchValueToKey, which takes its value by reference,
  // rewrites it to "nul".
  std::string blank = "  ";
  EXPECT_EQ(tab_->RetroArchValueToKey(blank), 0);
  EXPECT_EQ(blank, "\"nul\"");
  EXPECT_TRUE(boxes_.shown.empty());
}

// A layout whose keypad has no scan codes: a carried keypad digit would name no key.
class NoKeypadLayouts : public KeyboardLayouts {
 public:
  const KeyboardLayout& Reference() override { return ShippedLayout(LayoutId::French); }
  const KeyboardLayout& Current() override { return current_; }

 private:
  TableLayout current_{{{0x10, 81}}};  // only Q
};

// Codes 96 to 105 become keypad0 to keypad9 and read back, even though this layout has no keypad,
// because keypad digits are written without being carried.
TEST_F(RetroArchTabTest, KeypadDigitsAreNeverCarried) {
  NoKeypadLayouts layouts;
  RetroArchTab tab(ctx_, profile_, layouts);
  for (int code = 96; code <= 105; ++code) {
    int c = code;
    std::string value = tab.RetroArchKeyToValue(c);
    EXPECT_EQ(value, "\"keypad" + std::to_string(code - 96) + "\"");
    EXPECT_EQ(c, code);
    EXPECT_EQ(tab.RetroArchValueToKey(value), code);
  }
  int q = 81;
  // 81 has a place on this layout, so it is accepted with no message, as the next check confirms.
  EXPECT_EQ(tab.RetroArchKeyToValue(q), "\"q\"");  // carried: the place of Q is the US Q
  EXPECT_TRUE(boxes_.shown.empty());
  int other = 65;  // no place on this layout: refused
  EXPECT_EQ(tab.RetroArchKeyToValue(other), "\"nul\"");
  // The refused code is set to 0 in place, and kRefused is shown exactly once.
  EXPECT_EQ(other, 0);
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{kRefused});
}

// Every refusal returns "nul" and zeroes the code. A message appears only when the code is of the
// asked kind but RetroArch cannot hold it. A key code given to the joystick converter is dropped
// silently.
TEST_F(RetroArchTabTest, ConversionsRefuseWhatRetroArchCannotHold) {
  Open();
  struct Case {
    bool joystick;
    int code;
    bool message;
  } cases[] = {
      {true, 10020001, true},   // a diagonal
      {true, 10020008, true},   // no direction at all
      {true, 10030000, true},   // a kind of control no joypad value names
      {true, 65, false},        // not a joystick code
      {false, 255, true},       // no such key in the table
      {false, 10000003, true},  // a joystick code is no key
  };
  for (const Case& c : cases) {
    // Cleared for each case, so each case sees only its own messages.
    boxes_.shown.clear();
    int code = c.code;
    std::string v = c.joystick ? tab_->RetroArchJoyToValue(code) : tab_->RetroArchKeyToValue(code);
    EXPECT_EQ(v, "\"nul\"") << c.code;
    EXPECT_EQ(code, 0) << c.code;
    EXPECT_EQ(boxes_.Texts(),
              c.message ? std::vector<std::string>{kRefused} : std::vector<std::string>{})
        << c.code;
  }
  // No binding: the table's own name for code 0, quietly.
  boxes_.shown.clear();
  int none = 0;
  // Code 0 converts quietly while the table names it. TheClearKeyWritesTheTablesValueForNoKey
  // covers a table that does not.
  EXPECT_EQ(tab_->RetroArchKeyToValue(none), "\"nul\"");
  EXPECT_TRUE(boxes_.shown.empty());
}

// The player binds the wizard clears: a player's number, then a user bind of RetroArch with its
// optional kind, in any case; nothing else.
TEST(RetroArchPlayerBind, OnlyAPlayersUserBindsAreTheirs) {
  // Fails: a doubled suffix ("_b_btn_axis"), a name the bind list lacks ("bb", "btn",
  // "joypad_index"), a missing or non-digit player, blanks, a 70-letter name and a non-ASCII byte.
  // Upper and mixed case pass.
  const std::pair<std::string, bool> cases[] = {
      {"input_player1_b_btn", true},
      {"INPUT_PLAYER2_L_X_PLUS_AXIS", true},
      {"input_player1_b", true},
      {"input_player12_turbo_mbtn", true},
      {"input_player3_gun_dpad_right_btn", true},
      {"input_player1_bb_btn", false},
      {"input_player1_b_btn_axis", false},
      {"input_player_b_btn", false},
      {"input_player1_", false},
      {"input_player1", false},
      {"input_player1_select extra", false},
      {"input_player1_ b", false},
      {"input_player1_btn", false},
      {"input_player1_joypad_index", false},
      {"input_playerx_b_btn", false},
      {"input_player1_" + std::string(70, 'b'), false},
      {"input_toggle_fullscreen", false},
      {"Input_Player4_Start_Btn", true},
      {"input_player1_st\xC1rt", false},  // a byte past ASCII lowers to no bind
      {"", false},
  };
  // Structured bindings over the pairs, with the name printed on failure.
  for (const auto& [name, bind] : cases) EXPECT_EQ(IsRetroArchPlayerBind(name), bind) << name;
}

// Hand-written values read on pad 1. Quotes and blanks are optional, "nul" and empty values give
// 0, a non-number index counts as 0, and an index beyond what the code holds ("150", "+150") gives
// 0 instead of another code.
TEST(RetroArchValueToJoy, ValuesWrittenByHandStillRead) {
  struct Case {
    const char* value;
    int code;
  } cases[] = {
      {"3", 11000003},        // without quotes
      {" \"7\" ", 11000007},  //
      {"nul", 0},             // without quotes
      {"", 0},                //
      {"\"\"", 0},            //
      {"\"abc\"", 11000000},  // a number that is no number counts as 0
      {"\"+x\"", 11010000},   //
      {"\"-\"", 11010100},    //
      {"\"h\"", 11020000},    // a hat without direction: up
      {"\"h1north\"", 11020100},
      {"\"hx\"", 11020000},
      {"\"+150\"", 0},  // past what an InputCode holds
      {"\"150\"", 0},
      {"\"-1x\"", 11010100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RetroArchTab::RetroArchValueToJoy(c.value, 1), c.code) << c.value;
}

TEST_F(RetroArchTabTest, LoadShowsTheFileWithEachPlayersJoypad) {
  Open();
  // Open loads system 0 by itself.
  ASSERT_EQ(tab_->loadedIndex, 0);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  // Two players with 8 NES labels each. The function names follow label order, from player 1's up
  // to player 2's a.
  ASSERT_EQ(tab_->labels.size(), 16u);  // 8 labels for each of 2 players
  EXPECT_EQ(tab_->RetroArchFunctionNames.front(), "input_player1_up");
  EXPECT_EQ(tab_->RetroArchFunctionNames.back(), "input_player2_a");
  // The binding list holds one entry per config line, which keeps lines and entries in step for
  // the save.
  EXPECT_EQ(tab_->RetroArchBindings.entries().size(), tab_->RetroArchConfigLines.size());
  EXPECT_EQ(tab_->RetroArchBindings.Get("INPUT_PLAYER1_A_BTN"), "\"1\"");  // without regard to case
  EXPECT_EQ(tab_->RetroArchBindings.Get("no_such_key"), "");
  struct Case {
    int label;
    int code;
    const char* value;
  } cases[] = {
      {Label(1, kUp), 10020000, "\"h0up\""},  {Label(1, kStart), 49, "\"num1\""},
      {Label(1, kA), 10000001, "\"1\""},      {Label(2, kUp), 11010101, "\"-1\""},
      {Label(2, kRight), 11010000, "\"+0\""}, {Label(2, kB), 11000000, "\"0\""},
      {Label(2, kSelect), 54, "\"num6\""},
  };
  // Each label's tag is the code. The caption is its display name, and the hint is that name,
  // "->", then the value as the file wrote it.
  for (const Case& c : cases) {
    EXPECT_EQ(L(c.label).tag, c.code) << c.label;
    EXPECT_EQ(L(c.label).caption, InputDisplayName(c.code)) << c.label;
    EXPECT_EQ(L(c.label).hint, InputDisplayName(c.code) + "->" + c.value) << c.label;
  }
  // One full hint, which pins the display-name format of a hat.
  EXPECT_EQ(L(Label(1, kUp)).hint, "J1 Pov1 N->\"h0up\"");
  // Each player's pad comes from their joypad_index. Player 3 is not switched on and reports -1.
  EXPECT_EQ(tab_->PlayerJoysticks[0], 0);
  EXPECT_EQ(tab_->PlayerJoysticks[1], 1);
  EXPECT_EQ(tab_->PlayerJoysticks[2], -1);
  // A good load enables saving and the advanced dialog, and starts unmodified.
  EXPECT_TRUE(tab_->saveEnabled);
  EXPECT_TRUE(tab_->AdvancedAvailable());
  EXPECT_FALSE(tab_->modified);
  // The file was backed up before anything could change it.
  EXPECT_EQ(ReadWholeFile("C:\\S\\StickwellSettings\\save\\Emulators\\RetroArch\\config\\nes.cfg"),
            ReadWholeFile(kNes));
}

// The SNES file is removed before system 1 is picked. That gives one error box, loadedIndex still
// moves to 1, and the tab keeps nothing of the NES file, so no save can write over a file it could
// not read.
TEST_F(RetroArchTabTest, AFileThatCannotBeReadLeavesTheTabEmpty) {
  std::filesystem::remove(Host(kSnes));
  Open();
  tab_->SystemPicked(1);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(boxes_.shown[0].text, Ansi("Impossible de charger le fichier core\r") + kSnes);
  EXPECT_EQ(tab_->loadedIndex, 1);
  EXPECT_TRUE(tab_->labels.empty());
  EXPECT_TRUE(tab_->playerItems.empty());
  EXPECT_TRUE(tab_->picturePath.empty());
  EXPECT_TRUE(tab_->RetroArchBindings.entries().empty());
  EXPECT_FALSE(tab_->saveEnabled);
  EXPECT_FALSE(tab_->AdvancedAvailable());
  // Neither kind of save writes. The SNES file is not created and no second message appears.
  EXPECT_FALSE(tab_->Save(true));
  EXPECT_FALSE(tab_->Save(false));
  EXPECT_FALSE(FileExists(kSnes));
  EXPECT_EQ(boxes_.shown.size(), 1u);
  // The next system loads as ever.
  tab_->SystemPicked(2);
  // Two players, 12 labels each.
  EXPECT_EQ(tab_->labels.size(), 24u);
  EXPECT_TRUE(tab_->saveEnabled);
}

// SmallConfig gives player 1 no joystick binding, so the first pad control captured assigns pad
// index 1 to player 1.
TEST_F(RetroArchTabTest, ASaveWritesEachKindOfBindingUnderItsKey) {
  WriteWholeFile(kNes, SmallConfig());
  Open();
  ASSERT_EQ(tab_->PlayerJoysticks[0], -1);
  EXPECT_TRUE(Key(Label(1, kA), 65));                           // the key of a French A
  EXPECT_TRUE(Joy(Label(1, kLeft), Released(1, kAxis, 0, 1)));  // stick left, pad 2
  EXPECT_TRUE(Joy(Label(1, kUp), Released(1, kHat, 0, 0)));     // hat 0 up
  EXPECT_TRUE(Joy(Label(1, kB), Released(1, kButton, 3, 0)));   // button 4
  // All three captures came from pad index 1, and player 1's joypad follows it.
  EXPECT_EQ(tab_->PlayerJoysticks[0], 1);
  EXPECT_EQ(L(Label(1, kA)).hint, "A->\"q\"");
  EXPECT_EQ(L(Label(1, kLeft)).hint, InputDisplayName(11010100) + "->\"-0\"");
  // A successful save clears modified.
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_FALSE(tab_->modified);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  std::string text = ReadWholeFile(kNes);
  struct Expect {
    const char* key;
    const char* value;
  } expected[] = {
      {"input_player1_a", "\"q\""},
      {"input_player1_a_btn", "\"nul\""},
      {"input_player1_a_axis", "\"nul\""},
      {"input_player1_left", "\"nul\""},
      {"input_player1_left_btn", "\"nul\""},
      {"input_player1_left_axis", "\"-0\""},
      {"input_player1_up_btn", "\"h0up\""},
      {"input_player1_up_axis", "\"nul\""},
      {"input_player1_b_btn", "\"3\""},
      {"input_player1_joypad_index", "\"1\""},
      {"input_player2_joypad_index", "\"1\""},  // no joystick binding: the file's own
      {"input_player1_analog_dpad_mode", "\"2\""},
      {"input_player2_analog_dpad_mode", "\"2\""},
      {"input_libretro_device_p2", "\"1\""},
      {"input_libretro_device_p3", "\"0\""},
      {"input_libretro_device_p16", "\"0\""},
      {"input_max_users", "\"2\""},
      {"input_exit_emulator", "\"nul\""},
      {"input_autodetect_enable", "\"false\""},
      {"config_save_on_exit", "\"true\""},
      {"input_menu_toggle", "\"f1\""},
  };
  // Each binding went under the key of its kind, and the other two keys of the same function
  // became "nul".
  for (const Expect& e : expected) EXPECT_EQ(ValueIn(text, e.key), e.value) << e.key;
  // Line for line: nothing added, nothing lost, the comment and the blank line as they were.
  std::vector<std::string> before = SplitKeepingEnds(SmallConfig()), after = SplitKeepingEnds(text);
  // Still the 77 lines of SmallConfig: values are rewritten in place and no key is added.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0], "# two players\n");
  EXPECT_EQ(after[1], "\n");
  // A key the file never had is not added.
  EXPECT_EQ(ValueIn(text, "input_player1_a_mbtn"), "-");
}

TEST_F(RetroArchTabTest, ThreePlayersSwitchOnThreeDevices) {
  // Set before Open, so the tab reads three players: three player items and devices 1 to 3
  // switched on.
  settings_.nbPlayers = 3;
  Open();
  ASSERT_EQ(tab_->playerItems.size(), 3u);
  ASSERT_TRUE(tab_->Save(true));
  std::string text = ReadWholeFile(kNes);
  for (int p = 1; p <= 16; ++p)
    EXPECT_EQ(ValueIn(text, "input_libretro_device_p" + std::to_string(p)),
              p <= 3 ? "\"1\"" : "\"0\"")
        << p;
  EXPECT_EQ(ValueIn(text, "input_max_users"), "\"3\"");
  EXPECT_EQ(ValueIn(text, "input_player1_joypad_index"), "\"0\"");
  EXPECT_EQ(ValueIn(text, "input_player2_joypad_index"), "\"1\"");
  // No joystick bound for player 3, none for player 4 who is not switched on: the file's own.
  EXPECT_EQ(ValueIn(text, "input_player3_joypad_index"), "\"2\"");
  EXPECT_EQ(ValueIn(text, "input_player4_joypad_index"), "\"3\"");
}

// For each sample file, bind player 1's b to space and save. Every line keeps the file's line end,
// comment and blank lines stay identical, rewritten lines get " = ", and only the lines of players
// and of the settings a save owns may differ.
TEST_F(RetroArchTabTest, TheSampleFilesKeepTheirShapeThroughASave) {
  struct Case {
    int system;
    const char* path;
    const char* eol;
  } cases[] = {{0, kNes, "\n"}, {1, kSnes, "\n"}, {2, kMegadrive, "\r\n"}};
  Open();
  for (const Case& c : cases) {
    tab_->SystemPicked(c.system);
    std::string before = ReadWholeFile(c.path);
    // Found by name rather than by Label(1, kB), whose NES position need not hold in the other
    // pictures.
    int label = static_cast<int>(std::find(tab_->RetroArchFunctionNames.begin(),
                                           tab_->RetroArchFunctionNames.end(), "input_player1_b") -
                                 tab_->RetroArchFunctionNames.begin());
    ASSERT_LT(label, static_cast<int>(tab_->labels.size())) << c.path;
    EXPECT_TRUE(Key(label, 32)) << c.path;
    ASSERT_TRUE(tab_->Save(true)) << c.path;
    std::string after = ReadWholeFile(c.path);
    std::vector<std::string> a = SplitKeepingEnds(before), b = SplitKeepingEnds(after);
    ASSERT_EQ(b.size(), a.size()) << c.path;
    for (size_t i = 0; i < a.size(); ++i) {
      const std::string& line = b[i];
      // Every line, including the last, still ends with this file's eol.
      ASSERT_GE(line.size(), std::string(c.eol).size());
      EXPECT_EQ(line.substr(line.size() - std::string(c.eol).size()), c.eol) << c.path << i;
      std::string body = Trim(line);
      if (body.empty() || body[0] == '#') {
        EXPECT_EQ(line, a[i]) << c.path << i;
      } else {
        // Every other line must hold " = " with no '=' before it: find(" = ") + 1 is where its '='
        // is.
        EXPECT_EQ(body.find('='), body.find(" = ") + 1) << c.path << ": " << body;
      }
      // The trailing blank in "input_exit_emulator " keeps its _btn and _axis lines among the
      // lines that must stay as they were.
      if (body.rfind("input_player", 0) != 0 && body.rfind("input_libretro_device", 0) != 0 &&
          body.rfind("input_max_users", 0) != 0 && body.rfind("input_exit_emulator ", 0) != 0 &&
          body.rfind("input_autodetect", 0) != 0 && body.rfind("config_save", 0) != 0) {
        EXPECT_EQ(line, a[i]) << c.path;  // every other line as it was
      }
    }
    // Code 32 is named "space" in the table.
    EXPECT_EQ(ValueIn(after, "input_player1_b"), "\"space\"");
  }
  // The NES file keeps its player 1 stick as a D-pad; the SNES file still has no user count;
  // the Mega Drive line written without blanks gets one on each side.
  EXPECT_EQ(ValueIn(ReadWholeFile(kNes), "input_player1_analog_dpad_mode"), "\"1\"");
  EXPECT_EQ(ValueIn(ReadWholeFile(kSnes), "input_max_users"), "-");
  std::string md = ReadWholeFile(kMegadrive);
  // The Mega Drive line written as key="1" is gone. It comes back with blanks around '=' and CRLF
  // on both sides.
  EXPECT_EQ(md.find("input_player1_a_btn=\"1\""), std::string::npos);
  EXPECT_NE(md.find("\r\ninput_player1_a_btn = \"1\"\r\n"), std::string::npos);
  // The file's first comment is still at the start.
  EXPECT_EQ(md.rfind("# Sega Mega Drive", 0), 0u);
}

TEST_F(RetroArchTabTest, LinesAreTrimmedWhereTheSaveRewritesThem) {
  // Blanks around a line, a comment, a blank line, a line without '=', a line with no name before
  // '=', and no final line end.
  WriteWholeFile(kNes,
                 "  input_player1_a=\"x\"  \r\n\t# keep me  \r\n   \r\nvideo_smooth  =\"a = b\"\r\n"
                 "input_player1_a_btn=\"nul\"\r\nno equals sign  \r\n=\"no name\"\r\nlast=\"1\"");
  Open();
  // Nothing was captured, but the save still rewrites every line that has a name as trimmed "name
  // = value". The other lines keep their blanks, and the last line gains no line end.
  ASSERT_TRUE(tab_->Save(false));
  EXPECT_EQ(ReadWholeFile(kNes),
            "input_player1_a = \"x\"\r\n\t# keep me  \r\n   \r\nvideo_smooth = \"a = b\"\r\n"
            "input_player1_a_btn = \"nul\"\r\nno equals sign  \r\n=\"no name\"\r\nlast = \"1\"");
}

// Player 1 takes pad index 1. After that, a control counts only on the label's player's own pad,
// or on a pad no player has yet.
TEST_F(RetroArchTabTest, AJoystickOfAnotherPlayerIsIgnoredSilently) {
  WriteWholeFile(kNes, SmallConfig());
  Open();
  EXPECT_TRUE(Joy(Label(1, kA), Released(1, kButton, 0, 0)));  // player 1 takes pad 2
  ASSERT_EQ(tab_->PlayerJoysticks[0], 1);
  struct Case {
    int label;
    JoystickEvent event;
    bool taken;
  } cases[] = {
      {Label(1, kB), Released(2, kButton, 1, 0), false},  // player 1: another pad
      {Label(2, kB), Released(1, kButton, 1, 0), false},  // player 2: player 1's pad
      {Label(2, kB), Released(0, kButton, 1, 0), true},   // player 2: a free pad
      {Label(2, kA), Released(2, kButton, 1, 0), false},  // player 2 now has pad 1
      {Label(1, kB), Released(1, kButton, 2, 0), true},   // player 1: their own pad
  };
  for (const Case& c : cases) {
    // A refused event leaves both the capture open and the label unchanged. The capture is stopped
    // before the next case.
    int before = L(c.label).tag;
    EXPECT_EQ(Joy(c.label, c.event), c.taken) << c.label;
    EXPECT_EQ(capture_.CaptureOpen(), !c.taken) << c.label;
    if (!c.taken) {
      EXPECT_EQ(L(c.label).tag, before);
    }
    capture_.StopBindingCapture();
  }
  EXPECT_TRUE(boxes_.shown.empty());
  // Player 2 took pad 0 in the third case.
  EXPECT_EQ(tab_->PlayerJoysticks[1], 0);
  // Clearing player 1's only joystick binding frees pad 2 for anyone.
  EXPECT_TRUE(Key(Label(1, kA), 27));
  EXPECT_TRUE(Key(Label(1, kB), 27));
  EXPECT_EQ(tab_->PlayerJoysticks[0], -1);
  // 11000000 is a control on pad index 1, which no player holds now.
  EXPECT_TRUE(tab_->JoystickAllowedForPlayer(11000000));
  // A press, or a release while the timer is off, is no capture.
  capture_.StartBindingCapture(*tab_, Label(1, kB));
  EXPECT_FALSE(tab_->JoystickCaptured(testing::MakeEvent(1, kButton, 0, 0, testing::kPress)));
  // With polling off, the timer counts as stopped, so even a release is not taken.
  captureHost_.polling = false;
  EXPECT_FALSE(tab_->JoystickCaptured(Released(1, kButton, 0, 0)));
}

// Code 27 captures as no binding: tag 0, an empty display name in the hint, and "nul" in the saved
// key.
TEST_F(RetroArchTabTest, TheClearKeyWritesTheTablesValueForNoKey) {
  Open();
  EXPECT_TRUE(Key(Label(1, kStart), 27));
  EXPECT_EQ(L(Label(1, kStart)).tag, 0);
  EXPECT_EQ(L(Label(1, kStart)).hint, "->\"nul\"");
  EXPECT_TRUE(boxes_.shown.empty());
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(ValueIn(ReadWholeFile(kNes), "input_player1_start"), "\"nul\"");

  // A table without a name for code 0: the message, then "nul" all the same.
  tables_.retroArchKeys.erase(tables_.retroArchKeys.begin());
  ASSERT_FALSE(LookupKeyName(tables_.retroArchKeys, 0).has_value());
  EXPECT_TRUE(Key(Label(1, kSelect), 27));
  // The tab shows kRefused but still writes "nul", so the key is cleared all the same.
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{kRefused});
  EXPECT_EQ(L(Label(1, kSelect)).hint, "->\"nul\"");
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(ValueIn(ReadWholeFile(kNes), "input_player1_select"), "\"nul\"");
}

// 255 has no name in the table. It is refused with the message, the capture stays open, the label
// keeps its loaded code and nothing is marked modified.
TEST_F(RetroArchTabTest, ARefusedKeyKeepsTheCaptureOpen) {
  Open();
  EXPECT_FALSE(Key(Label(1, kA), 255));
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{kRefused});
  EXPECT_TRUE(capture_.CaptureOpen());
  EXPECT_EQ(L(Label(1, kA)).tag, 10000001);
  EXPECT_FALSE(tab_->modified);
  capture_.StartBindingCapture(*tab_, Label(1, kA));  // a second click cancels
  EXPECT_FALSE(capture_.CaptureOpen());
  capture_.StartBindingCapture(*tab_, Label(1, kA));
  // A diagonal is refused in the same way and leaves the capture open.
  EXPECT_FALSE(tab_->JoystickCaptured(Released(0, kHat, 1, 0)));  // a diagonal
  EXPECT_TRUE(capture_.CaptureOpen());
  EXPECT_FALSE(tab_->modified);
}

// The host file is made read-only, so the save fails with one error naming the file, keeps
// modified set and leaves the bytes alone. Once the file is writable again, the same pending
// binding saves.
TEST_F(RetroArchTabTest, AFileThatCannotBeWrittenKeepsTheMark) {
  Open();
  std::string before = ReadWholeFile(kNes);
  chmod(Host(kNes).c_str(), 0444);
  EXPECT_TRUE(Key(Label(1, kA), 32));
  EXPECT_FALSE(tab_->Save(true));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
  EXPECT_NE(boxes_.shown[0].text.find(kNes), std::string::npos) << boxes_.shown[0].text;
  EXPECT_TRUE(tab_->modified);
  EXPECT_EQ(ReadWholeFile(kNes), before);
  chmod(Host(kNes).c_str(), 0644);
  ASSERT_TRUE(tab_->Save(true));  // the same bindings once it can
  EXPECT_EQ(ValueIn(ReadWholeFile(kNes), "input_player1_a"), "\"space\"");
}

TEST_F(RetroArchTabTest, BadFilesLoseNothing) {
  // 1 << 20 gives 1048576 x's between quotes, a value of 1 MiB.
  const std::string longValue = "\"" + std::string(1 << 20, 'x') + "\"";
  struct Case {
    const char* what;
    std::string text;
    std::string kept;  // comes back as it was
  } cases[] = {
      {"NUL bytes", std::string("# a\0b\nin\0put = \"1\"\n", 19) + SmallConfig(),
       std::string("# a\0b\nin\0put = \"1\"\n", 19)},
      {"a 1 MB line", SmallConfig() + "libretro_path = " + longValue + "\n",
       "\nlibretro_path = " + longValue + "\n"},
      {"no line end at the end", SmallConfig() + "video_smooth = \"true\"",
       "\nvideo_smooth = \"true\""},
  };
  // Each odd file must load without a message and take a pad binding. It must save with the same
  // line count and with its odd part intact.
  for (const Case& c : cases) {
    WriteWholeFile(kNes, c.text);
    Open();
    EXPECT_TRUE(boxes_.shown.empty()) << c.what;
    ASSERT_TRUE(tab_->saveEnabled) << c.what;
    // Pad index 3, button 5: player 2's _btn becomes "5" and their joypad_index becomes "3".
    EXPECT_TRUE(Joy(Label(2, kA), Released(3, kButton, 5, 0))) << c.what;
    ASSERT_TRUE(tab_->Save(true)) << c.what;
    EXPECT_TRUE(boxes_.shown.empty()) << c.what;
    std::string text = ReadWholeFile(kNes);
    EXPECT_EQ(SplitKeepingEnds(text).size(), SplitKeepingEnds(c.text).size()) << c.what;
    EXPECT_NE(text.find(c.kept), std::string::npos) << c.what;
    EXPECT_EQ(ValueIn(text, "input_player2_a_btn"), "\"5\"") << c.what;
    EXPECT_EQ(ValueIn(text, "input_player2_joypad_index"), "\"3\"") << c.what;
  }
}

// Player 2's b is set on a pad button. For each of these joypad_index values player 2 loads on pad
// 0, so "4" reads as 10000004.
TEST_F(RetroArchTabTest, AJoypadIndexThatIsNoNumberReadsAsTheFirstPad) {
  std::string t =
      With(SmallConfig(), "input_player2_b_btn = \"nul\"", "input_player2_b_btn = \"4\"");
  for (const char* index : {"\"two\"", "\"12\"", "\"-1\"", "", "two"}) {
    WriteWholeFile(kNes, With(t, "input_player2_joypad_index = \"1\"",
                              std::string("input_player2_joypad_index = ") + index));
    Open();
    EXPECT_EQ(L(Label(2, kB)).tag, 10000004) << index;
    EXPECT_EQ(tab_->PlayerJoysticks[1], 0) << index;
  }
}

// A file with no player keys still gets 16 unbound labels. A save with nothing bound only rewrites
// input_max_users. Once bindings exist, the save warns with the file and the keys it lacks, still
// clears modified, and appends nothing.
TEST_F(RetroArchTabTest, AFileWithoutPlayerKeysSaysWhatItCouldNotWrite) {
  const std::string text =
      "# nothing for the players\r\nvideo_smooth = \"false\"\r\ninput_max_users = \"4\"\r\n";
  WriteWholeFile(kNes, text);
  Open();
  EXPECT_TRUE(boxes_.shown.empty());
  ASSERT_EQ(tab_->labels.size(), 16u);
  EXPECT_EQ(L(0).tag, 0);
  EXPECT_EQ(L(0).hint, "->\"nul\"");
  ASSERT_TRUE(tab_->Save(true));  // nothing bound: nothing to warn about
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  // input_max_users now holds the player count. The device and other settings lines are not added.
  EXPECT_EQ(ReadWholeFile(kNes),
            "# nothing for the players\r\nvideo_smooth = \"false\"\r\n"
            "input_max_users = \"2\"\r\n");
  EXPECT_TRUE(Key(Label(1, kA), 32));
  EXPECT_TRUE(Joy(Label(1, kB), Released(0, kButton, 2, 0)));
  ASSERT_TRUE(tab_->Save(true));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Warning);
  EXPECT_NE(boxes_.shown[0].text.find(kNes), std::string::npos);
  EXPECT_NE(boxes_.shown[0].text.find("input_player1_a"), std::string::npos);
  EXPECT_NE(boxes_.shown[0].text.find("input_player1_b_btn"), std::string::npos);
  EXPECT_FALSE(tab_->modified);
  // Still three lines: missing keys are reported, not appended.
  EXPECT_EQ(SplitKeepingEnds(ReadWholeFile(kNes)).size(), 3u);
}

// For a function whose key value is unreadable, a readable _btn takes the label. A known name
// without quotes still reads as its key.
TEST_F(RetroArchTabTest, AKeyRetroArchCannotReadGivesWayToTheJoypad) {
  std::string t = SmallConfig();
  t = With(t, "input_player1_a = \"nul\"", "input_player1_a = \"bogus\"");
  t = With(t, "input_player1_b = \"nul\"", "input_player1_b = \"bogus\"");
  t = With(t, "input_player1_a_btn = \"nul\"", "input_player1_a_btn = \"6\"");
  t = With(t, "input_player1_up = \"nul\"", "input_player1_up = up");
  WriteWholeFile(kNes, t);
  Open();
  EXPECT_EQ(L(Label(1, kA)).tag, 10000006);
  // b and its _btn and _axis give nothing usable, so the tag is 0 and the hint keeps the raw text.
  EXPECT_EQ(L(Label(1, kB)).tag, 0);
  EXPECT_EQ(L(Label(1, kB)).hint, "->\"bogus\"");
  EXPECT_EQ(L(Label(1, kUp)).tag, 38);  // without quotes
  EXPECT_EQ(L(Label(1, kUp)).hint, InputDisplayName(38) + "->up");
}

TEST_F(RetroArchTabTest, TheAdvancedListShowsAndStoresTheHotKeys) {
  Open();
  // One row per line of tables_.retroArchUi, in that order. Each row's label is its key, and its
  // code comes from the file's hot key lines.
  std::vector<AdvancedRow> rows = tab_->AdvancedRows();
  ASSERT_EQ(rows.size(), tables_.retroArchUi.size());
  auto find = [&](const std::string& key) {
    return std::find_if(rows.begin(), rows.end(),
                        [&](const AdvancedRow& r) { return r.key == key; });
  };
  EXPECT_EQ(rows[0].key, "input_enable_hotkey");
  EXPECT_EQ(rows[0].label, "input_enable_hotkey");
  EXPECT_EQ(rows[0].code, 0);
  EXPECT_EQ(find("input_pause_toggle")->code, 'P');
  EXPECT_EQ(find("input_menu_toggle")->code, 112);
  // No hot key row is limited to analog input.
  for (const AdvancedRow& r : rows) EXPECT_FALSE(r.analogOnly) << r.key;

  // As the dialog leaves them.
  auto set = [&](const std::string& key, int code) {
    find(key)->code = code;
    find(key)->changed = true;
  };
  set("input_enable_hotkey", 10000008);  // a button
  set("input_menu_toggle", 10010103);    // an axis, negative
  set("input_save_state", 10010203);     // an axis taken whole
  set("input_load_state", 32);
  set("input_reset", 0);
  // Storing sets modified. The save writes each changed row under its key, _btn or _axis and sets
  // the other two to "nul"; the "-3" axis values show this.
  tab_->StoreAdvancedRows(rows);
  EXPECT_TRUE(tab_->modified);
  ASSERT_TRUE(tab_->Save(true));
  std::string text = ReadWholeFile(kNes);
  struct Expect {
    const char *key, *value;
  } expected[] = {
      {"input_enable_hotkey", "\"nul\""},
      {"input_enable_hotkey_btn", "\"8\""},
      {"input_enable_hotkey_axis", "\"nul\""},
      {"input_menu_toggle", "\"nul\""},
      {"input_menu_toggle_btn", "\"nul\""},
      {"input_menu_toggle_axis", "\"-3\""},
      {"input_save_state_axis", "\"-3\""},
      {"input_load_state", "\"space\""},
      {"input_reset", "\"nul\""},
      {"input_pause_toggle", "\"p\""},
  };
  for (const Expect& e : expected) EXPECT_EQ(ValueIn(text, e.key), e.value) << e.key;
  // What the list stored reads back on the next load (hot keys on the first joystick).
  tab_->SystemPicked(0);
  // Reloading system 0 reads the saved values back. The whole axis on input_save_state is not
  // checked, since it returns as one direction.
  rows = tab_->AdvancedRows();
  EXPECT_EQ(find("input_enable_hotkey")->code, 10000008);
  EXPECT_EQ(find("input_menu_toggle")->code, 10010103);
  EXPECT_EQ(find("input_load_state")->code, 32);
}

// RetroArch's keyboard names: the list of /etc/retroarch.cfg (Debian's retroarch 1.14.0,
// "Keyboard input. Will recognize letters ("a" to "z") and the following special keys"),
// then the names its input_config_key_map (input/input_keymaps.c) adds for keys that list
// leaves out: f13 to f15, the Windows keys, the menu key and the key left of Z on ISO
// keyboards. tests/retroarch checks each against the real program.
const char* const kRetroArchKeyNames[] = {
    "left", "right", "up", "down", "enter", "kp_enter", "tab", "insert", "del", "end", "home",
    "rshift", "shift", "ctrl", "alt", "space", "escape", "add", "subtract", "kp_plus", "kp_minus",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "num0", "num1",
    "num2", "num3", "num4", "num5", "num6", "num7", "num8", "num9", "pageup", "pagedown", "keypad0",
    "keypad1", "keypad2", "keypad3", "keypad4", "keypad5", "keypad6", "keypad7", "keypad8",
    "keypad9", "period", "capslock", "numlock", "backspace", "multiply", "divide", "print_screen",
    "scroll_lock", "tilde", "backquote", "pause", "quote", "comma", "minus", "slash", "semicolon",
    "equals", "leftbracket", "backslash", "rightbracket", "kp_period", "kp_equals", "rctrl", "ralt",
    // input_keymaps.c
    "f13", "f14", "f15", "lsuper", "rsuper", "menu", "oem102",
    // and "nul", which binds nothing
    "nul"};

// RetroArch 1.14.0's hot keys: the keys of its retroarch.cfg (as the program writes it with
// config_save_on_exit) that have _btn and _axis companions and belong to no player.
const char* const kRetroArchHotKeys[] = {"input_ai_service",
                                         "input_audio_mute",
                                         "input_cheat_index_minus",
                                         "input_cheat_index_plus",
                                         "input_cheat_toggle",
                                         "input_close_content",
                                         "input_desktop_menu_toggle",
                                         "input_disk_eject_toggle",
                                         "input_disk_next",
                                         "input_disk_prev",
                                         "input_enable_hotkey",
                                         "input_exit_emulator",
                                         "input_fps_toggle",
                                         "input_frame_advance",
                                         "input_game_focus_toggle",
                                         "input_grab_mouse_toggle",
                                         "input_hold_fast_forward",
                                         "input_hold_slowmotion",
                                         "input_load_state",
                                         "input_menu_toggle",
                                         "input_movie_record_toggle",
                                         "input_netplay_fade_chat_toggle",
                                         "input_netplay_game_watch",
                                         "input_netplay_host_toggle",
                                         "input_netplay_ping_toggle",
                                         "input_osk_toggle",
                                         "input_overlay_next",
                                         "input_pause_toggle",
                                         "input_recording_toggle",
                                         "input_reset",
                                         "input_rewind",
                                         "input_runahead_toggle",
                                         "input_save_state",
                                         "input_screenshot",
                                         "input_shader_next",
                                         "input_shader_prev",
                                         "input_shader_toggle",
                                         "input_state_slot_decrease",
                                         "input_state_slot_increase",
                                         "input_streaming_toggle",
                                         "input_toggle_fast_forward",
                                         "input_toggle_fullscreen",
                                         "input_toggle_slowmotion",
                                         "input_toggle_statistics",
                                         "input_toggle_vrr_runloop",
                                         "input_volume_down",
                                         "input_volume_up"};

// Every key-name line of the shipped table must be quoted, must name a letter or one of the listed
// keys, and must appear only once. Every line of the hot key list must name a RetroArch hot key.
TEST(ShippedRetroArchTables, NameOnlyKeysAndHotKeysRetroArchKnows) {
  TempDrives drives;  // Z: is / here
  KeyNameTables t = LoadKeyNameTables(
      IncludeTrailingBackslash(WindowsPath(testing::SourceDir() + "/data/StickwellSettings")));
  std::set<std::string> names;
  for (const char* n : kRetroArchKeyNames) names.insert(n);
  for (char c = 'a'; c <= 'z'; ++c) names.insert(std::string(1, c));
  ASSERT_FALSE(t.retroArchKeys.empty());
  std::set<std::string> seen;
  for (const std::string& line : t.retroArchKeys) {
    // The part before '=' is the quoted name.
    std::string name = line.substr(0, line.find('='));
    ASSERT_GE(name.size(), 3u) << line;
    EXPECT_EQ(name.front(), '"') << line;
    EXPECT_EQ(name.back(), '"') << line;
    std::string bare = name.substr(1, name.size() - 2);
    EXPECT_TRUE(names.count(bare)) << "not a RetroArch key name: " << line;
    EXPECT_TRUE(seen.insert(bare).second) << "twice: " << line;
  }
  std::set<std::string> hot(std::begin(kRetroArchHotKeys), std::end(kRetroArchHotKeys));
  ASSERT_FALSE(t.retroArchUi.empty());
  for (const std::string& line : t.retroArchUi)
    EXPECT_TRUE(hot.count(Trim(line))) << "not a RetroArch hot key: " << line;
  // Every save unbinds it (the frontend ends the emulator): the list does not offer it.
  EXPECT_EQ(std::count(t.retroArchUi.begin(), t.retroArchUi.end(), "input_exit_emulator"), 0);
}

}  // namespace
}  // namespace stickwell

namespace stickwell {
namespace {

// Each file is already as a save leaves it, because SettledSettings is appended. It must come back
// byte for byte, with or without the advanced rows stored, even when a function holds both a key
// and a pad bind, or a key the table cannot name.
TEST_F(RetroArchTabTest, ASaveWithNothingChangedKeepsWhatRetroArchHolds) {
  struct Case {
    const char* what;
    std::string text;
    bool openAdvanced;  // "Config Avancée", then OK with no change
  } cases[] = {
      {"a key and a pad button on one function",
       "input_player1_a = \"x\"\ninput_player1_a_btn = \"0\"\ninput_player1_a_axis = \"nul\"\n"
       "input_player1_joypad_index = \"2\"\n",
       false},
      {"a hot key on a key and a pad button",
       "input_menu_toggle = \"f1\"\ninput_menu_toggle_btn = \"10\"\n"
       "input_menu_toggle_axis = \"nul\"\ninput_player1_joypad_index = \"0\"\n",
       true},
      {"player entries that are no binds",
       "input_player1_mouse_index = \"1\"\ninput_player2_device_reservation_type = \"2\"\n"
       "input_player2_reserved_device = \"045e:028e \"\ninput_player2_joypad_index = \"3\"\n"
       "input_player2_a = \"z\"\ninput_player2_a_btn = \"nul\"\ninput_player2_a_axis = \"nul\"\n",
       false},
      {"a key RetroArch reads that our table does not name",
       "input_player1_b = \"kp_equals\"\ninput_player1_b_btn = \"nul\"\n"
       "input_player1_b_axis = \"nul\"\n",
       true},
  };
  for (const Case& c : cases) {
    const std::string text = c.text + SettledSettings();
    WriteWholeFile(kNes, text);
    Open();
    // Stores the rows unchanged, which is what OK in the advanced dialog does with no edit.
    if (c.openAdvanced) tab_->StoreAdvancedRows(tab_->AdvancedRows());
    ASSERT_TRUE(tab_->Save(true)) << c.what;
    // Byte equality also shows that no line was reformatted.
    EXPECT_EQ(ReadWholeFile(kNes), text) << c.what;
    EXPECT_TRUE(boxes_.shown.empty()) << c.what << ": " << boxes_.Texts().front();
  }
}

// The RetroArch-made file loads and is saved after an unchanged advanced list. It must come back
// identical with no message.
TEST_F(RetroArchTabTest, AFileRetroArchSavedComesBackByteForByte) {
  const std::string fixture = TwoPadsFixture();
  ASSERT_GT(fixture.size(), 50000u);
  WriteWholeFile(kNes, fixture);
  Open();
  EXPECT_EQ(L(Label(1, kA)).tag, 'X');            // the key shows; its pad bind stays behind it
  EXPECT_EQ(L(Label(2, kA)).tag, 11000001);       // player 2's pad is the second
  EXPECT_EQ(L(Label(2, kSelect)).tag, 0);         // kp_equals
  tab_->StoreAdvancedRows(tab_->AdvancedRows());  // the advanced list, OK with no change
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(ReadWholeFile(kNes), fixture);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
}

// Each case starts from the RetroArch-made file, rebinds one label and saves. Only the function's
// key, _btn and _axis lines may change: the new binding takes one of them and the other two become
// "nul".
TEST_F(RetroArchTabTest, OneLabelChangedChangesOnlyItsFunction) {
  const std::string fixture = TwoPadsFixture();
  struct Case {
    const char* what;
    int label;
    int code;  // a key, or a control of the player's own pad
    const char *function, *key, *btn, *axis;
  } cases[] = {
      {"a key over a key and a pad button", Label(1, kA), 'E', "input_player1_a", "\"e\"",
       "\"nul\"", "\"nul\""},
      {"a pad button over a key and a pad button", Label(1, kStart), 10000003,
       "input_player1_start", "\"nul\"", "\"3\"", "\"nul\""},
      {"a stick over a pad button", Label(2, kB), 11010100, "input_player2_b", "\"nul\"", "\"nul\"",
       "\"-0\""},
      {"a key over a key our table does not name", Label(2, kSelect), 'Q', "input_player2_select",
       "\"a\"", "\"nul\"", "\"nul\""},
  };
  for (const Case& c : cases) {
    WriteWholeFile(kNes, fixture);
    Open();
    if (IsJoystickCode(c.code)) {
      // A pad code is replayed as a release of the same control, so it goes through the joystick
      // capture path.
      JoystickControl control = UnpackJoystickCode(c.code);
      ASSERT_TRUE(Joy(c.label, Released(control.joystick, static_cast<int>(control.kind),
                                        control.index, control.sub)))
          << c.what;
    } else {
      ASSERT_TRUE(Key(c.label, c.code)) << c.what;
    }
    ASSERT_TRUE(tab_->Save(true)) << c.what;
    const std::string after = ReadWholeFile(kNes);
    std::vector<std::string> a = SplitKeepingEnds(fixture), b = SplitKeepingEnds(after);
    ASSERT_EQ(b.size(), a.size()) << c.what;
    const std::string f = c.function;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      // The key of any changed line must belong to this function.
      std::string key = Trim(b[i].substr(0, b[i].find('=')));
      EXPECT_TRUE(key == f || key == f + "_btn" || key == f + "_axis")
          << c.what << ": " << a[i] << " became " << b[i];
    }
    EXPECT_EQ(ValueIn(after, f), c.key) << c.what;
    EXPECT_EQ(ValueIn(after, f + "_btn"), c.btn) << c.what;
    EXPECT_EQ(ValueIn(after, f + "_axis"), c.axis) << c.what;
    EXPECT_TRUE(boxes_.shown.empty()) << c.what << ": " << boxes_.Texts().front();
  }
}

// Hot keys are captured through AdvancedConfig. The first pad control gives its pad to player 1,
// and the saved joypad_index follows. On reload the hot key reads on that pad, and a control on
// another pad is ignored.
TEST_F(RetroArchTabTest, AHotKeyOnAPadIsReadOnPlayerOnesPad) {
  WriteWholeFile(kNes, SmallConfig());  // no pad bound
  Open();
  auto captureHotKey = [&](const std::string& key, const JoystickEvent& e) {
    const int clearKey = capture_.clearKey();  // the model keeps a reference to it
    // The model gets the tab's converters, so its captures are checked and converted as the tab's
    // own are.
    AdvancedConfig model(captureHost_, hook_, boxes_, clearKey, tab_->AdvancedKeyConverter(),
                         tab_->AdvancedJoystickConverter());
    model.rows = tab_->AdvancedRows();
    for (size_t i = 0; i < model.rows.size(); ++i)
      if (model.rows[i].key == key) model.SelectRow(static_cast<int>(i));
    model.DoubleClick();
    bool taken = model.JoystickCaptured(e);
    model.EndRowCapture();
    tab_->StoreAdvancedRows(model.rows);
    return taken;
  };
  auto codeOf = [&](const std::string& key) {
    for (const AdvancedRow& r : tab_->AdvancedRows())
      if (r.key == key) return r.code;
    // -1 stands for a key that has no row.
    return -1;
  };
  ASSERT_TRUE(captureHotKey("input_menu_toggle", Released(1, kButton, 4, 0)));  // pad 2
  EXPECT_EQ(codeOf("input_menu_toggle"), 11000004);
  // Player 1 had no pad, and the hot key capture gave them pad index 1.
  EXPECT_EQ(tab_->PlayerJoysticks[0], 1);
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(ValueIn(ReadWholeFile(kNes), "input_menu_toggle_btn"), "\"4\"");
  EXPECT_EQ(ValueIn(ReadWholeFile(kNes), "input_player1_joypad_index"), "\"1\"");
  tab_->SystemPicked(0);
  EXPECT_EQ(codeOf("input_menu_toggle"), 11000004);
  // Player 1 on that pad: another pad's control is ignored, the capture goes on.
  EXPECT_FALSE(captureHotKey("input_save_state", Released(0, kButton, 2, 0)));
  EXPECT_EQ(codeOf("input_save_state"), 0);
  EXPECT_TRUE(captureHotKey("input_save_state", Released(1, kButton, 2, 0)));
  EXPECT_EQ(codeOf("input_save_state"), 11000002);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
}

// UTF-16 text, with either byte order mark or none, is refused. The load error shows, there are no
// labels, neither save writes, and the file's bytes are untouched.
TEST_F(RetroArchTabTest, AFileThatIsNotTextIsRefusedAndLeftAsItIs) {
  // Each byte is paired with a NUL, the NUL first when big is set. With mark, the matching byte
  // order mark, FE FF or FF FE, comes first.
  auto wide = [](const std::string& text, bool big, bool mark) {
    std::string out = mark ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char c : text) {
      if (big) out += '\0';
      out += c;
      if (!big) out += '\0';
    }
    return out;
  };
  const std::string text = SmallConfig();
  for (const std::string& bytes :
       {wide(text, false, true), wide(text, true, true), wide(text, false, false)}) {
    WriteWholeFile(kNes, bytes);
    boxes_.shown.clear();
    Open();
    ASSERT_EQ(boxes_.Texts(),
              std::vector<std::string>{Ansi("Impossible de charger le fichier core\r") + kNes});
    EXPECT_TRUE(tab_->labels.empty());
    EXPECT_FALSE(tab_->Save(true));
    EXPECT_FALSE(tab_->Save(false));
    EXPECT_EQ(ReadWholeFile(kNes), bytes);
  }
}

}  // namespace
}  // namespace stickwell
