// The add-system dialog's model: Mame.db shown as a tree of drivers and a list of games, built
// or loaded when the dialog shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/message_boxes.h"
#include "core/mame_db.h"

namespace stickwell {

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
  // A click on a column's header: from now on sorted ascending by that column.
  void ColumnClicked(GameColumn column);

  // Only drivers are selected: a game node selects its driver, collapsing or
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
