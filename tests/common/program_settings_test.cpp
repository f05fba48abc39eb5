#include "common/program_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/files.h"
#include "common/ini_file.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::TempDrives;

TEST(ProgramPaths, FollowTheProgramFile) {
  ProgramPaths p = ProgramPaths::FromProgramFile("C:\\Tools\\Stickwell.exe");
  EXPECT_EQ(p.programDir, "C:\\Tools\\");
  EXPECT_EQ(p.programName, "Stickwell");
  EXPECT_EQ(p.settingsDir, "C:\\Tools\\StickwellSettings\\");
  EXPECT_EQ(p.programIni, "C:\\Tools\\StickwellSettings\\Stickwell.ini");
  EXPECT_EQ(p.backupDir, "C:\\Tools\\StickwellSettings\\save\\");
  EXPECT_EQ(ProgramPaths::FromProgramFile("Z:\\b\\Stickwell").programName, "Stickwell");
}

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
    EXPECT_EQ(s.MameIniPath(), c.mameIni) << c.boxName;
  }
}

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

TEST_F(SettingsTest, DialogCreatesTheSettingsFolderOnFirstWrite) {
  EXPECT_FALSE(DirectoryExists(paths_.settingsDir));
  WriteConfigEntries(paths_, {"D:\\DEVUDED", 2, 0, true});
  EXPECT_TRUE(FileExists(paths_.programIni));
}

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

  ProgramSettings s = ProgramSettings::Load(paths_);
  EXPECT_EQ(s.boxDir, "");  // the windows default NovoPath to empty
  EXPECT_EQ(s.nbPlayers, 2);
  EXPECT_FALSE(s.remap);
  EXPECT_EQ(s.escKey, 27);
  EXPECT_EQ(s.mameCoin, "NONE");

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
  EXPECT_EQ(ReadConfigEntries(paths_).nbPlayers, 2);
  EXPECT_FALSE(SettingsAreValid(paths_));
  EXPECT_THROW(WriteConfigEntries(paths_, {"D:\\DEVUDED", 2, 0, true}), FileError);
}

}  // namespace
}  // namespace stickwell
