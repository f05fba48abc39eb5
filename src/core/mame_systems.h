// The MAME tab's own systems: MAME's listing of its games (asked once per box, the source of
// the driver database), and the drivers the user adds to MamePerso.ini or deletes from it
// together with their bindings in MAME's controller file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/backup.h"
#include "common/message_boxes.h"
#include "common/process.h"
#include "common/program_settings.h"
#include "core/target_profile.h"

namespace stickwell {

// Whether this build runs Windows programs itself; elsewhere they go through wine.
#ifdef _WIN32
inline constexpr bool kRunsWindowsPrograms = true;
#else
inline constexpr bool kRunsWindowsPrograms = false;
#endif

// How MAME's listing is asked for: the program and its arguments, for a ProcessRequest.
struct ListingCommand {
  std::string program;  // host path
  std::vector<std::string> arguments;
};

// The command for the box's Mame.exe (a Windows path): "Mame.exe -listxml", or, where Windows
// programs do not run by themselves and the file is one (it starts with "MZ"),
// "wine <Mame.exe> -listxml". Throws ProcessError with the reason when there is no such file,
// or no wine for it.
ListingCommand MameListingCommand(const std::string& mameExe, ProcessLauncher& launcher,
                                  bool runsWindowsPrograms = kRunsWindowsPrograms);

// MAME's listing, StickwellSettings\MameDB.xml. MAME writes it into a temporary file beside
// it, which becomes MameDB.xml only when MAME has ended with exit code 0: a listing that
// failed is never taken for a complete one, and the next activation of the tab tries again.
//
// The window: when the MAME tab becomes the active page, TabActivated; true
// enables BtnAddSystemMame, else while Running() its TimerDBMame (5000 ms) calls TimerTick
// (TimerDBMameTimer), and true there enables the button and stops the timer, as does
// !Running(). A listing that cannot start or fails shows why.
class MameListing {
 public:
  // mameExe: BoxDir\Emulators\MAME\Mame.exe; listing: SettingsDir\MameDB.xml.
  MameListing(std::string mameExe, std::string listing, ProcessLauncher& launcher,
              MessageBoxes& boxes);
  ~MameListing();
  MameListing(const MameListing&) = delete;
  MameListing& operator=(const MameListing&) = delete;

  // True when the listing is there; otherwise starts MAME unless it is running already.
  bool TabActivated();
  // Checks on MAME; true once the listing is there.
  bool TimerTick();
  bool Running() const { return process_ != nullptr; }

  // Where MAME writes while it runs, and its error output.
  std::string PartPath() const { return listing_ + ".part"; }
  std::string ErrorPath() const { return listing_ + ".err"; }

 private:
  void Start();
  void Ended();
  void RemoveLeftovers();

  std::string mameExe_;
  std::string listing_;
  ProcessLauncher& launcher_;
  MessageBoxes& boxes_;
  std::unique_ptr<RunningProcess> process_;
};

// The profiles and the controller file the system list changes (Windows paths).
struct MameSystemFiles {
  std::string mameIni;         // the data folder's Mame.ini: the [default] section copied
  std::string mamePerso;       // SettingsDir\MamePerso.ini: the systems added
  std::string controllerFile;  // BoxDir\Emulators\MAME\ctrlr\Stickwell.cfg

  static MameSystemFiles In(const ProgramPaths& paths, const std::string& boxDir);
};

// After the add dialog's OK with its chosen driver (BtnAddSystemMameClick): a driver already
// in the list (without regard to case) shows "Système déjà présent" and answers its index;
// otherwise MamePerso.ini gets it as system<n> with a copy of Mame.ini's [default] section
// (system_libelle = the driver), in one write, and systems gets it at its end. Answers the
// index of the system to select and load (cbSystemeMameClick), or -1 when MamePerso.ini could
// not be written (shown; nothing changed).
int AddMameSystem(std::vector<SystemEntry>& systems, int builtInCount, const std::string& driver,
                  const MameSystemFiles& files, MessageBoxes& boxes);

// BtnDelSystemMameClick for the system at index (one of MamePerso.ini, so at least
// builtInCount): asks first; then removes it from systems and MamePerso.ini (the following
// system<n> keys moved up, its section erased, in one write), then its system element
// (mameSystemName, see MameSystemNameOf) from the controller file, backed up first;
// "Impossible de modifier Stickwell.cfg" when that fails, the profile staying changed.
// Answers true when the system is gone: the window then selects and loads the first system.
bool DeleteMameSystem(std::vector<SystemEntry>& systems, int builtInCount, int index,
                      const std::string& mameSystemName, const MameSystemFiles& files,
                      MessageBoxes& boxes, Backups& backups);

// The rebuild command ("Recontruire la base de donnée") before ShowMameDbBuilder: deletes
// Mame.db. False (shown) when it exists and cannot be deleted.
bool DeleteMameDb(const std::string& database, MessageBoxes& boxes);

}  // namespace stickwell
