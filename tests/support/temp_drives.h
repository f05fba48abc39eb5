// A private drive map for one test: a temporary folder with drive links, pointed to by
// STICKWELL_DRIVES for the life of the object. Tests work on copies of the sample box.
#pragma once

#include <string>

namespace stickwell::testing {

class TempDrives {
 public:
  TempDrives();
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  // Host folder of the whole fixture.
  const std::string& root() const { return root_; }
  // Makes <root>/<letter> a drive root and maps the letter to it; returns its host path.
  std::string MapDrive(char letter);
  // Copies examples/box/<name> to the root of the drive; returns the Windows box path "X:\name".
  std::string CopySampleBox(char letter, const std::string& name = "DEVUDED");
  // Copies data/StickwellSettings to <drive>:\<folder>\StickwellSettings with a ProgramIni
  // holding iniText; returns the program file's Windows path ("C:\S\Stickwell.exe").
  std::string InstallProgram(char letter, const std::string& folder, const std::string& iniText);
  // Writes bytes to a host file, creating folders.
  static void WriteHostFile(const std::string& hostPath, const std::string& bytes);
  static std::string ReadHostFile(const std::string& hostPath);

 private:
  std::string root_;
  std::string oldDrives_;
  bool hadDrives_ = false;
};

std::string SourceDir();

}  // namespace stickwell::testing
