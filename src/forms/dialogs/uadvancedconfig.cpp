/*
 * Builds the advanced binding dialog over an AdvancedConfig model, with fixed geometry: the grid,
 * a status bar and a panel of buttons. The rows live in the model; Refresh rewrites the grid cells
 * from them each time the model's changed callback fires, while row selection, double-click and
 * RAZ go straight to the model. The dialog's own WindowCaptureHost gives the model its status
 * label and joystick timer, and each timer tick polls the joysticks through the tab context.
 * ShowAdvancedConfig fills the rows, runs the dialog through RunAdvancedConfig, and copies the
 * rows back only after OK.
 */
#include "forms/dialogs/uadvancedconfig.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include "common/input_code.h"
#include "platform/qt/codec.h"

namespace stickwell {

namespace {

constexpr int kWidth = 305;
constexpr int kHeight = 318;
// The grid's rows, its header and the status bar are each this many pixels high.
constexpr int kRowHeight = 19;
constexpr int kStatusHeight = 19;
constexpr int kBottomHeight = 38;
// Hidden columns: what the owner reads back, kept beside what the user sees.
constexpr int kCodeColumn = 2;
constexpr int kKeyColumn = 3;
constexpr int kAnalogColumn = 4;

// Draws the binding of the row under capture on lime, whatever the selection, so the user
// sees which row the next input goes to.
class CaptureCellDelegate : public QStyledItemDelegate {
 public:
  CaptureCellDelegate(const AdvancedConfig& model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Every cell outside column 1 of the capture row is drawn the standard way.
    if (index.column() != 1 || index.row() != model_.captureRow) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    painter->fillRect(option.rect, QColor(0, 255, 0));
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    // The text starts 2 pixels in from the cell's top left corner.
    painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      index.data().toString());
    painter->restore();
  }

 private:
  const AdvancedConfig& model_;
};

// Creates a cell's item on first use, selectable but without ItemIsEditable, and sets its text
// only when it differs, so an unchanged Refresh leaves the items untouched.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
  }
  if (item->text() != text) item->setText(text);
}

}  // namespace

// captureHost_ is declared before model_ and so is built before the model takes it; its label and
// timer are attached further down, once they exist.
TFAdvancedConfig::TFAdvancedConfig(QWidget* parent, TabContext& ctx, BindingConverter keyConverter,
                                   BindingConverter joyConverter)
    : QDialog(parent),
      ctx_(ctx),
      model_(captureHost_, ctx.hook, ctx.boxes, ctx.settings.escKey, std::move(keyConverter),
             std::move(joyConverter)) {
  setObjectName(QStringLiteral("TFAdvancedConfig"));
  setWindowTitle(QStringLiteral("Configuration avancée"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // With a parent, QDialog centres itself over the parent's window when first shown.
  setFixedSize(kWidth, kHeight);

  // 318 - 38 - 19 = 261 pixels for the grid.
  int gridHeight = kHeight - kBottomHeight - kStatusHeight;
  // Columns 0 and 1 are shown; the other three are the hidden columns above.
  SG = new QTableWidget(0, 5, this);
  SG->setObjectName(QStringLiteral("SG"));
  SG->setGeometry(0, 0, kWidth, gridHeight);
  SG->setHorizontalHeaderLabels(
      {QStringLiteral("Touche"), QStringLiteral("Bouton"), QString(), QString(), QString()});
  SG->setColumnWidth(0, 151);
  SG->setColumnWidth(1, 131);
  for (int c : {kCodeColumn, kKeyColumn, kAnalogColumn}) SG->setColumnHidden(c, true);
  SG->verticalHeader()->hide();
  SG->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SG->verticalHeader()->setMinimumSectionSize(kRowHeight);
  SG->verticalHeader()->setDefaultSectionSize(kRowHeight);
  QHeaderView* header = SG->horizontalHeader();
  header->setFixedHeight(kRowHeight);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  SG->setSelectionBehavior(QAbstractItemView::SelectRows);
  SG->setSelectionMode(QAbstractItemView::SingleSelection);
  SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SG->setWordWrap(false);
  // The delegate reads captureRow from the model at each paint, so a repaint is enough to move the
  // lime cell.
  SG->setItemDelegate(new CaptureCellDelegate(model_, SG));
  connect(SG, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { SGSelectCell(row); });
  connect(SG, &QTableWidget::cellDoubleClicked, this, [this](int, int) { SGDblClick(); });

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setGeometry(0, gridHeight, kWidth, kStatusHeight);
  StatusPanel = new QLabel(StatusBar);
  StatusBar->addWidget(StatusPanel, 1);

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setGeometry(0, kHeight - kBottomHeight, kWidth, kBottomHeight);
  btnRAZ = new QPushButton(QStringLiteral("RAZ"), pnlBottom);
  btnRAZ->setGeometry(8, 7, 75, 25);
  BtnOk = new QPushButton(QStringLiteral("Ok"), pnlBottom);
  BtnOk->setGeometry(142, 7, 75, 25);
  btnCancel = new QPushButton(QStringLiteral("Annuler"), pnlBottom);
  btnCancel->setGeometry(222, 7, 75, 25);
  // No default button: Enter in the grid must not clear every binding or close the dialog.
  for (QPushButton* b : {btnRAZ, BtnOk, btnCancel}) b->setAutoDefault(false);
  connect(btnRAZ, &QPushButton::clicked, this, &TFAdvancedConfig::btnRAZClick);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  TimerJoy = new QTimer(this);
  TimerJoy->setInterval(200);
  connect(TimerJoy, &QTimer::timeout, this, &TFAdvancedConfig::TimerJoyTimer);
  // Attached only now, since the label and timer are made above.
  captureHost_.Attach(StatusPanel, TimerJoy);

  // Any model change rewrites the grid.
  model_.changed = [this] { Refresh(); };
}

void TFAdvancedConfig::Fill(const std::vector<AdvancedRow>& rows) {
  model_.rows = rows;
  Refresh();
  // Setting the first cell fires currentCellChanged, which selects row 0 in the model too.
  if (!rows.empty()) SG->setCurrentCell(0, 0);
}

void TFAdvancedConfig::Refresh() {
  const std::vector<AdvancedRow>& rows = model_.rows;
  if (SG->rowCount() != static_cast<int>(rows.size()))
    SG->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const AdvancedRow& r = rows[static_cast<size_t>(i)];
    SetCell(SG, i, 0, ToQString(r.label));
    SetCell(SG, i, 1, ToQString(InputDisplayName(r.code)));
    // Hidden cells: the code as a number, the key text, and "1" or "0" for analogOnly.
    SetCell(SG, i, kCodeColumn, QString::number(r.code));
    SetCell(SG, i, kKeyColumn, ToQString(r.key));
    SetCell(SG, i, kAnalogColumn, r.analogOnly ? QStringLiteral("1") : QStringLiteral("0"));
  }
  SG->viewport()->update();  // the lime cell follows the capture row
}

void TFAdvancedConfig::SGSelectCell(int row) {
  model_.SelectRow(row);
}

void TFAdvancedConfig::SGDblClick() {
  model_.DoubleClick();
}

void TFAdvancedConfig::btnRAZClick() {
  model_.Raz();
}

void TFAdvancedConfig::TimerJoyTimer() {
  // The events reach the model through the main window's capture route.
  ctx_.joysticks.PollJoysticks();
}

void TFAdvancedConfig::done(int result) {
  // done is reached by OK, Cancel, Escape and the close button alike, so a capture ends before the
  // dialog goes.
  if (model_.Capturing()) model_.EndRowCapture();
  QDialog::done(result);
}

bool ShowAdvancedConfig(QWidget* parent, TabContext& ctx, std::vector<AdvancedRow>& rows,
                        BindingConverter keyConverter, BindingConverter joyConverter) {
  // The dialog lives on the stack and is gone when this returns; only the rows are kept.
  TFAdvancedConfig dialog(parent, ctx, std::move(keyConverter), std::move(joyConverter));
  dialog.Fill(rows);
  bool ok = RunAdvancedConfig(ctx.capture, dialog.model(),
                              [&dialog] { return dialog.exec() == QDialog::Accepted; });
  // After Cancel the caller's rows are left as they were.
  if (ok) rows = dialog.model().rows;
  return ok;
}

}  // namespace stickwell
