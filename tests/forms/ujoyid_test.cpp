/*
 * Tests the joystick identifier dialog, opened from the main window's menu over a registry store
 * kept in a file. Each test writes the store as text sections, and the main window is built from
 * env_ only when first needed, so it reads what the test wrote. Run queues a zero-delay callback
 * before triggering the menu action, so the body acts on the modal dialog while the action's
 * handler is still waiting on it, and the finished signal records the result. The pixel helpers
 * find dark ink inside grabbed cell rectangles to check where the grid draws check marks and text.
 */
#include "forms/dialogs/ujoyid.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "common/ansi.h"
#include "forms/main/umain.h"
#include "platform/posix/file_registry.h"
#include "platform/qt/qt_key_source.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// The store's path in the program's drive notation; SetUp builds storeHost_ as the matching file
// under the temporary drives, so tests can write and read the same bytes directly.
const char kStore[] = "C:\\cfg\\stickwell\\registry.ini";
// The first model's vendor and product match the scripted pad added in SetUp, which makes it the
// attached model; the second never has a pad.
const std::string kXbox = "VID_045E&PID_028E";
const std::string kPs3 = "VID_054C&PID_0268";

// Drops the path's first character to form an ini-style section header, so a path "\A\B" gives
// "[A\B]\r\n".
std::string Section(const std::string& keyPath) {
  return "[" + keyPath.substr(1) + "]\r\n";
}
// A model section under the OEM key carrying its display name as a string value, marked by the
// "sz:" prefix.
std::string Model(const std::string& model, const std::string& name) {
  return Section(OemKeyPath() + "\\" + model) + "OEMName=sz:" + name + "\r\n";
}

// The real main window over a store of models, with an attached pad of the first model; the
// dialog is opened from the menu as the user does.
class JoyIdDialogTest : public ::testing::Test {
 protected:
  // Only the environment is filled here; the main window is created later, either by OpenMain or
  // lazily by Run, so a test can write the store first.
  void SetUp() override {
    drives_.CopySampleBox('d');
    std::string program =
        drives_.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\n");
    storeHost_ = drives_.root() + "/drive_c/cfg/stickwell/registry.ini";
    // Vendor "045E" and product "028E" are the ones in kXbox, so the grid shows that model as
    // connected.
    backend_.Add(std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 4, 1, "045E",
                                                           "028E", "Xbox"));
    env_.paths = ProgramPaths::FromProgramFile(program);
    env_.boxes = &boxes_;
    env_.joystickBackend = &backend_;
    env_.registry = &store_;
    env_.layouts = &layouts_;
    ShippedLayouts* layouts = &layouts_;
    // The factory captures a pointer to layouts_, which the fixture owns and which outlives the
    // main window that calls it.
    env_.keySources = [layouts] {
      std::vector<std::unique_ptr<KeySource>> v;
      v.push_back(std::make_unique<QtKeySource>(*layouts));
      return v;
    };
  }
  // Gives write permission back in case a test made the store read-only.
  void TearDown() override { chmod(storeHost_.c_str(), 0644); }

  void WriteStore(const std::string& text) { TempDrives::WriteHostFile(storeHost_, text); }
  std::string StoreText() const { return TempDrives::ReadHostFile(storeHost_); }

  void OpenMain() {
    main_ = std::make_unique<TFMain>(env_);
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
  }
  // Opens the dialog from the menu; body acts on it while it is up, then "Annuler" closes it
  // unless body did. Answers the dialog's result.
  int Run(const std::function<void(TFJoyId&)>& body) {
    // Tests that chmod the store open the window themselves beforehand; the others get it here.
    if (!main_) OpenMain();
    // trigger below blocks in the dialog's modal loop, and this callback runs inside that loop
    // once the dialog exists.
    QTimer::singleShot(0, main_.get(), [this, body] {
      auto* d = main_->findChild<TFJoyId*>();
      if (!d) {
        ADD_FAILURE() << "no dialog";
        return;
      }
      EXPECT_TRUE(d->isModal());
      // Records the dialog's exit code; lastResult_ is reset before triggering, so -1 means the
      // dialog never finished.
      QObject::connect(d, &QDialog::finished, [this](int r) { lastResult_ = r; });
      body(*d);
      if (d->isVisible()) QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    lastResult_ = -1;
    EXPECT_TRUE(main_->IDdesjoysticks1->isEnabled());
    main_->IDdesjoysticks1->trigger();
    EXPECT_EQ(main_->findChild<TFJoyId*>(), nullptr);  // freed by the handler
    return lastResult_;
  }

  static QString Cell(TFJoyId& d, int row, int column) {
    QTableWidgetItem* item = d.SG->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
  }
  // A cell without its grid line, in the viewport's coordinates.
  static QRect CellRect(TFJoyId& d, int row, int column) {
    // Shrinking the right and bottom edges by one pixel leaves out the grid line drawn there.
    return d.SG->visualRect(d.SG->model()->index(row, column)).adjusted(0, 0, -1, -1);
  }
  static void ClickCell(TFJoyId& d, int row, int column) {
    QTest::mouseClick(d.SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                      CellRect(d, row, column).center());
  }
  // The bounding box of the pixels darker than mid-grey inside rect.
  static QRect Ink(const QImage& image, const QRect& rect) {
    // A null QRect united with a pixel rect gives that pixel rect, so the result stays empty only
    // when no pixel is darker than 128.
    QRect ink;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x)
        if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    return ink;
  }
  static QImage Grab(TFJoyId& d) {
    // A synchronous repaint makes changes such as new row heights appear in the grab.
    d.SG->viewport()->repaint();
    return d.SG->viewport()->grab().toImage();
  }

  TempDrives drives_;
  std::string storeHost_;
  ScriptedMessageBoxes boxes_;
  testing::ScriptedBackend backend_;
  // The same store the main window is given; tests read values back through it after the dialog
  // closes.
  FileRegistry store_{kStore};
  ShippedLayouts layouts_{LayoutId::French};
  MainEnvironment env_;
  std::unique_ptr<TFMain> main_;
  int lastResult_ = -1;
};

TEST_F(JoyIdDialogTest, LayoutCaptionsAndRowsFromTheMenu) {
  // Xbox has a calibration id of 1, the PS3 model's name is stored in the ANSI encoding with no
  // calibration section, and the third key has no OEMName; the grid expects only the first two as
  // rows.
  WriteStore(Model(kXbox, "Xbox") + Section(CalibrationKeyPath(kXbox)) +
             "Joystick Id=hex:01,00,00,00\r\n" + Model(kPs3, Ansi("Manette à vibrations")) +
             Section(OemKeyPath() + "\\VID_1&PID_2") + "Other=sz:x\r\n");
  bool ran = false;
  Run([&](TFJoyId& d) {
    ran = true;
    EXPECT_EQ(d.windowTitle(), "ID des joysticks  ");
    EXPECT_EQ(d.size(), QSize(393, 230));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_LE((d.geometry().center() - main_->geometry().center()).manhattanLength(), 2);

    EXPECT_EQ(d.SG->geometry(), QRect(0, 0, 393, 195));
    EXPECT_EQ(d.btnOk->text(), "OK");
    EXPECT_TRUE(d.btnOk->isDefault());
    EXPECT_EQ(d.btnCancel->text(), "Annuler");
    EXPECT_GE(d.btnOk->y(), 195);
    EXPECT_LT(d.btnOk->geometry().right(), d.btnCancel->x());
    EXPECT_LE(d.btnCancel->geometry().right(), 393);
    EXPECT_LE(d.btnCancel->geometry().bottom(), 230);
    EXPECT_FALSE(d.UpDown->isVisible());

    EXPECT_EQ(d.SG->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 3; ++c) headers << d.SG->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Joystick", QString::fromUtf8("Connecté"), "ID"}));
    EXPECT_EQ(d.SG->columnWidth(0), 241);
    EXPECT_EQ(d.SG->columnWidth(1), 64);
    EXPECT_EQ(d.SG->columnWidth(2), 64);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(d.SG->isColumnHidden(c), c >= 3) << c;
    EXPECT_FALSE(d.SG->verticalHeader()->isVisible());
    EXPECT_EQ(d.SG->horizontalHeader()->height(), 21);
    EXPECT_EQ(d.SG->editTriggers(), QAbstractItemView::NoEditTriggers);

    ASSERT_EQ(d.SG->rowCount(), 2);
    QString cells[2][5] = {
        {"Xbox", "", "1", QString::fromStdString(kXbox), "X"},
        {QString::fromUtf8("Manette à vibrations"), "", "???", QString::fromStdString(kPs3), ""}};
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(d.SG->rowHeight(r), 21);
      for (int c = 0; c < 5; ++c) EXPECT_EQ(Cell(d, r, c), cells[r][c]) << r << "," << c;
    }

    // The grid follows all four sides, the buttons the bottom right corner.
    QPoint ok = d.btnOk->pos(), cancel = d.btnCancel->pos();
    // Growing the fixed size by 100 pixels each way shows the grid stretching with the dialog and
    // both buttons moving by the same offset.
    d.setFixedSize(493, 330);
    EXPECT_EQ(d.SG->geometry(), QRect(0, 0, 493, 295));
    EXPECT_EQ(d.btnOk->pos(), ok + QPoint(100, 100));
    EXPECT_EQ(d.btnCancel->pos(), cancel + QPoint(100, 100));
  });
  EXPECT_TRUE(ran);
}

TEST_F(JoyIdDialogTest, CheckBoxesAndCentredTextsTwoPixelsFromTheTop) {
  WriteStore(Model(kXbox, "Xbox") + Model(kPs3, "PS3") + Section(CalibrationKeyPath(kPs3)) +
             "Joystick Id=hex:07,00,00,00\r\n");
  Run([&](TFJoyId& d) {
    // Tall rows tell text at the top from text in the middle.
    for (int r = 0; r < 2; ++r) d.SG->setRowHeight(r, 60);
    d.SG->clearSelection();
    d.SG->setCurrentIndex({});
    QImage image = Grab(d);

    QRect connectedOn = CellRect(d, 0, 1), connectedOff = CellRect(d, 1, 1);
    QRect on = Ink(image, connectedOn), off = Ink(image, connectedOff);
    EXPECT_FALSE(on.isEmpty()) << "no check mark on the attached model";
    // Drawn in the middle of the cell, only the box frame (if dark at all) when not ticked.
    EXPECT_LE(std::abs(on.center().x() - connectedOn.center().x()), 2);
    EXPECT_LE(std::abs(on.center().y() - connectedOn.center().y()), 2);
    int onDark = 0, offDark = 0;
    for (int y = connectedOn.top(); y <= connectedOn.bottom(); ++y)
      for (int x = connectedOn.left(); x <= connectedOn.right(); ++x) {
        onDark += qGray(image.pixel(x, y)) < 128;
        // The same offset inside the unticked row's cell, so both counts cover equal areas.
        offDark += qGray(image.pixel(x, y - connectedOn.top() + connectedOff.top())) < 128;
      }
    EXPECT_GT(onDark, offDark + 5) << "ticked " << onDark << ", empty " << offDark;
    // The inside corner of the unticked cell stays white.
    EXPECT_EQ(image.pixelColor(connectedOff.topLeft() + QPoint(1, 1)), QColor(Qt::white));
    EXPECT_LE(off.height(), 13);  // a box, no text under it

    QRect id = CellRect(d, 1, 2);
    QRect seven = Ink(image, id);
    ASSERT_FALSE(seven.isEmpty());
    EXPECT_LE(std::abs(seven.center().x() - id.center().x()), 2);
    // The identifier's glyphs start between 2 and 6 pixels below the cell top, which rules out
    // text centred in a 60-pixel row.
    EXPECT_GE(seven.top(), id.top() + 2);
    EXPECT_LE(seven.top(), id.top() + 6);
    QRect name = Ink(image, CellRect(d, 1, 0));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_GE(name.left(), CellRect(d, 1, 0).left() + 2);
    EXPECT_LE(name.left(), CellRect(d, 1, 0).left() + 4);
    EXPECT_LE(name.top(), id.top() + 6);

    // The header's "ID" is centred too.
    QHeaderView* header = d.SG->horizontalHeader();
    QImage head = header->viewport()->grab().toImage();
    QRect section(header->sectionViewportPosition(2), 0, header->sectionSize(2), header->height());
    QRect headerInk = Ink(head, section.adjusted(2, 2, -2, -2));
    ASSERT_FALSE(headerInk.isEmpty());
    EXPECT_LE(std::abs(headerInk.center().x() - section.center().x()), 2);
  });
}

TEST_F(JoyIdDialogTest, TheUpDownSitsBesideTheSelectedIdentifierAndOkWritesTheStore) {
  WriteStore(Model(kXbox, "Xbox") + Model(kPs3, "PS3") + Section(CalibrationKeyPath(kPs3)) +
             "Joystick Id=hex:07,00,00,00\r\n");
  int result = Run([&](TFJoyId& d) {
    // The Xbox row has no stored id, so its position starts at 0 and two clicks up give 2.
    ClickCell(d, 0, 2);  // "???"
    ASSERT_TRUE(d.UpDown->isVisible());
    QRect cell = CellRect(d, 0, 2);
    QRect upDown = d.UpDown->geometry();
    EXPECT_EQ(upDown.right(), cell.right());
    EXPECT_LE(std::abs(upDown.center().y() - (cell.center().y() + 2)), 1);
    EXPECT_TRUE(cell.contains(upDown)) << "clipped by the next row";
    EXPECT_EQ(d.model().position, 0);
    QTest::mouseClick(d.UpDown->btnUp, Qt::LeftButton);
    EXPECT_EQ(Cell(d, 0, 2), "1");
    QTest::mouseClick(d.UpDown->btnUp, Qt::LeftButton);
    EXPECT_EQ(Cell(d, 0, 2), "2");

    ClickCell(d, 1, 0);
    EXPECT_FALSE(d.UpDown->isVisible());
    ClickCell(d, 1, 2);
    EXPECT_TRUE(d.UpDown->isVisible());
    EXPECT_EQ(d.UpDown->geometry().right(), CellRect(d, 1, 2).right());
    // The PS3 row starts at its stored 7, so one click down gives 6.
    QTest::mouseClick(d.UpDown->btnDown, Qt::LeftButton);
    EXPECT_EQ(Cell(d, 1, 2), "6");
    ClickCell(d, 1, 1);
    EXPECT_FALSE(d.UpDown->isVisible());
    EXPECT_EQ(Cell(d, 0, 2), "2");  // still only in the grid
    EXPECT_EQ(StoreText().find("hex:02"), std::string::npos);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  EXPECT_EQ(RegistryValueAsText(store_.Read(CalibrationKeyPath(kXbox), "Joystick Id")), "2");
  // The value is stored as four little-endian bytes, so 6 reads back as hex:06,00,00,00.
  EXPECT_EQ(EncodeRegValue(*store_.Read(CalibrationKeyPath(kPs3), "Joystick Id")),
            "hex:06,00,00,00");
  // The attached pad's record takes the new identifier as well.
  EXPECT_EQ(Joysticks().Records()[0].JoystickId, 2);
}

TEST_F(JoyIdDialogTest, AnnulerAndEscapeWriteNothing) {
  WriteStore(Model(kXbox, "Xbox"));
  const std::string before = StoreText();
  // Each pass reopens the dialog on the same main window and must leave the store's bytes
  // unchanged.
  for (bool escape : {false, true}) {
    int result = Run([&](TFJoyId& d) {
      ClickCell(d, 0, 2);
      QTest::mouseClick(d.UpDown->btnUp, Qt::LeftButton);
      EXPECT_EQ(Cell(d, 0, 2), "1");
      if (escape)
        QTest::keyClick(d.SG, Qt::Key_Escape);
      else
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(StoreText(), before);
    EXPECT_EQ(Joysticks().Records()[0].JoystickId, 0);
  }
}

TEST_F(JoyIdDialogTest, EnterInTheGridIsOk) {
  WriteStore(Model(kXbox, "Xbox"));
  int result = Run([&](TFJoyId& d) {
    ClickCell(d, 0, 2);
    QTest::mouseClick(d.UpDown->btnUp, Qt::LeftButton);
    QTest::keyClick(d.SG, Qt::Key_Return);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(RegistryValueAsText(store_.Read(CalibrationKeyPath(kXbox), "Joystick Id")), "1");
}

TEST_F(JoyIdDialogTest, AReadOnlyStoreShowsTheErrorAndTheDialogClosesAllTheSame) {
  WriteStore(Model(kXbox, "Xbox"));
  const std::string before = StoreText();
  OpenMain();
  // Made read-only after the main window is open; the dialog is still accepted and closed, with a
  // single error box.
  chmod(storeHost_.c_str(), 0444);
  int result = Run([&](TFJoyId& d) {
    ClickCell(d, 0, 2);
    QTest::mouseClick(d.UpDown->btnUp, Qt::LeftButton);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(result, QDialog::Accepted);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(boxes_.shown[0].text.rfind(Ansi("Impossible d'écrire dans le registre "), 0), 0u);
  EXPECT_EQ(StoreText(), before);
}

// No store is written, and OK on the single empty row must not create the file.
TEST_F(JoyIdDialogTest, AMissingStoreShowsOneEmptyRow) {
  Run([&](TFJoyId& d) {
    ASSERT_EQ(d.SG->rowCount(), 1);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Cell(d, 0, c), "") << c;
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
  });
  EXPECT_FALSE(std::filesystem::exists(storeHost_));
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(JoyIdDialogTest, WithAHundredModelsTheUpDownFollowsItsCellAsTheGridScrolls) {
  std::string text;
  char model[32];
  for (int i = 0; i < 100; ++i) {
    // Model keys run VID_0000 to VID_0063 in hex, one row each.
    std::snprintf(model, sizeof model, "VID_%04X&PID_0001", i);
    text += Model(model, "Pad " + std::to_string(i));
  }
  WriteStore(text);
  Run([&](TFJoyId& d) {
    ASSERT_EQ(d.SG->rowCount(), 100);
    ClickCell(d, 1, 2);
    ASSERT_TRUE(d.UpDown->isVisible());
    // Scrolling to the end moves row 1 out of view, so the spin control hides; scrolling back must
    // show it again inside its cell.
    d.SG->verticalScrollBar()->setValue(d.SG->verticalScrollBar()->maximum());
    EXPECT_FALSE(d.UpDown->isVisible());  // its cell is out of view
    d.SG->verticalScrollBar()->setValue(1);
    ASSERT_TRUE(d.UpDown->isVisible());
    EXPECT_EQ(d.UpDown->geometry().right(), CellRect(d, 1, 2).right());
    EXPECT_TRUE(CellRect(d, 1, 2).contains(d.UpDown->geometry()));
    QTest::mouseClick(d.UpDown->btnUp, Qt::LeftButton);
    EXPECT_EQ(Cell(d, 1, 2), "1");
    EXPECT_EQ(Cell(d, 0, 2), "???");
  });
}

}  // namespace
}  // namespace stickwell
