// Where a dialog opens: over the centre of the window that owns it.
#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>

namespace stickwell {

// Places the dialog so that its frame sits over the centre of its owner's frame. Call it from
// the dialog's showEvent, before the window is mapped: Qt's own placement guesses the frame
// from other windows (without a window manager it takes 10 by 40 pixels for it), so the dialog
// would sit up and left of the centre.
// Before the dialog is mapped its frame is not known: the owner's borders stand for it (the
// same window manager draws both). And until then Qt takes a window's position for that of its
// client area, which a window manager keeps where it was asked and draws the frame around: so
// the client area is placed, inside where the frame will be. Without a window manager the
// owner has no borders and the two are the same.
inline void CentreOverOwner(QWidget& dialog) {
  QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
  if (!owner) return;
  const QRect ownerFrame = owner->frameGeometry();
  const QRect ownerClient = owner->geometry();
  const QMargins border(
      ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
      ownerFrame.right() - ownerClient.right(), ownerFrame.bottom() - ownerClient.bottom());
  const QSize frame = QRect(QPoint(), dialog.size()).marginsAdded(border).size();
  const QPoint frameAt = ownerFrame.center() - QPoint(frame.width() / 2, frame.height() / 2);
  dialog.setGeometry(QRect(frameAt + QPoint(border.left(), border.top()), dialog.size()));
}

}  // namespace stickwell
