#include "common/backup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/files.h"
#include "other_file_system.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_ = drives_.CopySampleBox('d');
    drives_.MapDrive('c');
  }
  std::string Host(const std::string& winPath) { return HostPath(winPath); }
  TempDrives drives_;
  std::string box_;
  ScriptedMessageBoxes boxes_;
  // BoxDir given in another case than the files' paths.
  Backups backups_{"d:\\devuded\\", "C:\\S\\StickwellSettings\\save\\", boxes_};
};

TEST_F(BackupTest, FirstCopyIsKept) {
  const std::string ini = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string original = ReadWholeFile(ini);
  EXPECT_TRUE(backups_.BackupFile(ini));
  const std::string copy = "C:\\S\\StickwellSettings\\save\\Settings\\Settings.ini";
  EXPECT_EQ(ReadWholeFile(copy), original);
  WriteWholeFile(ini, "changed");
  EXPECT_TRUE(backups_.BackupFile(ini));
  EXPECT_EQ(ReadWholeFile(copy), original);  // still the file as it first was
  EXPECT_TRUE(boxes_.shown.empty());
}

struct StatOf {
  explicit StatOf(const std::string& host) { ok = stat(host.c_str(), &st) == 0; }
  struct stat st {};
  bool ok = false;
};

// On one file system the old file becomes its copy as the new content replaces it: nothing is
// copied, and the copy is a file of its own, so MAME rewriting the new file in place (as it
// does) leaves it alone. The first copy stays.
TEST_F(BackupTest, AWriteOnTheSameFileSystemKeepsTheOldFileItselfAsItsCopy) {
  const std::string ini = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string copy = "C:\\S\\StickwellSettings\\save\\Settings\\Settings.ini";
  const std::string original = ReadWholeFile(ini);
  const StatOf before(Host(ini));
  backups_.WriteKeepingCopy(ini, "new");
  const StatOf kept(Host(copy)), now(Host(ini));
  ASSERT_TRUE(kept.ok && now.ok);
  EXPECT_EQ(kept.st.st_ino, before.st.st_ino);
  EXPECT_EQ(kept.st.st_nlink, 1u);
  EXPECT_EQ(now.st.st_nlink, 1u);
  std::ofstream(Host(ini), std::ios::binary | std::ios::trunc) << "rewritten in place";
  EXPECT_EQ(ReadWholeFile(copy), original);
  backups_.WriteKeepingCopy(ini, "newer");
  EXPECT_EQ(ReadWholeFile(copy), original);
  EXPECT_EQ(ReadWholeFile(ini), "newer");
  EXPECT_TRUE(boxes_.shown.empty());
}

// A replace that fails (here a file too big for the process's limit) leaves the file as it was
// and no second name of it behind, which a later rewrite in place would change.
TEST_F(BackupTest, AWriteThatFailsLeavesNoCopyLinkedToTheFile) {
  const std::string ini = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string copy = "C:\\S\\StickwellSettings\\save\\Settings\\Settings.ini";
  const std::string original = ReadWholeFile(ini);
  ForceDirectories("C:\\S\\StickwellSettings\\save\\Settings");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(backups_.WriteKeepingCopy(ini, std::string(8192, 'x')), FileError);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(FileExists(copy));
  EXPECT_EQ(StatOf(Host(ini)).st.st_nlink, 1u);
  EXPECT_EQ(ReadWholeFile(ini), original);
}

// Writes held to the end of a batch (the wizard's apply) keep the old file the same way: it
// takes its second name at the hold, keeps the old bytes when the commit's rename puts the new
// file in its place, and stays clear of later rewrites in place.
TEST_F(BackupTest, AHeldWriteKeepsTheOldFileItselfAsItsCopy) {
  const std::string ini = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string copy = "C:\\S\\StickwellSettings\\save\\Settings\\Settings.ini";
  const std::string original = ReadWholeFile(ini);
  const StatOf before(Host(ini));
  {
    FileBatch batch(FileBatch::Writes::AtEnd);
    backups_.WriteKeepingCopy(ini, "new");
    EXPECT_EQ(StatOf(Host(copy)).st.st_ino, before.st.st_ino);  // a name, not a copy
    EXPECT_EQ(ReadWholeFile(ini), "new");                       // as the batch reads it
    EXPECT_TRUE(batch.Commit().empty());
  }
  EXPECT_EQ(StatOf(Host(copy)).st.st_nlink, 1u);
  EXPECT_EQ(StatOf(Host(ini)).st.st_nlink, 1u);
  std::ofstream(Host(ini), std::ios::binary | std::ios::trunc) << "rewritten in place";
  EXPECT_EQ(ReadWholeFile(copy), original);
  EXPECT_TRUE(boxes_.shown.empty());
}

// A held write whose commit fails (here a file too big for the process's limit) takes back the
// second name it gave the file, which a later rewrite in place would change; a copy that was
// there before stays, whatever the commit does.
TEST_F(BackupTest, AHeldWriteThatFailsAtTheCommitTakesBackOnlyItsOwnName) {
  const std::string ini = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string cfg = "D:\\DEVUDED\\Emulators\\MAME\\cfg\\sf2.cfg";
  const std::string iniCopy = "C:\\S\\StickwellSettings\\save\\Settings\\Settings.ini";
  const std::string cfgCopy = "C:\\S\\StickwellSettings\\save\\Emulators\\MAME\\cfg\\sf2.cfg";
  const std::string ini0 = ReadWholeFile(ini), cfg0 = ReadWholeFile(cfg);
  EXPECT_TRUE(backups_.BackupFile(cfg));  // an earlier copy of the cfg file
  WriteWholeFile(cfg, "changed since");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  std::vector<FileError> errors;
  {
    FileBatch batch(FileBatch::Writes::AtEnd);
    backups_.WriteKeepingCopy(ini, std::string(8192, 'x'));
    backups_.WriteKeepingCopy(cfg, std::string(8192, 'y'));
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    errors = batch.Commit();
    setrlimit(RLIMIT_FSIZE, &old);
  }
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(ReadWholeFile(ini), ini0);
  EXPECT_FALSE(FileExists(iniCopy));
  EXPECT_EQ(StatOf(Host(ini)).st.st_nlink, 1u);
  EXPECT_EQ(ReadWholeFile(cfg), "changed since");
  EXPECT_EQ(ReadWholeFile(cfgCopy), cfg0);
  EXPECT_TRUE(boxes_.shown.empty());
}

// A read-only file refuses a held write at once: the second name given to it for the backup
// is taken back, and the file stays as it was.
TEST_F(BackupTest, AHeldWriteOfAReadOnlyFileLeavesNoSecondName) {
  const std::string ini = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string copy = "C:\\S\\StickwellSettings\\save\\Settings\\Settings.ini";
  const std::string original = ReadWholeFile(ini);
  ASSERT_EQ(chmod(Host(ini).c_str(), 0444), 0);
  {
    FileBatch batch(FileBatch::Writes::AtEnd);
    EXPECT_THROW(backups_.WriteKeepingCopy(ini, "new"), FileError);
    EXPECT_TRUE(batch.Commit().empty());
  }
  EXPECT_FALSE(FileExists(copy));
  EXPECT_EQ(StatOf(Host(ini)).st.st_nlink, 1u);
  EXPECT_EQ(ReadWholeFile(ini), original);
}

// BackupDir on another file system: a copy, as before.
TEST_F(BackupTest, AWriteWithBackupDirOnAnotherFileSystemCopiesTheOldFile) {
  testing::OtherFileSystem other(Host("D:\\DEVUDED"));
  if (other.dir().empty()) GTEST_SKIP() << "no second file system here";
  std::filesystem::create_directory_symlink(other.dir(), drives_.root() + "/dosdevices/e:");
  Backups elsewhere{"D:\\DEVUDED\\", "E:\\save\\", boxes_};
  const std::string ini = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string original = ReadWholeFile(ini);
  const StatOf before(Host(ini));
  elsewhere.WriteKeepingCopy(ini, "new");
  const StatOf kept(other.dir() + "/save/Settings/Settings.ini");
  ASSERT_TRUE(kept.ok);
  EXPECT_NE(kept.st.st_dev, before.st.st_dev);
  EXPECT_EQ(ReadWholeFile("E:\\save\\Settings\\Settings.ini"), original);
  EXPECT_EQ(ReadWholeFile(ini), "new");
  EXPECT_TRUE(boxes_.shown.empty());
}

// A file that is to be deleted becomes its own copy: moved into BackupDir, whose folder is made
// for it, unless a first copy is there already, which stays.
TEST_F(BackupTest, AFileToDeleteMovesIntoBackupDirUnlessACopyIsThere) {
  const std::string ini = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string copy = "C:\\S\\StickwellSettings\\save\\Settings\\Settings.ini";
  const std::string original = ReadWholeFile(ini);
  struct stat before, after;
  ASSERT_EQ(stat(Host(ini).c_str(), &before), 0);
  EXPECT_TRUE(backups_.MoveToBackup(ini));
  EXPECT_FALSE(FileExists(ini));
  ASSERT_EQ(stat(Host(copy).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadWholeFile(copy), original);

  WriteWholeFile(ini, "changed");
  EXPECT_FALSE(backups_.MoveToBackup(ini));
  EXPECT_EQ(ReadWholeFile(ini), "changed");
  EXPECT_EQ(ReadWholeFile(copy), original);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(BackupTest, AMissingFileCannotBeCopied) {
  EXPECT_FALSE(backups_.BackupFile("D:\\DEVUDED\\Settings\\Nope.ini"));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(boxes_.shown[0].text,
            "Impossible de copier \rC:\\S\\StickwellSettings\\save\\Settings\\Nope.ini");
}

TEST_F(BackupTest, FindFilesMasks) {
  std::vector<std::string> list;
  FindFiles("D:\\DEVUDED\\Emulators\\MAME\\cfg", list, false, true, "*.cfg", false);
  // Names without extension come in lower case: default.cfg and Default.cfg both give "default".
  EXPECT_EQ(list, (std::vector<std::string>{"1942", "default", "default", "galaga", "kof98",
                                            "mslug", "pacman", "sf2", "___empty"}));
  list.clear();
  FindFiles("D:\\DEVUDED\\roms\\", list, true, false, "*.*", true);
  EXPECT_EQ(list.size(), 8u);
  EXPECT_EQ(list.front(), "D:\\DEVUDED\\roms\\1942.zip");
  EXPECT_EQ(list[1], "D:\\DEVUDED\\roms\\Capcom\\dino.zip");  // sub-folders sorted in by name
  list.clear();
  FindFiles("D:\\DEVUDED\\roms", list, false, false, "SF2.*", true);
  EXPECT_EQ(list, (std::vector<std::string>{"sf2.zip"}));
  list.clear();
  FindFiles("D:\\DEVUDED\\roms", list, false, false, "*.ZIP", false);
  EXPECT_EQ(list.size(), 5u);
  list.clear();
  FindFiles("D:\\DEVUDED\\nothing", list, false, false, "*.*", true);
  EXPECT_TRUE(list.empty());
}

TEST_F(BackupTest, RestoreAllPutsEveryCopyBackThenCloses) {
  const std::string a = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string b = "D:\\DEVUDED\\Emulators\\MAME\\ini\\mame.ini";
  const std::string c = "D:\\DEVUDED\\Emulators\\MAME\\cfg\\sf2.cfg";
  std::string before[] = {ReadWholeFile(a), ReadWholeFile(b), ReadWholeFile(c)};
  for (const std::string& f : {a, b, c}) {
    backups_.BackupFile(f);
    WriteWholeFile(f, "changed");
  }
  // The cfg folder went away: that one fails, the user goes on, the others come back.
  std::filesystem::remove_all(Host("D:\\DEVUDED\\Emulators\\MAME\\cfg"));
  boxes_.Queue(MsgAnswer::Yes);  // continue?
  boxes_.Queue(MsgAnswer::Yes);  // continue after the failure
  std::vector<std::string> status;
  int busy = 0;
  RestoreResult result = backups_.RestoreAll([&](const std::string& s) { status.push_back(s); },
                                             [&](bool on) { busy += on ? 1 : -1; });
  EXPECT_TRUE(result);  // the restore went ahead: the caller closes
  EXPECT_FALSE(result.complete());
  EXPECT_EQ(result.failed,
            (std::vector<std::string>{"d:\\devuded\\Emulators\\MAME\\cfg\\sf2.cfg"}));
  EXPECT_EQ(ReadWholeFile(a), before[0]);
  EXPECT_EQ(ReadWholeFile(b), before[1]);
  EXPECT_EQ(status, (std::vector<std::string>{"Restoration du fichier sf2.cfg",
                                              "Restoration du fichier mame.ini",
                                              "Restoration du fichier Settings.ini", ""}));
  std::vector<std::string> texts = boxes_.Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0],
            "Stickwell va restorer les fichiers d'origine, puis se fermer.\rEtes vous s\xFBr de "
            "vouloir continuer ?");
  EXPECT_EQ(texts[1], "Impossible de copier \rd:\\devuded\\Emulators\\MAME\\cfg\\sf2.cfg");
  EXPECT_EQ(texts[2], "Voulez-vous continuer la restoration ?");
  // One error naming what did not come back, instead of the success text.
  EXPECT_EQ(boxes_.shown[3].kind, MsgKind::Error);
  EXPECT_EQ(texts[3],
            "Impossible de restaurer les fichiers suivants :\r"
            "d:\\devuded\\Emulators\\MAME\\cfg\\sf2.cfg");
  EXPECT_EQ(busy, 0);  // the cursor is back
  // The copies are never touched: a second restore gives the same result.
  EXPECT_TRUE(FileExists("C:\\S\\StickwellSettings\\save\\Settings\\Settings.ini"));
}

TEST_F(BackupTest, StoppingAfterAFailureNamesEveryFileNotPutBack) {
  const std::string a = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string c = "D:\\DEVUDED\\Emulators\\MAME\\cfg\\sf2.cfg";
  for (const std::string& f : {a, c}) {
    backups_.BackupFile(f);
    WriteWholeFile(f, "changed");
  }
  std::filesystem::remove_all(Host("D:\\DEVUDED\\Emulators\\MAME\\cfg"));
  boxes_.Queue(MsgAnswer::Yes);  // continue?
  boxes_.Queue(MsgAnswer::No);   // stop at the failure
  RestoreResult result = backups_.RestoreAll([](const std::string&) {}, [](bool) {});
  EXPECT_TRUE(result);
  EXPECT_EQ(ReadWholeFile(a), "changed");  // never tried
  const std::vector<std::string> notBack = {"d:\\devuded\\Emulators\\MAME\\cfg\\sf2.cfg",
                                            "d:\\devuded\\Settings\\Settings.ini"};
  EXPECT_EQ(result.failed, notBack);
  ASSERT_EQ(boxes_.shown.size(), 4u);
  EXPECT_EQ(boxes_.shown[3].kind, MsgKind::Error);
  EXPECT_EQ(boxes_.shown[3].text,
            "Impossible de restaurer les fichiers suivants :\r" + notBack[0] + "\r" + notBack[1]);
}

TEST_F(BackupTest, RestoreLeavesTemporaryFilesOfCutWritesOut) {
  const std::string ini = "D:\\DEVUDED\\Settings\\Settings.ini";
  const std::string original = ReadWholeFile(ini);
  backups_.BackupFile(ini);
  WriteWholeFile(ini, "changed");
  // What writes killed half-way leave in the backup folder, beside a hidden file of the box.
  const std::string save = Host("C:\\S\\StickwellSettings\\save\\Settings");
  for (const char* name : {".stickwell-4242-17.tmp", ".stickwell-99.tmp", ".stickwell-notes.tmp"})
    TempDrives::WriteHostFile(save + "/" + name, "half");
  std::vector<std::string> list;
  FindFiles("C:\\S\\StickwellSettings\\save", list, false, false, "*.*", true);
  EXPECT_EQ(list, (std::vector<std::string>{".stickwell-notes.tmp", "Settings.ini"}));

  boxes_.Queue(MsgAnswer::Yes);
  EXPECT_TRUE(backups_.RestoreAll([](const std::string&) {}, [](bool) {}).complete());
  EXPECT_EQ(ReadWholeFile(ini), original);
  EXPECT_FALSE(FileExists("D:\\DEVUDED\\Settings\\.stickwell-4242-17.tmp"));
  EXPECT_FALSE(FileExists("D:\\DEVUDED\\Settings\\.stickwell-99.tmp"));
}

TEST_F(BackupTest, RestoreStopsWhenTheUserSaysNo) {
  backups_.BackupFile("D:\\DEVUDED\\Settings\\Settings.ini");
  boxes_.Queue(MsgAnswer::No);
  EXPECT_FALSE(backups_.RestoreAll([](const std::string&) {}, [](bool) {}));
  EXPECT_EQ(boxes_.shown.size(), 1u);
  // Nothing to restore at all: the end message only.
  Backups empty("D:\\DEVUDED\\", "C:\\nothing\\", boxes_);
  boxes_.shown.clear();
  boxes_.Queue(MsgAnswer::Yes);
  EXPECT_TRUE(empty.RestoreAll([](const std::string&) {}, [](bool) {}).complete());
  EXPECT_EQ(boxes_.Texts().back(),
            "Restoration termin\xE9"
            "e.");
}

}  // namespace
}  // namespace stickwell
