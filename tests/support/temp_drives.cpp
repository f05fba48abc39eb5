/*
 * Gives each test a fresh temporary folder whose dosdevices subfolder holds one symlink per mapped
 * drive letter, and points STICKWELL_DRIVES there while the object lives, putting any earlier
 * value back afterwards. The INI cache is cleared at both ends, so no file read under other drives
 * is reused. MapDrive must run for a letter before paths on it resolve. CopySampleBox and
 * InstallProgram map the drive as needed and return the Windows-style path of what they laid out.
 */
#include "temp_drives.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "common/ini_file.h"

namespace fs = std::filesystem;

namespace stickwell::testing {

// STICKWELL_SOURCE_DIR is a macro set when building.
std::string SourceDir() {
  return STICKWELL_SOURCE_DIR;
}

TempDrives::TempDrives() {
  std::string tmpl = (fs::temp_directory_path() / "stickwell-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  fs::create_directories(root_ + "/dosdevices");
  // The earlier value is kept so that the destructor can restore it.
  if (const char* d = std::getenv("STICKWELL_DRIVES")) {
    hadDrives_ = true;
    oldDrives_ = d;
  }
  setenv("STICKWELL_DRIVES", (root_ + "/dosdevices").c_str(), 1);
  ClearIniCache();
}

TempDrives::~TempDrives() {
  if (hadDrives_)
    setenv("STICKWELL_DRIVES", oldDrives_.c_str(), 1);
  else
    unsetenv("STICKWELL_DRIVES");
  std::error_code ec;
  // Tests make files read-only; give write access back so the folder can go.
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
  ClearIniCache();
}

std::string TempDrives::MapDrive(char letter) {
  std::string target = root_ + "/drive_" + std::string(1, letter);
  fs::create_directories(target);
  std::string link =
      root_ + "/dosdevices/" + std::string(1, static_cast<char>(std::tolower(letter))) + ":";
  std::error_code ec;
  // Removing the link first lets a letter be mapped again, since create_directory_symlink fails
  // when the path exists.
  fs::remove(link, ec);
  fs::create_directory_symlink(target, link);
  return target;
}

std::string TempDrives::CopySampleBox(char letter, const std::string& name) {
  std::string drive = MapDrive(letter);
  fs::copy(SourceDir() + "/examples/box/DEVUDED", drive + "/" + name, fs::copy_options::recursive);
  // For 'E' and "Box" this gives "E:\Box", with the letter as given.
  return std::string(1, letter) + ":\\" + name;
}

std::string TempDrives::InstallProgram(char letter, const std::string& folder,
                                       const std::string& iniText) {
  std::string drive = root_ + "/drive_" + std::string(1, letter);
  // Maps only when the drive folder does not exist yet, so a drive laid out earlier is kept.
  if (!fs::exists(drive)) MapDrive(letter);
  std::string settings = drive + "/" + folder + "/StickwellSettings";
  fs::create_directories(settings);
  // overwrite_existing lets a second install into the same folder refresh the shipped files;
  // Stickwell.ini is then written over them.
  fs::copy(SourceDir() + "/data/StickwellSettings", settings,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  WriteHostFile(settings + "/Stickwell.ini", iniText);
  // The letter is uppercased, so 'c' and "Prog" give "C:\Prog\Stickwell.exe".
  return std::string(1, static_cast<char>(std::toupper(letter))) + ":\\" + folder + "\\Stickwell.exe";
}

}  // namespace stickwell::testing
