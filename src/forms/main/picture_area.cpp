#include "forms/main/picture_area.h"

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

PictureArea::PictureArea(const QString& caption, bool centred, QWidget* parent)
    : QFrame(parent), caption_(caption), centred_(centred) {
  setFrameShape(QFrame::NoFrame);
  setFixedSize(kWidth, kHeight);
}

bool PictureArea::Load(const std::string& path, std::string& error) {
  QPixmap pm;
  if (!pm.load(QString::fromStdString(HostPath(path)))) {
    error = "Image non valide : " + path;
    Clear();
    return false;
  }
  picture_ = pm;
  update();
  return true;
}

void PictureArea::Clear() {
  picture_ = QPixmap();
  update();
}

void PictureArea::SetTransparent(bool on) {
  transparent_ = on;
  update();
}

void PictureArea::ShowLabels(const std::vector<BindingLabel>& labels,
                             const std::function<void(int)>& onClick) {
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
  if (picture_.isNull() || transparent_) {
    QFont f = font();
    f.setPixelSize(48);
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, caption_);
  }
  if (picture_.isNull()) return;
  QPoint at = centred_
                  ? QPoint((width() - picture_.width()) / 2, (height() - picture_.height()) / 2)
                  : QPoint(0, 0);
  if (!transparent_) p.fillRect(QRect(at, picture_.size()), palette().color(QPalette::Window));
  p.drawPixmap(at, picture_);
}

}  // namespace stickwell
