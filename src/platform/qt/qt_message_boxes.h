#pragma once

#include "common/message_boxes.h"

class QWidget;

namespace stickwell {

// Modal QMessageBox with the French button texts of the loaded translation.
class QtMessageBoxes : public MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
  MsgAnswer Show(MsgKind kind, const std::string& text, MsgButtons buttons) override;
  void SetParent(QWidget* parent) { parent_ = parent; }

 private:
  QWidget* parent_;
};

}  // namespace stickwell
