// Layout systems ("default_1" ... "default_6"): on every save, the layout's fire buttons are
// copied into the own cfg file of every game of Mame.db that has exactly that many buttons and
// whose driver is not a system of the MAME tab, so each game follows the layout of its panel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/backup.h"
#include "common/message_boxes.h"
#include "core/mame_db.h"
#include "core/name_value_list.h"

namespace stickwell {

// Where a task over the games' cfg files shows what it does: the window's status bar (or the
// wizard's label) and the hourglass.
class CfgTaskDisplay {
 public:
  virtual ~CfgTaskDisplay() = default;
  // Shows the text at once (repainted); "" clears it.
  virtual void ShowProgress(const std::string& text) = 0;
  // The hourglass on; off puts back the cursor it replaced.
  virtual void Busy(bool on) = 0;
};

// The layout copy's display, which can also build Mame.db in the window's build dialog.
class MameLayoutProgress : public CfgTaskDisplay {
 public:
  // Mame.db is missing: the window shows its build dialog (ShowMameDbBuilder, closing by
  // itself when the build ends). False where there is no dialog; the database is then built
  // without one.
  virtual bool BuildMameDbInDialog() { return false; }
};

// Lets a progress text through at most once per kProgressInterval, the first at once: a copy
// into thousands of files must not wait on thousands of repaints.
class ProgressThrottle {
 public:
  explicit ProgressThrottle(ProgressClock clock = {});
  bool Due();

 private:
  ProgressClock clock_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// The window's copy of Mame.db: read from the file the first time a layout is applied and kept
// for as long as the program runs (a database rebuilt meanwhile is read at the next start).
class MameDbCopy {
 public:
  // Reads the file unless the copy is there. False when it cannot be read: LoadMameDb has shown
  // why, and the next call tries again.
  bool Ensure(const std::string& path, MessageBoxes& boxes, CfgTaskDisplay& display);
  bool loaded() const { return loaded_; }
  const MameDb& db() const { return db_; }
  // How many times the file was read (once per run).
  int reads() const { return reads_; }

 private:
  MameDb db_;
  bool loaded_ = false;
  int reads_ = 0;
};

// Button count of a layout section, compared with case: "default_1" -> 1, ... "default_6" ->
// 6; 0 for any other name (there is no five-button layout).
int MameLayoutButtons(std::string_view section);

// What one application of a layout works on.
struct MameLayoutJob {
  std::string section;  // the layout system's section name
  int players = 0;      // the loaded system's player count: nbPlayers and max_players, the smaller
  const NameValueList* bindings = nullptr;  // the layout's MameBindings
  std::vector<std::string> systems;  // section names of the tab's system list (added drivers)
  MameDbFiles files;                 // Mame.db and what builds it
  std::string cfgDir;                // BoxDir + "Emulators\MAME\cfg\"
  ProgressClock clock;               // empty: the steady clock
};

// Builds Mame.db when it is missing (in the window's dialog when there is one) and reads it into
// the copy unless the copy is there. False when it cannot be read: why was shown.
bool EnsureLayoutDatabase(const MameDbFiles& files, MameDbCopy& copy, MameLayoutProgress& progress,
                          MessageBoxes& boxes);

// ApplyMameLayout: builds Mame.db when it is missing, reads it once per run, then for each game
// of the layout's button count whose driver is not in the system list writes its cfg file
// (backed up first, or made from the cfg template): for players 1 to the smaller of the job's
// and the game's, the layout's sequence of P<p>_BUTTON<b> becomes the standard sequence of the
// port of each such field of the game (its tag, type, mask and defvalue from Mame.db), found
// or added; every other element of the file stays. A button whose fields Mame.db does not know
// or whose label was left empty gets nothing, and a game with nothing to set is not touched.
// False when the save must stop there (its modified mark stays): a section that is no layout
// ("Nombre de bouton non pris en charge", nothing written), a Mame.db that cannot be read, or a
// game the loop stopped at (a count that is no number, a cfg file that cannot be read or
// written); the message says which, and the files written before it stay written.
bool ApplyMameLayout(const MameLayoutJob& job, MameDbCopy& copy, MameLayoutProgress& progress,
                     MessageBoxes& boxes, Backups& backups);

}  // namespace stickwell
