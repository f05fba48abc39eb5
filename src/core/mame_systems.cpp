/*
 * Runs MAME with -listxml so that its output goes to a .part file and its error output to a .err
 * file beside the listing. The .part file becomes the listing only when MAME exits with code 0 and
 * writes a non-empty file whose document element is closed; otherwise the reason is shown with the
 * last lines of the error output, and both files are deleted. TabActivated starts MAME once,
 * TimerTick polls it and calls Ended when it finishes, and the destructor stops a running MAME
 * before deleting its files. The file also adds and deletes the user's systems in MamePerso.ini,
 * keeping system<n> numbered from 1 after the built-in ones, and deletes Mame.db.
 */
#include "core/mame_systems.h"

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>

#include "common/ansi.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/text.h"
#include "common/winpath.h"
#include "core/mame_cfg_file.h"
#include "core/mame_db.h"
#include "core/mame_listing.h"

namespace stickwell {

namespace {

// The MamePerso.ini section that holds nbSystem and the system<n> keys.
constexpr const char* kSystemList = "systemlist";
// The lines of MAME's error output shown when the listing fails.
constexpr int kErrorLines = 6;

// Host paths are UTF-8 on every system.
std::filesystem::path FsPath(const std::string& host) {
  // The path is built from the bytes as UTF-8, so they are not read in the locale's narrow
  // encoding.
  return std::filesystem::path(std::u8string(host.begin(), host.end()));
}

bool IsWindowsProgram(const std::string& hostPath) {
  std::ifstream in(FsPath(hostPath), std::ios::binary);
  char magic[2] = {};
  // A file that cannot be opened or is shorter than two bytes fails the read and counts as not a
  // Windows program.
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// The last lines of a text, blank ones left out, in the program's code page.
std::string LastLines(const std::string& text, int count) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The `<=` also takes a last line that has no newline. After a trailing "\n", start equals size,
  // so one empty line is read and then dropped. For example, "a\n\nb" gives the lines a and b.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(std::string_view(text).substr(start, end - start));
    if (!line.empty()) lines.push_back(IsValidUtf8(line) ? Utf8ToCp1252(line) : line);
    start = end + 1;
  }
  std::string out;
  std::size_t first = lines.size() > static_cast<std::size_t>(count) ? lines.size() - count : 0;
  for (std::size_t i = first; i < lines.size(); ++i) out += (out.empty() ? "" : "\r") + lines[i];
  return out;
}

// Whatever is at the name, a link included (the link goes, not what it leads to).
void DeleteIfThere(const std::string& path) {
  try {
    DeleteFileAt(path);
  } catch (const FileError&) {
    // Not there, or a leftover of ours that the next run meets again.
  }
}

}  // namespace

ListingCommand MameListingCommand(const std::string& mameExe, ProcessLauncher& launcher,
                                  bool runsWindowsPrograms) {
  if (!FileExists(mameExe)) throw ProcessError(Ansi("fichier introuvable"));
  std::string host = HostPath(mameExe);
  // The host path of Mame.exe becomes wine's first argument, ahead of -listxml.
  if (!runsWindowsPrograms && IsWindowsProgram(host)) {
    std::string wine = launcher.FindProgram("wine");
    if (wine.empty())
      throw ProcessError(Ansi("c'est un programme Windows, et wine n'est pas installé"));
    return {wine, {host, "-listxml"}};
  }
  return {host, {"-listxml"}};
}

MameListing::MameListing(std::string mameExe, std::string listing, ProcessLauncher& launcher,
                         MessageBoxes& boxes)
    : mameExe_(std::move(mameExe)),
      listing_(std::move(listing)),
      launcher_(launcher),
      boxes_(boxes) {}

MameListing::~MameListing() {
  if (!process_) return;
  // The files are deleted only after the process is gone, because a running MAME would still be
  // writing to them.
  process_.reset();  // stops MAME
  RemoveLeftovers();
}

bool MameListing::TabActivated() {
  if (FileExists(listing_)) return true;
  // When Start fails, process_ stays null, so each later activation tries again.
  if (!process_) Start();
  return false;
}

void MameListing::Start() {
  // MAME writes into new files of ours: nothing left at their names, by a run or by anyone.
  RemoveLeftovers();
  try {
    ListingCommand command = MameListingCommand(mameExe_, launcher_);
    ProcessRequest request;
    request.program = command.program;
    request.arguments = command.arguments;
    request.workingDir = HostPath(ExtractFilePath(mameExe_));
    request.outputFile = HostPath(PartPath());
    request.errorFile = HostPath(ErrorPath());
    process_ = launcher_.Start(request);
  } catch (const ProcessError& e) {
    boxes_.Error(Ansi("Impossible de lancer la liste des jeux de MAME :\r") + mameExe_ + "\r" +
                 e.what());
  }
}

bool MameListing::TimerTick() {
  if (process_ && process_->Finished()) Ended();
  return FileExists(listing_);
}

void MameListing::Ended() {
  // Moving the process out of process_ makes Running() false on every branch below, so the next
  // activation can start MAME again.
  std::unique_ptr<RunningProcess> process = std::move(process_);
  std::string why;
  if (process->Crashed()) {
    why = Ansi("MAME s'est arrêté anormalement.");
  } else if (process->ExitCode() != 0) {
    why = Ansi("Code de sortie : ") + std::to_string(process->ExitCode());
  } else {
    std::error_code ec;
    std::filesystem::path part = FsPath(HostPath(PartPath()));
    // On error, file_size returns its error value rather than 0, which is why ec is also checked,
    // for example when the .part file is missing.
    if (std::filesystem::file_size(part, ec) == 0 || ec) {
      why = Ansi("MAME n'a rien écrit.");
    } else if (!MameListingComplete(PartPath(), why)) {
      // A MAME that stopped writing and still said it ended well.
    } else {
      // The error_code overload reports a failed rename in ec instead of throwing.
      std::filesystem::rename(part, FsPath(HostPath(listing_)), ec);
      if (!ec) {
        DeleteIfThere(ErrorPath());
        return;
      }
      RemoveLeftovers();
      boxes_.Error(WriteErrorText(FileError(listing_, FileErrorReason(ec.value()))));
      return;
    }
  }
  std::string errors;
  try {
    // An error output that cannot be read is ignored, and the message is shown without it.
    if (FileExists(ErrorPath())) errors = LastLines(ReadWholeFile(ErrorPath()), kErrorLines);
  } catch (const FileError&) {
  }
  RemoveLeftovers();
  boxes_.Error(Ansi("La liste des jeux de MAME a échoué :\r") + mameExe_ + "\r" + why +
               (errors.empty() ? "" : "\r" + errors));
}

void MameListing::RemoveLeftovers() {
  DeleteIfThere(PartPath());
  DeleteIfThere(ErrorPath());
}

MameSystemFiles MameSystemFiles::In(const ProgramPaths& paths, const std::string& boxDir) {
  return {paths.dataDir + "Mame.ini", paths.settingsDir + "MamePerso.ini",
          BoxPaths(boxDir).MameControllerFile()};
}

int AddMameSystem(std::vector<SystemEntry>& systems, int builtInCount, const std::string& driver,
                  const MameSystemFiles& files, MessageBoxes& boxes) {
  // The duplicate check runs over built-in and user systems alike, without regard to case.
  for (std::size_t i = 0; i < systems.size(); ++i)
    if (SameText(systems[i].section, driver)) {
      boxes.Error(Ansi("Système déjà présent"));
      return static_cast<int>(i);
    }
  // n is the new system's number among the user systems. For example, 5 systems with 3 built-in
  // gives n = 3.
  const int n = static_cast<int>(systems.size()) + 1 - builtInCount;
  try {
    IniFile mameIni(files.mameIni);
    IniUpdate perso(files.mamePerso);
    perso.WriteInteger(kSystemList, "nbSystem", n);
    perso.WriteString(kSystemList, "system" + std::to_string(n), driver);
    // Every key of [default] is copied into the driver's section, with system_libelle set to the
    // driver.
    for (const std::string& key : mameIni.ReadSection("default"))
      perso.WriteString(
          driver, key,
          SameText(key, "system_libelle") ? driver : mameIni.ReadString("default", key, ""));
    // Everything is written in one commit. When it throws, systems is left unchanged.
    perso.Commit();
  } catch (const FileError& e) {
    boxes.Error(WriteErrorText(e));
    return -1;
  }
  systems.push_back({driver, driver});
  return static_cast<int>(systems.size()) - 1;
}

bool DeleteMameSystem(std::vector<SystemEntry>& systems, int builtInCount, int index,
                      const std::string& mameSystemName, const MameSystemFiles& files,
                      MessageBoxes& boxes, Backups& backups) {
  // Built-in systems and out-of-range indexes are refused before the question is asked.
  if (index < builtInCount || index >= static_cast<int>(systems.size())) return false;
  if (boxes.Show(MsgKind::Warning,
                 Ansi("Ceci supprimera toute la configuration faite pour ce driver.\rEtes vous "
                      "sûr de vouloir continuer ?"),
                 MsgButtons::YesNo) != MsgAnswer::Yes)
    return false;
  const std::string section = systems[static_cast<std::size_t>(index)].section;
  // count is the number of user systems after the removal. For example, 6 systems with 3 built-in
  // and index 4 gives count = 2: the loop sets system2 from system3, and system3 is then deleted.
  const int count = static_cast<int>(systems.size()) - 1 - builtInCount;
  try {
    IniUpdate perso(files.mamePerso);
    perso.WriteInteger(kSystemList, "nbSystem", count);
    for (int j = index - builtInCount + 1; j <= count; ++j)
      perso.WriteString(kSystemList, "system" + std::to_string(j),
                        perso.ReadString(kSystemList, "system" + std::to_string(j + 1), ""));
    // After the shift, the last key is a copy of the one before it, so it is removed.
    perso.DeleteKey(kSystemList, "system" + std::to_string(count + 1));
    perso.EraseSection(section);
    perso.Commit();
  } catch (const FileError& e) {
    boxes.Error(WriteErrorText(e));
    return false;
  }
  // The list changes only after MamePerso.ini has been written.
  systems.erase(systems.begin() + index);

  if (!FileExists(files.controllerFile)) return true;  // no bindings were ever saved
  try {
    pugi::xml_document doc;
    LoadMameCfgDocument(files.controllerFile, doc);
    pugi::xml_node config = doc.child("mameconfig");
    // The loop stops after the first matching element is removed, so iteration never continues
    // past a removed node.
    for (pugi::xml_node system : config.children("system"))
      if (mameSystemName == system.attribute("name").value()) {
        // The backup is made only when a matching element exists, and before the file changes.
        backups.BackupFile(files.controllerFile);
        config.remove_child(system);
        SaveMameCfgDocument(files.controllerFile, doc);
        break;
      }
  } catch (const FileError&) {
    boxes.Error("Impossible de modifier Stickwell.cfg");
  }
  return true;
}

bool DeleteMameDb(const std::string& database, MessageBoxes& boxes) {
  try {
    // A database that is not there counts as deleted.
    if (FileExists(database)) DeleteFileAt(database);
  } catch (const FileError& e) {
    boxes.Error(WriteErrorText(e));
    return false;
  }
  return true;
}

}  // namespace stickwell
