// The real RetroArch reads what the RetroArch tab writes: a saved configuration file, every key
// name of the shipped table, every form of joypad value; and the sample box's files hold only
// keys RetroArch knows, with binds it reads.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "common/files.h"
#include "common/hook_bridge.h"
#include "common/joystick.h"
#include "common/key_name_table.h"
#include "common/keyboard_layout.h"
#include "common/winpath.h"
#include "core/capture.h"
#include "core/retroarch_tab.h"
#include "fake_capture_host.h"
#include "retroarch_runner.h"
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
using testing::RetroArchRun;
using testing::RunRetroArchOnConfig;

const char kNes[] = "D:\\DEVUDED\\Emulators\\RetroArch\\config\\nes.cfg";
const char* const kFunctions[] = {"a",  "b",  "x",     "y",      "l",  "r",    "l2",   "r2",
                                  "l3", "r3", "start", "select", "up", "down", "left", "right"};

std::string Describe(const RetroArchRun& run) {
  std::string said = run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
  return "exit status " + std::to_string(run.exitStatus) + (run.timedOut ? " (timed out)" : "") +
         ", RetroArch said:\n" + said;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The entries of the players in ourText that RetroArch saved otherwise, binds or not (its
// pads, mice, analog modes), as "key: ours -> saved".
std::vector<std::string> PlayerEntryMismatches(const std::string& ourText,
                                               const RetroArchRun& run) {
  std::vector<std::string> mismatches;
  for (const auto& [key, value] : testing::RetroArchConfigValues(ourText)) {
    if (key.rfind("input_player", 0) != 0) continue;
    auto saved = run.values.find(key);
    std::string theirs = saved == run.values.end() ? "(missing)" : saved->second;
    if (theirs != value) mismatches.push_back(key + ": " + value + " -> " + theirs);
  }
  return mismatches;
}

class RealRetroArch : public ::testing::Test, protected testing::TabFixture {
 protected:
  void SetUp() override {
    if (testing::FindRetroArch().empty())
      GTEST_SKIP() << "no retroarch binary (Debian package retroarch)";
    drives_.CopySampleBox('d');
    std::string program = drives_.InstallProgram(
        'c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\nnbPlayers=2\r\n");
    LoadProgram(program);
    tab_ = std::make_unique<RetroArchTab>(ctx_, profile_, layouts_);
    tab_->FillSystemList();
  }
  RetroArchRun Run(const std::string& text) {
    RetroArchRun run = RunRetroArchOnConfig(text);
    if (!run.skipped.empty()) ADD_FAILURE() << run.skipped;
    return run;
  }
  int LabelOf(const std::string& function) {
    auto& names = tab_->RetroArchFunctionNames;
    return static_cast<int>(std::find(names.begin(), names.end(), function) - names.begin());
  }
  bool Capture(const std::string& function, const JoystickEvent& e) {
    int label = LabelOf(function);
    capture_.StartBindingCapture(*tab_, label);
    tab_->ShowPlayerLabels(tab_->labels[static_cast<size_t>(label)].player);
    return tab_->JoystickCaptured(e);
  }
  bool Capture(const std::string& function, int key) {
    return CaptureKey(*tab_, LabelOf(function), key);
  }

  TargetProfile profile_{"C:\\S\\StickwellSettings\\RetroArch.ini"};
  std::unique_ptr<RetroArchTab> tab_;
};

TEST_F(RealRetroArch, ReadsBackEveryBindTheTabSaved) {
  ASSERT_TRUE(Capture("input_player1_a", 32));                               // a key
  ASSERT_TRUE(Capture("input_player1_left", Released(0, kAxis, 0, 1)));      // stick left
  ASSERT_TRUE(Capture("input_player1_up", Released(0, kHat, 0, 0)));         // hat up
  ASSERT_TRUE(Capture("input_player1_b", Released(0, kButton, 9, 0)));       // button 10
  ASSERT_TRUE(Capture("input_player2_start", Released(1, kButton, 11, 0)));  // player 2's pad
  std::vector<AdvancedRow> rows = tab_->AdvancedRows();
  const std::pair<const char*, int> hotKeys[] = {
      {"input_menu_toggle", 10000010},  // a hot key on a button
      {"input_save_state", 113},        // F2
      {"input_rewind", 10010201},       // an axis, as the dialog takes it
  };
  for (AdvancedRow& r : rows)
    for (const auto& [key, code] : hotKeys)
      if (r.key == key) {
        r.code = code;
        r.changed = true;
      }
  tab_->StoreAdvancedRows(rows);
  ASSERT_TRUE(tab_->Save(true));
  ASSERT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  const std::string ours = ReadWholeFile(kNes);

  RetroArchRun run = Run(ours);
  ASSERT_TRUE(run.completed) << Describe(run);
  int compared = 0;
  EXPECT_EQ(Joined(testing::RetroArchBindMismatches(ours, run, &compared)), "");
  EXPECT_GT(compared, 16 * 25 * 3);  // every player's binds and the hot keys
  // What was captured is among them, as written.
  std::map<std::string, std::string> saved = run.values;
  EXPECT_EQ(saved["input_player1_a"], "\"space\"");
  EXPECT_EQ(saved["input_player1_left_axis"], "\"-0\"");
  EXPECT_EQ(saved["input_player1_up_btn"], "\"h0up\"");
  EXPECT_EQ(saved["input_player1_b_btn"], "\"9\"");
  EXPECT_EQ(saved["input_player2_start_btn"], "\"11\"");
  EXPECT_EQ(saved["input_menu_toggle_btn"], "\"10\"");
  EXPECT_EQ(saved["input_save_state"], "\"f2\"");
  EXPECT_EQ(saved["input_rewind_axis"], "\"-1\"");
  // The settings the save set, and what it kept.
  EXPECT_EQ(saved["input_player1_joypad_index"], "\"0\"");
  EXPECT_EQ(saved["input_player2_joypad_index"], "\"1\"");
  EXPECT_EQ(saved["input_player1_analog_dpad_mode"], "\"1\"");
  EXPECT_EQ(saved["input_max_users"], "\"2\"");
}

TEST_F(RealRetroArch, ReadsEveryKeyOfTheShippedTable) {
  std::string text;
  std::vector<std::pair<std::string, std::string>> written;  // key, name
  std::set<int> codes;
  std::set<std::string> firsts;
  int slot = 0;
  for (const std::string& line : tables_.retroArchKeys) {
    std::string name = line.substr(0, line.find('='));
    if (codes.insert(LookupKeyCode(tables_.retroArchKeys, name)).second) firsts.insert(name);
    ASSERT_LT(slot, 16 * 16);
    std::string key = "input_player" + std::to_string(slot / 16 + 1) + "_" + kFunctions[slot % 16];
    text += key + " = " + name + "\n";
    written.emplace_back(key, name);
    ++slot;
  }
  RetroArchRun run = Run(text);
  ASSERT_TRUE(run.completed) << Describe(run);
  std::set<std::string> names;
  for (const std::string& line : tables_.retroArchKeys)
    names.insert(line.substr(0, line.find('=')));
  for (const auto& [key, name] : written) {
    const std::string& back = run.values[key];
    if (firsts.count(name))
      EXPECT_EQ(back, name) << key;  // what a save writes comes back as written
    else
      EXPECT_TRUE(names.count(back) && back != "\"nul\"") << name << " read as " << back;
  }
}

TEST_F(RealRetroArch, ReadsEveryFormOfJoypadValue) {
  const int codes[] = {10000000, 10000015, 10000099, 10010000, 10010100, 10010011, 10010199,
                       10010211, 10020000, 10020002, 10020004, 10020006, 10020304, 10020906};
  std::string text;
  std::map<std::string, std::string> expected;
  int slot = 0;
  for (int code : codes) {
    int c = code;
    std::string v = tab_->RetroArchJoyToValue(c);
    ASSERT_EQ(c, code) << v;
    bool axis = v[1] == '+' || v[1] == '-';
    std::string key =
        "input_player1_" + std::string(kFunctions[slot++]) + (axis ? "_axis" : "_btn");
    text += key + " = " + v + "\n";
    expected[key] = v;
  }
  RetroArchRun run = Run(text);
  ASSERT_TRUE(run.completed) << Describe(run);
  for (const auto& [key, value] : expected) EXPECT_EQ(run.values[key], value) << key;
}

// Keys the default configuration of Debian's package documents ("# key = ..." or "key = ..."):
// some, such as input_libretro_device_p1, RetroArch reads but no longer writes by itself.
std::set<std::string> DocumentedKeys() {
  std::set<std::string> keys;
  std::ifstream in("/etc/retroarch.cfg");
  const std::regex line(R"(^#?\s*([a-z0-9_]+)\s*=)");
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) keys.insert(m[1]);
  }
  return keys;
}

TEST_F(RealRetroArch, TheSampleFilesHoldKeysRetroArchKnowsAndBindsItReads) {
  // What RetroArch writes by itself is what it reads.
  RetroArchRun own = Run("");
  ASSERT_TRUE(own.completed) << Describe(own);
  std::set<std::string> known;
  for (const auto& [key, value] : own.values) known.insert(key);
  ASSERT_GT(known.size(), 1000u);
  std::set<std::string> documented = DocumentedKeys();
  // Documented for users 1 to 8; RetroArch has 16.
  const std::regex device(R"(input_libretro_device_p([1-9]|1[0-6]))");
  bool documentsDevices = documented.count("input_libretro_device_p1") > 0;

  for (const char* system : {"nes", "snes", "megadrive", "pcengine"}) {
    const std::string path =
        std::string("D:\\DEVUDED\\Emulators\\RetroArch\\config\\") + system + ".cfg";
    const std::string text = ReadWholeFile(path);
    for (const auto& [key, value] : testing::RetroArchConfigValues(text)) {
      bool ok = known.count(key) || documented.count(key) ||
                (documentsDevices && std::regex_match(key, device));
      EXPECT_TRUE(ok) << system << ": RetroArch knows no " << key;
    }
    RetroArchRun run = Run(text);
    ASSERT_TRUE(run.completed) << system << ": " << Describe(run);
    int compared = 0;
    // The Mega Drive file has a line written by hand without blanks around "=", which
    // RetroArch does not read: it takes a key only when a blank follows it.
    EXPECT_EQ(Joined(testing::RetroArchBindMismatches(text, run, &compared)),
              std::string(system) == "megadrive" ? "input_player1_a_btn: \"1\" -> \"nul\"\n" : "")
        << system;
    EXPECT_GT(compared, 1000) << system;
  }
}

// The files the wizard wrote in the end-to-end tests: RetroArch reads back every bind.
TEST_F(RealRetroArch, ReadsBackEveryBindTheWizardWrote) {
  for (const char* run : {"wizard-borne", "wizard-manette"})
    for (const char* system : {"nes", "snes", "megadrive", "pcengine"}) {
      const std::string name = std::string(run) + "/" + system + ".cfg";
      const std::string text =
          testing::TempDrives::ReadHostFile(testing::SourceDir() + "/tests/e2e/expected/" + name);
      RetroArchRun back = Run(text);
      ASSERT_TRUE(back.completed) << name << ": " << Describe(back);
      int compared = 0;
      EXPECT_EQ(Joined(testing::RetroArchBindMismatches(text, back, &compared)), "") << name;
      EXPECT_GT(compared, 1000) << name;
      // The players' pads and mice too: none was left "nul", which RetroArch reads as 0.
      EXPECT_EQ(Joined(PlayerEntryMismatches(text, back)), "") << name;
    }
}

// A file RetroArch saved itself (its defaults, keys and pad binds side by side for two
// players, a hot key on a pad button), saved by the tab with nothing changed and with one label
// changed: RetroArch reads back every bind as it held it, but for that label's function.
TEST_F(RealRetroArch, ReadsBackItsOwnFileThroughOurSaves) {
  const std::string fixture = testing::TempDrives::ReadHostFile(
      testing::SourceDir() + "/tests/retroarch/fixtures/two-pads.cfg");
  struct Case {
    const char* what;
    bool change;  // player 1's "a" to the third button of their pad
  } cases[] = {{"nothing changed", false}, {"one label changed", true}};
  for (const Case& c : cases) {
    WriteWholeFile(kNes, fixture);
    tab_->SystemPicked(0);
    if (c.change) {
      ASSERT_TRUE(Capture("input_player1_a", Released(0, kButton, 2, 0)));
    }
    ASSERT_TRUE(tab_->Save(true)) << c.what;
    const std::string ours = ReadWholeFile(kNes);
    RetroArchRun run = Run(ours);
    ASSERT_TRUE(run.completed) << c.what << ": " << Describe(run);
    int compared = 0;
    EXPECT_EQ(Joined(testing::RetroArchBindMismatches(ours, run, &compared)), "") << c.what;
    EXPECT_GT(compared, 16 * 36 * 4) << c.what;
    EXPECT_EQ(Joined(PlayerEntryMismatches(ours, run)), "") << c.what;
    std::map<std::string, std::string> saved = run.values;
    EXPECT_EQ(saved["input_player1_a"], c.change ? "\"nul\"" : "\"x\"") << c.what;
    EXPECT_EQ(saved["input_player1_a_btn"], c.change ? "\"2\"" : "\"0\"") << c.what;
    const std::pair<const char*, const char*> kept[] = {
        {"input_player1_b", "\"z\""},
        {"input_player1_b_btn", "\"1\""},
        {"input_player1_left_axis", "\"-0\""},
        {"input_player1_up_btn", "\"h0up\""},
        {"input_player2_a_btn", "\"1\""},
        {"input_player2_right_axis", "\"+0\""},
        {"input_player2_select", "\"kp_equals\""},
        {"input_player1_joypad_index", "\"0\""},
        {"input_player2_joypad_index", "\"1\""},
        {"input_player10_joypad_index", "\"9\""},
        {"input_player16_mouse_index", "\"15\""},
        {"input_menu_toggle", "\"f1\""},
        {"input_menu_toggle_btn", "\"10\""},
    };
    for (const auto& [key, value] : kept) EXPECT_EQ(saved[key], value) << c.what << " " << key;
  }
}

TEST_F(RealRetroArch, ASaveMakesALineWithoutBlanksReadable) {
  ASSERT_TRUE(tab_->SystemPicked(2));
  ASSERT_EQ(tab_->RetroArchConfigLines.size(), tab_->RetroArchBindings.entries().size());
  const char kMegadrive[] = "D:\\DEVUDED\\Emulators\\RetroArch\\config\\megadrive.cfg";
  ASSERT_NE(ReadWholeFile(kMegadrive).find("\r\ninput_player1_a_btn=\"1\"\r\n"), std::string::npos);
  ASSERT_TRUE(tab_->Save(true));
  const std::string ours = ReadWholeFile(kMegadrive);
  RetroArchRun run = Run(ours);
  ASSERT_TRUE(run.completed) << Describe(run);
  EXPECT_EQ(Joined(testing::RetroArchBindMismatches(ours, run)), "");
  EXPECT_EQ(run.values["input_player1_a_btn"], "\"1\"");
}

}  // namespace
}  // namespace stickwell
