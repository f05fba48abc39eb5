#include "forms/dialogs/uadvancedconfig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "common/input_code.h"
#include "common/keyboard_layout.h"
#include "forms/main/umain.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"
#include "test_main_environment.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

const QColor kLime(0, 255, 0);

// The real main window with the real key source and a scripted pad, and the dialog over it.
class AdvancedDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.CopySampleBox('d');
    std::string program =
        drives_.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\n");
    pad_ = backend_.Add(std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 4, 1));
    MainEnvironment env = testing::TestMainEnvironment(ProgramPaths::FromProgramFile(program),
                                                       boxes_, backend_, registry_, layouts_);
    paths_ = env.paths;
    main_ = std::make_unique<TFMain>(env);
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    // Started as a user finds it: the window has opened its pads on its own after its paint.
    ASSERT_TRUE(QTest::qWaitFor([] { return !Joysticks().OpenIsPending(); }));
    ctx_ = std::make_unique<TabContext>(
        TabContext{paths_, settings_, tables_, boxes_, main_->capture(), Hook(), Joysticks()});
    rows_ = {{"Menu", 0x70, "menu", false},
             {"Pause", 0, "pause", false},
             {"Volant", PackJoystickCode({0, JoystickControlKind::Axis, 2, 0}), "wheel", true}};
  }

  // Shows the dialog with rows_; body acts on it while it is up, then "Ok" or "Annuler" closes
  // it unless body did.
  bool Run(const std::function<void(TFAdvancedConfig&)>& body, bool ok) {
    QTimer::singleShot(0, main_.get(), [this, body, ok] {
      auto* d = main_->findChild<TFAdvancedConfig*>();
      if (!d) {
        ADD_FAILURE() << "no dialog";
        return;
      }
      EXPECT_TRUE(d->isModal());
      body(*d);
      if (d->isVisible()) QTest::mouseClick(ok ? d->BtnOk : d->btnCancel, Qt::LeftButton);
    });
    auto record = [this](int& code) {
      converted_.push_back(code);
      return std::string("text");
    };
    return ShowAdvancedConfig(main_.get(), *ctx_, rows_, record, record);
  }

  static QString Cell(TFAdvancedConfig& d, int row, int column) {
    QTableWidgetItem* item = d.SG->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
  }
  // The colour at the far corner of a cell, clear of its text.
  static QColor CellColor(TFAdvancedConfig& d, int row, int column) {
    QImage image = d.SG->viewport()->grab().toImage();
    QRect r = d.SG->visualItemRect(d.SG->item(row, column));
    return image.pixelColor(r.right() - 3, r.bottom() - 3);
  }
  static void DoubleClickRow(TFAdvancedConfig& d, int row) {
    QRect r = d.SG->visualItemRect(d.SG->item(row, 0));
    // QTest sends a widget only the double-click event: the first press comes first, as
    // from a mouse.
    QTest::mouseClick(d.SG->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(d.SG->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }
  // Waits for the dialog's timer to poll the pad.
  void WaitForPoll() {
    int reads = pad_->reads;
    for (int i = 0; i < 100 && pad_->reads == reads; ++i) QTest::qWait(10);
    EXPECT_GT(pad_->reads, reads) << "the joystick timer did not poll";
  }

  TempDrives drives_;
  ScriptedMessageBoxes boxes_;
  testing::ScriptedBackend backend_;
  testing::ScriptedDevice* pad_ = nullptr;
  testing::MemoryRegistry registry_;
  ShippedLayouts layouts_{LayoutId::French};
  ProgramPaths paths_;
  ProgramSettings settings_;
  KeyNameTables tables_;
  std::unique_ptr<TFMain> main_;
  std::unique_ptr<TabContext> ctx_;
  std::vector<AdvancedRow> rows_;
  std::vector<int> converted_;
};

TEST_F(AdvancedDialogTest, LayoutCaptionsAndCells) {
  const std::vector<AdvancedRow> before = rows_;
  bool ran = false;
  bool ok = Run(
      [&](TFAdvancedConfig& d) {
        ran = true;
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Configuration avancée"));
        EXPECT_EQ(d.size(), QSize(305, 318));
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        EXPECT_LE((d.geometry().center() - main_->geometry().center()).manhattanLength(), 2);

        // From top to bottom: the grid, the status bar, the 38-pixel strip of buttons.
        EXPECT_EQ(d.SG->geometry().top(), 0);
        EXPECT_EQ(d.SG->width(), 305);
        EXPECT_EQ(d.StatusBar->geometry().top(), d.SG->geometry().bottom() + 1);
        EXPECT_EQ(d.pnlBottom->geometry(), QRect(0, 280, 305, 38));
        EXPECT_EQ(d.StatusBar->geometry().bottom() + 1, d.pnlBottom->geometry().top());
        EXPECT_EQ(d.StatusBar->findChildren<QLabel*>().size(), 1);
        EXPECT_EQ(d.StatusPanel->text(), "");
        EXPECT_EQ(d.btnRAZ->text(), "RAZ");
        EXPECT_EQ(d.BtnOk->text(), "Ok");
        EXPECT_EQ(d.btnCancel->text(), "Annuler");
        EXPECT_LT(d.btnRAZ->x(), d.BtnOk->x());
        EXPECT_LT(d.BtnOk->geometry().right(), d.btnCancel->x());
        EXPECT_LE(d.btnCancel->geometry().right(), 305);
        EXPECT_EQ(d.TimerJoy->interval(), 200);
        EXPECT_FALSE(d.TimerJoy->isActive());

        EXPECT_EQ(d.SG->columnCount(), 5);
        EXPECT_EQ(d.SG->horizontalHeaderItem(0)->text(), "Touche");
        EXPECT_EQ(d.SG->horizontalHeaderItem(1)->text(), "Bouton");
        EXPECT_EQ(d.SG->columnWidth(0), 151);
        EXPECT_EQ(d.SG->columnWidth(1), 131);
        for (int c = 0; c < 5; ++c) EXPECT_EQ(d.SG->isColumnHidden(c), c >= 2) << c;
        EXPECT_FALSE(d.SG->verticalHeader()->isVisible());
        EXPECT_EQ(d.SG->horizontalHeader()->height(), 19);
        EXPECT_EQ(d.SG->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(d.SG->editTriggers(), QAbstractItemView::NoEditTriggers);

        ASSERT_EQ(d.SG->rowCount(), 3);
        const char* cells[3][5] = {{"Menu", "F1", "112", "menu", "0"},
                                   {"Pause", "", "0", "pause", "0"},
                                   {"Volant", "J1 X", "10010200", "wheel", "1"}};
        for (int r = 0; r < 3; ++r) {
          EXPECT_EQ(d.SG->rowHeight(r), 19);
          for (int c = 0; c < 5; ++c) EXPECT_EQ(Cell(d, r, c), cells[r][c]) << r << "," << c;
        }
        // Idle when shown, the first row selected.
        EXPECT_FALSE(d.model().Capturing());
        EXPECT_EQ(d.model().selectedRow, 0);
        EXPECT_EQ(d.SG->currentRow(), 0);
        EXPECT_NE(CellColor(d, 0, 1), kLime);
      },
      false);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ok);
  EXPECT_EQ(rows_[0].code, before[0].code);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
}

TEST_F(AdvancedDialogTest, ADoubleClickedRowTakesAKeyThroughTheHook) {
  // A label under capture in the main window: the dialog ends it and takes the route.
  main_->capture().StartBindingCapture(main_->frontend(), 0);
  bool ok = Run(
      [&](TFAdvancedConfig& d) {
        EXPECT_EQ(main_->capture().targetTab(), nullptr);
        EXPECT_FALSE(main_->TimerJoy->isActive());

        DoubleClickRow(d, 1);
        EXPECT_EQ(d.model().captureRow, 1);
        EXPECT_TRUE(d.TimerJoy->isActive());
        EXPECT_EQ(d.StatusPanel->text(), "Presser \"Echap\" pour supprimer l'affectation");
        EXPECT_EQ(CellColor(d, 1, 1), kLime);
        EXPECT_NE(CellColor(d, 1, 0), kLime);
        EXPECT_NE(CellColor(d, 0, 1), kLime);

        QTest::keyClick(d.windowHandle(), Qt::Key_B);
        EXPECT_EQ(converted_, std::vector<int>{'B'});
        EXPECT_FALSE(d.model().Capturing());
        EXPECT_FALSE(d.TimerJoy->isActive());
        EXPECT_EQ(d.StatusPanel->text(), "");
        EXPECT_EQ(Cell(d, 1, 1), "B");
        EXPECT_EQ(Cell(d, 1, 2), "66");
        EXPECT_NE(CellColor(d, 1, 1), kLime);

        // Without a capture a key binds nothing.
        QTest::keyClick(d.windowHandle(), Qt::Key_C);
        EXPECT_EQ(converted_.size(), 1u);
      },
      true);
  EXPECT_TRUE(ok);
  EXPECT_EQ(rows_[1].code, 'B');
  EXPECT_EQ(rows_[0].code, 0x70);
  // The route is the tab's again.
  EXPECT_EQ(main_->capture().target(), &main_->frontend());
}

TEST_F(AdvancedDialogTest, TheTimerPollsThePadAndClosingEndsTheCapture) {
  bool ok = Run(
      [&](TFAdvancedConfig& d) {
        DoubleClickRow(d, 2);
        ASSERT_EQ(d.model().captureRow, 2);
        // A button on an analog-only row: refused.
        pad_->next.buttons[0] = 1;
        WaitForPoll();
        pad_->next.buttons[0] = 0;
        WaitForPoll();
        EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Cette touche doit \xEAtre analogique"});
        EXPECT_TRUE(d.TimerJoy->isActive());
        // The stick pushed up and let go: the whole Y axis.
        pad_->next.axes[1] = -32768;
        WaitForPoll();
        pad_->next.axes[1] = 0;
        WaitForPoll();
        EXPECT_EQ(Cell(d, 2, 1), "J1 Y");
        EXPECT_EQ(Cell(d, 2, 2), "10010201");
        EXPECT_FALSE(d.TimerJoy->isActive());

        QTest::mouseClick(d.btnRAZ, Qt::LeftButton);
        for (int r = 0; r < 3; ++r) {
          EXPECT_EQ(Cell(d, r, 1), "") << r;
          EXPECT_EQ(Cell(d, r, 2), "0") << r;
        }
        DoubleClickRow(d, 0);
        EXPECT_TRUE(d.TimerJoy->isActive());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(d.model().Capturing());
        EXPECT_FALSE(d.TimerJoy->isActive());
        EXPECT_EQ(d.StatusPanel->text(), "");
      },
      false);
  // "Annuler" after "RAZ" leaves the owner's bindings as they were.
  EXPECT_FALSE(ok);
  EXPECT_EQ(rows_[0].code, 0x70);
  EXPECT_EQ(rows_[2].code, PackJoystickCode({0, JoystickControlKind::Axis, 2, 0}));
}

}  // namespace
}  // namespace stickwell
