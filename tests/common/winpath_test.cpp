/*
 * Tests the Windows-style path helpers: splitting a path into folder, file name, extension and
 * base name; adding or removing a single trailing backslash; and finding and removing a sub-path
 * without regard to case.
 */
#include "common/winpath.h"

#include <gtest/gtest.h>

namespace stickwell {
namespace {

// In "C:file.tar.gz" the drive colon ends the folder, and only the last dot starts the extension.
// A path that ends in a backslash has an empty name, extension and base.
TEST(WinPath, Parts) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
    const char* base;
  } cases[] = {
      {"D:\\DEVUDED\\Settings\\Settings.ini", "D:\\DEVUDED\\Settings\\", "Settings.ini", ".ini",
       "Settings"},
      {"C:file.tar.gz", "C:", "file.tar.gz", ".gz", "file.tar"},
      {"D:\\DEVUDED\\", "D:\\DEVUDED\\", "", "", ""},
      {"HyperSpin.exe", "", "HyperSpin.exe", ".exe", "HyperSpin"},
      {"D:\\roms\\noext", "D:\\roms\\", "noext", "", "noext"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ExtractFileBaseName(c.path), c.base) << c.path;
  }
}

TEST(WinPath, TrailingBackslash) {
  EXPECT_EQ(IncludeTrailingBackslash("D:\\DevuDed"), "D:\\DevuDed\\");
  EXPECT_EQ(IncludeTrailingBackslash("D:\\DevuDed\\"), "D:\\DevuDed\\");
  EXPECT_EQ(ExcludeTrailingBackslash("d:\\rivivavuv\\"), "d:\\rivivavuv");
  EXPECT_EQ(ExcludeTrailingBackslash("d:\\rivivavuv"), "d:\\rivivavuv");
}

// A sub-path that is not found leaves the path unchanged, and an empty sub-path is reported as not
// found.
TEST(WinPath, SubPathIsFoundAndRemovedWithoutRegardToCase) {
  EXPECT_EQ(RemoveSubPath("D:\\DEVUDED\\Settings\\", "d:\\devuded\\"), "Settings\\");
  EXPECT_EQ(RemoveSubPath("E:\\Other\\", "D:\\DEVUDED\\"), "E:\\Other\\");
  EXPECT_EQ(RemoveSubPath("D:\\A\\D:\\A\\", "d:\\a\\"), "D:\\A\\");  // the first occurrence only
  EXPECT_EQ(FindSubPath("x", ""), std::string::npos);
}

}  // namespace
}  // namespace stickwell
