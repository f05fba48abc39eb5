// A folder of its own for one test, in the user's temporary folder; it goes with the object,
// read-only and hidden files included. Its helpers use the system's API directly, not the
// file layer under test.
#pragma once

#include <string>
#include <vector>

namespace stickwell::testing {

class WinTempFolder {
 public:
  WinTempFolder();
  ~WinTempFolder();
  WinTempFolder(const WinTempFolder&) = delete;
  WinTempFolder& operator=(const WinTempFolder&) = delete;

  // Its Windows path in the program's code page, without a trailing backslash.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  // Whole files by Windows path (Windows-1252), created with their folders.
  static void Put(const std::string& path, const std::string& bytes);
  static std::string Get(const std::string& path);
  // Every name in a folder but "." and "..", as the system spells it, in UTF-16.
  static std::vector<std::wstring> Names(const std::string& dir);

 private:
  std::string path_;
};

}  // namespace stickwell::testing
