// MAME's driver database, its build and its load. Mame.db holds the games of MAME's listing
// (MameDB.xml, scanned by mame_listing.h) that the box owns (a file of that name in its roms
// folder), each with its driver, description, controls and the bits of its fire buttons from
// bitlist.xml. The add-system dialog shows it (mame_add_system.h); the layout systems read it
// too.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/message_boxes.h"
#include "common/program_settings.h"

namespace stickwell {

// The files of the database, as Windows paths.
struct MameDbFiles {
  std::string listing;   // SettingsDir\MameDB.xml, written by MAME
  std::string database;  // SettingsDir\Mame.db
  std::string bitList;   // the data folder's bitlist.xml, shipped with the program
  std::string romsDir;   // BoxDir\roms

  static MameDbFiles In(const ProgramPaths& paths, const std::string& boxDir);
};

// What a build or a load tells the window while it works. Advance comes at most once per
// kProgressInterval (and once at the end), however many games there are, so the window can
// repaint and process its events there and stay responsive without slowing the work.
class MameDbProgress {
 public:
  virtual ~MameDbProgress() = default;
  // done of total (bytes of the listing for a build, games for a load); added: the games
  // taken since the last call, for the "+" lines of the memo.
  virtual void Advance(std::int64_t done, std::int64_t total,
                       const std::vector<std::string>& added) = 0;
  // The work is over: the bar goes back to empty.
  virtual void Reset() {}
  // A message box follows: the normal cursor in place of the hourglass.
  virtual void NormalCursor() {}
};

inline constexpr std::chrono::milliseconds kProgressInterval{50};

// A clock for the progress pace (tests give their own).
using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

struct MameDbBuildOptions {
  ProgressClock clock;  // empty: the steady clock
  // Bytes of the listing read at once: a piece that stays in the processor's cache between
  // the read and the scan.
  std::size_t chunkSize = 1u << 18;
};

// Every file of the folder and its sub-folders: name without extension, lower case.
std::unordered_set<std::string> MameRomsList(const std::string& romsDir);

// The driver of a listing's sourcefile: its file name (after the last "/") without extension
// ("capcom/cps1.cpp" and "cps1.c" are both "cps1").
std::string MameDriverOfSource(const std::string& sourcefile);

// BuildMameDb: writes Mame.db from the listing, the roms folder and bitlist.xml. The games
// kept are those the box owns, in listing order, except devices, BIOS sets and machines MAME
// cannot run. A game without buttons on its input takes those of its first control (player
// 1's), as current listings give them. A game without an entry of its own in bitlist.xml takes
// its driver's set (the one named after the driver). The drivers bitlist.xml lacks are said once,
// at the end, in one message; each other gap shows its message and the build goes on. Without a
// roms folder the box owns nothing: the database is empty. Shows the error and answers false
// when it stopped ("Erreur lors du traitement de" Mame.db, then the listing's path, line and
// fault, or the reason Mame.db could not be written); Mame.db is then not written. Texts of
// Mame.db are UTF-8 as in the listing; messages and "+" lines Windows-1252.
bool BuildMameDb(const MameDbFiles& files, MessageBoxes& boxes, MameDbProgress& progress,
                 const MameDbBuildOptions& options = {});

// One fire-button field of a game, from bitlist.xml. MAME takes a game's cfg port only when
// tag, type, mask and defvalue all match the field, so all four are kept.
struct MameDbBit {
  std::string type;      // "P1_BUTTON1"
  std::string tag;       // the port's tag (":IN1"), empty when the list has none
  std::string mask;      // the field's mask ("bit" in the list)
  std::string defvalue;  // the field's default value, empty when the list has none
  bool operator==(const MameDbBit&) const = default;
};

// One game of Mame.db, as the list shows it (texts in Windows-1252).
struct MameDbGame {
  std::string name;             // "Rom"
  std::string description;      // "Jeu"
  std::string driver;           // "Driver"
  std::string buttons;          // "Nb Bouttons": the input's buttons, "0" when absent
  std::string joystick;         // "Joystick": the control's type, "joy 8 ways" for a joystick
  std::string players;          // the input's players, "0" when absent
  std::vector<MameDbBit> bits;  // in the list's order
  int count = 0;                // games of the same driver in Mame.db
};

// One driver node: its games as indexes into MameDb::games, in tree order.
struct MameDbDriver {
  std::string name;
  std::vector<int> games;
};

// Mame.db as read.
struct MameDb {
  std::vector<MameDbGame> games;      // in the file's order
  std::vector<MameDbDriver> drivers;  // in tree order: most games first, then by name
  // The driver node of that name (compared without regard to case), -1 when none.
  int FindDriver(const std::string& name) const;
};

// LoadMameDb: reads Mame.db. Shows "Impossible de charger le fichier" when it is missing and
// "Erreur lors du traitement de" when it cannot be read; false then, and db is left empty.
bool LoadMameDb(const std::string& path, MameDb& db, MessageBoxes& boxes, MameDbProgress& progress,
                const ProgressClock& clock = {});

}  // namespace stickwell
