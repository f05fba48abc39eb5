// A FileBatch changes when the file layer flushes and how often it reads a folder, never what
// a path names: names made, removed or spelt in another case during the batch resolve as they
// would without it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/files.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::TempDrives;
namespace fs = std::filesystem;

TEST(FileBatch, NamesMadeAndRemovedDuringABatchResolveInAnyCase) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  TempDrives::WriteHostFile(d + "/Box/Old.cfg", "old");
  FileBatch batch;
  // The folder's names are read here, before the files below exist.
  EXPECT_FALSE(FileExists("D:\\Box\\NEW.CFG"));
  EXPECT_TRUE(FileExists("D:\\box\\OLD.cfg"));

  WriteWholeFile("D:\\Box\\New.cfg", "new");
  EXPECT_TRUE(FileExists("D:\\BOX\\new.CFG"));
  WriteWholeFile("D:\\box\\NEW.cfg", "newer");  // the same file, not a second one
  EXPECT_EQ(ReadWholeFile("D:\\Box\\New.cfg"), "newer");
  EXPECT_FALSE(fs::exists(d + "/Box/NEW.cfg"));

  ForceDirectories("D:\\Box\\Sub");
  WriteWholeFile("D:\\BOX\\SUB\\a.txt", "a");
  EXPECT_TRUE(fs::exists(d + "/Box/Sub/a.txt"));

  DeleteFileAt("D:\\box\\new.cfg");
  EXPECT_FALSE(FileExists("D:\\Box\\New.cfg"));
  // A name removed, then made again in another case, is the new one.
  WriteWholeFile("D:\\Box\\NEW.CFG", "again");
  EXPECT_EQ(ReadWholeFile("D:\\box\\new.cfg"), "again");
  EXPECT_TRUE(fs::exists(d + "/Box/NEW.CFG"));
}

// Files of three folders in turns, the folders spelt alike but for one letter and in other
// cases: each name resolves in its own folder, as the batch's memory of recent folders must
// tell them apart.
TEST(FileBatch, FoldersWrittenInTurnsEachKeepTheirOwnNames) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  for (const char* dir : {"FolderA", "FolderB", "FolderC"})
    TempDrives::WriteHostFile(d + "/" + dir + "/Game.cfg", dir);
  FileBatch batch;
  for (int round = 0; round < 2; ++round)
    for (char c : {'A', 'B', 'C', 'A', 'C', 'B'}) {
      const std::string folder = std::string("D:\\FOLDER") + c + "\\";
      EXPECT_EQ(ReadWholeFile(folder + "game.CFG"), std::string("Folder") + c);
      EXPECT_FALSE(FileExists(folder + "New" + std::to_string(round) + ".cfg")) << c;
    }
  for (char c : {'A', 'B', 'C'})
    WriteWholeFile(std::string("D:\\folder") + c + "\\NEW0.cfg", std::string(1, c));
  for (char c : {'C', 'A', 'B'}) {
    EXPECT_EQ(TempDrives::ReadHostFile(d + "/Folder" + c + "/NEW0.cfg"), std::string(1, c));
    EXPECT_TRUE(FileExists(std::string("D:\\FOLDER") + c + "\\new0.CFG")) << c;
    EXPECT_FALSE(FileExists(std::string("D:\\FOLDER") + c + "\\new1.CFG")) << c;
  }
  // No folder made in another case beside the three.
  EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 3);
}

// The batch answers "is it there" from the names it read and the changes it made: moves, new
// files and new folders must all be in its answers.
TEST(FileBatch, MovesNewFilesAndNewFoldersAreSeenAsWithoutABatch) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  TempDrives::WriteHostFile(d + "/Box/Old.cfg", "old");
  FileBatch batch;
  EXPECT_FALSE(FileExists("D:\\Save\\Sub\\old.cfg"));  // read before the folder exists
  ForceDirectories("D:\\Save\\Sub");
  EXPECT_FALSE(FileExists("D:\\SAVE\\SUB\\old.cfg"));
  EXPECT_TRUE(TryMoveFile("D:\\box\\OLD.CFG", "D:\\save\\sub\\Old.cfg"));
  EXPECT_FALSE(FileExists("D:\\Box\\Old.cfg"));
  EXPECT_TRUE(FileExists("D:\\SAVE\\SUB\\OLD.CFG"));
  EXPECT_EQ(ReadWholeFile("D:\\save\\sub\\old.cfg"), "old");
  EXPECT_THROW(WriteNewFile("D:\\Save\\Sub\\old.cfg", "again"), FileError);

  WriteNewFile("D:\\Save\\Sub\\New.cfg", "new");
  EXPECT_TRUE(FileExists("D:\\save\\sub\\NEW.CFG"));
  WriteWholeFile("D:\\box\\old.cfg", "made again");  // where the moved file was
  EXPECT_EQ(ReadWholeFile("D:\\BOX\\OLD.CFG"), "made again");
  EXPECT_TRUE(fs::exists(d + "/Box/old.cfg"));
  EXPECT_TRUE(fs::exists(d + "/Save/Sub/New.cfg"));
  EXPECT_FALSE(fs::exists(d + "/Save/Sub/NEW.CFG"));
}

TEST(FileBatch, LeftoversAreClearedAtTheFirstWriteAndNoneIsLeftAtTheEnd) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  // Ours by its number, and no write of ours holds it: left by a write cut short.
  const std::string leftover = d + "/Box/.stickwell-" + std::to_string(getpid()) + "-1.tmp";
  TempDrives::WriteHostFile(leftover, "cut");
  {
    FileBatch outer;
    {
      FileBatch inner;  // nested: the outer one ends the batch
      for (int i = 0; i < 50; ++i)
        WriteWholeFile("D:\\Box\\f" + std::to_string(i) + ".cfg", std::to_string(i));
    }
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(ReadWholeFile("D:\\Box\\f49.cfg"), "49");
  }
  int files = 0;
  for (const auto& e : fs::directory_iterator(d + "/Box")) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".stickwell-")) << e.path();
    ++files;
  }
  EXPECT_EQ(files, 50);
}

TEST(FileBatch, AfterTheBatchANameMadeByAnotherProgramIsFoundAgain) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  TempDrives::WriteHostFile(d + "/Box/a.cfg", "a");
  {
    FileBatch batch;
    EXPECT_FALSE(FileExists("D:\\Box\\b.cfg"));
  }
  TempDrives::WriteHostFile(d + "/Box/B.CFG", "b");  // not by us: the batch is over
  EXPECT_TRUE(FileExists("D:\\Box\\b.cfg"));
}

// Writes held to the end: read back at once, on disk only at the commit, each file once, with
// the first write's failures at the first write.
TEST(FileBatch, HeldWritesAreReadBackAndReachTheDiskOnceAtTheCommit) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  TempDrives::WriteHostFile(d + "/Box/Old.cfg", "old");
  TempDrives::WriteHostFile(d + "/Box/Locked.cfg", "locked");
  chmod((d + "/Box/Locked.cfg").c_str(), 0444);
  FileBatch batch(FileBatch::Writes::AtEnd);
  const FileStamp before = StampOfHost(HostPath("D:\\Box\\Old.cfg"));
  WriteWholeFile("D:\\Box\\Old.cfg", "first");
  const FileStamp first = StampOfHost(HostPath("D:\\Box\\Old.cfg"));
  WriteWholeFile("D:\\box\\OLD.CFG", "second");
  WriteWholeFile("D:\\Box\\New.cfg", "new");
  WriteWholeFile("D:\\BOX\\NEW.CFG", "newer");  // the same new file, in another case
  WriteWholeFile("D:\\Box\\Gone.cfg", "gone");
  DeleteFileAt("D:\\Box\\gone.cfg");

  EXPECT_EQ(TempDrives::ReadHostFile(d + "/Box/Old.cfg"), "old");
  EXPECT_FALSE(fs::exists(d + "/Box/New.cfg"));
  EXPECT_EQ(ReadWholeFile("D:\\Box\\old.cfg"), "second");
  EXPECT_EQ(ReadWholeFile("D:\\Box\\new.cfg"), "newer");
  EXPECT_EQ(FileSize("D:\\Box\\New.cfg"), 5);
  EXPECT_TRUE(FileExists("D:\\Box\\New.cfg"));
  EXPECT_FALSE(FileExists("D:\\Box\\Gone.cfg"));
  // Caches see every held write as a change.
  EXPECT_NE(first, before);
  EXPECT_NE(StampOfHost(HostPath("D:\\Box\\Old.cfg")), first);
  // A copy of a held file copies what it holds; a held file is never moved from under it.
  CopyFileTo("D:\\Box\\Old.cfg", "D:\\Box\\Copy.cfg", false);
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/Box/Copy.cfg"), "second");
  EXPECT_FALSE(TryMoveFile("D:\\Box\\Old.cfg", "D:\\Box\\Moved.cfg"));
  EXPECT_THROW(WriteNewFile("D:\\Box\\New.cfg", "x"), FileError);
  // The checks of a write are made at the first one, so a save says at once what fails.
  EXPECT_THROW(WriteWholeFile("D:\\Box\\Locked.cfg", "x"), FileError);
  EXPECT_THROW(WriteWholeFile("D:\\Box\\NoFolder\\a.cfg", "x"), FileError);

  EXPECT_TRUE(batch.Commit().empty());
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/Box/Old.cfg"), "second");
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/Box/New.cfg"), "newer");
  EXPECT_FALSE(fs::exists(d + "/Box/NEW.CFG"));
  EXPECT_FALSE(fs::exists(d + "/Box/Gone.cfg"));
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/Box/Locked.cfg"), "locked");
}

// A held new file whose write fails at the commit gives its name back: a later write in
// another case, still in the batch, makes the file under its own spelling, as without a batch.
TEST(FileBatch, AHeldNewFileThatFailsAtTheCommitLeavesNoNameBehind) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  TempDrives::WriteHostFile(d + "/Box/b.cfg", "b");
  FileBatch outer;  // keeps what the batch knows of the folder past the commit
  {
    FileBatch held(FileBatch::Writes::AtEnd);
    WriteWholeFile("D:\\Box\\new.cfg", "lost");
    fs::create_directory(d + "/Box/new.cfg");  // in the way of the commit's write
    ASSERT_EQ(held.Commit().size(), 1u);
  }
  fs::remove(d + "/Box/new.cfg");
  WriteWholeFile("D:\\Box\\NEW.CFG", "made");
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/Box/NEW.CFG"), "made");
  EXPECT_FALSE(fs::exists(d + "/Box/new.cfg"));
}

TEST(FileBatch, AHeldWriteThatFailsAtTheCommitIsNamedAndTheOthersAreWritten) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  TempDrives::WriteHostFile(d + "/Box/Sub/a.cfg", "a");
  TempDrives::WriteHostFile(d + "/Box/b.cfg", "b");
  {
    FileBatch batch(FileBatch::Writes::AtEnd);
    WriteWholeFile("D:\\Box\\Sub\\new.cfg", "lost");
    WriteWholeFile("D:\\Box\\b.cfg", "b2");
    fs::remove_all(d + "/Box/Sub");  // the folder goes before the commit
    std::vector<FileError> errors = batch.Commit();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].path(), "D:\\Box\\Sub\\new.cfg");
    // Nothing is left for the end of the scope to write.
    WriteWholeFile("D:\\Box\\b.cfg", "b3");
    EXPECT_EQ(TempDrives::ReadHostFile(d + "/Box/b.cfg"), "b2");
  }
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/Box/b.cfg"), "b3");
}

}  // namespace
}  // namespace stickwell
