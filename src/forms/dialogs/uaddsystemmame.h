// TFAddSystemMame: the add-system dialog of the MAME tab. The drivers of Mame.db as a tree on
// the right, its games as a list on the left, the memo and bar of a build. Its model is
// AddSystemMame; the window keeps one instance between showings.
#pragma once

#include <QDialog>
#include <vector>

#include "core/mame_add_system.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace stickwell {

class TFAddSystemMame : public QDialog {
  Q_OBJECT

 public:
  TFAddSystemMame(QWidget* parent, MameDbFiles files, MessageBoxes& boxes,
                  MameDbBuildOptions options = {});

  // One showing, modal: the load timer when the lists are not loaded yet. True after OK, the
  // driver then in model().chosenDriver().
  bool Execute(AddSystemMame::Mode mode);

  AddSystemMame& model() { return model_; }

  QSplitter* Splitter = nullptr;
  QTreeWidget* TreeView = nullptr;
  QPushButton* btnAddSystem = nullptr;
  QTreeWidget* ListView = nullptr;
  QPlainTextEdit* memListROM = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QTimer* TimerLoad = nullptr;

 public slots:
  void TimerLoadTimer();
  void btnAddSystemClick();
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The widgets set from the model.
  void Redraw();
  // Tree and list made anew from Mame.db as read, once per load.
  void FillLists();
  void OrderList();
  void ShowProgress();
  void NormalCursor();
  // The driver of a tree node, and for a game node its place among the driver's games.
  static int DriverOf(const QTreeWidgetItem* item);
  static int GameOf(const QTreeWidgetItem* item);

  AddSystemMame model_;
  bool busy_ = false;       // the load tick runs: the dialog cannot close under it
  bool hourglass_ = false;  // our wait cursor is on
  bool syncing_ = false;    // the widgets are being set from the model
  bool redrawPending_ = false;
  std::vector<QTreeWidgetItem*> driverItems_;
  std::vector<QTreeWidgetItem*> listItems_;  // one per game of Mame.db, in its order
  std::vector<int> shownRows_;
  std::size_t shownMemoLines_ = 0;
};

}  // namespace stickwell
