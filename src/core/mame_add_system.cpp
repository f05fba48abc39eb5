/*
 * Gives the add-system dialog its behaviour apart from any window. Free helpers map a driver's
 * game count to a text colour, and a column to its caption and text. The dialog holds the
 * database, each driver's expansion flag and the list's display order. A showing sets the mode and
 * clears the choice; LoadTick builds Mame.db when it is missing, then loads it. Each handler that
 * changes what the window shows ends by calling Changed, the window's cue to redraw.
 */
#include "core/mame_add_system.h"

#include <algorithm>
#include <numeric>

#include "common/ansi.h"
#include "common/files.h"
#include "common/text.h"

namespace stickwell {

// Counts up to 1 give Maroon, 2 to 9 give Olive, and 10 or more give DarkGreen: a count of 9 is
// Olive and 10 is DarkGreen.
GameColor GameColorOf(int count) {
  if (count <= 1) return GameColor::Maroon;
  if (count <= 9) return GameColor::Olive;
  return GameColor::DarkGreen;
}

// DarkGreen, and any value outside the three cases, reach the final return.
std::uint32_t RgbOf(GameColor color) {
  switch (color) {
    case GameColor::Maroon:
      return 0x800000;
    case GameColor::Olive:
      return 0x808000;
    case GameColor::DarkGreen:
      break;
  }
  return 0x004F00;
}

const char* GameColumnCaption(GameColumn column) {
  static const char* const kCaptions[kGameColumnCount] = {"Jeu", "Rom", "Driver", "Nb Bouttons",
                                                          "Joystick"};
  // The captions follow the enum's order, Game = 0 to Joystick = 4, so the cast indexes them
  // directly.
  return kCaptions[static_cast<int>(column)];
}

// The result refers into game, so it lives only as long as that game does.
const std::string& GameColumnText(const MameDbGame& game, GameColumn column) {
  switch (column) {
    case GameColumn::Game:
      return game.description;
    case GameColumn::Rom:
      return game.name;
    case GameColumn::Driver:
      return game.driver;
    case GameColumn::Buttons:
      return game.buttons;
    case GameColumn::Joystick:
      break;
  }
  return game.joystick;
}

// --- The dialog -----------------------------------------------------------------------------

AddSystemMame::AddSystemMame(MameDbFiles files, MessageBoxes& boxes, MameDbBuildOptions options)
    : files_(std::move(files)), boxes_(boxes), options_(std::move(options)) {}

void AddSystemMame::Show(Mode mode) {
  mode_ = mode;
  chosen_.clear();
  Changed();
}

std::string AddSystemMame::Caption() const {
  return mode_ == Mode::Add ? Ansi("Ajouter un système")
                            : Ansi("Construction de la base de donnée");
}

bool AddSystemMame::LoadTick() {
  if (!FileExists(files_.database)) {
    memoVisible_ = true;
    memo_ = {Ansi("Reconstruction de la base de donnée Mame."), "Merci de patienter"};
    Changed();
    // BuildMameDb reports back through this dialog's Advance, Reset and NormalCursor, so the bar
    // and memo move while it runs.
    bool built = BuildMameDb(files_, boxes_, *this, options_);
    memoVisible_ = false;
    Changed();
    // A failed build has said why; the lists stay empty and the next showing tries again.
    if (!built) return mode_ == Mode::BuildAndClose;
  }
  // Build-and-close mode needs only the file to exist, so its lists are never loaded.
  if (mode_ == Mode::BuildAndClose) return true;
  Load();
  return false;
}

void AddSystemMame::Load() {
  selected_ = -1;
  // LoadMameDb empties db_ first; on failure loaded_ stays false, NeedsLoad stays true, and the
  // next showing tries again.
  loaded_ = LoadMameDb(files_.database, db_, boxes_, *this, options_.clock);
  expanded_.assign(db_.drivers.size(), false);
  // Every game starts in file order: three games give rows 0, 1, 2.
  rows_.resize(db_.games.size());
  std::iota(rows_.begin(), rows_.end(), 0);
  // A sort chosen earlier stays in force after a reload.
  if (sorted_) SortRows();
  Changed();
}

void AddSystemMame::Advance(std::int64_t done, std::int64_t total,
                            const std::vector<std::string>& added) {
  barPosition_ = done;
  barMaximum_ = total;
  // Each game added during a build appears in the memo with a leading "+".
  for (const std::string& name : added) memo_.push_back("+" + name);
  if (progressChanged) progressChanged();
}

void AddSystemMame::Reset() {
  barPosition_ = 0;
  if (progressChanged) progressChanged();
}

void AddSystemMame::NormalCursor() {
  if (normalCursor) normalCursor();
}

bool AddSystemMame::Expanded(int driver) const {
  return driver >= 0 && static_cast<std::size_t>(driver) < expanded_.size() &&
         expanded_[static_cast<std::size_t>(driver)];
}

// row is a display position, mapped through rows_ to a game; it must be a valid index into rows_.
GameColor AddSystemMame::RowColor(int row) const {
  return GameColorOf(
      db_.games[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)])].count);
}

void AddSystemMame::ColumnClicked(GameColumn column) {
  sortColumn_ = column;
  sorted_ = true;
  SortRows();
  Changed();
}

void AddSystemMame::SortRows() {
  const std::vector<MameDbGame>& games = db_.games;
  GameColumn column = sortColumn_;
  // The sort is stable, so games with equal keys keep the order the previous sort gave them.
  std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
    const MameDbGame& ga = games[static_cast<std::size_t>(a)];
    const MameDbGame& gb = games[static_cast<std::size_t>(b)];
    // Buttons compare as numbers, with a non-number counting as 0, so "10" sorts after "9".
    if (column == GameColumn::Buttons)
      return StrToIntDef(ga.buttons, 0) < StrToIntDef(gb.buttons, 0);
    return CompareText(GameColumnText(ga, column), GameColumnText(gb, column)) < 0;
  });
}

void AddSystemMame::NodeSelected(int driver, int /*game*/) {
  // A game node stands for its driver: only drivers can be chosen.
  selected_ = driver >= 0 && static_cast<std::size_t>(driver) < db_.drivers.size() ? driver : -1;
  Changed();
}

void AddSystemMame::NodeExpanded(int driver, bool expanded) {
  if (driver < 0 || static_cast<std::size_t>(driver) >= db_.drivers.size()) return;
  expanded_[static_cast<std::size_t>(driver)] = expanded;
  selected_ = driver;
  Changed();
}

void AddSystemMame::RowClicked(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  // The game names its driver by text, which FindDriver matches without regard to case; -1 leaves
  // the selection unchanged.
  int driver = db_.FindDriver(
      db_.games[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)])].driver);
  if (driver < 0) return;
  selected_ = driver;
  expanded_[static_cast<std::size_t>(driver)] = true;
  Changed();
}

bool AddSystemMame::CanAdd() const {
  return mode_ == Mode::Add && selected_ >= 0;
}

bool AddSystemMame::AddClicked() {
  if (!CanAdd()) return false;
  const std::string& driver = db_.drivers[static_cast<std::size_t>(selected_)].name;
  // Only a Yes sets chosen_; any other answer leaves it empty, as Show cleared it.
  if (boxes_.Show(MsgKind::Confirmation,
                  Ansi("Etes-vous sûr de vouloir ajouter \"") + driver + "\" ?",
                  MsgButtons::YesNo) != MsgAnswer::Yes)
    return false;
  chosen_ = driver;
  return true;
}

}  // namespace stickwell
