#include "app/uconfig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <filesystem>

#include "common/ini_file.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

class ConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.CopySampleBox('d');
    prog_ = drives_.MapDrive('c');
    paths_ = ProgramPaths::FromProgramFile("C:\\S\\Stickwell.exe");
  }
  std::string IniHost() const { return prog_ + "/S/StickwellSettings/Stickwell.ini"; }
  void WriteIni(const std::string& text) { TempDrives::WriteHostFile(IniHost(), text); }

  TempDrives drives_;
  std::string prog_;
  ProgramPaths paths_;
  ScriptedMessageBoxes boxes_;
};

TEST_F(ConfigDialogTest, GeometryAndCaptions) {
  TFConfig dlg(paths_, boxes_);
  EXPECT_EQ(dlg.windowTitle(), "Stickwell");
  EXPECT_EQ(dlg.size(), QSize(259, 157));
  EXPECT_EQ(dlg.Label1->text(), "Dossier DevuDed");
  EXPECT_EQ(dlg.Label1->pos(), QPoint(8, 20));
  EXPECT_EQ(dlg.edtDevuDedPath->geometry(), QRect(115, 17, 136, 21));
  EXPECT_EQ(dlg.btnDir->geometry(), QRect(232, 19, 17, 17));
  EXPECT_EQ(dlg.btnDir->text(), "...");
  EXPECT_EQ(dlg.lblNbJoueurs->text(), "Nombre de joueurs ");
  EXPECT_EQ(dlg.ckRemap->geometry(), QRect(8, 72, 201, 17));
  EXPECT_EQ(dlg.ckRemap->text(), "Remapper les touches pour HyperSpin");
  EXPECT_EQ(dlg.ckDesactivateXpadder->geometry(), QRect(24, 96, 169, 17));
  EXPECT_EQ(dlg.ckDesactivateXpadder->text(), QString::fromUtf8("Désactiver Xpadder (conseillé)"));
  EXPECT_EQ(dlg.btnOk->geometry(), QRect(95, 124, 75, 25));
  EXPECT_EQ(dlg.btnOk->text(), "Ok");
  EXPECT_TRUE(dlg.btnOk->isDefault());
  EXPECT_EQ(dlg.btnCancel->geometry(), QRect(176, 124, 75, 25));
  EXPECT_EQ(dlg.btnCancel->text(), "Cancel");
  // The players box: made at run time, 57 x 21, left on the edit box, centred on its label.
  QRect label = dlg.lblNbJoueurs->geometry();
  EXPECT_EQ(dlg.players->geometry(), QRect(115, label.top() + (label.height() - 21) / 2, 57, 21));
  EXPECT_EQ(dlg.players->minimum(), 1);
  EXPECT_EQ(dlg.players->maximum(), 16);
  // Every caption fits in its control: the text's room is at least the text's width.
  for (QCheckBox* box : {dlg.ckRemap, dlg.ckDesactivateXpadder}) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    opt.text = box->text();
    QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    EXPECT_GE(room.width(), box->fontMetrics().horizontalAdvance(box->text()))
        << box->text().toStdString();
  }
  for (QLabel* label : {dlg.Label1, dlg.lblNbJoueurs})
    EXPECT_LE(label->geometry().right(), dlg.edtDevuDedPath->x()) << label->text().toStdString();
}

TEST_F(ConfigDialogTest, InitialStateWithoutSettings) {
  TFConfig dlg(paths_, boxes_);
  EXPECT_EQ(dlg.edtDevuDedPath->text(), "C:\\S\\");
  EXPECT_EQ(dlg.players->value(), 2);
  EXPECT_EQ(dlg.ckRemap->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(dlg.ckDesactivateXpadder->isChecked());
  EXPECT_FALSE(dlg.ckDesactivateXpadder->isEnabled());
}

TEST_F(ConfigDialogTest, XpadderBoxFollowsTheRemapBox) {
  WriteIni("[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=4\r\nRemap=1\r\nDelXpadder=0\r\n");
  TFConfig dlg(paths_, boxes_);
  EXPECT_EQ(dlg.players->value(), 4);
  EXPECT_EQ(dlg.ckRemap->checkState(), Qt::Checked);
  EXPECT_TRUE(dlg.ckDesactivateXpadder->isEnabled());
  EXPECT_FALSE(dlg.ckDesactivateXpadder->isChecked());

  QTest::mouseClick(dlg.ckRemap, Qt::LeftButton);  // ticked -> unticked
  EXPECT_EQ(dlg.ckRemap->checkState(), Qt::Unchecked);
  EXPECT_TRUE(dlg.ckDesactivateXpadder->isChecked());
  EXPECT_FALSE(dlg.ckDesactivateXpadder->isEnabled());
  QTest::mouseClick(dlg.ckRemap, Qt::LeftButton);  // unticked -> grey
  EXPECT_EQ(dlg.ckRemap->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(dlg.ckDesactivateXpadder->isChecked());
  EXPECT_FALSE(dlg.ckDesactivateXpadder->isEnabled());
  QTest::mouseClick(dlg.ckRemap, Qt::LeftButton);  // grey -> ticked
  EXPECT_TRUE(dlg.ckDesactivateXpadder->isEnabled());
}

TEST_F(ConfigDialogTest, RemapZeroKeepsTheXpadderTickFromTheFile) {
  WriteIni("[Config]\r\nRemap=0\r\nDelXpadder=0\r\n");
  TFConfig dlg(paths_, boxes_);
  EXPECT_EQ(dlg.ckRemap->checkState(), Qt::Unchecked);
  EXPECT_FALSE(dlg.ckDesactivateXpadder->isChecked());
  EXPECT_FALSE(dlg.ckDesactivateXpadder->isEnabled());
}

TEST_F(ConfigDialogTest, OkRefusesWithTheMessagesAndStaysOpen) {
  struct Case {
    const char* path;
    Qt::CheckState remap;
    const char* message;
  } cases[] = {
      {"D:\\Games\\DEVUDED", Qt::Checked, "Box invalide : Games\\DEVUDED"},
      {"DEVUDED", Qt::Checked, "Box invalide : UDED"},
      {"D:\\rivivavuv\\", Qt::Checked, "HyperSpin.exe introuvable dans D:\\rivivavuv\\"},
      {"D:\\DevuDed", Qt::PartiallyChecked, "Selectionnez si vous voulez utiliser le remap"},
  };
  for (const Case& c : cases) {
    TFConfig dlg(paths_, boxes_);
    dlg.show();
    dlg.edtDevuDedPath->setText(QString::fromUtf8(c.path));
    dlg.ckRemap->setCheckState(c.remap);
    boxes_.shown.clear();
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    ASSERT_EQ(boxes_.shown.size(), 1u) << c.path;
    EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(boxes_.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes_.shown[0].text, c.message);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  EXPECT_FALSE(std::filesystem::exists(IniHost()));
}

TEST_F(ConfigDialogTest, OkWritesTheSettingsAsTypedAndCloses) {
  TFConfig dlg(paths_, boxes_);
  dlg.show();
  dlg.edtDevuDedPath->setText("d:\\devuded\\");
  dlg.players->setValue(3);
  dlg.ckRemap->setCheckState(Qt::Checked);
  dlg.ckDesactivateXpadder->setChecked(false);
  QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(TempDrives::ReadHostFile(IniHost()),
            "[Config]\r\nNovoPath=d:\\devuded\\\r\nnbPlayers=3\r\nRemap=1\r\nDelXpadder=0\r\n");
}

TEST_F(ConfigDialogTest, UnwritableSettingsGiveAClearErrorAndTheDialogStays) {
  std::filesystem::create_directories(IniHost());  // a folder in the file's place
  TFConfig dlg(paths_, boxes_);
  dlg.show();
  dlg.edtDevuDedPath->setText("D:\\DEVUDED");
  dlg.ckRemap->setCheckState(Qt::Unchecked);
  QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].text.find("C:\\S\\StickwellSettings\\Stickwell.ini"), std::string::npos)
      << boxes_.shown[0].text;
  EXPECT_TRUE(dlg.isVisible());
}

TEST_F(ConfigDialogTest, CancelRejects) {
  TFConfig dlg(paths_, boxes_);
  dlg.show();
  QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(ConfigDialogTest, FolderButtonStartsAtCAndShowsTheWindowsPath) {
  TFConfig dlg(paths_, boxes_);
  QString started;
  std::string box = drives_.root() + "/drive_d/DEVUDED";
  dlg.SetFolderPicker([&](QWidget*, const QString& start) -> std::optional<QString> {
    started = start;
    return QString::fromStdString(box);
  });
  QTest::mouseClick(dlg.btnDir, Qt::LeftButton);
  EXPECT_EQ(started.toStdString(), drives_.root() + "/dosdevices/c:");
  EXPECT_EQ(dlg.edtDevuDedPath->text(), "D:\\DEVUDED");

  dlg.SetFolderPicker([](QWidget*, const QString&) { return std::optional<QString>(); });
  QTest::mouseClick(dlg.btnDir, Qt::LeftButton);  // cancelled: the text stays
  EXPECT_EQ(dlg.edtDevuDedPath->text(), "D:\\DEVUDED");
}

}  // namespace
}  // namespace stickwell
