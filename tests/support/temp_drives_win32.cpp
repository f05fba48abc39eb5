// TempDrives on Windows, for the tests run under Wine. A program cannot give itself a drive
// letter there (Wine answers DefineDosDevice but the drive stays unreachable), so the runner lays
// out the folders the Linux fixture makes before the run: in the folder STICKWELL_TEST_DRIVES
// names, drive_<letter> for each letter it maps, and drive_c for the throw-away prefix's own C:.
// Each test starts with the other letters' folders empty; what it adds at C:'s root goes with it.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "common/ini_file.h"
#include "temp_drives.h"

namespace fs = std::filesystem;

namespace stickwell::testing {

namespace {

std::string RootNames() {
  std::string names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("C:\\", ec))
    names += e.path().filename().string() + "\n";
  return names;
}

// MinGW's std::filesystem neither replaces a file (copy_file with overwrite_existing: "File
// exists") nor removes a tree reliably under Wine: the system's own calls do both. Tests make
// files read-only; that goes first.
void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW e;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &e);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = e.cFileName;
      if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
    } while (FindNextFileW(find, &e));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

void RemoveAll(const fs::path& p) {
  RemoveTree(p.wstring());
}

void Empty(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) RemoveAll(e.path());
}

// The files one by one, replacing what is there, as the Linux fixture's copy does.
void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(e.path(), from);
    if (e.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (CopyFileW(e.path().c_str(), target.c_str(), FALSE)) continue;
    // The sample's Mame.exe, a shell script Wine runs as a Unix program when a test asks for
    // MAME's listing, stays held open after it: it is kept when it has the sample's bytes.
    if (GetLastError() == ERROR_SHARING_VIOLATION &&
        TempDrives::ReadHostFile(target.string()) == TempDrives::ReadHostFile(e.path().string()))
      continue;
    throw std::runtime_error("cannot copy " + e.path().string() + " to " + target.string() +
                             " (error " + std::to_string(GetLastError()) + ")");
  }
}

}  // namespace

std::string SourceDir() {
  return STICKWELL_SOURCE_DIR;
}

TempDrives::TempDrives() {
  const char* d = std::getenv("STICKWELL_TEST_DRIVES");
  if (!d || !*d)
    throw std::runtime_error(
        "STICKWELL_TEST_DRIVES is not set: these tests use the drives their runner maps");
  root_ = d;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root_, ec))
    if (e.path().filename() != "drive_c") Empty(e.path());
  oldDrives_ = RootNames();  // C:\ as the test found it
  ClearIniCache();
}

TempDrives::~TempDrives() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root_, ec))
    if (e.path().filename() != "drive_c") Empty(e.path());
  const std::string before = "\n" + oldDrives_;
  for (const auto& e : fs::directory_iterator("C:\\", ec)) {
    if (before.find("\n" + e.path().filename().string() + "\n") == std::string::npos)
      RemoveAll(e.path());
  }
  ClearIniCache();
}

std::string TempDrives::MapDrive(char letter) {
  const std::string folder =
      root_ + "\\drive_" + std::string(1, static_cast<char>(std::tolower(letter)));
  const std::string drive = std::string(1, static_cast<char>(std::toupper(letter))) + ":\\";
  if (!fs::is_directory(folder) || !fs::is_directory(drive))
    throw std::runtime_error("drive " + drive + " is not mapped by the test runner");
  return folder;
}

std::string TempDrives::CopySampleBox(char letter, const std::string& name) {
  std::string drive = MapDrive(letter);
  CopyTree(SourceDir() + "/examples/box/DEVUDED", drive + "\\" + name);
  return std::string(1, letter) + ":\\" + name;
}

std::string TempDrives::InstallProgram(char letter, const std::string& folder,
                                       const std::string& iniText) {
  std::string drive = MapDrive(letter);  // what the test put there stays
  std::string settings = drive + "\\" + folder + "\\StickwellSettings";
  CopyTree(SourceDir() + "/data/StickwellSettings", settings);
  WriteHostFile(settings + "\\Stickwell.ini", iniText);
  return std::string(1, static_cast<char>(std::toupper(letter))) + ":\\" + folder +
         "\\Stickwell.exe";
}

}  // namespace stickwell::testing
