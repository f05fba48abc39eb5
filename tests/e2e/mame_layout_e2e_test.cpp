// The layout systems and the cfg clean-up end to end: a layout saved from the real window into
// the games' cfg files, and the clean-up run from the menu on the sample cfg folder; every file
// compared byte for byte with the expected files.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <algorithm>
#include <filesystem>

#include "common/ansi.h"
#include "common/files.h"
#include "common/winpath.h"
#include "e2e_harness.h"

namespace stickwell::testing {
namespace {

const char kCfg[] = "D:\\DEVUDED\\Emulators\\MAME\\cfg\\";
const char kIni[] =
    "[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=0\r\nDelXpadder=1\r\n"
    "MameCoin=KEYCODE_5\r\n";
constexpr int kMameTab = 2;
constexpr int kDefault3 = 3;
// The labels of "default_3" for one player; player 2's follow.
enum Label { kUp, kDown, kLeft, kRight, kB1, kB2, kB3, kStart, kCoin, kPerPlayer };

std::string SampleCfg(const std::string& name) {
  return TempDrives::ReadHostFile(SourceDir() + "/examples/box/DEVUDED/Emulators/MAME/cfg/" + name);
}

TEST(MameLayoutEndToEnd, ALayoutSaveWritesEveryGameOfItsButtonCount) {
  E2eBox box(kIni);
  SDL_Joystick* pad = box.AttachPad(0x045E, 0x028E, 10, 1);
  WriteWholeFile(box.paths.settingsDir + "Mame.db", kLayoutGamesMameDb);
  WriteWholeFile(box.paths.settingsDir + "MamePerso.ini",
                 "[systemlist]\r\nnbSystem=1\r\nsystem1=galaga\r\n[galaga]\r\n"
                 "system_libelle=galaga\r\nimg_file=mame_6.png\r\n");
  box.Open();
  box.SelectTab(kMameTab);
  box.SelectSystem(kDefault3);
  ASSERT_EQ(box.window().mame().section, "default_3");
  box.ClickLabel(kB1);
  box.PressKey(Qt::Key_Space);
  box.ClickLabel(kB2);
  box.PressPadButton(pad, 1);
  box.ClickLabel(kB3);
  box.PressPadButton(pad, 2);
  box.SelectPlayer(1);
  box.ClickLabel(kPerPlayer + kB1);
  box.PressKey(Qt::Key_A);
  box.ClickLabel(kPerPlayer + kB2);
  box.PressKey(Qt::Key_Z);  // player 2's third button stays unbound
  box.ClickSave();
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  EXPECT_FALSE(box.window().mame().modified);
  EXPECT_EQ(box.window().StatusPanel->text(), "");

  auto expectAll = [&] {
    box.ExpectFile(std::string(kCfg) + "ffight.cfg", "layout/ffight.cfg");
    box.ExpectFile(std::string(kCfg) + "1942.cfg", "layout/1942.cfg");
    box.ExpectFile(box.paths.settingsDir + "MameButton.cfg", "layout/MameButton.cfg");
    EXPECT_EQ(box.Read(std::string(kCfg) + "sf2.cfg"), SampleCfg("sf2.cfg"));
    EXPECT_EQ(box.Read(std::string(kCfg) + "galaga.cfg"), SampleCfg("galaga.cfg"));
    // The file in a sub-folder is not the game's: MAME reads cfg\ffight.cfg.
    EXPECT_EQ(box.Read(std::string(kCfg) + "Capcom\\ffight.cfg"), SampleCfg("Capcom/ffight.cfg"));
  };
  expectAll();
  EXPECT_TRUE(box.HasBackup("Emulators\\MAME\\cfg\\1942.cfg"));
  EXPECT_FALSE(box.HasBackup("Emulators\\MAME\\cfg\\ffight.cfg"));  // it did not exist

  // Again: every port and sequence is found, none added twice.
  box.ClickSave();
  EXPECT_TRUE(box.boxes.shown.empty()) << box.boxes.Texts().front();
  expectAll();
}

TEST(MameLayoutEndToEnd, TheCleanUpFromTheMenu) {
  E2eBox box(kIni);
  box.Open();
  std::vector<std::string> before;
  FindFiles(kCfg, before, true, false, "*.*", true);
  ASSERT_EQ(before.size(), 11u);
  QAction* menu = box.window().Nettoyerlesfichierscfg1;
  ASSERT_TRUE(menu->isEnabled());
  menu->trigger();
  // Default.cfg, a game's file, shares its copy in BackupDir with default.cfg: it is left.
  ASSERT_EQ(box.boxes.shown.size(), 2u) << box.boxes.Texts().front();
  EXPECT_EQ(box.boxes.shown[0].text.rfind("Impossible de supprimer Default.cfg\r", 0), 0u);
  EXPECT_EQ(box.boxes.shown[1].kind, MsgKind::Information);
  EXPECT_EQ(box.boxes.shown[1].text,
            Ansi("Nettoyage terminé\r\rFichiers supprimés : 2\rFichiers corrigés : 6"));
  EXPECT_EQ(box.window().StatusPanel->text(), "");

  std::vector<std::string> after;
  FindFiles(kCfg, after, false, false, "*.*", true);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (std::vector<std::string>{"1942.cfg", "Default.cfg", "___empty.cfg",
                                             "default.cfg", "ffight.cfg", "kof98.cfg", "mslug.cfg",
                                             "pacman.cfg", "sf2.cfg"}));
  for (const char* name : {"1942.cfg", "default.cfg", "kof98.cfg", "mslug.cfg", "pacman.cfg",
                           "sf2.cfg", "___empty.cfg"})
    box.ExpectFile(std::string(kCfg) + name, std::string("cleanup/") + name);
  box.ExpectFile(std::string(kCfg) + "Capcom\\ffight.cfg", "cleanup/Capcom/ffight.cfg");
  for (const std::string& path : before) {
    if (ExtractFileName(path) == "Default.cfg") continue;  // left as it was
    EXPECT_TRUE(box.HasBackup(path.substr(std::string("D:\\DEVUDED\\").size()))) << path;
  }
}

}  // namespace
}  // namespace stickwell::testing
