#include "common/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::TempDrives;

TEST(Files, DriveLettersResolveThroughTheMapAndComponentsIgnoreCase) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  TempDrives::WriteHostFile(d + "/DEVUDED/Settings/Settings.ini", "x");
  EXPECT_EQ(HostPath("D:\\devuded\\SETTINGS\\settings.INI"),
            drives.root() + "/dosdevices/d:/DEVUDED/Settings/Settings.ini");
  EXPECT_TRUE(FileExists("d:\\DevuDed\\Settings\\Settings.ini"));
  EXPECT_TRUE(DirectoryExists("D:\\DEVUDED\\settings\\"));
  EXPECT_FALSE(FileExists("D:\\DEVUDED\\Settings"));  // a folder is not a file
  // An exact name is taken before a case-insensitive twin.
  TempDrives::WriteHostFile(d + "/DEVUDED/settings/other.ini", "y");
  EXPECT_EQ(ReadWholeFile("D:\\DEVUDED\\settings\\other.ini"), "y");
  EXPECT_EQ(ReadWholeFile("D:\\DEVUDED\\Settings\\Settings.ini"), "x");
}

TEST(Files, UnmappedDrivesAndZ) {
  TempDrives drives;
  EXPECT_EQ(HostPath("Z:\\tmp"), "/tmp");
  EXPECT_FALSE(FileExists("Q:\\nothing.txt"));
  EXPECT_THROW(ReadWholeFile("Q:\\nothing.txt"), FileError);
}

TEST(Files, DriveMapFallsBackToWinePrefixThenHome) {
  TempDrives drives;
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  unsetenv("STICKWELL_DRIVES");
  setenv("WINEPREFIX", "/opt/prefix", 1);
  EXPECT_EQ(DriveMapDir(), "/opt/prefix/dosdevices");
  unsetenv("WINEPREFIX");
  setenv("HOME", "/home/me", 1);
  EXPECT_EQ(DriveMapDir(), "/home/me/.wine/dosdevices");
  setenv("HOME", home.c_str(), 1);
}

TEST(Files, HostPathsShowAsTheWindowsPathOfTheirDrive) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  std::filesystem::create_directories(d + "/Box Dir/Sub");
  EXPECT_EQ(WindowsPath(d + "/Box Dir/Sub"), "D:\\Box Dir\\Sub");
  EXPECT_EQ(WindowsPath(d), "D:\\");
  EXPECT_EQ(WindowsPath("/usr/share"), "Z:\\usr\\share");
  // Host names are UTF-8; Windows paths are code page bytes.
  std::filesystem::create_directories(d + "/Jeux \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(WindowsPath(d + "/Jeux \xC3\xA9t\xC3\xA9"), "D:\\Jeux \xE9t\xE9");
  EXPECT_TRUE(DirectoryExists("D:\\JEUX \xC9T\xC9"));
}

TEST(Files, CopyDeleteCreateAndList) {
  TempDrives drives;
  drives.MapDrive('d');
  WriteWholeFile("D:\\a.txt", "one");
  EXPECT_EQ(FileSize("D:\\a.txt"), 3);

  ForceDirectories("D:\\x\\y\\z\\");
  EXPECT_TRUE(DirectoryExists("D:\\x\\y\\z"));
  CopyFileTo("D:\\a.txt", "D:\\x\\y\\z\\b.txt", false);
  EXPECT_EQ(ReadWholeFile("D:\\x\\y\\z\\b.txt"), "one");

  WriteWholeFile("D:\\a.txt", "two");
  try {
    CopyFileTo("D:\\a.txt", "D:\\x\\y\\z\\b.txt", false);
    FAIL() << "copy without overwrite replaced a file";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), "D:\\x\\y\\z\\b.txt");
  }
  EXPECT_EQ(ReadWholeFile("D:\\x\\y\\z\\b.txt"), "one");
  CopyFileTo("D:\\a.txt", "D:\\x\\y\\z\\b.txt", true);
  EXPECT_EQ(ReadWholeFile("D:\\x\\y\\z\\b.txt"), "two");

  WriteWholeFile("D:\\x\\.hidden", "");
  auto entries = ListDirectory("D:\\x");
  std::vector<std::string> names;
  for (auto& e : entries) names.push_back(e.name + (e.isDirectory ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "y/"}));

  DeleteFileAt("D:\\x\\y\\z\\B.TXT");
  EXPECT_FALSE(FileExists("D:\\x\\y\\z\\b.txt"));
  EXPECT_THROW(DeleteFileAt("D:\\x\\y\\z\\b.txt"), FileError);
  EXPECT_THROW(FileSize("D:\\missing"), FileError);
  EXPECT_THROW(ListDirectory("D:\\missing"), FileError);
}

TEST(Files, WriteIsAtomicAndRefusesReadOnlyFiles) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  WriteWholeFile("D:\\ro.ini", "keep");
  chmod((d + "/ro.ini").c_str(), 0444);
  try {
    WriteWholeFile("D:\\ro.ini", "lost");
    FAIL() << "a read-only file was written";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), "D:\\ro.ini");
    EXPECT_NE(std::string(e.what()).find("D:\\ro.ini"), std::string::npos);
  }
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/ro.ini"), "keep");
  // No temporary file is left behind, whatever happened.
  for (auto& e : std::filesystem::directory_iterator(d))
    EXPECT_EQ(e.path().filename().string().find(".stickwell-"), std::string::npos);
  // A write into a missing folder fails naming the file.
  EXPECT_THROW(WriteWholeFile("D:\\no\\such\\file.ini", "x"), FileError);
}

TEST(Files, WriteKeepsTheFilesPermissions) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  WriteWholeFile("D:\\p.ini", "a");
  chmod((d + "/p.ini").c_str(), 0640);
  WriteWholeFile("D:\\p.ini", "b");
  struct stat st;
  ASSERT_EQ(stat((d + "/p.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace stickwell
