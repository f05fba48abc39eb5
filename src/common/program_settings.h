// The program's folders, its settings file (ProgramIni) and the box folder it works on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stickwell {

inline constexpr const char* kConfigSection = "Config";
inline constexpr int kDefaultEscKey = 27;
inline constexpr int kRemapNotChosen = 2;

// Fixed for the life of the process; every path is a Windows path. The shipped files and the
// files the program writes may live apart: an installed program cannot write beside itself.
struct ProgramPaths {
  std::string programDir;       // folder of the program file, with a trailing backslash
  std::string programName;      // file name without its extension
  std::string programFileName;  // file name as the system starts it ("Stickwell.exe", "stickwell")
  std::string dataDir;          // the shipped files, read only: profiles, key tables, pictures
  std::string settingsDir;      // what the program writes: ProgramIni, backups, MAME's files
  std::string programIni;       // settingsDir + programName + ".ini"
  std::string backupDir;        // settingsDir + "save\"

  // The portable layout: both folders are StickwellSettings beside the program.
  static ProgramPaths FromProgramFile(std::string_view programFile);
  // Shipped files and written files in folders of their own.
  static ProgramPaths WithFolders(std::string_view programFile, std::string_view dataDir,
                                  std::string_view settingsDir);
  // Where the program keeps them on this host. Windows: the portable layout. Elsewhere: the
  // data in <program dir>\..\share\stickwell\ when it is there (an install), else in
  // StickwellSettings beside the program (the build tree); what it writes under
  // UserStateDir().
  static ProgramPaths ForThisHost(std::string_view programFile);
};

// $XDG_CONFIG_HOME/stickwell/ (an absolute XDG_CONFIG_HOME only, as the XDG rules say), else
// ~/.config/stickwell/, as a Windows path with a trailing backslash. Not for Windows.
std::string UserStateDir();

// The shipped files that the program changes, by name.
inline constexpr const char* kSeededFiles[] = {"MamePerso.ini"};
// Copies each of them from dataDir to a separate settingsDir where it is missing, so a first
// start finds the shipped systems. A copy that cannot be made is left to the first use of the
// file, whose own message names it.
void SeedSettingsDir(const ProgramPaths& paths);

// NovoPath with a trailing backslash.
std::string BoxDirOf(std::string_view novoPath);
// NovoPath without a trailing backslash and without its drive part (first three characters).
std::string BoxFolderName(std::string_view novoPath);
// "DEVUDED" or "RIVIVAVUV", compared in upper case.
bool IsKnownBoxName(std::string_view folderName);

// The start-up check; shows nothing.
bool SettingsAreValid(const ProgramPaths& paths);

// What the settings dialog holds.
struct ConfigEntries {
  std::string novoPath;  // as typed
  int nbPlayers = 2;
  int remap = kRemapNotChosen;  // 0, 1, or 2 for not chosen
  bool delXpadder = true;
};
// The dialog's values from ProgramIni, with the dialog's defaults.
ConfigEntries ReadConfigEntries(const ProgramPaths& paths);
// The first failing check's message (Windows-1252), or nothing when the entries can be saved.
std::optional<std::string> CheckConfigEntries(const ConfigEntries& entries);
// Writes NovoPath, nbPlayers, Remap and DelXpadder in that order; throws FileError.
void WriteConfigEntries(const ProgramPaths& paths, const ConfigEntries& entries);

// The files of the box folder this program reads and writes, as Windows paths; one place
// spells each of them.
class BoxPaths {
 public:
  // boxDir with or without its trailing backslash; empty (no box) stays empty.
  explicit BoxPaths(std::string_view boxDir, std::string_view boxName = {});
  const std::string& dir() const { return dir_; }  // with a trailing backslash
  // A file of the box by its path below the box folder.
  std::string File(std::string_view relative) const { return dir_ + std::string(relative); }

  std::string HyperSpinIni() const { return File("Settings\\Settings.ini"); }
  std::string GlobalRocketLauncherIni() const {
    return File("RocketLauncher\\Settings\\Global RocketLauncher.ini");
  }
  std::string RocketLauncherIni() const {
    return File("RocketLauncher\\Settings\\RocketLauncher.ini");
  }
  std::string RomsDir() const { return File("roms"); }
  std::string MameDir() const { return File("Emulators\\MAME\\"); }
  std::string MameExe() const { return File("Emulators\\MAME\\Mame.exe"); }
  // MAME's own settings file: under ini\ in a DEVUDED box, beside MAME elsewhere.
  std::string MameIni() const;
  // MAME's controller file, which mame.ini's ctrlr line names.
  std::string MameControllerFile() const { return File("Emulators\\MAME\\ctrlr\\Stickwell.cfg"); }
  // The games' own cfg files, with a trailing backslash.
  std::string MameCfgDir() const { return File("Emulators\\MAME\\cfg\\"); }

 private:
  std::string dir_;
  std::string name_;
};

// What the main window and the key mapper read once when they are created.
struct ProgramSettings {
  std::string boxDir;   // empty when NovoPath is missing
  std::string boxName;  // the box folder name
  int nbPlayers = 2;
  bool remap = false;  // Remap is 1
  bool delXpadder = true;
  int escKey = kDefaultEscKey;
  std::string mameCoin = "NONE";

  static ProgramSettings Load(const ProgramPaths& paths);
  BoxPaths box() const { return BoxPaths(boxDir, boxName); }
};

}  // namespace stickwell
