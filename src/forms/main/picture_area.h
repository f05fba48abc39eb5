// The picture area of a tab: the controller picture over the target's name, and the labels.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <functional>
#include <vector>

#include "core/target_tab.h"

namespace stickwell {

// A label over a button of the picture; a click starts its capture.
class BindingLabelWidget : public QLabel {
  Q_OBJECT

 public:
  BindingLabelWidget(int index, QWidget* parent);
  void Show(const BindingLabel& model);
  std::function<void(int)> clicked;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int index_;
};

// A label showing a picture file, decoded when the label is first shown.
class PictureLabel : public QLabel {
  Q_OBJECT

 public:
  PictureLabel(const QString& file, QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString file_;
};

class PictureArea : public QFrame, public PictureLoader {
  Q_OBJECT

 public:
  static constexpr int kWidth = 576;
  static constexpr int kHeight = 300;
  PictureArea(const QString& caption, bool centred, QWidget* parent);

  bool Load(const std::string& path, std::string& error) override;
  void Clear() override;
  void SetTransparent(bool on);
  // Makes the label widgets match the tab's labels.
  void ShowLabels(const std::vector<BindingLabel>& labels, const std::function<void(int)>& onClick);
  const std::vector<BindingLabelWidget*>& labelWidgets() const { return widgets_; }
  // The picture, decoded on first need: a picture loaded while its tab is not on show is only
  // checked, and decoded when the tab is first drawn.
  const QPixmap& picture() const;
  bool decoded() const { return pending_.isEmpty(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  bool centred_;
  bool transparent_ = true;
  mutable QPixmap picture_;
  mutable QString pending_;  // the file of a picture checked but not decoded yet
  std::vector<BindingLabelWidget*> widgets_;
};

}  // namespace stickwell
