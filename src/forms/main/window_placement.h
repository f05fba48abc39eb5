// Where a dialog opens: over the centre of the window that owns it.
#pragma once

#include <QMargins>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace stickwell {

// Moves the dialog's frame over the centre of its owner's frame. Before the dialog shows its
// frame is not known: the owner's borders stand for it (the same window manager draws both).
inline void PlaceOverOwner(QWidget& dialog) {
  QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
  if (!owner) return;
  const QRect ownerFrame = owner->frameGeometry();
  const QRect ownerClient = owner->geometry();
  const QMargins border(
      ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
      ownerFrame.right() - ownerClient.right(), ownerFrame.bottom() - ownerClient.bottom());
  QSize frame = dialog.frameGeometry().size();
  if (frame == dialog.size()) frame = QRect(QPoint(), dialog.size()).marginsAdded(border).size();
  // A window's position is that of its frame.
  dialog.move(ownerFrame.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

// Call from the dialog's showEvent. Qt's own placement guesses the frame from other windows,
// and without a window manager takes 10 by 40 pixels for it: the dialog then sits up and left
// of the centre. Some window managers place a new window their own way; once it is up they
// follow a move, so it is placed again then.
inline void CentreOverOwner(QWidget& dialog) {
  PlaceOverOwner(dialog);
  QTimer::singleShot(0, &dialog, [&dialog] { PlaceOverOwner(dialog); });
}

}  // namespace stickwell
