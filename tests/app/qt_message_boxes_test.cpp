#include "platform/qt/qt_message_boxes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace stickwell {
namespace {

// Shows a box, reads it while it is open, then clicks the button with the given text.
struct Seen {
  QString title, text;
  QStringList buttons;
};

Seen ShowAndClick(MsgKind kind, const std::string& text, MsgButtons buttons, const QString& click,
                  MsgAnswer* answer) {
  Seen seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.title = box->windowTitle();
    seen.text = box->text();
    for (QAbstractButton* b : box->buttons()) {
      seen.buttons << b->text().remove('&');
      if (b->text().remove('&') == click) b->click();
    }
  });
  QtMessageBoxes boxes;
  *answer = boxes.Show(kind, text, buttons);
  return seen;
}

TEST(QtMessageBoxes, FrenchButtonsAndAnswers) {
  MsgAnswer answer{};
  Seen s = ShowAndClick(MsgKind::Confirmation, "Voulez-vous continuer la restoration ?",
                        MsgButtons::YesNo, "Non", &answer);
  EXPECT_EQ(answer, MsgAnswer::No);
  EXPECT_EQ(s.title, "Confirmation");
  EXPECT_EQ(s.text, "Voulez-vous continuer la restoration ?");
  EXPECT_TRUE(s.buttons.contains("Oui")) << s.buttons.join(",").toStdString();
  EXPECT_TRUE(s.buttons.contains("Non"));

  s = ShowAndClick(MsgKind::Warning, "a", MsgButtons::YesNoCancel, "Annuler", &answer);
  EXPECT_EQ(answer, MsgAnswer::Cancel);
  EXPECT_EQ(s.buttons.size(), 3);

  // "\r" breaks the line, as in the Windows boxes; the text is Windows-1252.
  s = ShowAndClick(MsgKind::Error, "Impossible de copier \rD:\\\xE9t\xE9.ini", MsgButtons::Ok, "OK",
                   &answer);
  EXPECT_EQ(answer, MsgAnswer::Ok);
  EXPECT_EQ(s.title, "Erreur");
  EXPECT_EQ(s.text, QString::fromUtf8("Impossible de copier \nD:\\été.ini"));
}

}  // namespace
}  // namespace stickwell
