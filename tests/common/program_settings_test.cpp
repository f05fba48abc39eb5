#include "common/program_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/files.h"
#include "common/ini_file.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::TempDrives;

// Traced for C:\Tools\Stickwell.exe: the folder keeps its trailing backslash, and the name drops
// ".exe". The settings folder is "<folder><name>Settings\" with "<name>.ini" and "save\" inside
// it, and data shares the settings folder. The last check shows that a program file with no
// extension gives the same name.
TEST(ProgramPaths, FollowTheProgramFile) {
  ProgramPaths p = ProgramPaths::FromProgramFile("C:\\Tools\\Stickwell.exe");
  EXPECT_EQ(p.programDir, "C:\\Tools\\");
  EXPECT_EQ(p.programName, "Stickwell");
  EXPECT_EQ(p.settingsDir, "C:\\Tools\\StickwellSettings\\");
  EXPECT_EQ(p.programIni, "C:\\Tools\\StickwellSettings\\Stickwell.ini");
  EXPECT_EQ(p.backupDir, "C:\\Tools\\StickwellSettings\\save\\");
  EXPECT_EQ(p.dataDir, p.settingsDir);
  EXPECT_EQ(p.programFileName, "Stickwell.exe");
  EXPECT_EQ(ProgramPaths::FromProgramFile("Z:\\b\\Stickwell").programName, "Stickwell");
}

#ifndef _WIN32
// Sets XDG_CONFIG_HOME and HOME for one test and puts them back.
class HostFolders : public ::testing::Test {
 protected:
  // Only variables that are set are saved, so TearDown leaves unset ones unset. HOME points into
  // the temporary root, so the expected default state folder is <root>/home/.config/stickwell.
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    setenv("HOME", (drives_.root() + "/home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    prog_ = drives_.MapDrive('e');
  }
  // Both variables are unset before the saved ones are put back, so a variable a test set that did
  // not exist before ends unset.
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  TempDrives drives_;
  std::string prog_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// The data folder is <prefix>\share\stickwell when that folder exists, otherwise StickwellSettings
// beside the program. State goes under an absolute XDG_CONFIG_HOME, else under HOME/.config, and
// the ini name keeps the program name's case.
TEST_F(HostFolders, DataFromShareElseBesideTheProgramStateUnderXdg) {
  std::filesystem::create_directories(prog_ + "/usr/share/stickwell");
  std::filesystem::create_directories(prog_ + "/build/bin/StickwellSettings");
  // Both expected state folders are built at run time from the temporary root, in Windows form
  // with "stickwell\" appended.
  const std::string home = WindowsPath(drives_.root() + "/home/.config") + "\\stickwell\\";
  const std::string xdg = WindowsPath(drives_.root() + "/xdg") + "\\stickwell\\";
  struct Case {
    const char* program;
    const char* xdgHome;  // nullptr: unset
    std::string dataDir;
    std::string settingsDir;
    const char* programIni;  // in settingsDir
  } cases[] = {
      // Installed: <prefix>/bin and <prefix>/share.
      {"E:\\usr\\bin\\stickwell", nullptr, "E:\\usr\\share\\stickwell\\", home, "stickwell.ini"},
      {"E:\\usr\\bin\\stickwell", "XDG", "E:\\usr\\share\\stickwell\\", xdg, "stickwell.ini"},
      // The build tree: the data beside the program, the state still under XDG.
      {"E:\\build\\bin\\Stickwell", "XDG", "E:\\build\\bin\\StickwellSettings\\", xdg,
       "Stickwell.ini"},
      // A relative XDG_CONFIG_HOME is to be ignored.
      {"E:\\usr\\bin\\stickwell", "rel/cfg", "E:\\usr\\share\\stickwell\\", home, "stickwell.ini"},
  };
  for (const Case& c : cases) {
    // The text "XDG" selects the absolute folder under the temporary root, which is known only at
    // run time; any other text is set exactly as given.
    if (!c.xdgHome)
      unsetenv("XDG_CONFIG_HOME");
    else if (std::string(c.xdgHome) == "XDG")
      setenv("XDG_CONFIG_HOME", (drives_.root() + "/xdg").c_str(), 1);
    else
      setenv("XDG_CONFIG_HOME", c.xdgHome, 1);
    ProgramPaths p = ProgramPaths::ForThisHost(c.program);
    EXPECT_EQ(p.dataDir, c.dataDir) << c.program;
    EXPECT_EQ(p.settingsDir, c.settingsDir) << c.program;
    EXPECT_EQ(p.programIni, c.settingsDir + c.programIni) << c.program;
    EXPECT_EQ(p.backupDir, c.settingsDir + "save\\") << c.program;
  }
}

// The data folder is made read-only, so seeding must only read it. MamePerso.ini is copied to the
// state folder, Mame.ini is not, and a second call leaves an existing copy untouched.
TEST_F(HostFolders, FirstStartSeedsTheChangedFilesOnly) {
  ProgramPaths installed = ProgramPaths::WithFolders(
      "E:\\usr\\bin\\stickwell", "E:\\usr\\share\\stickwell\\", "E:\\home\\stickwell\\");
  TempDrives::WriteHostFile(prog_ + "/usr/share/stickwell/MamePerso.ini", "[shipped]\r\n");
  TempDrives::WriteHostFile(prog_ + "/usr/share/stickwell/Mame.ini", "[default]\r\n");
  chmod((prog_ + "/usr/share/stickwell").c_str(), 0555);
  SeedSettingsDir(installed);
  EXPECT_EQ(ReadWholeFile("E:\\home\\stickwell\\MamePerso.ini"), "[shipped]\r\n");
  EXPECT_FALSE(FileExists("E:\\home\\stickwell\\Mame.ini"));  // read from the data folder

  // A later start keeps the systems the user added.
  WriteWholeFile("E:\\home\\stickwell\\MamePerso.ini", "[mine]\r\n");
  SeedSettingsDir(installed);
  EXPECT_EQ(ReadWholeFile("E:\\home\\stickwell\\MamePerso.ini"), "[mine]\r\n");
  // Write permission is given back before the data folder is used again.
  chmod((prog_ + "/usr/share/stickwell").c_str(), 0755);

  // A state folder that cannot be made: nothing thrown, the first use of the file says it.
  TempDrives::WriteHostFile(prog_ + "/blocked", "");
  EXPECT_NO_THROW(SeedSettingsDir(ProgramPaths::WithFolders(
      "E:\\usr\\bin\\stickwell", "E:\\usr\\share\\stickwell\\", "E:\\blocked\\stickwell\\")));
}
#endif

// Box names are matched without regard to case. For DEVUDED the ini is under Emulators\MAME\ini\,
// and for rivivavuv it is directly under Emulators\MAME\. The box folder's own case is kept in the
// result.
TEST(BoxFolder, MameIniFollowsTheBoxName) {
  struct Case {
    const char* boxDir;
    const char* boxName;
    const char* mameIni;
  } cases[] = {
      {"D:\\DEVUDED\\", "DEVUDED", "D:\\DEVUDED\\Emulators\\MAME\\ini\\mame.ini"},
      {"d:\\devuded\\", "devuded", "d:\\devuded\\Emulators\\MAME\\ini\\mame.ini"},
      {"e:\\rivivavuv\\", "rivivavuv", "e:\\rivivavuv\\Emulators\\MAME\\mame.ini"},
  };
  for (const Case& c : cases) {
    ProgramSettings s;
    s.boxDir = c.boxDir;
    s.boxName = c.boxName;
    EXPECT_EQ(s.box().MameIni(), c.mameIni) << c.boxName;
  }
}

// The name is the text after the first three characters with any trailing backslash dropped, so
// "DEVUDED" gives "UDED" and "D:\Games\DEVUDED" gives "Games\DEVUDED". Only a known name, with
// case ignored, counts as a box. BoxDirOf adds one trailing backslash unless the text is empty.
TEST(BoxFolder, NameAndDir) {
  struct Case {
    const char* novoPath;
    const char* name;
    bool known;
  } cases[] = {
      {"D:\\DevuDed", "DevuDed", true},
      {"d:\\rivivavuv\\", "rivivavuv", true},
      {"D:\\Games\\DEVUDED", "Games\\DEVUDED", false},
      {"DEVUDED", "UDED", false},
      {"D:\\", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxFolderName(c.novoPath), c.name) << c.novoPath;
    EXPECT_EQ(IsKnownBoxName(BoxFolderName(c.novoPath)), c.known) << c.novoPath;
  }
  EXPECT_EQ(BoxDirOf("D:\\DEVUDED"), "D:\\DEVUDED\\");
  EXPECT_EQ(BoxDirOf("D:\\DEVUDED\\"), "D:\\DEVUDED\\");
  EXPECT_EQ(BoxDirOf(""), "");
}

// D: holds a copy of the sample box and C: the program folder. paths_ therefore places the ini at
// the same file that WriteIni writes.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_ = drives_.CopySampleBox('d');
    prog_ = drives_.MapDrive('c');
    paths_ = ProgramPaths::FromProgramFile("C:\\Stickwell\\Stickwell.exe");
  }
  void WriteIni(const std::string& text) {
    TempDrives::WriteHostFile(prog_ + "/Stickwell/StickwellSettings/Stickwell.ini", text);
  }
  TempDrives drives_;
  std::string box_, prog_;
  ProgramPaths paths_;
};

TEST_F(SettingsTest, StartUpCheck) {
  struct Case {
    const char* ini;
    bool valid;
  } cases[] = {
      {"[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\n", true},
      {"[Config]\r\nNovoPath=d:\\devuded\\\r\nRemap=1\r\n", true},
      {"[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=2\r\n", false},
      {"[Config]\r\nNovoPath=D:\\DEVUDED\r\n", false},  // Remap never chosen
      {"[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=x\r\n", false},
      {"[Config]\r\nNovoPath=D:\\RIVIVAVUV\r\nRemap=0\r\n", false},  // no HyperSpin.exe there
      {"[Config]\r\nNovoPath=D:\\Games\\DEVUDED\r\nRemap=0\r\n", false},
      {"[Config]\r\nRemap=0\r\n", false},  // NovoPath defaults to the program's folder
      {"", false},
  };
  for (const Case& c : cases) {
    WriteIni(c.ini);
    EXPECT_EQ(SettingsAreValid(paths_), c.valid) << c.ini;
  }
}

// The entries are novoPath, nbPlayers, remap and delXpadder. The box name is checked before
// HyperSpin.exe, which is checked before the unchosen remap (2), and nullopt means every check
// passed.
TEST_F(SettingsTest, DialogChecksInOrderWithTheirMessages) {
  struct Case {
    ConfigEntries entries;
    std::optional<std::string> error;
  } cases[] = {
      {{"D:\\DevuDed", 2, 0, true}, std::nullopt},
      {{"d:\\devuded\\", 2, 1, false}, std::nullopt},
      {{"D:\\Games\\DEVUDED", 2, 0, true}, "Box invalide : Games\\DEVUDED"},
      {{"DEVUDED", 2, 0, true}, "Box invalide : UDED"},
      {{"D:\\RIVIVAVUV", 2, 0, true}, "HyperSpin.exe introuvable dans D:\\RIVIVAVUV"},
      {{"D:\\DEVUDED", 2, 2, true}, "Selectionnez si vous voulez utiliser le remap"},
      // The box check comes first even when everything else is wrong too.
      {{"X:\\Nope", 2, 2, true}, "Box invalide : Nope"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckConfigEntries(c.entries), c.error) << c.entries.novoPath;
}

// Existing keys are kept, and the four dialog keys follow in a fixed order. The flag is written as
// 0 or 1, and the path keeps its trailing backslash as typed.
TEST_F(SettingsTest, DialogWritesItsKeysInOrderAsTyped) {
  WriteIni("[Config]\r\nEscKey=13\r\n");
  WriteConfigEntries(paths_, {"d:\\devuded\\", 3, 1, false});
  EXPECT_EQ(TempDrives::ReadHostFile(prog_ + "/Stickwell/StickwellSettings/Stickwell.ini"),
            "[Config]\r\nEscKey=13\r\nNovoPath=d:\\devuded\\\r\nnbPlayers=3\r\nRemap=1\r\n"
            "DelXpadder=0\r\n");
}

TEST_F(SettingsTest, FolderPathsAreKeptAsPlainText) {
  // Blanks, quotes, accents and shell characters: stored and read back unchanged.
  const std::string odd = "D:\\Box $(rm -rf) `x` 'q' \xE9t\xE9 ; &";
  WriteConfigEntries(paths_, {odd, 2, 0, true});
  EXPECT_EQ(ReadConfigEntries(paths_).novoPath, odd);
}

// Only the C: drive root is mapped at start, so the write itself must create StickwellSettings.
TEST_F(SettingsTest, DialogCreatesTheSettingsFolderOnFirstWrite) {
  EXPECT_FALSE(DirectoryExists(paths_.settingsDir));
  WriteConfigEntries(paths_, {"D:\\DEVUDED", 2, 0, true});
  EXPECT_TRUE(FileExists(paths_.programIni));
}

// With no file, NovoPath falls back to the program folder, nbPlayers to 2, Remap to 2 (not chosen)
// and DelXpadder to true. Values that fail to parse give the same defaults.
TEST_F(SettingsTest, DefaultsForMissingOrBadValues) {
  ConfigEntries e = ReadConfigEntries(paths_);  // no file at all
  EXPECT_EQ(e.novoPath, "C:\\Stickwell\\");
  EXPECT_EQ(e.nbPlayers, 2);
  EXPECT_EQ(e.remap, 2);
  EXPECT_TRUE(e.delXpadder);

  WriteIni("[config]\r\nnbPlayers=three\r\nRemap=\r\nDelXpadder=yes\r\nEscKey=esc\r\n");
  e = ReadConfigEntries(paths_);
  EXPECT_EQ(e.nbPlayers, 2);
  EXPECT_EQ(e.remap, 2);
  EXPECT_TRUE(e.delXpadder);

  // Load turns Remap 2 into false, defaults EscKey to 27 and MameCoin to "NONE".
  ProgramSettings s = ProgramSettings::Load(paths_);
  EXPECT_EQ(s.boxDir, "");  // the windows default NovoPath to empty
  EXPECT_EQ(s.nbPlayers, 2);
  EXPECT_FALSE(s.remap);
  EXPECT_EQ(s.escKey, 27);
  EXPECT_EQ(s.mameCoin, "NONE");

  // A NovoPath without a trailing backslash gains one in boxDir, the folder name becomes boxName,
  // and a large EscKey is kept whole.
  WriteIni(
      "[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=4\r\nRemap=1\r\nDelXpadder=0\r\n"
      "EscKey=10000003\r\nMameCoin=KEYCODE_5\r\n");
  s = ProgramSettings::Load(paths_);
  EXPECT_EQ(s.boxDir, "D:\\DEVUDED\\");
  EXPECT_EQ(s.boxName, "DEVUDED");
  EXPECT_EQ(s.nbPlayers, 4);
  EXPECT_TRUE(s.remap);
  EXPECT_FALSE(s.delXpadder);
  EXPECT_EQ(s.escKey, 10000003);
  EXPECT_EQ(s.mameCoin, "KEYCODE_5");
}

TEST_F(SettingsTest, UnreadableIniReadsAsDefaults) {
  // A folder where the file should be cannot be read, whoever runs the test.
  std::filesystem::create_directories(prog_ + "/Stickwell/StickwellSettings/Stickwell.ini");
  // Reading falls back to defaults and the check fails, while writing throws FileError.
  EXPECT_EQ(ReadConfigEntries(paths_).nbPlayers, 2);
  EXPECT_FALSE(SettingsAreValid(paths_));
  EXPECT_THROW(WriteConfigEntries(paths_, {"D:\\DEVUDED", 2, 0, true}), FileError);
}

}  // namespace
}  // namespace stickwell
