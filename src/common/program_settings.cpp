/*
 * Builds the program's folder set from the program file path, reads and writes the Config section
 * of ProgramIni, and derives the paths of the box folder's files. ForThisHost picks the portable
 * layout on Windows and separate data and settings folders elsewhere. Every layout goes through
 * WithFolders, which alone derives programIni and backupDir from settingsDir. SeedSettingsDir then
 * fills a separate settings folder with missing seeded files. SettingsAreValid, ReadConfigEntries,
 * WriteConfigEntries and ProgramSettings::Load each open their own IniFile on programIni, while
 * CheckConfigEntries works only on the entries and the file system.
 */
#include "common/program_settings.h"

#include <cstdlib>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "common/ansi.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/text.h"
#include "common/winpath.h"

namespace stickwell {

ProgramPaths ProgramPaths::FromProgramFile(std::string_view programFile) {
  // Both folders are the same StickwellSettings folder, so SeedSettingsDir has nothing to copy for
  // this layout.
  std::string dir = IncludeTrailingBackslash(ExtractFilePath(programFile)) + "StickwellSettings\\";
  return WithFolders(programFile, dir, dir);
}

ProgramPaths ProgramPaths::WithFolders(std::string_view programFile, std::string_view dataDir,
                                       std::string_view settingsDir) {
  ProgramPaths p;
  p.programDir = IncludeTrailingBackslash(ExtractFilePath(programFile));
  p.programName = ExtractFileBaseName(programFile);
  p.programFileName = ExtractFileName(programFile);
  // Adding the backslash here lets callers pass folders with or without one; programIni and
  // backupDir below are plain concatenations that rely on settingsDir ending in it.
  p.dataDir = IncludeTrailingBackslash(dataDir);
  p.settingsDir = IncludeTrailingBackslash(settingsDir);
  p.programIni = p.settingsDir + p.programName + ".ini";
  p.backupDir = p.settingsDir + "save\\";
  return p;
}

ProgramPaths ProgramPaths::ForThisHost(std::string_view programFile) {
#ifdef _WIN32
  return FromProgramFile(programFile);
#else
  std::string dir = IncludeTrailingBackslash(ExtractFilePath(programFile));
  std::string shared = IncludeTrailingBackslash(ExtractFilePath(ExcludeTrailingBackslash(dir))) +
                       "share\\stickwell\\";
  // Without an installed share folder the data comes from StickwellSettings beside the program,
  // while written files still go under UserStateDir, so the two folders differ and seeding
  // applies.
  std::string data = DirectoryExists(shared) ? shared : dir + "StickwellSettings\\";
  return WithFolders(programFile, data, UserStateDir());
#endif
}

std::string UserStateDir() {
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored and the HOME fallback is used instead.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
    base = x;
  } else {
    const char* home = std::getenv("HOME");
#ifndef _WIN32
    // An unset or empty HOME falls back to the password database entry of the current user.
    if (!home || !*home) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
#endif
    // With HOME=/home/u the base is "/home/u/.config"; with no home found at all it becomes
    // "/.config".
    base = std::string(home ? home : "") + "/.config";
  }
  return WindowsPath(base) + "\\stickwell\\";
}

void SeedSettingsDir(const ProgramPaths& paths) {
  // The same folder, compared without regard to case, means there is nothing to copy, as in the
  // portable layout.
  if (SameText(paths.dataDir, paths.settingsDir)) return;
  for (const char* name : kSeededFiles) {
    // Each file has its own try, so one failed copy does not stop the others.
    try {
      // A file already in settingsDir is never replaced, which keeps the user's changes; a file
      // that is not shipped is skipped.
      if (FileExists(paths.settingsDir + name) || !FileExists(paths.dataDir + name)) continue;
      // The folder is created only when a copy is actually needed.
      ForceDirectories(paths.settingsDir);
      WriteNewFile(paths.settingsDir + name, ReadWholeFile(paths.dataDir + name));
    } catch (const FileError&) {
      // Said by the first read or write of that file.
    }
  }
}

std::string BoxDirOf(std::string_view novoPath) {
  // An empty NovoPath stays empty rather than becoming a lone backslash.
  return novoPath.empty() ? std::string() : IncludeTrailingBackslash(novoPath);
}

std::string BoxFolderName(std::string_view novoPath) {
  std::string s = ExcludeTrailingBackslash(novoPath);
  // "C:\DEVUDED\" becomes "C:\DEVUDED" (10 characters), then "DEVUDED"; three characters or fewer
  // give the empty name, which no known box matches.
  return s.size() > 3 ? s.substr(3) : std::string();
}

bool IsKnownBoxName(std::string_view folderName) {
  // Upper-casing with the Windows-1252 rules lets "devuded" match as well.
  std::string up = AnsiUpperCase(folderName);
  return up == "DEVUDED" || up == "RIVIVAVUV";
}

bool SettingsAreValid(const ProgramPaths& paths) {
  IniFile ini(paths.programIni);
  // A missing NovoPath defaults to the program folder, so the program folder itself is checked as
  // the box.
  std::string novo = ini.ReadString(kConfigSection, "NovoPath", paths.programDir);
  if (!IsKnownBoxName(BoxFolderName(novo))) return false;
  if (!FileExists(BoxDirOf(novo) + "HyperSpin.exe")) return false;
  // A missing Remap key reads as kRemapNotChosen and fails the check.
  return ini.ReadInteger(kConfigSection, "Remap", kRemapNotChosen) != kRemapNotChosen;
}

ConfigEntries ReadConfigEntries(const ProgramPaths& paths) {
  IniFile ini(paths.programIni);
  ConfigEntries e;
  // The same default as SettingsAreValid, so the dialog opens on the folder that check looked at.
  e.novoPath = ini.ReadString(kConfigSection, "NovoPath", paths.programDir);
  e.nbPlayers = ini.ReadInteger(kConfigSection, "nbPlayers", 2);
  e.remap = ini.ReadInteger(kConfigSection, "Remap", kRemapNotChosen);
  e.delXpadder = ini.ReadBool(kConfigSection, "DelXpadder", true);
  return e;
}

std::optional<std::string> CheckConfigEntries(const ConfigEntries& e) {
  if (!IsKnownBoxName(BoxFolderName(e.novoPath)))
    return "Box invalide : " + BoxFolderName(e.novoPath);
  if (!FileExists(IncludeTrailingBackslash(e.novoPath) + "HyperSpin.exe"))
    return "HyperSpin.exe introuvable dans " + e.novoPath;
  // Any remap other than 0 or 1, including the not-chosen 2, blocks saving.
  if (e.remap != 0 && e.remap != 1) return Ansi("Selectionnez si vous voulez utiliser le remap");
  return std::nullopt;
}

void WriteConfigEntries(const ProgramPaths& paths, const ConfigEntries& e) {
  IniFile ini(paths.programIni);
  // The settings folder may not exist yet on a fresh install.
  ForceDirectories(paths.settingsDir);
  ini.WriteString(kConfigSection, "NovoPath", e.novoPath);
  ini.WriteInteger(kConfigSection, "nbPlayers", e.nbPlayers);
  ini.WriteInteger(kConfigSection, "Remap", e.remap);
  ini.WriteBool(kConfigSection, "DelXpadder", e.delXpadder);
}

ProgramSettings ProgramSettings::Load(const ProgramPaths& paths) {
  IniFile ini(paths.programIni);
  ProgramSettings s;
  // Unlike the dialog there is no default folder: a missing NovoPath leaves boxDir and boxName
  // empty.
  std::string novo = ini.ReadString(kConfigSection, "NovoPath", "");
  s.boxDir = BoxDirOf(novo);
  s.boxName = BoxFolderName(novo);
  s.nbPlayers = ini.ReadInteger(kConfigSection, "nbPlayers", 2);
  // Only a stored 1 turns remap on; 0, 2, a missing key or any other number leave it off.
  s.remap = ini.ReadInteger(kConfigSection, "Remap", kRemapNotChosen) == 1;
  s.delXpadder = ini.ReadBool(kConfigSection, "DelXpadder", true);
  s.escKey = ini.ReadInteger(kConfigSection, "EscKey", kDefaultEscKey);
  s.mameCoin = ini.ReadString(kConfigSection, "MameCoin", "NONE");
  return s;
}

BoxPaths::BoxPaths(std::string_view boxDir, std::string_view boxName)
    : dir_(boxDir.empty() ? std::string() : IncludeTrailingBackslash(boxDir)), name_(boxName) {}

std::string BoxPaths::MameIni() const {
  return File(AnsiUpperCase(name_) == "DEVUDED" ? "Emulators\\MAME\\ini\\mame.ini"
                                                : "Emulators\\MAME\\mame.ini");
}

}  // namespace stickwell
