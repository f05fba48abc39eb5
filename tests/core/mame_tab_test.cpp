/*
 * Tests MameTab, which loads a MAME system's bindings from the controller file, lets labels
 * capture keys and joystick inputs, and saves them back. It also tests the helpers for system
 * names, the cfg template, the direct cfg writer and mame.ini's ctrlr line. The fixture installs
 * the program for two players on temporary drives next to a sample box; Open builds a new tab each
 * time and fills the system list, which loads the system at index 0. Tests edit the files on the
 * drives before Open, capture through labels, call Save(true) and read the XML back with pugixml.
 * The last test runs the first save in traced child processes and kills it after each file it puts
 * in place and at random moments.
 */
#include "core/mame_tab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>

#include "commit_points.h"
#include "common/backup.h"
#include "common/files.h"
#include "common/hook_bridge.h"
#include "common/ini_file.h"
#include "common/joystick.h"
#include "common/keyboard_layout.h"
#include "core/advanced_config.h"
#include "core/capture.h"
#include "core/mame_cfg_file.h"
#include "fake_capture_host.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "tab_fixture.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// Windows-style paths mapped onto the temp drives; the two backup paths are where a save copies
// the controller file and mame.ini inside the save folder, keeping their path below the box root.
const char kCtrlr[] = "D:\\DEVUDED\\Emulators\\MAME\\ctrlr\\Stickwell.cfg";
const char kMameIni[] = "D:\\DEVUDED\\Emulators\\MAME\\ini\\mame.ini";
const char kBackupDir[] = "C:\\S\\StickwellSettings\\save\\";
const char kCtrlrBackup[] = "C:\\S\\StickwellSettings\\save\\Emulators\\MAME\\ctrlr\\Stickwell.cfg";
const char kMameIniBackup[] = "C:\\S\\StickwellSettings\\save\\Emulators\\MAME\\ini\\mame.ini";
// The ctrlr line a save writes: the key, 21 spaces, then the controller file's base name.
const std::string kPointed = "ctrlr" + std::string(21, ' ') + "Stickwell";

class MameTabTest : public ::testing::Test, protected testing::TabFixture {
 protected:
  void SetUp() override {
    drives_.CopySampleBox('d');
    // nbPlayers=2 gives two players' label sets, 24 labels in all; a test can change
    // settings_.nbPlayers later and reload a system.
    program_ = drives_.InstallProgram(
        'c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\nnbPlayers=2\r\n");
    LoadProgram(program_);
  }
  void Open() {
    // Each call replaces the tab, dropping its unsaved state; FillSystemList loads the system at
    // index 0, the default one.
    tab_ = std::make_unique<MameTab>(ctx_, mameIni_, mamePerso_, tokens_);
    tab_->FillSystemList();
  }
  std::string Host(const std::string& win) { return HostPath(win); }
  // Labels come 12 per player, so player 2's label k is 12 + k.
  BindingLabel& L(int i) { return tab_->labels[static_cast<size_t>(i)]; }
  // Captures a key code on a label through the fixture and tells whether the tab took it.
  bool Key(int label, int code) { return CaptureKey(*tab_, label, code); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Binding names in the order MameBindings keeps them, which the tests compare with the list's
    // order.
    for (const auto& [n, v] : tab_->MameBindings.entries()) names.push_back(n);
    return names;
  }
  // The system element of a cfg file, as text.
  static std::string SystemXml(const std::string& path, const std::string& name) {
    // The first system element with the name, printed raw with no indentation or line breaks, so
    // substring searches match whatever the file's layout; an empty string when no element has
    // that name.
    pugi::xml_document doc;
    LoadMameCfgDocument(path, doc);
    for (pugi::xml_node s : doc.child("mameconfig").children("system"))
      if (name == s.attribute("name").value()) {
        std::ostringstream out;
        s.print(out, "", pugi::format_raw);
        return out.str();
      }
    return {};
  }

  // The first input element of a system, as text.
  static std::string FirstInputXml(const std::string& path, const std::string& name) {
    pugi::xml_document doc;
    LoadMameCfgDocument(path, doc);
    std::ostringstream out;
    // Only the first matching system and its first input element are printed, the ones the tests
    // expect MAME to read.
    doc.child("mameconfig")
        .find_child_by_attribute("system", "name", name.c_str())
        .child("input")
        .print(out, "", pugi::format_raw);
    return out.str();
  }
  // mame.ini as the sample box has it, with its ctrlr line replaced.
  static std::string SampleMameIniWith(const std::string& ctrlrLine) {
    // Read from the source tree, so it is the sample as shipped, not the copy on the temp drive.
    std::string ini = TempDrives::ReadHostFile(testing::SourceDir() +
                                               "/examples/box/DEVUDED/Emulators/MAME/ini/mame.ini");
    // The first ctrlr line that follows a CRLF; the two added characters skip that CRLF, and the
    // replaced text runs up to the next CR, so the sample must hold such a line ending in CR.
    size_t at = ini.find("\r\nctrlr ") + 2;
    return ini.replace(at, ini.find('\r', at) - at, ctrlrLine);
  }
  // Removing the whole save folder lets each case start without earlier backups, since a backup
  // that already exists is kept through later saves.
  void ClearBackups() { std::filesystem::remove_all(Host(kBackupDir)); }

  std::string program_;
  TargetProfile mameIni_{"C:\\S\\StickwellSettings\\Mame.ini"};
  TargetProfile mamePerso_{"C:\\S\\StickwellSettings\\MamePerso.ini"};
  // Built from the fixture's MAME key table, keyboard layouts and boxes, and handed to each tab
  // Open creates.
  MameTokens tokens_{tables_.mameKeys, layouts_, boxes_};
  std::unique_ptr<MameTab> tab_;
};

TEST(MameSystemName, FollowsTheSectionAndTheBox) {
  struct Case {
    const char *section, *box, *name;
  } cases[] = {
      {"galaxian", "DEVUDED", "galaxian.cpp"}, {"galaxian", "devuded", "galaxian.cpp"},
      {"galaxian", "RIVIVAVUV", "galaxian.c"}, {"default", "RIVIVAVUV", "default"},
      {"default_4", "DEVUDED", "default_4"},
  };
  // The box name is compared without regard to case and decides the extension added to a driver
  // section; default and default_ sections keep their names.
  for (const Case& c : cases) EXPECT_EQ(MameSystemNameOf(c.section, c.box), c.name) << c.section;
}

TEST_F(MameTabTest, TheDefaultSystemPresetsEveryPlayersInputsThenReadsTheFile) {
  Open();
  // Index 0 is the default system, named default, and seven built-in systems come before any added
  // one.
  ASSERT_EQ(tab_->loadedIndex, 0);
  EXPECT_EQ(tab_->MameSystemName, "default");
  EXPECT_EQ(tab_->builtInCount(), 7);
  std::vector<std::string> names = Names();
  ASSERT_GE(names.size(), 4u);
  // The list begins with COIN9 to COIN12, ahead of the players' inputs.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"COIN9", "COIN10", "COIN11", "COIN12"}));
  // An analog port gives its three entries, for player 1 then player 2.
  auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n); };
  ASSERT_NE(at("P1_PADDLE"), names.end());
  EXPECT_EQ(at("P1_PADDLE DEC"), at("P1_PADDLE") + 1);
  EXPECT_EQ(at("P1_PADDLE INC"), at("P1_PADDLE") + 2);
  EXPECT_LT(at("P1_PADDLE INC"), at("P2_PADDLE"));
  // Two players give no player 3 input.
  EXPECT_EQ(at("P3_PADDLE"), names.end());
  // What the controller file holds.
  EXPECT_EQ(tab_->MameBindings.Get("P1_PADDLE"), "JOYCODE_1_XAXIS");
  EXPECT_EQ(tab_->MameBindings.Get("P1_PADDLE DEC"), "KEYCODE_LEFT");
  EXPECT_EQ(tab_->MameBindings.Get("P1_PADDLE INC"), "KEYCODE_RIGHT");
  EXPECT_EQ(tab_->MameBindings.Get("P2_PADDLE"), "NONE");
  // Label 0's tag, caption and hint come from the file's KEYCODE_UP; the hint joins the caption
  // and the MAME sequence with an arrow.
  EXPECT_EQ(L(0).tag, 38);
  EXPECT_EQ(L(0).caption, "Haut");
  EXPECT_EQ(L(0).hint, "Haut->KEYCODE_UP");
  EXPECT_EQ(L(1).hint, "->NONE");  // nothing in the file, nothing preset: NONE
  EXPECT_TRUE(tab_->AdvancedAvailable());
  EXPECT_EQ(tab_->labels.size(), 24u);  // 12 labels for each of 2 players
}

TEST_F(MameTabTest, ADriverSystemReadsOnlyTheFirstOfItsName) {
  std::string cfg = ReadWholeFile(kCtrlr);
  // A second neogeo.cpp element with a different P1_BUTTON1 is appended after the sample's own.
  cfg.insert(cfg.find("</mameconfig>"),
             "\t<system name=\"neogeo.cpp\"><input><port type=\"P1_BUTTON1\">"
             "<newseq type=\"standard\">KEYCODE_Z</newseq></port></input></system>\r\n");
  WriteWholeFile(kCtrlr, cfg);
  Open();
  tab_->SystemPicked(6);
  EXPECT_EQ(tab_->MameSystemName, "neogeo.cpp");
  // Unlike the default system, a driver system offers no advanced list.
  EXPECT_FALSE(tab_->AdvancedAvailable());
  EXPECT_EQ(tab_->MameBindings.Get("P1_BUTTON1"), "JOYCODE_1_BUTTON1");
  EXPECT_EQ(tab_->MameBindings.Get("COIN9"), "");  // presets are for the default system only
  EXPECT_TRUE(Key(4, 81));                         // P1_BUTTON1: the key reading A
  ASSERT_TRUE(tab_->Save(true));
  // The caption follows the keyboard layout while the sequence names MAME's key, so the two
  // differ.
  EXPECT_EQ(L(4).hint, "Q->KEYCODE_A");
  pugi::xml_document doc;
  LoadMameCfgDocument(kCtrlr, doc);
  std::vector<std::string> buttons;
  for (pugi::xml_node s : doc.child("mameconfig").children("system"))
    if (std::string(s.attribute("name").value()) == "neogeo.cpp")
      buttons.push_back(
          s.child("input").find_child_by_attribute("type", "P1_BUTTON1").child_value("newseq"));
  // The save rewrote only the first neogeo.cpp element; the appended one keeps KEYCODE_Z.
  EXPECT_EQ(buttons, (std::vector<std::string>{"KEYCODE_A", "KEYCODE_Z"}));
}

TEST_F(MameTabTest, ASaveRewritesOnlyItsInputAndKeepsEverythingElse) {
  Open();
  EXPECT_TRUE(Key(4, 32));        // P1_BUTTON1: Space
  EXPECT_TRUE(Key(10, 49));       // START1, which is also P1_START
  EXPECT_TRUE(Key(12 + 10, 50));  // player 2's START2 and P2_START
  EXPECT_TRUE(Key(11, 53));       // COIN1
  // The save must succeed, clear modified and show no box; the first box's text is printed if one
  // was shown.
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_FALSE(tab_->modified);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  std::string def = SystemXml(kCtrlr, "default");
  // Elements outside the input, such as the crosshairs, and other systems come through the save
  // unchanged.
  EXPECT_NE(def.find("<crosshairs><crosshair player=\"0\" mode=\"1\""), std::string::npos) << def;
  EXPECT_NE(SystemXml(kCtrlr, "neogeo.cpp").find("JOYCODE_1_BUTTON2"), std::string::npos);
  // One port for the analog input, its sequences in the list's order.
  EXPECT_NE(def.find("<port type=\"P1_PADDLE\"><newseq type=\"standard\">JOYCODE_1_XAXIS</newseq>"
                     "<newseq type=\"decrement\">KEYCODE_LEFT</newseq><newseq "
                     "type=\"increment\">KEYCODE_RIGHT</newseq></port>"),
            std::string::npos);
  // Reads the first newseq of the first port of that type in the default system, from a fresh
  // parse of the file.
  auto seq = [&](const char* port) {
    pugi::xml_document doc;
    LoadMameCfgDocument(kCtrlr, doc);
    return std::string(doc.child("mameconfig")
                           .find_child_by_attribute("system", "name", "default")
                           .child("input")
                           .find_child_by_attribute("port", "type", port)
                           .child_value("newseq"));
  };
  EXPECT_EQ(seq("P1_BUTTON1"), "KEYCODE_SPACE");
  EXPECT_EQ(seq("P1_START"), "KEYCODE_1");
  EXPECT_EQ(seq("P2_START"), "KEYCODE_2");
  // With two players the save builds UI_CONFIGURE from both players' start keys joined by a space,
  // and sets UI_CANCEL to NONE.
  EXPECT_EQ(seq("UI_CONFIGURE"), "KEYCODE_1 KEYCODE_2");
  EXPECT_EQ(seq("UI_CANCEL"), "NONE");
  // The coin key captured on label 11 is stored both in the program's ini and in the settings.
  EXPECT_EQ(IniFile(paths_.programIni).ReadString("Config", "MameCoin", ""), "KEYCODE_5");
  EXPECT_EQ(settings_.mameCoin, "KEYCODE_5");
  // The input element is written whole each time: a second save gives the same file.
  std::string once = ReadWholeFile(kCtrlr);
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(ReadWholeFile(kCtrlr), once);
}

TEST_F(MameTabTest, TheMenuCombinationNeedsBothHalves) {
  Open();
  // With only one half bound, no UI_CONFIGURE port is written and the binding stays empty.
  EXPECT_TRUE(Key(10, 49));  // P1_START only
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(SystemXml(kCtrlr, "default").find("UI_CONFIGURE"), std::string::npos);
  EXPECT_EQ(tab_->MameBindings.Get("UI_CONFIGURE"), "");
  settings_.nbPlayers = 1;  // one player: start + button 1
  // Reloading the default system brings P1_START back from the file just saved, so capturing
  // button 1 completes the one-player pair, start then button.
  tab_->SystemPicked(0);
  EXPECT_TRUE(Key(4, 32));
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(tab_->MameBindings.Get("UI_CONFIGURE"), "KEYCODE_1 KEYCODE_SPACE");
}

TEST_F(MameTabTest, AMissingControllerFileIsCreatedAndMameIsPointedToIt) {
  std::filesystem::remove(Host(kCtrlr));
  Open();
  EXPECT_EQ(tab_->MameBindings.Get("P1_PADDLE"), "NONE");  // presets only
  // The save creates the controller file, points mame.ini's first ctrlr line at it, and backs up
  // mame.ini first.
  ASSERT_TRUE(tab_->Save(true));
  std::string mameIni = ReadWholeFile(kMameIni);
  EXPECT_NE(mameIni.find("\r\nctrlr                     Stickwell\r\n"), std::string::npos);
  EXPECT_EQ(mameIni.find("ctrlr                     NULL"), std::string::npos);
  EXPECT_TRUE(FileExists("C:\\S\\StickwellSettings\\save\\Emulators\\MAME\\ini\\mame.ini"));
  EXPECT_NE(SystemXml(kCtrlr, "default").find("UI_CANCEL"), std::string::npos);
}

TEST(MameCfgTemplate, HoldsExactlySixLines) {
  TempDrives drives;
  drives.MapDrive('d');
  CreateMameCfgFile("D:\\t.cfg", "default_4");
  // The name goes into the one system element, and every line ends in CRLF, the last included.
  EXPECT_EQ(ReadWholeFile("D:\\t.cfg"),
            "<?xml version=\"1.0\"?>\r\n"
            "<!-- This file is autogenerated; comments and unknown tags will be stripped -->\r\n"
            "<mameconfig version=\"10\">\r\n"
            "\t<system name=\"default_4\">\r\n"
            "\t</system>\r\n"
            "</mameconfig>\r\n");
}

// A new game file is written without an XML document: it must be what the document gives for
// the template with the same ports, byte for byte, whatever the texts hold.
TEST(MameCfgWithPorts, ANewFileWrittenDirectlyIsWhatTheDocumentWrites) {
  using P = MameCfgPort;
  // Built with a length so the NUL is kept; a literal alone would end at it.
  const std::string nul("a\0b", 3);
  struct Case {
    const char* what;
    std::string name;
    std::vector<P> ports;
  } cases[] = {
      {"one port", "game0", {{":IN0", "P1_BUTTON1", "16", "0", "JOYCODE_1_BUTTON1"}}},
      {"no port", "game1", {}},
      {"attribute escapes",
       "it's>",
       {{":in\"0&<>'", "P1_BUTTON1", "0x10", "0", "KEYCODE_A OR KEYCODE_B"},
        {"", "P1_BUTTON2", "", "", "a&b<c>d\"e'f"}}},
      {"control characters",
       "ctl",
       {{"t\tn\nr\r\x01\x1f", "P1_BUTTON1", "\x7f", " 1 ", "t\tn\nr\r\x01 \x1f\x7f"}}},
      {"beyond ASCII",
       "caf\xc3\xa9",
       {{"\xc3\xa9", "P2_BUTTON3", "16", "16", "KEYCODE_\xc3\x89 \xff\xfe"}}},
      {"a field met twice is one port, set last",
       "dup",
       {{":IN0", "P1_BUTTON1", "16", "0", "first"},
        {":IN1", "P1_BUTTON1", "16", "0", "other tag"},
        {":IN0", "P1_BUTTON1", "16", "0", "second"},
        {":IN0", "P1_BUTTON1", "32", "0", "other mask"}}},
      {"a NUL ends a text",
       "nul",
       {{nul, "P1_BUTTON1", "1", "0", nul},
        {nul, "P1_BUTTON1", "1", "0", "again"},
        {"a", "P1_BUTTON1", "1", "0", "cut"}}},
      {"an empty sequence", "empty", {{":IN0", "P1_BUTTON1", "1", "0", ""}}},
  };
  // The direct writer must accept every case and give the same bytes as MameCfgWithPorts applied
  // to the template's text; in the duplicate case that means one port per tag, type and mask,
  // holding the last sequence given.
  for (const Case& c : cases) {
    std::string direct;
    ASSERT_TRUE(NewMameCfgWithPorts(c.name, c.ports, direct)) << c.what;
    EXPECT_EQ(direct, MameCfgWithPorts("x.cfg", MameCfgTemplate(c.name), c.ports)) << c.what;
  }
  // Names the parser reads its own way are left to it.
  for (const std::string& name : std::vector<std::string>{"a&amp;b", "a&b", "tab\tname",
                                                          "line\nname", std::string("n\0l", 3)}) {
    std::string direct;
    EXPECT_FALSE(NewMameCfgWithPorts(name, {{":IN0", "P1_BUTTON1", "1", "0", "K"}}, direct))
        << name;
  }
}

TEST(MameCtrlrLine, OnlyTheFirstCtrlrLineChanges) {
  TempDrives drives;
  drives.MapDrive('d');
  ScriptedMessageBoxes boxes;
  Backups backups("D:\\", "D:\\save\\", boxes);
  struct Case {
    const char *before, *after;
  } cases[] = {
      {"a 1\r\nctrlr    NULL\r\nctrlr  x\r\n",
       "a 1\r\nctrlr                     Stickwell\r\nctrlr  x\r\n"},
      {"ctrlr NULL", "ctrlr                     Stickwell"},
      {"ctrlrpath ctrlr\r\nCTRLR x\r\n", "ctrlrpath ctrlr\r\nCTRLR x\r\n"},  // no such line
      {"x\nctrlr y\n", "x\nctrlr                     Stickwell\n"},
      // Lines end at CR, LF or CRLF; each keeps its own end.
      {"a 1\rb 2\rctrlr NULL\rc 3\r", "a 1\rb 2\rctrlr                     Stickwell\rc 3\r"},
      {"a\r\nb\rc\nctrlr \r\nd", "a\r\nb\rc\nctrlr                     Stickwell\r\nd"},
      {"a\rctrlr\rctrlr x", "a\rctrlr\rctrlr                     Stickwell"},
  };
  // Only a line whose key is exactly "ctrlr" in lower case followed by a space changes: ctrlrpath,
  // CTRLR and a bare ctrlr line are left alone, and a last line with no end still changes.
  for (const Case& c : cases) {
    WriteWholeFile("D:\\mame.ini", c.before);
    SetMameCtrlrLine("D:\\mame.ini", backups);
    EXPECT_EQ(ReadWholeFile("D:\\mame.ini"), c.after) << c.before;
  }
  // A file that is not there throws FileError.
  EXPECT_THROW(SetMameCtrlrLine("D:\\missing.ini", backups), FileError);
}

TEST_F(MameTabTest, FilesThatCannotBeUsedStopTheSaveWithTheirReason) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* expectedInMessage;
  } cases[] = {
      {"not XML", [] { WriteWholeFile(kCtrlr, "<mameconfig><system"); }, kCtrlr},
      {"no mameconfig", [] { WriteWholeFile(kCtrlr, "<?xml version=\"1.0\"?><other/>"); },
       "mameconfig"},
      {"read-only controller file", [this] { chmod(Host(kCtrlr).c_str(), 0444); }, kCtrlr},
      {"controller file missing, mame.ini missing",
       [this] {
         std::filesystem::remove(Host(kCtrlr));
         std::filesystem::remove(Host(kMameIni));
       },
       kMameIni},
  };
  const std::string sample = testing::SourceDir() + "/examples/box/DEVUDED/Emulators/MAME/";
  for (const Case& c : cases) {
    // Each case starts from the sample files, spoils one thing, and takes the controller file's
    // text after the spoiling as the text the failed save must leave.
    TempDrives::WriteHostFile(Host(kCtrlr),
                              TempDrives::ReadHostFile(sample + "ctrlr/Stickwell.cfg"));
    TempDrives::WriteHostFile(Host(kMameIni), TempDrives::ReadHostFile(sample + "ini/mame.ini"));
    c.spoil();
    std::string before = FileExists(kCtrlr) ? ReadWholeFile(kCtrlr) : "";
    Open();  // a file it cannot read shows nothing at load
    EXPECT_TRUE(boxes_.shown.empty()) << c.what;
    EXPECT_TRUE(Key(4, 32)) << c.what;
    // The save refuses with one box naming the file, or mameconfig for a file without that
    // element, and nothing is written: the tab stays modified, the controller file keeps its text
    // and MameCoin is not stored.
    EXPECT_FALSE(tab_->Save(true)) << c.what;
    ASSERT_EQ(boxes_.shown.size(), 1u) << c.what;
    EXPECT_NE(boxes_.shown[0].text.find(c.expectedInMessage), std::string::npos)
        << c.what << ": " << boxes_.shown[0].text;
    EXPECT_TRUE(tab_->modified) << c.what;
    EXPECT_EQ(FileExists(kCtrlr) ? ReadWholeFile(kCtrlr) : "", before) << c.what;
    EXPECT_EQ(IniFile(paths_.programIni).ReadString("Config", "MameCoin", "-"), "-") << c.what;
    boxes_.shown.clear();
    // Write permission comes back so the next case can overwrite the file.
    if (FileExists(kCtrlr)) chmod(Host(kCtrlr).c_str(), 0644);
  }
}

TEST_F(MameTabTest, TheAdvancedListCoversEveryInputAndStoresWhatOkGives) {
  tables_.mameUi.push_back("0");  // lines too short to name an input are passed over
  tables_.mamePlayerUi.push_back("1\xA4");
  Open();
  // A short line leaves no binding under an empty name either.
  EXPECT_EQ(tab_->MameBindings.Get(""), "");
  std::vector<AdvancedRow> rows = tab_->AdvancedRows();
  for (const AdvancedRow& r : rows) EXPECT_FALSE(r.key.empty());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].key, "UI_ON_SCREEN_DISPLAY");
  EXPECT_FALSE(rows[0].analogOnly);
  auto find = [&](const std::string& key) {
    return std::find_if(rows.begin(), rows.end(),
                        [&](const AdvancedRow& r) { return r.key == key; });
  };
  // The save sets these two itself, whatever a row would hold.
  EXPECT_EQ(find("UI_CONFIGURE"), rows.end());
  EXPECT_EQ(find("UI_CANCEL"), rows.end());
  // An analog input is one analogOnly row holding an axis code, followed at once by its DEC and
  // INC rows, which take ordinary codes.
  auto paddle = find("P1_PADDLE");
  ASSERT_NE(paddle, rows.end());
  EXPECT_TRUE(paddle->analogOnly);
  EXPECT_EQ(paddle->code, 10010200);  // the whole X axis of joystick 1
  EXPECT_EQ((paddle + 1)->key, "P1_PADDLE DEC");
  EXPECT_FALSE((paddle + 1)->analogOnly);
  EXPECT_EQ((paddle + 1)->code, 37);
  EXPECT_EQ((paddle + 2)->key, "P1_PADDLE INC");
  EXPECT_NE(find("P2_PADDLE"), rows.end());
  EXPECT_EQ(find("P3_PADDLE"), rows.end());

  paddle->code = 10010201;  // the Y axis, whole
  (paddle + 1)->code = 0;
  // A code of 0 is stored as NONE, and storing the rows sets modified.
  tab_->StoreAdvancedRows(rows);
  EXPECT_TRUE(tab_->modified);
  EXPECT_EQ(tab_->MameBindings.Get("P1_PADDLE"), "JOYCODE_1_YAXIS");
  EXPECT_EQ(tab_->MameBindings.Get("P1_PADDLE DEC"), "NONE");
}

TEST_F(MameTabTest, SequencesItCannotShowStayUntilTheirLabelIsCaptured) {
  std::string cfg = ReadWholeFile(kCtrlr);
  const std::string both = "KEYCODE_LCONTROL OR JOYCODE_1_BUTTON1";
  // Each OR sequence goes before the first closing input tag with that indentation, which the
  // checks expect to be the default system's.
  for (const char* port : {"P1_BUTTON2", "P1_BUTTON3", "UI_PAUSE"})
    cfg.insert(cfg.find("\t\t</input>"), std::string("\t\t\t<port type=\"") + port +
                                             "\"><newseq type=\"standard\">" + both +
                                             "</newseq></port>\r\n");
  WriteWholeFile(kCtrlr, cfg);
  Open();
  // A sequence of two inputs has no caption; the hint shows it whole.
  EXPECT_EQ(L(5).caption, "");
  EXPECT_EQ(L(5).hint, "->" + both);
  EXPECT_TRUE(Key(6, 32));  // P1_BUTTON3 captured: replaced
  std::vector<AdvancedRow> rows = tab_->AdvancedRows();
  // Storing the rows unchanged keeps the OR sequences, and the save writes them back; only the
  // captured label's sequence is replaced.
  tab_->StoreAdvancedRows(rows);  // OK without a change
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(tab_->MameBindings.Get("P1_BUTTON2"), both);
  EXPECT_EQ(tab_->MameBindings.Get("UI_PAUSE"), both);
  EXPECT_EQ(tab_->MameBindings.Get("P1_BUTTON3"), "KEYCODE_SPACE");
  EXPECT_NE(SystemXml(kCtrlr, "default").find(both), std::string::npos);
}

TEST_F(MameTabTest, CapturesConvertAndRefuse) {
  Open();
  EXPECT_TRUE(Key(5, 27));  // the clear key: NONE
  EXPECT_EQ(L(5).tag, 0);
  EXPECT_EQ(L(5).hint, "->NONE");
  // The hat capture's hint names the joystick, hat and direction, with MAME's HAT token after the
  // arrow.
  capture_.StartBindingCapture(*tab_, 6);
  EXPECT_TRUE(tab_->JoystickCaptured(testing::Released(0, testing::kHat, 2, 1)));
  EXPECT_EQ(L(6).hint, "J1 Pov2 E->JOYCODE_1_HAT2RIGHT");
  capture_.StartBindingCapture(*tab_, 7);
  // A refused capture shows a box and leaves the capture open for another input.
  EXPECT_FALSE(tab_->JoystickCaptured(testing::Released(0, testing::kHat, 1, 0)));  // diagonal
  EXPECT_EQ(boxes_.Texts().back(),
            "Touche non g\xE9r\xE9"
            "e par MAME");
  EXPECT_TRUE(capture_.CaptureOpen());
  EXPECT_FALSE(tab_->KeyCaptured(255));  // no MAME key
  EXPECT_TRUE(capture_.CaptureOpen());
}

TEST_F(MameTabTest, EverySaveOfTheControllerFilePointsMameAtItAfterBackingBothUp) {
  struct Case {
    const char* what;
    std::string ctrlrLine;
    bool changes;
  } cases[] = {
      {"MAME's own empty form", "ctrlr" + std::string(21, ' '), true},
      {"a file that is not there", "ctrlr                     NULL", true},
      {"another controller file", "ctrlr xarcade", true},
      {"already ours", kPointed, false},
  };
  // The sample controller file before any save, written back at the start of each case.
  const std::string sampleCtrlr = ReadWholeFile(kCtrlr);
  // Each case clears backups, restores the sample files with the case's ctrlr line, captures one
  // key and saves: mame.ini ends with our line and every other byte kept, its backup exists only
  // when the line had to change, and the controller file's backup holds the sample.
  for (const Case& c : cases) {
    ClearBackups();
    WriteWholeFile(kCtrlr, sampleCtrlr);
    const std::string before = SampleMameIniWith(c.ctrlrLine);
    WriteWholeFile(kMameIni, before);
    Open();
    EXPECT_TRUE(Key(4, 32)) << c.what;
    ASSERT_TRUE(tab_->Save(true)) << c.what;
    EXPECT_TRUE(boxes_.shown.empty()) << c.what << ": " << boxes_.Texts().front();
    // Only the line changes: every other byte, line ends included, stays.
    EXPECT_EQ(ReadWholeFile(kMameIni), SampleMameIniWith(kPointed)) << c.what;
    EXPECT_EQ(FileExists(kMameIniBackup) ? ReadWholeFile(kMameIniBackup) : "-",
              c.changes ? before : "-")
        << c.what;
    // The controller file as it was before this program changed it, for the restore.
    ASSERT_TRUE(FileExists(kCtrlrBackup)) << c.what;
    EXPECT_EQ(ReadWholeFile(kCtrlrBackup), sampleCtrlr) << c.what;
    EXPECT_NE(ReadWholeFile(kCtrlr), sampleCtrlr) << c.what;
  }
  // The first copy stays through later saves.
  EXPECT_TRUE(Key(5, 33));
  // No ClearBackups before this save on the last case's tab, so it finds the earlier backup and
  // leaves it.
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(ReadWholeFile(kCtrlrBackup), sampleCtrlr);
}

TEST_F(MameTabTest, ALayoutSaveNeverPointsMameAtAMissingControllerFile) {
  // Mame.db without games: the layout copy has nothing to do.
  WriteWholeFile(paths_.settingsDir + "Mame.db",
                 "<?xml version=\"1.0\"?>\n<mame build=\"0.251\">\n</mame>\n");
  struct Case {
    const char* what;
    bool controllerFile;
  } cases[] = {{"no controller file", false}, {"a controller file", true}};
  const std::string sampleCtrlr = ReadWholeFile(kCtrlr);
  const std::string before = ReadWholeFile(kMameIni);
  for (const Case& c : cases) {
    // Each case starts without MameButton.cfg in the settings folder and with mame.ini as it was.
    std::filesystem::remove(Host(paths_.settingsDir + "MameButton.cfg"));
    WriteWholeFile(kMameIni, before);
    if (c.controllerFile)
      WriteWholeFile(kCtrlr, sampleCtrlr);
    else
      std::filesystem::remove(Host(kCtrlr));
    Open();
    ASSERT_TRUE(tab_->SystemPicked(1)) << c.what;  // default_1
    EXPECT_TRUE(Key(4, 32)) << c.what;
    ASSERT_TRUE(tab_->Save(true)) << c.what;
    EXPECT_TRUE(FileExists(tab_->LayoutFilePath())) << c.what;
    // The layout save neither creates the controller file nor points mame.ini at it; the ctrlr
    // line is ours only when the file was there.
    EXPECT_EQ(FileExists(kCtrlr), c.controllerFile) << c.what;
    EXPECT_EQ(ReadWholeFile(kMameIni).find(kPointed) != std::string::npos, c.controllerFile)
        << c.what;
  }
}

// Controller files as a user or MAME may have written them by hand.
TEST_F(MameTabTest, HandWrittenControllerFilesLoadAndSaveAsMameReadsThem) {
  const std::string seq = "<newseq type=\"standard\">";
  // A port with the given attributes and one standard sequence.
  auto port = [&](const std::string& attributes, const std::string& token) {
    return "<port " + attributes + ">" + seq + token + "</newseq></port>";
  };
  struct Case {
    const char* what;
    std::string system;  // the neogeo.cpp system element
    std::vector<std::pair<std::string, std::string>> loaded;
    int label;  // captured as Space before the save, -1 for none
    std::vector<std::string> inFirstInput;
    std::vector<std::string> inSystem;
  } cases[] = {
      {"a comment between the ports",
       "<input>" + port("type=\"P1_BUTTON1\"", "KEYCODE_Z") + "<!-- mine -->" +
           port("type=\"P1_BUTTON2\"", "KEYCODE_X") + "</input>",
       {{"P1_BUTTON1", "KEYCODE_Z"}, {"P1_BUTTON2", "KEYCODE_X"}},
       -1,
       {port("type=\"P1_BUTTON1\"", "KEYCODE_Z"), port("type=\"P1_BUTTON2\"", "KEYCODE_X")},
       {}},
      {"a comment inside a port",
       "<input><port type=\"P1_BUTTON2\">" + seq + "KEYCODE_X</newseq><!-- b2 --></port></input>",
       {{"P1_BUTTON2", "KEYCODE_X"}},
       -1,
       {port("type=\"P1_BUTTON2\"", "KEYCODE_X")},
       {}},
      {"MAME's own axis switches",
       "<input>" + port("type=\"P1_JOYSTICK_UP\"", "JOYCODE_2_YAXIS_UP_SWITCH") +
           port("type=\"P1_JOYSTICK_DOWN\"", "JOYCODE_1_YAXIS_DOWN_SWITCH") +
           port("type=\"P1_JOYSTICK_LEFT\"", "JOYCODE_1_XAXIS_LEFT_SWITCH") +
           port("type=\"P1_JOYSTICK_RIGHT\"", "JOYCODE_1_XAXIS_RIGHT_SWITCH") + "</input>",
       {},
       -1,
       {port("type=\"P1_JOYSTICK_UP\"", "JOYCODE_2_YAXIS_NEG_SWITCH"),
        port("type=\"P1_JOYSTICK_DOWN\"", "JOYCODE_1_YAXIS_POS_SWITCH"),
        port("type=\"P1_JOYSTICK_LEFT\"", "JOYCODE_1_XAXIS_NEG_SWITCH"),
        port("type=\"P1_JOYSTICK_RIGHT\"", "JOYCODE_1_XAXIS_POS_SWITCH")},
       {}},
      {"two input elements: MAME reads the first",
       "<input>" + port("type=\"P1_BUTTON1\"", "KEYCODE_Z") + "</input><input>" +
           port("type=\"P1_BUTTON1\"", "KEYCODE_Y") + "</input><crosshairs />",
       {{"P1_BUTTON1", "KEYCODE_Z"}},
       4,
       {port("type=\"P1_BUTTON1\"", "KEYCODE_SPACE")},
       {"</input><input>" + port("type=\"P1_BUTTON1\"", "KEYCODE_Y") + "</input><crosshairs/>"}},
      {"ports MAME wrote for the driver's games",
       "<input>" +
           port("tag=\":edge:joy:JOY\" type=\"P1_BUTTON1\" mask=\"1\" defvalue=\"1\"",
                "KEYCODE_Z") +
           port("tag=\":IN0\" type=\"P1_BUTTON1\" mask=\"16\" defvalue=\"0\"", "KEYCODE_Z") +
           port("tag=\":IN0\" type=\"P1_BUTTON2\" mask=\"32\" defvalue=\"0\"", "KEYCODE_X") +
           "</input>",
       {{"P1_BUTTON1", "KEYCODE_Z"}, {"P1_BUTTON2", "KEYCODE_X"}},
       4,
       {port("tag=\":edge:joy:JOY\" type=\"P1_BUTTON1\" mask=\"1\" defvalue=\"1\"",
             "KEYCODE_SPACE") +
        port("tag=\":IN0\" type=\"P1_BUTTON1\" mask=\"16\" defvalue=\"0\"", "KEYCODE_SPACE") +
        port("tag=\":IN0\" type=\"P1_BUTTON2\" mask=\"32\" defvalue=\"0\"", "KEYCODE_X")},
       {}},
  };
  for (const Case& c : cases) {
    // Each case writes a small file: a default system with one binding, then the case's neogeo.cpp
    // content, which index 6 loads.
    WriteWholeFile(kCtrlr,
                   "<?xml version=\"1.0\"?>\r\n<mameconfig version=\"10\">\r\n"
                   "<system name=\"default\"><input>" +
                       port("type=\"P1_BUTTON1\"", "KEYCODE_A") +
                       "</input></system>\r\n<system name=\"neogeo.cpp\">" + c.system +
                       "</system>\r\n</mameconfig>\r\n");
    Open();
    ASSERT_TRUE(tab_->SystemPicked(6)) << c.what;
    for (const auto& [name, sequence] : c.loaded)
      EXPECT_EQ(tab_->MameBindings.Get(name), sequence) << c.what << ": " << name;
    // Label 4 is P1_BUTTON1; captured as Space, it replaces the sequence in every port of that
    // type in the first input, whatever the port's tag, mask or defvalue.
    if (c.label >= 0) {
      EXPECT_TRUE(Key(c.label, 32)) << c.what;
    }
    ASSERT_TRUE(tab_->Save(true)) << c.what;
    // Without a capture the save still writes the first input again: the axis switches come out
    // with NEG for UP and LEFT and POS for DOWN and RIGHT, and ports around comments keep their
    // sequences.
    const std::string first = FirstInputXml(kCtrlr, "neogeo.cpp");
    for (const std::string& text : c.inFirstInput)
      EXPECT_NE(first.find(text), std::string::npos) << c.what << ": " << text << "\nin " << first;
    const std::string system = SystemXml(kCtrlr, "neogeo.cpp");
    // These texts show that what lies after the first input, such as a second input and the
    // crosshairs, is kept; raw printing writes the empty crosshairs element with no space.
    for (const std::string& text : c.inSystem)
      EXPECT_NE(system.find(text), std::string::npos)
          << c.what << ": " << text << "\nin " << system;
    // The default system stays as it was.
    EXPECT_EQ(FirstInputXml(kCtrlr, "default"),
              "<input>" + port("type=\"P1_BUTTON1\"", "KEYCODE_A") + "</input>")
        << c.what;
  }
}

TEST_F(MameTabTest, AFailedLoadOfTheDefaultSystemLeavesNothingToSave) {
  Open();
  // Picking system 1 first fills the labels, so the failed reload can be seen to empty them.
  ASSERT_TRUE(tab_->SystemPicked(1));
  ASSERT_FALSE(tab_->labels.empty());
  // max_players=101 in the default section of the program's Mame.ini makes the default system's
  // load fail, with one box quoting the key and value.
  IniFile(mameIni_.path()).WriteString("default", "max_players", "101");
  tab_->SystemPicked(0);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].text.find("max_players=101"), std::string::npos);
  // After the failed load there is nothing to bind or save: no labels, no player items, saving
  // disabled and nothing marked modified.
  EXPECT_TRUE(tab_->labels.empty());
  EXPECT_TRUE(tab_->playerItems.empty());
  EXPECT_FALSE(tab_->saveEnabled);
  EXPECT_FALSE(tab_->modified);
}

// The first save of the tab on a box without a controller file, killed right after each file
// it puts in place and at random moments: MAME is never pointed at a file that is not there or
// holds less than the save wrote, and the next start's save puts everything right.
TEST_F(MameTabTest, AFirstSaveKilledAtAnyMomentLeavesMameAWholeFileAndTheNextSaveHeals) {
  std::filesystem::remove(Host(kCtrlr));
  const std::string ini = ReadWholeFile(kMameIni);
  const std::string programIni = ReadWholeFile(paths_.programIni);
  // Opens a fresh tab and binds P1_BUTTON1 and START1, the bindings each run saves.
  auto bind = [&] {
    Open();
    return Key(4, 32) && Key(10, 49);
  };
  // Restores the starting state: no controller file, mame.ini and the program ini as they were, no
  // backups and no cached ini values.
  auto reset = [&] {
    std::filesystem::remove(Host(kCtrlr));
    WriteWholeFile(kMameIni, ini);
    WriteWholeFile(paths_.programIni, programIni);
    ClearBackups();
    ClearIniCache();
  };
  auto save = [this] { return tab_->Save(true); };
  // What a first save writes when it runs to its end, its commit points, and how long it
  // takes in a child.
  reset();
  ASSERT_TRUE(bind());
  // RunTraced runs the save in a traced child; placed lists the host paths of the files it put in
  // place, in order, and traced is false when the system refuses tracing.
  const testing::TracedRun whole = testing::RunTraced(save);
  ASSERT_TRUE(whole.traced) << "this system does not let a test trace its child";
  ASSERT_EQ(whole.exitCode, 0);
  const std::string cfg = ReadWholeFile(kCtrlr);
  const std::string pointed = ReadWholeFile(kMameIni);
  ASSERT_NE(pointed.find(kPointed), std::string::npos);
  ASSERT_NE(cfg.find("KEYCODE_SPACE"), std::string::npos);
  auto placedAt = [&](const std::string& file) {
    return std::find(whole.placed.begin(), whole.placed.end(), Host(file)) - whole.placed.begin();
  };
  // The controller file is put in place exactly once, before mame.ini, and mame.ini is among the
  // placed files.
  EXPECT_EQ(std::count(whole.placed.begin(), whole.placed.end(), Host(kCtrlr)), 1);
  ASSERT_LT(placedAt(kCtrlr), placedAt(kMameIni));  // the file before the line naming it
  ASSERT_LT(placedAt(kMameIni), static_cast<long>(whole.placed.size()));
  reset();
  auto started = std::chrono::steady_clock::now();
  // The delay is 10,000,000 microseconds, the unit the random delays below use; the save ends
  // before it, so the measured time covers a whole save and bounds those delays.
  ASSERT_FALSE(testing::RunKilledAfter(save, 10'000'000));  // ends on its own
  const auto wholeUs = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  ASSERT_EQ(ReadWholeFile(kCtrlr), cfg);

  // A kill may leave the controller file absent or whole, and mame.ini as it was or pointed, but
  // never pointed without the file and never changed without a backup of its first text; the next
  // start's bind and save must then give exactly the complete run's files.
  auto checkAndHeal = [&](const std::string& when) {
    SCOPED_TRACE(when);
    const bool hasCfg = FileExists(kCtrlr);
    const std::string nowIni = ReadWholeFile(kMameIni);
    ASSERT_TRUE(!hasCfg || ReadWholeFile(kCtrlr) == cfg) << "a partial controller file";
    ASSERT_TRUE(nowIni == ini || nowIni == pointed) << "mame.ini torn";
    ASSERT_TRUE(nowIni == ini || hasCfg) << "mame.ini names a missing file";
    if (FileExists(kMameIniBackup)) {
      ASSERT_EQ(ReadWholeFile(kMameIniBackup), ini);
    } else {
      ASSERT_EQ(nowIni, ini) << "mame.ini changed before its backup was made";
    }
    ClearIniCache();
    ASSERT_TRUE(bind());  // the next start, the same keys bound again
    ASSERT_TRUE(tab_->Save(true));
    ASSERT_EQ(ReadWholeFile(kCtrlr), cfg);
    ASSERT_EQ(ReadWholeFile(kMameIni), pointed);
    ASSERT_EQ(ReadWholeFile(kMameIniBackup), ini);
  };

  for (size_t point = 0; point < whole.placed.size(); ++point) {
    reset();
    ASSERT_TRUE(bind());
    // Killed right after the placement at index point, which must be the last file its child
    // placed.
    const testing::TracedRun cut = testing::RunTraced(save, point);
    ASSERT_TRUE(cut.killed) << "not killed after " << whole.placed[point];
    ASSERT_EQ(cut.placed.back(), whole.placed[point]);
    checkAndHeal("killed after " + whole.placed[point] + " was put in place");
    // ASSERT inside the lambda only leaves the lambda, so a fatal failure is checked here to stop
    // the test.
    if (HasFatalFailure()) return;
  }

  std::mt19937 rng(20261216);  // fixed, so the same delays come back on a rerun
  // Delays from 0 to the measured time of a whole save, in microseconds.
  std::uniform_int_distribution<long long> delayUs(0, static_cast<long long>(wholeUs.count()));
  int before = 0, between = 0, after = 0;
  for (int round = 0; round < 60; ++round) {
    reset();
    ASSERT_TRUE(bind());
    testing::RunKilledAfter(save, delayUs(rng));
    // Counts each kill by how far the save got: no controller file, the file without mame.ini
    // pointed, or both in place.
    const bool hasCfg = FileExists(kCtrlr);
    (hasCfg ? (ReadWholeFile(kMameIni) == pointed ? after : between) : before) += 1;
    checkAndHeal("killed at a random moment, round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
  // The counts go into the test's recorded properties, showing how the random kills spread over
  // the three stages.
  RecordProperty("killed_before_any_write", before);
  RecordProperty("killed_between_the_files", between);
  RecordProperty("killed_after_both", after);
}

}  // namespace
}  // namespace stickwell
