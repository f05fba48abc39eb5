#include "core/frontend_tab.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>

#include "commit_points.h"
#include "common/files.h"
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

class FrontendTest : public ::testing::Test, protected testing::TabFixture {
 protected:
  void SetUp() override {
    drives_.CopySampleBox('d');
    program_ = drives_.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\n");
    paths_ = ProgramPaths::FromProgramFile(program_);
    tables_ = LoadKeyNameTables(paths_.settingsDir);
    // Joystick 0 has identifier 1; joystick 1 has none.
    backend_.Add(std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 8, 1));
    backend_.Add(
        std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 8, 1, "0079", "0006"));
    WriteRegistryByte(registry_, CalibrationKeyPath("VID_045E&PID_028E"), "Joystick Id", 1);
    joysticks_.OpenJoysticks(backend_, registry_, false);
  }
  void Open(bool remap, int nbPlayers = 2) {
    settings_ = ProgramSettings::Load(paths_);
    settings_.remap = remap;
    settings_.nbPlayers = nbPlayers;
    tab_ = std::make_unique<FrontendTab>(ctx_, profile_);
    tab_->FillSystemList();
  }
  std::string Host(const std::string& win) { return HostPath(win); }
  BindingLabel& L(int i) { return tab_->labels[static_cast<size_t>(i)]; }
  bool Key(int label, int code) { return CaptureKey(*tab_, label, code); }
  // The next start, and a save of what it shows: both launcher files hold the tab's keys.
  void SaveWhatTheNextStartShows(const std::string& grl, const std::string& rl) {
    Open(true);
    tab_->SystemPicked(1);
    ASSERT_TRUE(tab_->Save(true));
    EXPECT_EQ(IniFile(grl).ReadString("Exit", "Exit_Emulator_Key", ""),
              tab_->RocketLauncherKeyToValue(L(0).tag));
    EXPECT_EQ(IniFile(rl).ReadString("Pause", "Pause_Key", ""),
              tab_->RocketLauncherKeyToValue(L(1).tag));
  }

  std::string program_;
  testing::ScriptedBackend backend_;
  testing::MemoryRegistry registry_;
  TargetProfile profile_{"C:\\S\\StickwellSettings\\HyperSpin.ini"};
  std::unique_ptr<FrontendTab> tab_;
};

TEST_F(FrontendTest, HyperSpinKeyChecks) {
  Open(false);
  struct Case {
    int in, out;
    const char* text;
    const char* message;
  } cases[] = {
      {65, 65, "65", nullptr},
      {0, 0, "0", nullptr},
      {9, 0, "0",
       "Touche non g\xE9r\xE9"
       "e par HyperSpin"},
      {44, 0, "0",
       "Touche non g\xE9r\xE9"
       "e par HyperSpin"},
      {226, 0, "0",
       "Touche non g\xE9r\xE9"
       "e par HyperSpin"},
      {161, 160, "160",
       "HyperSpin ne fait pas la diff\xE9rence entre les touches doite/gauche (Crtl "
       "droit/Crtl gauche).\rVous pouvez utiliser cette touche, mais elle sera remapp\xE9"
       "e."},
      {163, 162, "162", nullptr},
  };
  for (const Case& c : cases) {
    boxes_.shown.clear();
    int code = c.in;
    EXPECT_EQ(tab_->CheckHyperSpinKey(code), c.text) << c.in;
    EXPECT_EQ(code, c.out) << c.in;
    if (c.message) {
      ASSERT_EQ(boxes_.shown.size(), 1u) << c.in;
      EXPECT_EQ(boxes_.shown[0].text, c.message);
    } else if (c.in != 163) {
      EXPECT_TRUE(boxes_.shown.empty()) << c.in;
    }
  }
  settings_.remap = true;  // remap mode passes everything
  int code = 9;
  EXPECT_EQ(tab_->CheckHyperSpinKey(code), "9");
  EXPECT_EQ(code, 9);
  code = 10000001;
  EXPECT_EQ(tab_->CheckHyperSpinJoystick(code), "10000001");
  code = 65;
  EXPECT_EQ(tab_->CheckHyperSpinJoystick(code), "");
  EXPECT_EQ(code, 0);
}

TEST_F(FrontendTest, RocketLauncherValues) {
  Open(true);
  struct Case {
    int in, out;
    const char* value;
    const char* message;
  } cases[] = {
      {27, 27, "Esc", nullptr},
      {0, 0, "", nullptr},  // no key: written empty, quietly
      {65, 65, "a", nullptr},
      {250, 0, "",
       "Touche non g\xE9r\xE9"
       "e par Rocket Launcher"},
      {10000000, 10000000, "2joy1", nullptr},  // joystick 0 has identifier 1
      {11000004, 11000004, "1joy5", nullptr},  // joystick 1 has none: 0
      {10010000, 0, "",
       "Touche non g\xE9r\xE9"
       "e par Rocket Launcher"},                                // an axis
      {13000002, 13000002, "4joy3", "Joysticl incorrect : 4"},  // not attached
  };
  for (const Case& c : cases) {
    boxes_.shown.clear();
    int code = c.in;
    std::string v = c.in < kJoystickBase ? tab_->RocketLauncherKeyToValue(code)
                                         : tab_->RocketLauncherJoyToValue(code);
    EXPECT_EQ(v, c.value) << c.in;
    EXPECT_EQ(code, c.out) << c.in;
    EXPECT_EQ(boxes_.shown.empty(), c.message == nullptr) << c.in;
    if (c.message && !boxes_.shown.empty()) {
      EXPECT_EQ(boxes_.shown[0].text, c.message);
    }
  }
}

TEST_F(FrontendTest, DirectLoadReadsEveryPlayerOfTheSystem) {
  Open(false);
  EXPECT_EQ(tab_->loadedIndex, 0);
  EXPECT_EQ(tab_->labels.size(), 22u);                      // two players shown...
  EXPECT_EQ(tab_->FrontendBindings.entries().size(), 44u);  // ...four read
  EXPECT_EQ(L(0).tag, 27);
  EXPECT_EQ(L(0).caption, "Echap");
  EXPECT_EQ(L(0).hint, "Echap->27");
  EXPECT_EQ(L(6).tag, 0);  // SkipUpNumber is empty in the file
  EXPECT_EQ(L(6).hint, "->0");
  EXPECT_EQ(L(11).tag, 8);  // player 2's Exit
  // The backup of Settings.ini was taken at load.
  EXPECT_TRUE(FileExists("C:\\S\\StickwellSettings\\save\\Settings\\Settings.ini"));
}

TEST_F(FrontendTest, RemapLoadTakesProgramIniAndFallsBackOnHyperSpinsCodes) {
  TempDrives::WriteHostFile(Host(paths_.programIni),
                            "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\n[P1 Controls]\r\n"
                            "Exit=10000003\r\nStart=garbage\r\n");
  Open(true);
  EXPECT_EQ(L(0).tag, 10000003);
  EXPECT_EQ(L(0).caption, "J1 Btn 4");
  EXPECT_EQ(L(1).tag, 13);  // no number in ProgramIni: HyperSpin's own code
  EXPECT_EQ(L(2).tag, 38);  // missing: HyperSpin's own code
  EXPECT_EQ(tab_->HyperSpinCurrentCodes.Get("P1 Controls|Exit"), "27");
}

TEST_F(FrontendTest, CapturesFollowTheClearKeyRules) {
  Open(false);
  EXPECT_TRUE(Key(3, 27));  // the clear key on any label but the first empties it
  EXPECT_EQ(L(3).tag, 0);
  EXPECT_TRUE(tab_->modified);
  EXPECT_TRUE(Key(0, 8));  // a new key on the first label becomes the clear key at once
  EXPECT_EQ(settings_.escKey, 8);
  EXPECT_EQ(L(0).tag, 8);
  EXPECT_TRUE(Key(4, 8));  // and clears
  EXPECT_EQ(L(4).tag, 0);
  EXPECT_TRUE(Key(4, 27));  // Escape is a plain key now
  EXPECT_EQ(L(4).tag, 27);
  EXPECT_FALSE(Key(5, 9));  // Tab refused: the capture goes on
  EXPECT_EQ(capture_.targetLabel(), 5);
  EXPECT_TRUE(tab_->KeyCaptured(163));  // right Ctrl: warned, bound as left Ctrl
  EXPECT_EQ(L(5).tag, 162);
  // Direct mode takes no joystick.
  capture_.StartBindingCapture(*tab_, 6);
  EXPECT_FALSE(tab_->JoystickCaptured(testing::Released(0, testing::kButton, 0, 0)));
  EXPECT_EQ(L(6).tag, 0);
}

TEST_F(FrontendTest, RemapTakesJoysticksAsTheyAre) {
  Open(true);
  capture_.StartBindingCapture(*tab_, 2);
  EXPECT_TRUE(tab_->JoystickCaptured(testing::Released(1, testing::kAxis, 1, 1)));
  EXPECT_EQ(L(2).tag, 11010101);
  EXPECT_EQ(L(2).hint, "J2 -Y->11010101");
  // A joystick clear key on the first label.
  capture_.StartBindingCapture(*tab_, 0);
  EXPECT_TRUE(tab_->JoystickCaptured(testing::Released(0, testing::kButton, 7, 0)));
  EXPECT_EQ(settings_.escKey, 10000007);
  capture_.StartBindingCapture(*tab_, 1);
  EXPECT_TRUE(tab_->JoystickCaptured(testing::Released(0, testing::kButton, 7, 0)));
  EXPECT_EQ(L(1).tag, 0);
}

TEST_F(FrontendTest, RocketLauncherSystemFirstLabelTakesTheClearKey) {
  Open(true);
  tab_->SystemPicked(1);
  EXPECT_EQ(tab_->loadedIndex, 1);
  EXPECT_EQ(L(0).tag, 27);  // GRL|Exit defaults to the clear key
  EXPECT_EQ(L(0).hint, "Echap->Esc");
  EXPECT_TRUE(Key(0, 27));
  EXPECT_EQ(L(0).tag, 27);  // neither cleared...
  EXPECT_EQ(settings_.escKey, 27);
  capture_.StartBindingCapture(*tab_, 1);
  EXPECT_TRUE(tab_->JoystickCaptured(testing::Released(0, testing::kButton, 0, 0)));
  EXPECT_EQ(L(1).hint, "J1 Btn 1->2joy1");
  capture_.StartBindingCapture(*tab_, 2);
  EXPECT_FALSE(tab_->JoystickCaptured(testing::Released(0, testing::kHat, 0, 0)));  // not a button
}

TEST_F(FrontendTest, RocketLauncherSystemClearsEveryLabelButTheFirst) {
  Open(false);
  tab_->SystemPicked(1);
  EXPECT_TRUE(Key(3, 65));
  EXPECT_TRUE(Key(3, 27));  // the clear key on "Zoom In"
  EXPECT_EQ(L(3).tag, 0);
  EXPECT_EQ(L(3).caption, "");
  EXPECT_TRUE(Key(0, 27));  // the first label takes it as a key
  EXPECT_EQ(L(0).tag, 27);
  ASSERT_TRUE(tab_->Save(true));
  IniFile rl(tab_->RocketLauncherIniPath());
  EXPECT_EQ(rl.ReadString("Pause", "Pause_Zoom_In_Key", "?"), "");
}

TEST_F(FrontendTest, OnlyAnAcceptedKeyBecomesTheClearKey) {
  Open(false);
  EXPECT_FALSE(Key(0, 9));  // Tab: refused, nothing changes
  EXPECT_EQ(settings_.escKey, 27);
  EXPECT_EQ(L(0).tag, 27);
  EXPECT_TRUE(tab_->KeyCaptured(163));  // right Ctrl: bound as left Ctrl, and so is the clear key
  EXPECT_EQ(L(0).tag, 162);
  EXPECT_EQ(settings_.escKey, 162);
  EXPECT_TRUE(Key(5, 162));  // it clears
  EXPECT_EQ(L(5).tag, 0);
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(IniFile(paths_.programIni).ReadString("Config", "EscKey", ""), "162");
  EXPECT_EQ(IniFile(tab_->SettingsIniPath()).ReadString("P1 Controls", "Exit", ""), "162");
}

TEST_F(FrontendTest, LoadsAndSavesEndAnOpenCapture) {
  Open(false);
  capture_.StartBindingCapture(*tab_, 2);
  ASSERT_TRUE(captureHost_.polling);
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_FALSE(capture_.CaptureOpen());
  EXPECT_FALSE(captureHost_.polling);
  EXPECT_EQ(L(2).color, LabelColor::ButtonFace);
  EXPECT_FALSE(tab_->KeyCaptured(65));  // the next key binds nothing
  EXPECT_FALSE(tab_->modified);

  capture_.StartBindingCapture(*tab_, 20);  // player 2's last label; the launcher has 11
  tab_->SystemPicked(1);
  EXPECT_FALSE(capture_.CaptureOpen());
  EXPECT_FALSE(tab_->KeyCaptured(65));
}

TEST_F(FrontendTest, AFailedSaveAtTheQuestionKeepsTheSystemAndTheMark) {
  Open(false);
  EXPECT_TRUE(Key(1, 32));
  chmod(Host(tab_->SettingsIniPath()).c_str(), 0444);
  boxes_.Queue(MsgAnswer::Yes);
  EXPECT_FALSE(tab_->SystemPicked(1));
  EXPECT_EQ(tab_->loadedIndex, 0);
  EXPECT_EQ(tab_->selectedIndex, 0);
  EXPECT_TRUE(tab_->modified);
  EXPECT_EQ(L(1).tag, 32);  // the capture is still there to save again
  chmod(Host(tab_->SettingsIniPath()).c_str(), 0644);
  boxes_.Queue(MsgAnswer::Yes);
  EXPECT_TRUE(tab_->SystemPicked(1));
  EXPECT_EQ(tab_->loadedIndex, 1);
  EXPECT_EQ(IniFile(tab_->SettingsIniPath()).ReadString("P1 Controls", "Start", ""), "32");
}

TEST_F(FrontendTest, ControlsSectionsOfEveryPlayerGoToProgramIniInRemapMode) {
  Open(true);
  struct Case {
    const char* section;
    bool toProgramIni;
  } cases[] = {
      {"P1 Controls", true},  {"P10 Controls", true}, {"P123 Controls", true},
      {"P Controls", false},  {"Px Controls", false}, {"P1 Joystick", false},
      {"Q1 Controls", false},
  };
  for (const Case& c : cases) tab_->FrontendBindings.Set(std::string(c.section) + "|Zz", "65");
  ASSERT_TRUE(tab_->SaveHyperSpinBindings(false));
  IniFile programIni(paths_.programIni), hs(tab_->SettingsIniPath());
  for (const Case& c : cases) {
    EXPECT_EQ(programIni.ValueExists(c.section, "Zz"), c.toProgramIni) << c.section;
    EXPECT_EQ(hs.ValueExists(c.section, "Zz"), !c.toProgramIni) << c.section;
  }
}

TEST_F(FrontendTest, TheLauncherKeepsItsOwnKeysUntilTheyAreChanged) {
  const std::string grl = "D:\\DEVUDED\\RocketLauncher\\Settings\\Global RocketLauncher.ini";
  const std::string rlPath = "D:\\DEVUDED\\RocketLauncher\\Settings\\RocketLauncher.ini";
  const std::string grlBefore = ReadWholeFile(grl), rlBefore = ReadWholeFile(rlPath);
  Open(true);
  tab_->SystemPicked(1);
  // ProgramIni has no entry yet: the labels show the launcher's keys the table names.
  EXPECT_EQ(L(1).tag, 80);  // Pause_Key=p
  EXPECT_EQ(L(2).tag, 8);   // BackSpace
  EXPECT_EQ(L(6).tag, 38);  // Up
  EXPECT_EQ(L(0).tag, 27);  // "~Esc" is no name of the table: the clear key, as before
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(ReadWholeFile(grl), grlBefore);  // "~Esc" stays
  EXPECT_EQ(ReadWholeFile(rlPath), rlBefore);
  EXPECT_EQ(IniFile(paths_.programIni).ReadString("RocketLauncher", "RL|Pause|Pause_Key", ""),
            "80");

  // A launcher joystick value of its own stays while its label is unchanged and this program
  // has no record of setting it up.
  TempDrives::WriteHostFile(Host(rlPath), rlBefore);
  IniFile(rlPath).WriteString("Pause", "Pause_Key", "3joy2");
  IniFile(paths_.programIni).DeleteKey("RocketLauncher", "RL|Pause|Pause_Key");
  const std::string rlJoy = ReadWholeFile(rlPath);
  tab_->SystemPicked(1);
  EXPECT_TRUE(Key(4, 65));  // Zoom Out: changed
  ASSERT_TRUE(tab_->Save(true));
  IniFile rl(rlPath);
  EXPECT_EQ(rl.ReadString("Pause", "Pause_Key", ""), "3joy2");
  EXPECT_EQ(rl.ReadString("Pause", "Pause_Zoom_Out_Key", ""), "a");
  EXPECT_EQ(rl.ReadString("Pause", "Pause_Zoom_In_Key", ""), "NumpadAdd");

  // The wizard's table (labels not taken) is written whole, even where it matches the load:
  // the clear key it shows for "~Esc" may be a pad button the launcher would never see.
  IniFile(paths_.programIni).EraseSection("RocketLauncher");
  settings_.escKey = PackJoystickCode({0, JoystickControlKind::Button, 0, 6});
  tab_->SystemPicked(1);
  ASSERT_EQ(L(0).tag, settings_.escKey);
  tab_->FrontendBindings.Set("GRL|Exit|Exit_Emulator_Key", std::to_string(settings_.escKey));
  ASSERT_TRUE(tab_->SaveRocketLauncherBindings(false));
  int joy = settings_.escKey;
  EXPECT_EQ(IniFile(grl).ReadString("Exit", "Exit_Emulator_Key", ""),
            tab_->RocketLauncherJoyToValue(joy));
}

// An unchanged binding whose value changed since the load: a pad's identifier changed in the
// identifiers dialog, so the same button is another joystick for RocketLauncher.
TEST_F(FrontendTest, AChangedIdentifierReachesTheLauncherFile) {
  const std::string rlPath = "D:\\DEVUDED\\RocketLauncher\\Settings\\RocketLauncher.ini";
  Open(true);
  tab_->SystemPicked(1);
  capture_.StartBindingCapture(*tab_, 1);
  ASSERT_TRUE(tab_->JoystickCaptured(testing::Released(0, testing::kButton, 0, 0)));
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(IniFile(rlPath).ReadString("Pause", "Pause_Key", ""), "2joy1");
  joysticks_.Records()[0].JoystickId = 4;  // what the dialog's OK does
  tab_->SystemPicked(1);
  EXPECT_EQ(L(1).hint, "J1 Btn 1->5joy1");
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(IniFile(rlPath).ReadString("Pause", "Pause_Key", ""), "5joy1");
  // With the pad gone its identifier is unknown: the file keeps what it holds.
  boxes_.shown.clear();
  joysticks_.CloseJoysticks();
  tab_->SystemPicked(1);
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(IniFile(rlPath).ReadString("Pause", "Pause_Key", ""), "5joy1");
}

// A launcher save cut between its files (a kill, a file that could not be written) is made
// whole by the next start's save of the same labels: the launcher's files then hold what the
// tab shows. The cut is a commit that fails: the files before it are written, the others not,
// as a kill between two atomic writes leaves them.
TEST_F(FrontendTest, ALauncherSaveCutBetweenItsFilesHealsAtTheNextSave) {
  const std::string grl = "D:\\DEVUDED\\RocketLauncher\\Settings\\Global RocketLauncher.ini";
  const std::string rlPath = "D:\\DEVUDED\\RocketLauncher\\Settings\\RocketLauncher.ini";
  const std::string grlFirst = ReadWholeFile(grl), rlFirst = ReadWholeFile(rlPath);
  for (const std::string& cut : {grl, rlPath, paths_.programIni}) {
    SCOPED_TRACE(cut);
    Open(true);
    tab_->SystemPicked(1);
    ASSERT_TRUE(Key(0, 'W'));  // Exit, in the global file
    ASSERT_TRUE(Key(1, 'V'));  // Pause, in the other
    ASSERT_TRUE(tab_->Save(true));
    ASSERT_TRUE(Key(0, 'X'));
    ASSERT_TRUE(Key(1, 'Y'));
    chmod(Host(cut).c_str(), 0444);
    EXPECT_FALSE(tab_->Save(true));
    chmod(Host(cut).c_str(), 0644);

    ASSERT_NO_FATAL_FAILURE(SaveWhatTheNextStartShows(grl, rlPath));

    IniFile(paths_.programIni).EraseSection("RocketLauncher");
    WriteWholeFile(grl, grlFirst);
    WriteWholeFile(rlPath, rlFirst);
  }
}

// A launcher save killed right after each file it puts in place, and at random moments: every
// file is whole, old or new, our record is never ahead of the launcher's files, and the next
// start's save leaves the two launcher files and Stickwell.ini holding the same keys.
TEST_F(FrontendTest, ALauncherSaveKilledAtAnyPointHealsAtTheNextSave) {
  const std::string grl = "D:\\DEVUDED\\RocketLauncher\\Settings\\Global RocketLauncher.ini";
  const std::string rlPath = "D:\\DEVUDED\\RocketLauncher\\Settings\\RocketLauncher.ini";
  const std::string ini = paths_.programIni;
  const std::string backupFolder = paths_.backupDir + "RocketLauncher\\Settings\\";
  const char kExit[] = "GRL|Exit|Exit_Emulator_Key";
  const char kPause[] = "RL|Pause|Pause_Key";
  Open(true);
  tab_->SystemPicked(1);
  ASSERT_TRUE(Key(0, 'W'));  // Exit, in the global file
  ASSERT_TRUE(Key(1, 'V'));  // Pause, in the other
  ASSERT_TRUE(tab_->Save(true));
  const std::vector<std::string> files = {grl, rlPath, ini};
  auto snapshot = [&] {
    std::vector<std::string> now;
    for (const std::string& f : files) now.push_back(ReadWholeFile(f));
    return now;
  };
  auto putBack = [&](const std::vector<std::string>& contents) {
    for (size_t i = 0; i < files.size(); ++i) WriteWholeFile(files[i], contents[i]);
    ClearIniCache();
  };
  const std::vector<std::string> before = snapshot();
  // The tab as the killed save finds it: loaded from the files above, two keys changed, and
  // no backups yet, so that the save makes them too.
  auto prepare = [&] {
    putBack(before);
    std::filesystem::remove_all(Host(paths_.backupDir));
    Open(true);
    tab_->SystemPicked(1);
    return Key(0, 'X') && Key(1, 'Y');
  };
  auto save = [this] { return tab_->Save(true); };

  // The whole save, to learn its commit points and what it leaves.
  ASSERT_TRUE(prepare());
  const testing::TracedRun whole = testing::RunTraced(save);
  ASSERT_TRUE(whole.traced) << "this system does not let a test trace its child";
  ASSERT_EQ(whole.exitCode, 0);
  const std::vector<std::string> after = snapshot();
  for (size_t i = 0; i < files.size(); ++i) ASSERT_NE(after[i], before[i]) << files[i];
  auto placedAt = [&](const std::string& file) {
    for (size_t i = 0; i < whole.placed.size(); ++i)
      if (whole.placed[i] == Host(file)) return static_cast<int>(i);
    return -1;
  };
  const int grlAt = placedAt(grl), rlAt = placedAt(rlPath), iniAt = placedAt(ini);
  ASSERT_GE(placedAt(backupFolder + "Global RocketLauncher.ini"), 0);
  ASSERT_LT(placedAt(backupFolder + "Global RocketLauncher.ini"), grlAt);
  ASSERT_GE(placedAt(backupFolder + "RocketLauncher.ini"), 0);
  ASSERT_LT(placedAt(backupFolder + "RocketLauncher.ini"), grlAt);
  ASSERT_GE(grlAt, 0);
  ASSERT_GT(rlAt, grlAt);
  ASSERT_GT(iniAt, rlAt);  // our record last

  int exitX = 'X', pauseY = 'Y';
  const std::string x = tab_->RocketLauncherKeyToValue(exitX);
  const std::string y = tab_->RocketLauncherKeyToValue(pauseY);
  // A state a kill left: checked, then mended by the next start's save, first of what it
  // shows, then (from the same state again) of the killed save's keys bound again.
  auto checkAndHeal = [&](const std::string& when, bool killed = true) {
    SCOPED_TRACE(when);
    const std::vector<std::string> left = snapshot();
    for (size_t i = 0; i < files.size(); ++i)
      ASSERT_TRUE(left[i] == before[i] || left[i] == after[i]) << files[i] << " torn";
    if (killed) {
      ASSERT_TRUE(left[2] == before[2] || (left[0] == after[0] && left[1] == after[1]))
          << "Stickwell.ini records keys the launcher files do not hold";
    }
    for (size_t i = 0; killed && i < 2; ++i) {
      const std::string backup = backupFolder + files[i].substr(files[i].rfind('\\') + 1);
      if (FileExists(backup)) {
        ASSERT_EQ(ReadWholeFile(backup), before[i]) << backup;
      } else {
        ASSERT_EQ(left[i], before[i]) << "changed before its backup was made";
      }
    }

    ClearIniCache();
    ASSERT_NO_FATAL_FAILURE(SaveWhatTheNextStartShows(grl, rlPath));
    int exit = L(0).tag, pause = L(1).tag;
    EXPECT_EQ(IniFile(ini).ReadInteger("RocketLauncher", kExit, 0), exit);
    EXPECT_EQ(IniFile(ini).ReadInteger("RocketLauncher", kPause, 0), pause);

    putBack(left);
    Open(true);
    tab_->SystemPicked(1);
    ASSERT_TRUE(Key(0, 'X'));
    ASSERT_TRUE(Key(1, 'Y'));
    ASSERT_TRUE(tab_->Save(true));
    EXPECT_EQ(IniFile(grl).ReadString("Exit", "Exit_Emulator_Key", ""), x);
    EXPECT_EQ(IniFile(rlPath).ReadString("Pause", "Pause_Key", ""), y);
    EXPECT_EQ(IniFile(ini).ReadInteger("RocketLauncher", kExit, 0), 'X');
    EXPECT_EQ(IniFile(ini).ReadInteger("RocketLauncher", kPause, 0), 'Y');
  };

  // Killed right after each file it puts in place, the backups included.
  for (size_t point = 0; point < whole.placed.size(); ++point) {
    ASSERT_TRUE(prepare());
    const testing::TracedRun cut = testing::RunTraced(save, point);
    ASSERT_TRUE(cut.killed) << "not killed after " << whole.placed[point];
    ASSERT_EQ(cut.placed.back(), whole.placed[point]);
    checkAndHeal("killed after " + whole.placed[point] + " was put in place");
    if (HasFatalFailure()) return;
  }

  // Every mix of old and new files a save of the three could leave, even those a kill cannot
  // (a restore of the launcher files, a file system that lost a later rename).
  for (int mix = 0; mix < 8; ++mix) {
    ASSERT_TRUE(prepare());
    std::vector<std::string> left;
    for (size_t i = 0; i < files.size(); ++i) left.push_back((mix >> i) & 1 ? after[i] : before[i]);
    putBack(left);
    checkAndHeal("files new: " + std::to_string(mix), false);
    if (HasFatalFailure()) return;
  }

  // And at random moments of a save running untraced.
  ASSERT_TRUE(prepare());
  auto started = std::chrono::steady_clock::now();
  ASSERT_FALSE(testing::RunKilledAfter(save, 10'000'000));  // ends on its own
  const long long wholeUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
  std::mt19937 rng(20261217);  // fixed, so the same delays come back on a rerun
  std::uniform_int_distribution<long long> delayUs(0, wholeUs);
  int beforeAny = 0, between = 0, done = 0;
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(prepare());
    testing::RunKilledAfter(save, delayUs(rng));
    const std::vector<std::string> left = snapshot();
    (left == before ? beforeAny : left == after ? done : between) += 1;
    checkAndHeal("killed at a random moment, round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
  RecordProperty("killed_before_any_file", beforeAny);
  RecordProperty("killed_between_the_files", between);
  RecordProperty("killed_after_every_file", done);
}

// Counts the files put in place (the last step of every atomic write) in some folders.
class WriteCounter {
 public:
  explicit WriteCounter(const std::vector<std::string>& hostFolders) {
    fd_ = inotify_init1(IN_NONBLOCK);
    for (const std::string& f : hostFolders) inotify_add_watch(fd_, f.c_str(), IN_MOVED_TO);
  }
  ~WriteCounter() { close(fd_); }
  std::map<std::string, int> Counts() {
    std::map<std::string, int> counts;
    alignas(inotify_event) char buffer[1 << 16];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0)
      for (char* p = buffer; p < buffer + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len) ++counts[e->name];
        p += sizeof(inotify_event) + e->len;
      }
    return counts;
  }

 private:
  int fd_ = -1;
};

TEST_F(FrontendTest, ASaveWritesEachFileOnce) {
  Open(true);
  for (int label = 0; label < 11; ++label) ASSERT_TRUE(Key(label, 65 + label));
  WriteCounter counter({Host("D:\\DEVUDED\\Settings"),
                        Host("D:\\DEVUDED\\RocketLauncher\\Settings"), Host(paths_.settingsDir)});
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(counter.Counts(), (std::map<std::string, int>{{"Global RocketLauncher.ini", 1},
                                                          {"RocketLauncher.ini", 1},
                                                          {"Stickwell.ini", 1},
                                                          {"Settings.ini", 1}}));
  EXPECT_EQ(IniFile(paths_.programIni).ReadString("P1 Controls", "Favorites", ""), "75")
      << ReadWholeFile(paths_.programIni);
}

TEST_F(FrontendTest, ReadOnlySettingsStopTheSaveAndKeepTheMark) {
  Open(false);
  EXPECT_TRUE(Key(1, 32));
  std::string before = ReadWholeFile(tab_->SettingsIniPath());
  chmod(Host(tab_->SettingsIniPath()).c_str(), 0444);
  boxes_.shown.clear();
  EXPECT_FALSE(tab_->Save(true));
  ASSERT_FALSE(boxes_.shown.empty());
  EXPECT_NE(boxes_.shown.back().text.find("D:\\DEVUDED\\Settings\\Settings.ini"), std::string::npos)
      << boxes_.shown.back().text;
  EXPECT_TRUE(tab_->modified);
  EXPECT_EQ(ReadWholeFile(tab_->SettingsIniPath()), before);
}

TEST_F(FrontendTest, MissingSettingsReadAsZerosAndTheSaveCreatesThem) {
  std::filesystem::remove(Host("D:\\DEVUDED\\Settings\\Settings.ini"));
  Open(false);
  ASSERT_FALSE(boxes_.shown.empty());
  EXPECT_EQ(boxes_.shown[0].text,
            "Impossible de copier \rC:\\S\\StickwellSettings\\save\\Settings\\Settings.ini");
  for (const BindingLabel& l : tab_->labels) EXPECT_EQ(l.tag, 0);
  EXPECT_TRUE(Key(0, 27));
  EXPECT_TRUE(tab_->Save(true));
  IniFile hs("D:\\DEVUDED\\Settings\\Settings.ini");
  EXPECT_EQ(hs.ReadString("P1 Controls", "Exit", ""), "27");
  EXPECT_EQ(hs.ReadString("P4 Controls", "Exit", ""), "0");
  EXPECT_FALSE(tab_->modified);
}

}  // namespace
}  // namespace stickwell

namespace stickwell {
namespace {

TEST_F(FrontendTest, StartupEntriesFollowDelXpadderAndWhereTheProgramSits) {
  // DelXpadder clear: the start-up entries and the launcher files stay as they were.
  const std::string grlBefore =
      ReadWholeFile("D:\\DEVUDED\\RocketLauncher\\Settings\\Global RocketLauncher.ini");
  Open(false);
  settings_.delXpadder = false;
  ASSERT_TRUE(tab_->Save(true));
  IniFile hs("D:\\DEVUDED\\Settings\\Settings.ini");
  EXPECT_EQ(hs.ReadString("Startup Program", "Executable", ""), "Xpadder.exe");
  EXPECT_EQ(ReadWholeFile("D:\\DEVUDED\\RocketLauncher\\Settings\\Global RocketLauncher.ini"),
            grlBefore);

  // The program placed in BoxDir itself: an empty working directory.
  paths_ = ProgramPaths::FromProgramFile("d:\\devuded\\Stickwell.exe");
  settings_.delXpadder = true;
  settings_.remap = true;
  ASSERT_TRUE(tab_->Save(true));
  EXPECT_EQ(hs.ReadString("Startup Program", "Executable", "?"), "Stickwell.exe");
  EXPECT_EQ(hs.ReadString("Startup Program", "Paramaters", "?"), "-remap");
  EXPECT_EQ(hs.ReadString("Startup Program", "Working_Directory", "?"), "");
}

TEST_F(FrontendTest, StartupEntryNamesTheProgramFileTheBoxCanStart) {
  // Installed on Linux the program is "stickwell", with no extension: the box's frontend runs
  // under Wine, which starts it from the Wine path of its folder.
  struct Case {
    ProgramPaths paths;
    const char* executable;
    const char* workingDir;
  } cases[] = {
      {ProgramPaths::FromProgramFile("C:\\S\\Stickwell.exe"), "Stickwell.exe", "C:\\S\\"},
      {ProgramPaths::WithFolders("Z:\\usr\\bin\\stickwell", "Z:\\usr\\share\\stickwell\\",
                                 "C:\\S\\StickwellSettings\\"),
       "stickwell", "Z:\\usr\\bin\\"},
  };
  Open(true);
  IniFile hs("D:\\DEVUDED\\Settings\\Settings.ini");
  for (const Case& c : cases) {
    paths_ = c.paths;
    ASSERT_TRUE(tab_->Save(true)) << c.executable;
    EXPECT_EQ(hs.ReadString("Startup Program", "Executable", "?"), c.executable);
    EXPECT_EQ(hs.ReadString("Startup Program", "Paramaters", "?"), "-remap");
    EXPECT_EQ(hs.ReadString("Startup Program", "Working_Directory", "?"), c.workingDir);
  }
}

}  // namespace
}  // namespace stickwell
