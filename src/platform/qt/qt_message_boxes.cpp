/*
 * Shows one of the program's messages in a modal QMessageBox. The message kind picks the icon and
 * the French title, the button set picks the standard buttons, and the button clicked is mapped
 * back to a MsgAnswer.
 */
#include "platform/qt/qt_message_boxes.h"

#include <QMessageBox>

#include "platform/qt/codec.h"

namespace stickwell {

MsgAnswer QtMessageBoxes::Show(MsgKind kind, const std::string& text, MsgButtons buttons) {
  QMessageBox::Icon icon = QMessageBox::Information;
  QString title;
  switch (kind) {
    case MsgKind::Error:
      icon = QMessageBox::Critical;
      title = QStringLiteral("Erreur");
      break;
    case MsgKind::Warning:
      icon = QMessageBox::Warning;
      title = QStringLiteral("Avertissement");
      break;
    case MsgKind::Information:
      icon = QMessageBox::Information;
      title = QStringLiteral("Information");
      break;
    case MsgKind::Confirmation:
      icon = QMessageBox::Question;
      title = QStringLiteral("Confirmation");
      break;
  }
  // Any button set other than YesNo and YesNoCancel gets a lone OK.
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  if (buttons == MsgButtons::YesNo) set = QMessageBox::Yes | QMessageBox::No;
  if (buttons == MsgButtons::YesNoCancel)
    set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  // The texts use "\r" as line break, as the Windows boxes do.
  QString body = ToQString(text);
  // "\r\n" is replaced before lone "\r"; otherwise each Windows line end would become two line
  // breaks.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  QMessageBox box(icon, title, body, set, parent_);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return MsgAnswer::Ok;
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    // Any other result of exec reads as Cancel.
    default:
      return MsgAnswer::Cancel;
  }
}

}  // namespace stickwell
