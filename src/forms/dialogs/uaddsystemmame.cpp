/*
 * Builds the MAME add-system dialog and keeps its widgets in step with the AddSystemMame model.
 * Clicks on the game list, its header and the driver tree go to the model, and the model's change
 * callback queues a single Redraw that sets the widgets back from it. A load runs from a
 * single-shot timer on the window's own thread: while LoadTick runs, busy_ blocks closing, a wait
 * cursor is shown, and progress callbacks repaint the bar and memo and pump events. FillLists then
 * makes the tree and list items once, and later sorts only put the kept list items in a new order
 * through OrderList.
 */
#include "forms/dialogs/uaddsystemmame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "platform/qt/codec.h"

namespace stickwell {

namespace {

constexpr int kWidth = 588;
constexpr int kHeight = 370;
constexpr int kGameColumnWidth = 200;
// Data roles on tree items: the index of the driver in db.drivers, and for a game node its place
// in that driver's games, -1 on a driver node.
constexpr int kDriverRole = Qt::UserRole;
constexpr int kGameRole = Qt::UserRole + 1;

QColor ColorOf(GameColor color) {
  // The value from RgbOf is read as a QRgb.
  return QColor::fromRgb(static_cast<QRgb>(RgbOf(color)));
}

}  // namespace

TFAddSystemMame::TFAddSystemMame(QWidget* parent, MameDbFiles files, MessageBoxes& boxes,
                                 MameDbBuildOptions options)
    : QDialog(parent), model_(std::move(files), boxes, std::move(options)) {
  setObjectName(QStringLiteral("TFAddSystemMame"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  resize(kWidth, kHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Neither pane can be dragged down to nothing.
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setChildrenCollapsible(false);

  auto* left = new QWidget(Splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  ListView = new QTreeWidget(left);
  ListView->setObjectName(QStringLiteral("ListView"));
  ListView->setRootIsDecorated(false);
  ListView->setItemsExpandable(false);
  ListView->setUniformRowHeights(true);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setAllColumnsShowFocus(true);
  // One column per GameColumn in enum order, so a column's index is its GameColumn value and the
  // header click handler can cast it back.
  ListView->setColumnCount(kGameColumnCount);
  QStringList captions;
  for (int c = 0; c < kGameColumnCount; ++c)
    captions << ToQString(GameColumnCaption(static_cast<GameColumn>(c)));
  ListView->setHeaderLabels(captions);
  ListView->header()->setStretchLastSection(false);
  ListView->header()->setSectionsMovable(false);
  ListView->header()->setSectionsClickable(true);
  ListView->setColumnWidth(static_cast<int>(GameColumn::Game), kGameColumnWidth);
  // Items are coloured by hand on the window colour: no alternating rows.
  ListView->setAlternatingRowColors(false);
  leftLayout->addWidget(ListView, 1);
  memListROM = new QPlainTextEdit(left);
  memListROM->setObjectName(QStringLiteral("memListROM"));
  memListROM->setReadOnly(true);
  memListROM->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Hidden at first; ShowProgress swaps it with the tree according to memoVisible().
  memListROM->hide();
  leftLayout->addWidget(memListROM, 1);

  auto* right = new QWidget(Splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  TreeView = new QTreeWidget(right);
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setHeaderHidden(true);
  TreeView->setColumnCount(1);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setMouseTracking(true);  // hot tracking
  TreeView->setAttribute(Qt::WA_Hover);
  // The chosen driver stays plain to see when the list has the focus.
  QPalette treePalette = TreeView->palette();
  // Copying the Active colours into the Inactive group keeps the selection colours the same when
  // the tree loses focus.
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    treePalette.setColor(QPalette::Inactive, role, treePalette.color(QPalette::Active, role));
  TreeView->setPalette(treePalette);
  rightLayout->addWidget(TreeView, 1);
  btnAddSystem = new QPushButton(QStringLiteral("Ajouter"), right);
  btnAddSystem->setObjectName(QStringLiteral("btnAddSystem"));
  // Stays disabled until Redraw enables it from CanAdd().
  btnAddSystem->setEnabled(false);
  btnAddSystem->setAutoDefault(false);
  rightLayout->addWidget(btnAddSystem);

  // The tree keeps a third of the width as the dialog is resized.
  Splitter->addWidget(left);
  Splitter->addWidget(right);
  Splitter->setStretchFactor(0, 2);
  Splitter->setStretchFactor(1, 1);
  // With kWidth 588 the starting sizes are 392 and 196, and the 2:1 stretch keeps that ratio.
  Splitter->setSizes({kWidth - kWidth / 3, kWidth / 3});
  layout->addWidget(Splitter, 1);

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setTextVisible(false);
  // A starting range only; ShowProgress sets the real maximum from the model.
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  layout->addWidget(ProgressBar);

  TimerLoad = new QTimer(this);
  TimerLoad->setObjectName(QStringLiteral("TimerLoad"));
  // Execute starts it just before exec(), so the timer fires only once the dialog's event loop is
  // running, after the dialog has been shown.
  TimerLoad->setSingleShot(true);
  TimerLoad->setInterval(100);
  connect(TimerLoad, &QTimer::timeout, this, &TFAddSystemMame::TimerLoadTimer);

  connect(btnAddSystem, &QPushButton::clicked, this, &TFAddSystemMame::btnAddSystemClick);
  connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // Sorting is left to the model; the new order reaches the list through OrderList on the next
    // Redraw.
    if (column >= 0 && column < kGameColumnCount)
      model_.ColumnClicked(static_cast<GameColumn>(column));
  });
  connect(ListView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // The model gets the row as shown on screen, not the game's index in db.games.
    if (!syncing_ && item) model_.RowClicked(ListView->indexOfTopLevelItem(item));
  });
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // For a driver node the game passed is -1.
    if (!syncing_ && item) model_.NodeSelected(DriverOf(item), GameOf(item));
  });
  // Collapsing or expanding a game's driver by its arrow selects that driver.
  connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // syncing_ keeps the expansions that FillLists and Redraw make from going back to the model.
    if (!syncing_) model_.NodeExpanded(DriverOf(item), true);
  });
  connect(TreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (!syncing_) model_.NodeExpanded(DriverOf(item), false);
  });

  // The views call the model from their own signals, in the middle of a click: they are set
  // back from it once that click is over.
  model_.changed = [this] {
    // Several changes during one click queue only one Redraw; Redraw clears the flag as it starts.
    if (redrawPending_) return;
    redrawPending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Redraw(); }, Qt::QueuedConnection);
  };
  model_.progressChanged = [this] {
    ShowProgress();
    // The build and load run here, on the window's thread: the window repaints now.
    ProgressBar->repaint();
    memListROM->repaint();
    // Without this, the load would hold the event loop and nothing would repaint until it ended.
    QCoreApplication::processEvents();
  };
  // NormalCursor restores the cursor only while our own wait cursor is on.
  model_.normalCursor = [this] { NormalCursor(); };
  // Shows the model's starting state before any showing.
  Redraw();
}

bool TFAddSystemMame::Execute(AddSystemMame::Mode mode) {
  // The model is put into the mode first and the widgets redrawn before exec(), so the first paint
  // already matches the mode.
  model_.Show(mode);
  Redraw();
  if (model_.NeedsLoad()) TimerLoad->start();
  return exec() == QDialog::Accepted;
}

void TFAddSystemMame::showEvent(QShowEvent* event) {
  // Centres over the owner's frame: an owner centred at (500, 400) and a 600x400 frame give the
  // top left corner (200, 200).
  if (QWidget* owner = parentWidget())
    move(owner->frameGeometry().center() -
         QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  QDialog::showEvent(event);
}

void TFAddSystemMame::TimerLoadTimer() {
  busy_ = true;
  // NormalCursor may restore the cursor and clear hourglass_ during LoadTick; the check after it
  // keeps the override cursor from being restored twice.
  hourglass_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // True when the dialog should close once the tick is over.
  bool close = model_.LoadTick();
  if (hourglass_) QApplication::restoreOverrideCursor();
  hourglass_ = false;
  busy_ = false;
  // The lists are made even when the dialog is about to close, so they are ready for the next
  // showing of the same instance.
  FillLists();
  Redraw();
  if (close) accept();
}

void TFAddSystemMame::btnAddSystemClick() {
  if (model_.AddClicked()) accept();
}

void TFAddSystemMame::reject() {
  // Escape or Cancel is ignored while the load tick runs; closeEvent does the same for the title
  // bar's close button.
  if (!busy_) QDialog::reject();
}

void TFAddSystemMame::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFAddSystemMame::NormalCursor() {
  if (!hourglass_) return;
  QApplication::restoreOverrideCursor();
  hourglass_ = false;
}

int TFAddSystemMame::DriverOf(const QTreeWidgetItem* item) {
  // A null item gives -1, as for no selection.
  return item ? item->data(0, kDriverRole).toInt() : -1;
}

int TFAddSystemMame::GameOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kGameRole).toInt() : -1;
}

void TFAddSystemMame::FillLists() {
  const MameDb& db = model_.db();
  // syncing_ and disabled updates keep the rebuild from reaching the model and from repainting
  // item by item.
  syncing_ = true;
  TreeView->setUpdatesEnabled(false);
  ListView->setUpdatesEnabled(false);
  TreeView->clear();
  ListView->clear();
  driverItems_.clear();
  listItems_.clear();
  // With shownRows_ emptied, OrderList cannot take the new rows for the ones already shown and
  // skip putting in the fresh items.
  shownRows_.clear();

  // The tree comes sorted from the model: drivers with most games first, games by name.
  QList<QTreeWidgetItem*> nodes;
  nodes.reserve(static_cast<qsizetype>(db.drivers.size()));
  for (std::size_t d = 0; d < db.drivers.size(); ++d) {
    const MameDbDriver& driver = db.drivers[d];
    auto* node = new QTreeWidgetItem(QStringList{ToQString(driver.name)});
    node->setData(0, kDriverRole, static_cast<int>(d));
    node->setData(0, kGameRole, -1);
    for (std::size_t g = 0; g < driver.games.size(); ++g) {
      // driver.games holds indices into db.games; the child stores g, its place in the driver, not
      // that index.
      const MameDbGame& game = db.games[static_cast<std::size_t>(driver.games[g])];
      auto* child = new QTreeWidgetItem(node, QStringList{ToQString(game.description)});
      child->setData(0, kDriverRole, static_cast<int>(d));
      child->setData(0, kGameRole, static_cast<int>(g));
    }
    driverItems_.push_back(node);
    nodes << node;
  }
  TreeView->addTopLevelItems(nodes);

  listItems_.reserve(db.games.size());
  for (const MameDbGame& game : db.games) {
    QStringList texts;
    for (int c = 0; c < kGameColumnCount; ++c)
      texts << ToQString(GameColumnText(game, static_cast<GameColumn>(c)));
    auto* item = new QTreeWidgetItem(texts);
    // The text colour comes from the game's count.
    const QColor color = ColorOf(GameColorOf(game.count));
    for (int c = 0; c < kGameColumnCount; ++c) item->setForeground(c, color);
    listItems_.push_back(item);
  }
  // The list items were made without a parent; OrderList inserts them in the model's row order.
  OrderList();

  // "Rom" and "Driver" as wide as their texts; the two narrow columns at least as their captions.
  const QFontMetrics metrics = ListView->fontMetrics();
  // Width added to each text: with a focus frame margin of 2 this is 2 * 3 + 4 = 10 pixels.
  const int margin = 2 * (ListView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
  for (GameColumn column : {GameColumn::Rom, GameColumn::Driver}) {
    int width = 0;
    for (const MameDbGame& game : db.games)
      width = std::max(width, metrics.horizontalAdvance(ToQString(GameColumnText(game, column))));
    // At least 1 pixel, even with no games.
    ListView->setColumnWidth(static_cast<int>(column), std::max(width + margin, 1));
  }
  // The view's own sizing takes the wider of the texts and the caption.
  ListView->resizeColumnToContents(static_cast<int>(GameColumn::Buttons));
  ListView->resizeColumnToContents(static_cast<int>(GameColumn::Joystick));
  ListView->setUpdatesEnabled(true);
  TreeView->setUpdatesEnabled(true);
  syncing_ = false;
}

void TFAddSystemMame::OrderList() {
  const std::vector<int>& rows = model_.rows();
  // Nothing is done when the order shown is already the model's, or when the rows do not count one
  // per made item, as before any load.
  if (rows == shownRows_ || rows.size() != listItems_.size()) return;
  // The items are kept and only put in the new order: a sort makes nothing anew.
  const bool was = syncing_;
  syncing_ = true;
  ListView->setUpdatesEnabled(false);
  // The items are only detached, not deleted; listItems_ still points to each of them.
  ListView->invisibleRootItem()->takeChildren();
  QList<QTreeWidgetItem*> ordered;
  ordered.reserve(static_cast<qsizetype>(rows.size()));
  // Each entry of rows is a game index, naming the item listItems_ holds at that place.
  for (int game : rows) ordered << listItems_[static_cast<std::size_t>(game)];
  ListView->addTopLevelItems(ordered);
  ListView->setUpdatesEnabled(true);
  shownRows_ = rows;
  syncing_ = was;
}

void TFAddSystemMame::Redraw() {
  redrawPending_ = false;
  // The title and progress follow the model even while busy.
  setWindowTitle(ToQString(model_.Caption()));
  ShowProgress();
  // While the lists load their drawing is held: they are made once, when all is read.
  if (busy_) return;
  OrderList();

  syncing_ = true;
  {
    // Blocks the tree's expanded, collapsed and current-item signals while they are set from the
    // model.
    QSignalBlocker blockTree(TreeView);
    for (std::size_t d = 0; d < driverItems_.size(); ++d)
      driverItems_[d]->setExpanded(model_.Expanded(static_cast<int>(d)));
    const int selected = model_.selectedDriver();
    // Any selected index outside the tree's nodes clears the tree's current item and selection.
    if (selected >= 0 && static_cast<std::size_t>(selected) < driverItems_.size()) {
      QTreeWidgetItem* node = driverItems_[static_cast<std::size_t>(selected)];
      TreeView->setCurrentItem(node);
      TreeView->scrollToItem(node);
    } else {
      TreeView->setCurrentItem(nullptr);
      TreeView->clearSelection();
    }
  }
  syncing_ = false;
  btnAddSystem->setEnabled(model_.CanAdd());
}

void TFAddSystemMame::ShowProgress() {
  // The maximum is at least 1 and the position kept within 0 and that maximum.
  const std::int64_t maximum = std::max<std::int64_t>(model_.barMaximum(), 1);
  const std::int64_t position = std::clamp<std::int64_t>(model_.barPosition(), 0, maximum);
  // A listing's bytes can pass what the bar counts: it then counts in proportion.
  const std::int64_t scale = maximum > INT_MAX ? maximum / INT_MAX + 1 : 1;
  ProgressBar->setMaximum(static_cast<int>(maximum / scale));
  ProgressBar->setValue(static_cast<int>(position / scale));

  const std::vector<std::string>& memo = model_.memo();
  // A memo shorter than what is shown means it was started again: the widget is emptied and filled
  // from its first line.
  if (memo.size() < shownMemoLines_) {
    memListROM->clear();
    shownMemoLines_ = 0;
  }
  if (memo.size() > shownMemoLines_) {
    QString lines;
    for (std::size_t i = shownMemoLines_; i < memo.size(); ++i) {
      if (i > shownMemoLines_) lines += QLatin1Char('\n');
      lines += ToQString(memo[i]);
    }
    memListROM->appendPlainText(lines);
    shownMemoLines_ = memo.size();
  }
  // Memo and tree share the right-hand place: one is visible at a time.
  memListROM->setVisible(model_.memoVisible());
  TreeView->setVisible(!model_.memoVisible());
}

}  // namespace stickwell
