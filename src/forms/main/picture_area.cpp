/*
 * Draws one tab's controller picture with the labels over it, and builds the page's small picture
 * widgets. PictureArea::Load only reads a file's header and keeps its path in pending_; picture()
 * decodes it on first use, which is normally the first paintEvent. ShowLabels keeps one
 * BindingLabelWidget per model label, in the same order. Each widget sends its own index to the
 * shared click handler. PictureLabel likewise puts off decoding its file until it is first shown.
 */
#include "forms/main/picture_area.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include "common/files.h"
#include "platform/qt/codec.h"

namespace stickwell {

namespace {
QColor ColorOf(LabelColor c) {
  switch (c) {
    case LabelColor::Lime:
      return QColor(0, 255, 0);
    case LabelColor::Yellow:
      return QColor(255, 255, 0);
    // Any other LabelColor value gets the neutral face colour.
    default:
      return QColor(240, 240, 240);  // button face
  }
}
}  // namespace

BindingLabelWidget::BindingLabelWidget(int index, QWidget* parent) : QLabel(parent), index_(index) {
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(11);  // its own font: bold, 8 points
  setFont(f);
  setAutoFillBackground(true);
  setAlignment(Qt::AlignCenter);
  setCursor(Qt::PointingHandCursor);
}

// Redrawn from the model on every refresh. The geometry comes from the model, so the widget never
// lays itself out.
void BindingLabelWidget::Show(const BindingLabel& model) {
  setGeometry(model.rect.left, model.rect.top, model.rect.width, model.rect.height);
  setText(ToQString(model.caption));
  setToolTip(ToQString(model.hint));
  // A wizard label waiting for its first capture: grey italic.
  QFont f = font();
  f.setItalic(model.pending);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::Window, ColorOf(model.color));
  p.setColor(QPalette::WindowText, model.pending ? QColor(Qt::gray) : QColor(Qt::black));
  setPalette(p);
  setVisible(model.visible);
}

void BindingLabelWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !clicked) return;
  std::function<void(int)> handler = clicked;  // the capture redraws, which resets the handler
  handler(index_);
}

PictureLabel::PictureLabel(const QString& file, QWidget* parent) : QLabel(parent), file_(file) {}

// Decodes on the first show only. Clearing file_ stops later shows from reading the file again.
void PictureLabel::showEvent(QShowEvent* event) {
  if (!file_.isEmpty()) {
    setPixmap(QPixmap(file_));
    file_.clear();
  }
  QLabel::showEvent(event);
}

PictureArea::PictureArea(const QString& caption, bool centred, QWidget* parent)
    : QFrame(parent), caption_(caption), centred_(centred) {
  setFrameShape(QFrame::NoFrame);
  setFixedSize(kWidth, kHeight);
}

bool PictureArea::Load(const std::string& path, std::string& error) {
  const QString file = QString::fromStdString(HostPath(path));
  // Its header tells whether it is a picture; decoding it is the costly part, and the tabs not on
  // show need it only when they are first drawn.
  QImageReader reader(file);
  // The previous picture is dropped before the check, so a failed load never leaves the old image
  // showing.
  picture_ = QPixmap();
  pending_ = file;
  // A visible tab decodes at once through picture(), so a body that is damaged past a valid header
  // fails here. A hidden tab passes on its header alone.
  if (!reader.canRead() || !reader.size().isValid() ||
      (isVisibleTo(window()) && picture().isNull())) {
    error = "Image non valide : " + path;
    Clear();
    return false;
  }
  update();
  return true;
}

const QPixmap& PictureArea::picture() const {
  if (!pending_.isEmpty()) {
    // A picture whose data is damaged past its header draws as none (load leaves it null).
    picture_.load(pending_);
    pending_.clear();
  }
  return picture_;
}

void PictureArea::Clear() {
  picture_ = QPixmap();
  pending_.clear();
  update();
}

void PictureArea::SetTransparent(bool on) {
  transparent_ = on;
  update();
}

void PictureArea::ShowLabels(const std::vector<BindingLabel>& labels,
                             const std::function<void(int)>& onClick) {
  // Widgets are trimmed or added at the end, so every widget's index still equals its position.
  // The handler is set again on each call because the caller passes a fresh one.
  while (widgets_.size() > labels.size()) {
    delete widgets_.back();
    widgets_.pop_back();
  }
  while (widgets_.size() < labels.size())
    widgets_.push_back(new BindingLabelWidget(static_cast<int>(widgets_.size()), this));
  for (size_t i = 0; i < labels.size(); ++i) {
    widgets_[i]->clicked = onClick;
    widgets_[i]->Show(labels[i]);
  }
}

void PictureArea::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  const QPixmap& pm = picture();
  // The caption shows when there is no picture. It also shows behind a transparent picture,
  // through its clear pixels.
  if (pm.isNull() || transparent_) {
    QFont f = font();
    f.setPixelSize(48);
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, caption_);
  }
  if (pm.isNull()) return;
  // For example, a 400×200 picture in the 576×300 area lands at (88, 50) when centred. Otherwise
  // it lands at the top-left corner.
  QPoint at =
      centred_ ? QPoint((width() - pm.width()) / 2, (height() - pm.height()) / 2) : QPoint(0, 0);
  // An opaque picture gets the window colour behind it, so its clear pixels hide the caption area.
  if (!transparent_) p.fillRect(QRect(at, pm.size()), palette().color(QPalette::Window));
  p.drawPixmap(at, pm);
}

}  // namespace stickwell
