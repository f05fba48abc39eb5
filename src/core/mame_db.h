// MAME's driver database. Mame.db holds the games of MAME's listing (MameDB.xml) that the box
// owns (a file of that name in its roms folder), each with its driver, description, controls
// and the bits of its fire buttons from bitlist.xml. The add-system dialog shows it as a tree
// of drivers and a list of games; the layout systems read it too.
//
// The listing is MAME's whole catalogue (some 270 MB): it is read in one pass, a piece at a
// time, jumping from the start of one machine ("<machine") to the next; only the games the box
// owns are parsed as XML, and checked (UTF-8, references, attributes, depth); nothing else of it
// is kept. The listing must end with its document element closed.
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
  ProgressClock clock;               // empty: the steady clock
  std::size_t chunkSize = 1u << 20;  // bytes of the listing read at once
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

// Whether MAME's listing is whole: its document element closed at the end of the file, as the
// build checks it. False, with why (and the line where it is in one place), when it is not.
bool MameListingComplete(const std::string& listing, std::string& why);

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

// Text colours of a list item, from the number of games of its driver.
enum class GameColor { Maroon, Olive, DarkGreen };
GameColor GameColorOf(int count);
// 0xRRGGBB of a colour (dark green is 0, 79, 0).
std::uint32_t RgbOf(GameColor color);

// The columns of the game list.
enum class GameColumn { Game = 0, Rom, Driver, Buttons, Joystick };
inline constexpr int kGameColumnCount = 5;
const char* GameColumnCaption(GameColumn column);
// The text of a game in a column.
const std::string& GameColumnText(const MameDbGame& game, GameColumn column);

// The add-system dialog without its window: the build or load when it shows, the tree and the
// list, sorting, the selection of a driver, and the question before adding.
//
// The window: on each showing calls Show; when NeedsLoad() it starts its 100 ms timer, whose
// tick calls LoadTick between the hourglass and the normal cursor (and closes when told);
// memo, bar, tree and list draw what the dialog holds, redrawn on `changed` (held while
// loading: it comes once, when all is read); the dialog's progress (Advance) is where the
// window repaints the bar and memo and processes pending events.
class AddSystemMame : private MameDbProgress {
 public:
  enum class Mode { Add, Build, BuildAndClose };

  AddSystemMame(MameDbFiles files, MessageBoxes& boxes, MameDbBuildOptions options = {});

  // A showing: add mode (BtnAddSystemMameClick) or build mode (ShowMameDbBuilder).
  void Show(Mode mode);
  Mode mode() const { return mode_; }
  std::string Caption() const;  // "Ajouter un système" or "Construction de la base de donnée"
  // Lists not loaded yet: the window starts its load timer.
  bool NeedsLoad() const { return !loaded_; }
  // The load timer's tick: builds Mame.db when it is missing (EnsureMameDb), then loads it.
  // True when the dialog must close now (a build with automatic closing).
  bool LoadTick();

  // The memo (visible only while building) and the bar.
  bool memoVisible() const { return memoVisible_; }
  const std::vector<std::string>& memo() const { return memo_; }
  std::int64_t barPosition() const { return barPosition_; }
  std::int64_t barMaximum() const { return barMaximum_; }

  // Tree and list.
  const MameDb& db() const { return db_; }
  bool Expanded(int driver) const;
  // The list: indexes into db().games, in display order.
  const std::vector<int>& rows() const { return rows_; }
  GameColor RowColor(int row) const;
  // ListViewColumnClick: from now on sorted ascending by that column.
  void ColumnClicked(GameColumn column);
  GameColumn sortColumn() const { return sortColumn_; }

  // Only drivers are selected: a game node selects its driver (TreeViewChange), collapsing or
  // expanding a node selects it, clicking a list row selects its driver and expands it.
  int selectedDriver() const { return selected_; }  // -1 when none
  void NodeSelected(int driver, int game = -1);     // game: index into the driver's games
  void NodeExpanded(int driver, bool expanded);
  void RowClicked(int row);
  // btnAddSystem: enabled in add mode with a driver selected.
  bool CanAdd() const;
  // btnAddSystemClick: asks "Etes-vous sûr de vouloir ajouter ..."; true when the dialog
  // closes with OK, the driver then in chosenDriver().
  bool AddClicked();
  const std::string& chosenDriver() const { return chosen_; }

  // The window's hooks: redraw all (tree, list, selection, memo); progress (bar and memo, then
  // the window processes pending events); the cursor before a message box.
  std::function<void()> changed;
  std::function<void()> progressChanged;
  std::function<void()> normalCursor;

 private:
  void Advance(std::int64_t done, std::int64_t total,
               const std::vector<std::string>& added) override;
  void Reset() override;
  void NormalCursor() override;
  void EnsureMameDb();
  void Load();
  void SortRows();
  void Changed() {
    if (changed) changed();
  }

  MameDbFiles files_;
  MessageBoxes& boxes_;
  MameDbBuildOptions options_;
  Mode mode_ = Mode::Add;
  bool loaded_ = false;
  bool memoVisible_ = false;
  std::vector<std::string> memo_;
  std::int64_t barPosition_ = 0;
  std::int64_t barMaximum_ = 100;
  MameDb db_;
  std::vector<bool> expanded_;
  std::vector<int> rows_;
  bool sorted_ = false;
  GameColumn sortColumn_ = GameColumn::Game;
  int selected_ = -1;
  std::string chosen_;
};

}  // namespace stickwell
