/*
 * Shows the joysticks in a grid with their name, a drawn connected check box and their ID, and
 * edits the ID through a small up/down control laid over the selected ID cell. TFJoyId fills its
 * model at construction and writes the grid from the model's rows in Refresh. Cell selection goes
 * to the model and moves the overlay; each arrow step goes to the model, then the grid is
 * rewritten. JoyIdHeader and JoyIdCellDelegate paint headers and cells with the same text
 * placement, and the check box takes its state from a hidden column.
 */
#include "forms/dialogs/ujoyid.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

#include "forms/main/window_placement.h"
#include "platform/qt/codec.h"

namespace stickwell {

namespace {

constexpr int kWidth = 393;
constexpr int kHeight = 230;
constexpr int kGridHeight = 195;
constexpr int kRowHeight = 21;
constexpr int kNameColumn = 0;
constexpr int kConnectedColumn = 1;
constexpr int kIdColumn = 2;
// Hidden: the model's key name and "X" when it is attached, kept beside what the user sees.
constexpr int kModelColumn = 3;
constexpr int kAttachedColumn = 4;
constexpr int kColumnCount = 5;
constexpr int kUpDownWidth = 17;
constexpr int kUpDownHeight = 16;
// The buttons keep their distance from the bottom right corner.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// Offsets from the right and bottom edges: 393 - 228 = 165, 393 - 311 = 82 and 230 - 200 = 30, so
// at the starting size OK sits at x 228, Cancel at x 311, both at y 200.
constexpr int kOkRight = kWidth - 228;
constexpr int kCancelRight = kWidth - 311;
constexpr int kButtonsBottom = kHeight - 200;

bool Centred(int column) {
  // The check box and ID columns are centred; every other column is left-aligned.
  return column == kConnectedColumn || column == kIdColumn;
}

// Texts 2 pixels below the top of their cell: left-aligned 2 pixels in, or centred in the
// check box and identifier columns.
void DrawCellText(QPainter* painter, const QRect& cell, int column, const QString& text) {
  if (Centred(column))
    painter->drawText(cell.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
  else
    painter->drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
}

class JoyIdHeader : public QHeaderView {
 public:
  explicit JoyIdHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // CE_HeaderSection draws the section's frame and background without its label; the caption is
    // then drawn as the cells draw their text, so both line up.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    painter->save();
    painter->setPen(palette().color(QPalette::ButtonText));
    DrawCellText(painter, rect, logicalIndex,
                 model()->headerData(logicalIndex, Qt::Horizontal).toString());
    painter->restore();
  }
};

class JoyIdCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect& cell = option.rect;
    painter->save();
    // The connected column is always drawn white with a centred check box, never in selection
    // colours.
    if (index.column() == kConnectedColumn) {
      painter->fillRect(cell, Qt::white);
      QStyleOptionButton box;
      const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
      const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
      // A 64x21 cell and a 13x13 indicator give an offset of (25, 4).
      box.rect =
          QRect(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - h) / 2, w, h);
      box.palette = option.palette;
      // Ticked when the hidden attached cell holds "X", as Refresh writes it.
      bool attached = index.siblingAtColumn(kAttachedColumn).data().toString() == "X";
      box.state = QStyle::State_Enabled | (attached ? QStyle::State_On : QStyle::State_Off);
      style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    } else {
      const bool selected = option.state & QStyle::State_Selected;
      // Selected cells take the Highlight brush and text colour, others Base and Text.
      painter->fillRect(cell,
                        option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
      painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      painter->setFont(option.font);
      DrawCellText(painter, cell, index.column(), index.data().toString());
      // The focus frame is drawn on text cells only.
      if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.rect = cell;
        focus.palette = option.palette;
        focus.state = option.state;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
      }
    }
    painter->restore();
  }
};

// Creates a cell's item on first use, selectable but without ItemIsEditable, and sets its text
// only when it differs.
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

// Two arrow buttons stacked in 17x16 pixels; each click emits clicked with +1 for up or -1 for
// down.
JoyIdUpDown::JoyIdUpDown(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("UpDown"));
  setFixedSize(kUpDownWidth, kUpDownHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (auto [button, arrow, step] :
       {std::tuple{&btnUp, Qt::UpArrow, 1}, std::tuple{&btnDown, Qt::DownArrow, -1}}) {
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    b->setAutoRepeat(true);  // held, it keeps counting, as Windows' own does
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(b);
    // Each button's step is copied into its own lambda.
    connect(b, &QToolButton::clicked, this, [this, s = step] { emit clicked(s); });
    *button = b;
  }
  btnUp->setObjectName(QStringLiteral("btnUp"));
  btnDown->setObjectName(QStringLiteral("btnDown"));
}

TFJoyId::TFJoyId(QWidget* parent, Registry& registry, JoystickList& joysticks, MessageBoxes& boxes)
    : QDialog(parent), model_(registry, joysticks, boxes) {
  setObjectName(QStringLiteral("TFJoyId"));
  setWindowTitle(QStringLiteral("ID des joysticks  "));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kWidth, kHeight);

  SG = new QTableWidget(0, kColumnCount, this);
  SG->setObjectName(QStringLiteral("SG"));
  SG->setHorizontalHeader(new JoyIdHeader(SG));
  SG->setHorizontalHeaderLabels({QStringLiteral("Joystick"), QStringLiteral("Connecté"),
                                 QStringLiteral("ID"), QString(), QString()});
  SG->setColumnWidth(kNameColumn, 241);
  SG->setColumnWidth(kConnectedColumn, 64);
  SG->setColumnWidth(kIdColumn, 64);
  SG->setColumnHidden(kModelColumn, true);
  SG->setColumnHidden(kAttachedColumn, true);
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
  // Single cells are selectable, so the ID cell itself can be selected and show the up/down
  // control.
  SG->setSelectionBehavior(QAbstractItemView::SelectItems);
  SG->setSelectionMode(QAbstractItemView::SingleSelection);
  SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SG->setWordWrap(false);
  SG->setItemDelegate(new JoyIdCellDelegate(SG));

  // A child of the viewport, so its coordinates are those of visualRect and the viewport clips it
  // with the cells.
  UpDown = new JoyIdUpDown(SG->viewport());
  UpDown->hide();

  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {btnOk, btnCancel}) b->resize(kButtonWidth, kButtonHeight);
  // Places the grid and buttons once before any resize event; a null event skips the base handler.
  resizeEvent(nullptr);

  // Filled before the signals below are connected, so making the rows calls nothing back in the
  // model.
  FormCreate();

  connect(SG, &QTableWidget::currentCellChanged, this,
          [this](int row, int column, int, int) { SGSelectCell(column, row); });
  connect(SG->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TFJoyId::PlaceUpDown);
  connect(SG->verticalScrollBar(), &QScrollBar::valueChanged, this, &TFJoyId::PlaceUpDown);
  connect(SG->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFJoyId::PlaceUpDown);
  connect(UpDown, &JoyIdUpDown::clicked, this, &TFJoyId::UpDownClick);
  connect(btnOk, &QPushButton::clicked, this, &TFJoyId::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFJoyId::FormCreate() {
  model_.Fill();
  Refresh();
}

void TFJoyId::Refresh() {
  const std::vector<JoystickIdRow>& rows = model_.rows;
  if (SG->rowCount() != static_cast<int>(rows.size()))
    SG->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const JoystickIdRow& r = rows[static_cast<size_t>(i)];
    SetCell(SG, i, kNameColumn, ToQString(r.name));
    // No text: the delegate draws a check box in this column.
    SetCell(SG, i, kConnectedColumn, QString());
    SetCell(SG, i, kIdColumn, ToQString(r.id));
    SetCell(SG, i, kModelColumn, ToQString(r.model));
    SetCell(SG, i, kAttachedColumn, r.attached ? QStringLiteral("X") : QString());
  }
}

void TFJoyId::SGSelectCell(int, int row) {
  // The column is ignored; the model knows only rows.
  model_.SelectRow(row);
  PlaceUpDown();
}

void TFJoyId::UpDownClick(int step) {
  model_.UpDownClick(step);
  // The model's change is shown by rewriting the grid here.
  Refresh();
}

void TFJoyId::btnOkClick() {
  model_.Ok();
  // A write that failed was shown; the dialog closes all the same, keeping what was written.
  accept();
}

void TFJoyId::PlaceUpDown() {
  QModelIndex current = SG->currentIndex();
  // The control is shown only for a current ID cell that is also selected, and inside the
  // viewport.
  if (!current.isValid() || current.column() != kIdColumn ||
      !SG->selectionModel()->isSelected(current)) {
    UpDown->hide();
    return;
  }
  QRect cell = SG->visualRect(current);
  // With the grid shown, its line takes the cell's last pixel on the right and bottom.
  if (SG->showGrid()) cell.adjust(0, 0, -1, -1);  // the grid line belongs to no cell
  if (!SG->viewport()->rect().intersects(cell)) {
    UpDown->hide();
    return;
  }
  // Right edge on the cell's right edge, centred in height and then 2 pixels lower: a cell at top
  // 21, 20 high after the grid line, gives 21 + 2 + 2 = 25.
  UpDown->move(cell.right() + 1 - UpDown->width(),
               cell.top() + (cell.height() - UpDown->height()) / 2 + 2);
  UpDown->show();
  // Kept above the viewport's other children.
  UpDown->raise();
}

void TFJoyId::showEvent(QShowEvent* event) {
  CentreOverOwner(*this);
  QDialog::showEvent(event);
}

void TFJoyId::resizeEvent(QResizeEvent* event) {
  if (event) QDialog::resizeEvent(event);
  // The grid follows every side; the buttons keep to the bottom right corner.
  SG->setGeometry(0, 0, width(), height() - (kHeight - kGridHeight));
  btnOk->move(width() - kOkRight, height() - kButtonsBottom);
  btnCancel->move(width() - kCancelRight, height() - kButtonsBottom);
  PlaceUpDown();
}

}  // namespace stickwell
