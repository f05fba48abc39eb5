// The INI engine on Windows' own file system, on the same tables of cases as on Linux: the same
// bytes come out.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/win32_text.h"
#include "ini_cases.h"
#include "win_temp_folder.h"

namespace stickwell {
namespace {

using testing::WinTempFolder;

// Each test gets its own temporary folder, and dir_ is declared before path_ because path_ is
// built from it and members are initialized in declaration order.
class Win32Ini : public ::testing::Test {
 protected:
  // ClearIniCache runs on both sides of every test, so nothing one test left in the engine can
  // reach the next.
  void SetUp() override { ClearIniCache(); }
  void TearDown() override { ClearIniCache(); }
  WinTempFolder dir_;
  const std::string path_ = dir_ / "t.ini";
};

TEST_F(Win32Ini, ReadsTheTableOfCases) {
  // Every key is read with the default "<default>", so a case that expects that text is one where
  // the engine finds the key absent.
  WinTempFolder::Put(path_, testing::kIniReadFile);
  IniFile ini(path_);
  for (const testing::IniReadCase& c : testing::kIniReadCases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected)
        << c.section << "/" << c.key;
  // The vector comparison checks the order of the sections as well as their names.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Last"}));
  EXPECT_EQ(WinTempFolder::Get(path_), testing::kIniReadFile);  // reading changed nothing
}

TEST_F(Win32Ini, WritesTheTableOfCasesByteForByte) {
  for (const testing::IniWriteCase& c : testing::IniWriteCases()) {
    // Each case starts either from no file or from its own before bytes; deleting a file that is
    // not there just fails, and the result is not checked.
    DeleteFileW(Cp1252ToWide(path_).c_str());
    if (c.before) WinTempFolder::Put(path_, *c.before);
    // SetUp runs once per test, not once per case, so the cache is cleared here before each new
    // IniFile.
    ClearIniCache();
    IniFile ini(path_);
    c.op(ini);
    EXPECT_EQ(WinTempFolder::Get(path_), c.after) << c.what;
    // The folder must hold only t.ini afterwards, so a write may leave no temporary or backup file
    // beside it.
    EXPECT_EQ(WinTempFolder::Names(dir_.path()), std::vector<std::wstring>{L"t.ini"}) << c.what;
  }
}

TEST_F(Win32Ini, OneFileUnderEverySpellingAndChangesByOthersAreSeen) {
  WinTempFolder::Put(path_, "[A]\r\nk=1\r\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  WinTempFolder::Put(path_, "[A]\r\nk=22\r\n");  // another program rewrites the file
  EXPECT_EQ(ini.ReadString("A", "k", ""), "22");
  // Upper-casing the ASCII letters gives another spelling of the same path, which names the same
  // file because Windows compares file names without case.
  std::string other = path_;
  for (char& c : other)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  IniFile shouted(other);  // "C:\USERS\...\T.INI"
  shouted.WriteString("A", "k", "3");
  // The write made through the other spelling must be visible through the first IniFile.
  EXPECT_EQ(ini.ReadString("A", "k", ""), "3");
  EXPECT_EQ(WinTempFolder::Get(path_), "[A]\r\nk=3\r\n");
}

TEST_F(Win32Ini, AReadOnlyFileIsAClearErrorAndAFailedCommitKeepsItsChanges) {
  WinTempFolder::Put(path_, "[A]\r\nk=1\r\n");
  const std::wstring wide = Cp1252ToWide(path_);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  // IniUpdate holds its writes until Commit, which writes them all at once.
  IniUpdate update(path_);
  update.WriteString("A", "k", "2");
  update.WriteString("B", "n", "3");
  try {
    update.Commit();
    FAIL() << "committed to a read-only file";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), path_);
  }
  // After the failure, both the bytes on disk and a fresh reader still show the old value.
  EXPECT_EQ(WinTempFolder::Get(path_), "[A]\r\nk=1\r\n");
  EXPECT_EQ(IniFile(path_).ReadString("A", "k", ""), "1");
  // The update keeps its pending writes, so the second Commit below writes both A/k and the new
  // section B.
  EXPECT_TRUE(update.Changed());
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));  // put right
  update.Commit();
  EXPECT_EQ(WinTempFolder::Get(path_), "[A]\r\nk=2\r\n[B]\r\nn=3\r\n");
  EXPECT_EQ(WinTempFolder::Names(dir_.path()), std::vector<std::wstring>{L"t.ini"});
}

}  // namespace
}  // namespace stickwell
