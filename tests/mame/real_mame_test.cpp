// The real MAME reads every token our converters write: each key of the shipped table and
// each form of joystick token, in a controller file, without dropping any.
#include <gtest/gtest.h>

#include <set>

#include "common/files.h"
#include "common/input_code.h"
#include "common/key_name_table.h"
#include "common/keyboard_layout.h"
#include "core/mame_tokens.h"
#include "mame_runner.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::MameControllerFile;
using testing::MameRun;
using testing::RunMameWithController;
using Kind = JoystickControlKind;
using Ports = std::vector<std::pair<std::string, std::string>>;

KeyNameTable ShippedMameKeys() {
  testing::TempDrives drives;  // Z: is / here
  return LoadKeyNameTable(
             WindowsPath(testing::SourceDir() + "/data/StickwellSettings/MKey2Vkey.txt"), false)
      .lines;
}

// Input types of MAME's "default" system, each with a standard sequence of its own.
std::vector<std::string> PortTypes() {
  std::vector<std::string> types;
  for (int player = 1; player <= 10; ++player)
    for (int button = 1; button <= 16; ++button)
      types.push_back("P" + std::to_string(player) + "_BUTTON" + std::to_string(button));
  return types;
}

Ports OnePortEach(const std::vector<std::string>& tokens) {
  std::vector<std::string> types = PortTypes();
  Ports ports;
  for (size_t i = 0; i < tokens.size() && i < types.size(); ++i)
    ports.push_back({types[i], tokens[i]});
  return ports;
}

// What to show when a run went wrong: how it ended and what MAME said, the report aside.
std::string Describe(const MameRun& run) {
  std::string said;
  for (size_t at = 0; at < run.output.size();) {
    size_t end = run.output.find('\n', at);
    if (end == std::string::npos) end = run.output.size();
    std::string line = run.output.substr(at, end - at);
    if (line.rfind("STICKWELL_", 0) != 0) said += line + "\n";
    at = end + 1;
  }
  return "exit status " + std::to_string(run.exitStatus) + (run.timedOut ? " (timed out)" : "") +
         ", MAME said:\n" + said.substr(said.size() > 4000 ? said.size() - 4000 : 0);
}

class RealMame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::FindMame().empty()) GTEST_SKIP() << "no mame binary (Debian package mame)";
  }
};

TEST_F(RealMame, ReadsEveryKeyOfTheShippedTable) {
  std::vector<std::string> tokens;
  for (const std::string& line : ShippedMameKeys())
    tokens.push_back(line.substr(0, line.find('=')));
  ASSERT_LE(tokens.size(), PortTypes().size());
  Ports ports = OnePortEach(tokens);

  MameRun run = RunMameWithController(MameControllerFile(ports));
  ASSERT_TRUE(run.completed) << Describe(run);
  EXPECT_EQ(run.dropped, std::vector<std::string>{});
  // Each key MAME's keyboard has here holds exactly the key written: the file was read, and
  // each name is the key it says (for the others MAME keeps its own default).
  ASSERT_FALSE(run.keyboardItems.empty()) << Describe(run);
  for (const auto& [type, token] : ports) {
    ASSERT_TRUE(run.sequences.count(type)) << type;
    if (token == "NONE") {
      EXPECT_EQ(run.sequences[type], "") << type;
    } else if (run.keyboardItems.count(token)) {
      EXPECT_EQ(run.sequences[type], token) << type;
    }
  }
}

TEST_F(RealMame, ReadsEveryFormOfJoystickTokenWeWrite) {
  KeyNameTable keys;
  ShippedLayouts layouts(LayoutId::French);
  testing::ScriptedMessageBoxes boxes;
  MameTokens converter(keys, layouts, boxes);
  std::vector<int> codes;
  for (int b = 0; b < 48; ++b) codes.push_back(PackJoystickCode({0, Kind::Button, 0, b}));
  for (int j : {1, 9})
    for (int b : {0, 31, 32, 47}) codes.push_back(PackJoystickCode({j, Kind::Button, 0, b}));
  for (int a = 0; a < 12; ++a)
    for (int s : {0, 1, 2}) codes.push_back(PackJoystickCode({0, Kind::Axis, s, a}));
  for (int h = 0; h < 4; ++h)
    for (int d : {0, 2, 4, 6}) codes.push_back(PackJoystickCode({0, Kind::Hat, h, d}));
  std::vector<std::string> tokens;
  std::set<std::string> unique;
  for (int code : codes) {
    int in = code;
    std::string token = converter.MameJoyToToken(in);
    ASSERT_EQ(in, code) << "refused: " << JoystickDisplayName(code);
    if (unique.insert(token).second) tokens.push_back(token);
  }
  ASSERT_LE(tokens.size(), PortTypes().size());

  MameRun run = RunMameWithController(MameControllerFile(OnePortEach(tokens)));
  // With no joystick attached MAME keeps its default for a joystick-only sequence, so a token
  // shows as good only by not being dropped; the next test shows that a bad one is.
  ASSERT_TRUE(run.completed) << Describe(run);
  EXPECT_EQ(run.dropped, std::vector<std::string>{});
}

// The controller files the MAME tab and the wizard wrote in the end-to-end tests (which compare
// them byte for byte with these). The driver system is renamed after pong's source file so that
// MAME applies it too.
TEST_F(RealMame, ReadsTheControllerFilesTheMameTabWrites) {
  for (const char* name : {"mame/Stickwell.cfg", "mame-new/Stickwell.cfg",
                           "wizard-borne/Stickwell.cfg", "wizard-manette/Stickwell.cfg"}) {
    std::string cfg =
        testing::TempDrives::ReadHostFile(testing::SourceDir() + "/tests/e2e/expected/" + name);
    ASSERT_NE(cfg.find("<system name=\"default\">"), std::string::npos) << name;
    for (size_t at; (at = cfg.find("\"neogeo.cpp\"")) != std::string::npos;)
      cfg.replace(at, 12, "\"pong.cpp\"");
    MameRun run = RunMameWithController(cfg);
    ASSERT_TRUE(run.completed) << name << ": " << Describe(run);
    EXPECT_EQ(run.dropped, std::vector<std::string>{}) << name;
    if (std::string(name) == "mame-new/Stickwell.cfg") {
      EXPECT_EQ(run.sequences["P1_BUTTON1"], "KEYCODE_SPACE");
      EXPECT_EQ(run.sequences["START1"], "KEYCODE_1");
    }
  }
}

TEST_F(RealMame, TheCheckSeesWhatMameRefuses) {
  // What older versions wrote: a hat word of their own and the keypad names of the old table.
  Ports ports = {{"P1_BUTTON1", "JOYCODE_1_COMMANDEDEPOUCEU"},
                 {"P1_BUTTON2", "KEYCODE_1_PAD"},
                 {"P1_BUTTON3", "KEYCODE_A"}};
  MameRun run = RunMameWithController(MameControllerFile(ports));
  ASSERT_TRUE(run.completed) << Describe(run);
  EXPECT_EQ(run.dropped, (std::vector<std::string>{"JOYCODE_1_COMMANDEDEPOUCEU", "KEYCODE_1_PAD"}));
  EXPECT_EQ(run.sequences["P1_BUTTON1"], "");
  EXPECT_EQ(run.sequences["P1_BUTTON3"], "KEYCODE_A");
}

}  // namespace
}  // namespace stickwell
