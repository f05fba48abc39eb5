/*
 * Tests the MAME system dialog and the main window's MAME system buttons against a sample box
 * copied to drive D and the program installed on drive C. The fixture's MameDbFiles ties both
 * together, so that Mame.db and MAME's XML listing land in the program's settings folder. The
 * dialog is tested three ways: its fixed layout, its tree and list filled from a hand-made
 * Mame.db, and its build mode run on the sample's Mame.exe. The main-window test drives modal
 * dialogs through WhenReady, whose timer acts from inside their event loops while the button click
 * that opened them is still blocked.
 */
#include "forms/dialogs/uaddsystemmame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "common/files.h"
#include "common/ini_file.h"
#include "forms/main/target_tab_widget.h"
#include "forms/main/umain.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// Processes events until done() holds; false after the time is up.
bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  // done() is tested before the clock, so a condition that already holds returns true at once,
  // even with ms at 0; each pass processes events for up to 20 ms.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Acts on a modal dialog from inside its loop once ready() holds; a dialog that never gets
// ready is closed so that the test fails instead of hanging.
void WhenReady(QDialog* const* dialog, std::function<bool(QDialog&)> ready,
               std::function<void(QDialog&)> act) {
  // Both live on the heap because the lambda runs long after this call returns; they are released
  // only in the branch that stops the timer.
  auto* timer = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [=] {
    // Read through the pointer on every tick: the caller fills it in later, from a zero-delay
    // single shot that runs inside the modal loop, so a copy taken now would stay null.
    QDialog* d = *dialog;
    // After 15 s the dialog is rejected instead of acted on, so its exec returns and the test's
    // own checks fail rather than block.
    bool late = clock->elapsed() > 15000;
    if (d && d->isVisible() && (ready(*d) || late)) {
      timer->stop();
      if (late)
        d->done(QDialog::Rejected);
      else
        act(*d);
      // deleteLater, not delete, because this runs inside the timer's own timeout slot.
      timer->deleteLater();
      delete clock;
    }
  });
  timer->start(20);
}

// Mame.db with three drivers of 10, 2 and 1 games: one of each list colour.
std::string ThreeDriversDb() {
  // Thirteen machines in this order: rows 0 to 9 from "big", row 10 "mid b", row 11 "Mid a", row
  // 12 "One".
  std::string db = "<?xml version=\"1.0\"?>\n<mame build=\"0.251\">\n";
  auto game = [&](const std::string& name, const std::string& description,
                  const std::string& driver, const std::string& buttons) {
    db += "\t<machine name=\"" + name + "\" sourcefile=\"" + driver + "\">\n\t\t<description>" +
          description + "</description>\n\t\t<input players=\"2\" buttons=\"" + buttons +
          "\">\n\t\t\t<control type=\"joy\" ways=\"8\" />\n\t\t\t<bits />\n\t\t</input>\n"
          "\t</machine>\n";
  };
  // 'J' - i counts down, so i = 0 gives "Big J" and i = 9 gives "Big A"; buttons are i + 1, so
  // "Big A" has the most buttons, 10.
  for (int i = 0; i < 10; ++i)
    game("big" + std::to_string(i), "Big " + std::string(1, static_cast<char>('J' - i)), "big",
         std::to_string(i + 1));
  // The button counts of "mid" are "2" and the non-number "x"; "one" has "0". Both extremes are
  // there for the sort by "Nb Bouttons".
  game("mid1", "mid b", "mid", "2");
  game("mid2", "Mid a", "mid", "x");
  game("one", "One", "one", "0");
  return db + "</mame>\n";
}

// The given column of each item, in the items' order, so whole lists can be compared at once.
QStringList Texts(const QList<QTreeWidgetItem*>& items, int column = 0) {
  QStringList t;
  for (QTreeWidgetItem* i : items) t << i->text(column);
  return t;
}

QList<QTreeWidgetItem*> TopLevel(QTreeWidget* tree) {
  QList<QTreeWidgetItem*> items;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) items << tree->topLevelItem(i);
  return items;
}

QList<QTreeWidgetItem*> Children(QTreeWidgetItem* node) {
  QList<QTreeWidgetItem*> items;
  for (int i = 0; i < node->childCount(); ++i) items << node->child(i);
  return items;
}

class AddSystemMameDialogTest : public ::testing::Test {
 protected:
  // The program's ini points NovoPath at D:\DEVUDED; files_ is built from the program's paths and
  // the box root with its trailing backslash.
  void SetUp() override {
    box_ = drives_.CopySampleBox('d');
    program_ = drives_.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\n");
    files_ = MameDbFiles::In(ProgramPaths::FromProgramFile(program_), box_ + "\\");
  }
  // Host-side path of the program's settings folder on drive C, where Mame.db and MameDB.xml are
  // written.
  std::string SettingsHost() { return drives_.root() + "/drive_c/S/StickwellSettings"; }
  // MAME's listing as the sample box's Mame.exe prints it.
  void WriteSampleListing() {
    // Standard output goes straight into MameDB.xml; the run must end within 10 s with exit code
    // 0.
    QProcess mame;
    mame.setStandardOutputFile(QString::fromStdString(SettingsHost() + "/MameDB.xml"));
    mame.start(QString::fromStdString(HostPath(box_ + "\\Emulators\\MAME\\Mame.exe")),
               {"-listxml"});
    ASSERT_TRUE(mame.waitForFinished(10000));
    ASSERT_EQ(mame.exitCode(), 0);
  }

  TempDrives drives_;
  std::string box_;
  std::string program_;
  MameDbFiles files_;
  ScriptedMessageBoxes boxes_;
};

TEST_F(AddSystemMameDialogTest, LayoutCaptionsAndPlacement) {
  QWidget owner;
  // A known owner geometry, so the dialog's centring can be measured against it.
  owner.setGeometry(300, 200, 900, 700);
  owner.show();
  TFAddSystemMame dialog(&owner, files_, boxes_);
  EXPECT_EQ(dialog.size(), QSize(588, 370));
  QStringList columns;
  for (int c = 0; c < dialog.ListView->columnCount(); ++c)
    columns << dialog.ListView->headerItem()->text(c);
  EXPECT_EQ(columns, (QStringList{"Jeu", "Rom", "Driver", "Nb Bouttons", "Joystick"}));
  EXPECT_EQ(dialog.ListView->columnWidth(0), 200);
  EXPECT_EQ(dialog.btnAddSystem->text(), "Ajouter");
  EXPECT_FALSE(dialog.btnAddSystem->isEnabled());
  EXPECT_EQ(dialog.TimerLoad->interval(), 100);
  EXPECT_TRUE(dialog.TimerLoad->isSingleShot());
  // The chosen driver stays highlighted when the tree has no focus.
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    EXPECT_EQ(dialog.TreeView->palette().color(QPalette::Inactive, role),
              dialog.TreeView->palette().color(QPalette::Active, role));

  dialog.model().Show(AddSystemMame::Mode::Add);
  dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Ajouter un système"));
  EXPECT_FALSE(dialog.memListROM->isVisible());
  EXPECT_TRUE(dialog.TreeView->isVisible());
  // The centres may differ by at most 2 pixels in x plus y.
  EXPECT_LE((dialog.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
            2);
  // List on the left, tree with its button on the right third, bar along the bottom.
  EXPECT_TRUE(dialog.Splitter->widget(0)->isAncestorOf(dialog.ListView));
  EXPECT_TRUE(dialog.Splitter->widget(1)->isAncestorOf(dialog.TreeView));
  EXPECT_TRUE(dialog.Splitter->widget(1)->isAncestorOf(dialog.btnAddSystem));
  // The right pane's share of the splitter width; it is checked before and after a resize, so the
  // pane keeps a third rather than a fixed width.
  auto third = [&] {
    return static_cast<double>(dialog.Splitter->widget(1)->width()) / dialog.Splitter->width();
  };
  EXPECT_NEAR(third(), 1.0 / 3, 0.03);
  dialog.resize(900, 500);
  QApplication::processEvents();
  EXPECT_NEAR(third(), 1.0 / 3, 0.03);
  EXPECT_GE(dialog.ProgressBar->y(), dialog.Splitter->geometry().bottom());
  dialog.hide();
}

TEST_F(AddSystemMameDialogTest, TreeListColoursSortingAndDriverSelection) {
  // Written before the dialog exists, so the load reads this database rather than the sample's.
  TempDrives::WriteHostFile(SettingsHost() + "/Mame.db", ThreeDriversDb());
  TFAddSystemMame dialog(nullptr, files_, boxes_);
  dialog.model().Show(AddSystemMame::Mode::Add);
  dialog.show();
  // Called directly instead of waiting for the 100 ms single-shot timer.
  dialog.TimerLoadTimer();
  QApplication::processEvents();
  ASSERT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();

  // Drivers with most games first, their games by name.
  QList<QTreeWidgetItem*> drivers = TopLevel(dialog.TreeView);
  // Ordered by game count: big has 10, mid 2, one 1.
  ASSERT_EQ(Texts(drivers), (QStringList{"big", "mid", "one"}));
  EXPECT_EQ(Texts(Children(drivers[1])), (QStringList{"Mid a", "mid b"}));
  EXPECT_EQ(Children(drivers[0]).front()->text(0), "Big A");

  // The list in Mame.db's order, coloured by the number of games of each driver.
  QList<QTreeWidgetItem*> rows = TopLevel(dialog.ListView);
  // 10 + 2 + 1 machines, one row each.
  ASSERT_EQ(rows.size(), 13);
  EXPECT_EQ(rows[10]->text(0), "mid b");
  EXPECT_EQ(rows[10]->text(2), "mid");
  EXPECT_EQ(rows[10]->text(4), "joy 8 ways");
  // Row 0 belongs to "big" (10 games), row 11 to "mid" (2) and row 12 to "one" (1), so each list
  // colour is checked on every column.
  const struct {
    int row;
    QColor color;
  } colours[] = {{0, QColor(0, 79, 0)}, {11, QColor(128, 128, 0)}, {12, QColor(128, 0, 0)}};
  for (const auto& c : colours)
    for (int column = 0; column < 5; ++column)
      EXPECT_EQ(rows[c.row]->foreground(column).color(), c.color) << c.row << " " << column;
  // The narrow columns are at least as wide as their captions.
  QHeaderView* header = dialog.ListView->header();
  for (int column : {3, 4})
    EXPECT_GE(dialog.ListView->columnWidth(column), header->sectionSizeHint(column));

  // "Jeu" then "Nb Bouttons": numbers in their order, 10 after 9, no number as 0.
  emit header->sectionClicked(0);
  QApplication::processEvents();
  EXPECT_EQ(TopLevel(dialog.ListView).front()->text(0), "Big A");
  emit header->sectionClicked(3);
  QApplication::processEvents();
  EXPECT_EQ(Texts(TopLevel(dialog.ListView), 3),
            (QStringList{"x", "0", "1", "2", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));

  // A game node selects its driver; the button follows the selection.
  EXPECT_FALSE(dialog.btnAddSystem->isEnabled());
  dialog.TreeView->expandItem(drivers[1]);
  QApplication::processEvents();
  // Clicks "Mid a", the first child of "mid"; the selection then moves up to the driver node
  // itself.
  QTest::mouseClick(dialog.TreeView->viewport(), Qt::LeftButton, {},
                    dialog.TreeView->visualItemRect(drivers[1]->child(0)).center());
  QApplication::processEvents();
  EXPECT_EQ(dialog.TreeView->currentItem(), drivers[1]);
  EXPECT_EQ(dialog.TreeView->selectedItems(), QList<QTreeWidgetItem*>{drivers[1]});
  EXPECT_TRUE(dialog.btnAddSystem->isEnabled());
  // A list row selects and opens its driver.
  QTreeWidgetItem* last = TopLevel(dialog.ListView).back();  // "Big A", of 10 buttons
  emit dialog.ListView->itemClicked(last, 0);
  QApplication::processEvents();
  EXPECT_EQ(dialog.TreeView->currentItem(), drivers[0]);
  EXPECT_TRUE(drivers[0]->isExpanded());
  // Collapsing a node selects it.
  dialog.TreeView->collapseItem(drivers[0]);
  dialog.TreeView->expandItem(drivers[2]);
  QApplication::processEvents();
  EXPECT_EQ(dialog.TreeView->currentItem(), drivers[2]);
  EXPECT_FALSE(drivers[0]->isExpanded());

  // "Ajouter" asks first; No keeps the dialog open.
  boxes_.Queue(MsgAnswer::No);
  dialog.btnAddSystem->click();
  EXPECT_TRUE(dialog.isVisible());
  boxes_.Queue(MsgAnswer::Yes);
  dialog.btnAddSystem->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // "one", because expanding drivers[2] was the last change of selection.
  EXPECT_EQ(dialog.model().chosenDriver(), "one");
  // The question text is compared in its single-byte encoding.
  EXPECT_EQ(boxes_.Texts().back(), "Etes-vous s\xFBr de vouloir ajouter \"one\" ?");
}

TEST_F(AddSystemMameDialogTest, BuildShowsTheMemoThenTheLists) {
  WriteSampleListing();
  TFAddSystemMame dialog(nullptr, files_, boxes_);
  dialog.model().Show(AddSystemMame::Mode::Build);
  dialog.show();
  // Seen from inside the build, when it lets the window process its events.
  bool memoSeen = false;
  bool treeHidden = false;
  QString memoText;
  // This zero-delay shot can only run when the build processes events, so it records the memo and
  // tree as they are during the build.
  QTimer::singleShot(0, &dialog, [&] {
    memoSeen = dialog.memListROM->isVisible();
    treeHidden = !dialog.TreeView->isVisible();
    memoText = dialog.memListROM->toPlainText();
  });
  // Runs the whole build synchronously, before the checks below.
  dialog.TimerLoadTimer();
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  EXPECT_TRUE(memoSeen);
  EXPECT_TRUE(treeHidden);
  EXPECT_TRUE(memoText.startsWith(
      QString::fromUtf8("Reconstruction de la base de donnée Mame.\nMerci de patienter")))
      << memoText.toStdString();
  EXPECT_TRUE(FileExists(files_.database));
  EXPECT_TRUE(dialog.memListROM->toPlainText().contains("+sf2"));
  // The memo is swapped back for the tree only on the next pass of the event loop.
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Construction de la base de donnée"));
  EXPECT_FALSE(dialog.memListROM->isVisible());
  EXPECT_TRUE(dialog.TreeView->isVisible());
  QList<QTreeWidgetItem*> drivers = TopLevel(dialog.TreeView);
  ASSERT_FALSE(drivers.isEmpty());
  // In the sample listing cps1 has the most games, three.
  EXPECT_EQ(drivers.front()->text(0), "cps1");
  EXPECT_EQ(drivers.front()->childCount(), 3);
  // A build offers nothing to add.
  dialog.TreeView->setCurrentItem(drivers.front());
  QApplication::processEvents();
  EXPECT_FALSE(dialog.btnAddSystem->isEnabled());
  EXPECT_TRUE(dialog.isVisible());
}

// A key source that loads and never calls its sink, so the main window opens without listening to
// a real keyboard.
class NullSource : public KeySource {
 public:
  bool Load() override { return true; }
  void Start(Sink) override {}
  void Stop() override {}
};

class MainMameSystemsTest : public AddSystemMameDialogTest {
 protected:
  // Every service is a test double: scripted boxes and joysticks, an in-memory registry, French
  // layouts and the single NullSource.
  std::unique_ptr<TFMain> Open() {
    MainEnvironment env;
    env.paths = ProgramPaths::FromProgramFile(program_);
    env.boxes = &boxes_;
    env.joystickBackend = &backend_;
    env.registry = &registry_;
    env.layouts = &layouts_;
    env.keySources = [] {
      std::vector<std::unique_ptr<KeySource>> v;
      v.push_back(std::make_unique<NullSource>());
      return v;
    };
    return std::make_unique<TFMain>(env);
  }
  testing::ScriptedBackend backend_;
  testing::MemoryRegistry registry_;
  ShippedLayouts layouts_{LayoutId::French};
};

TEST_F(MainMameSystemsTest, ListingAddDeleteAndRebuild) {
  auto w = Open();
  w->show();
  MameTab& tab = w->mame();
  const size_t builtIn = tab.systems.size();
  EXPECT_FALSE(w->BtnAddSystemMame->isEnabled());
  EXPECT_FALSE(w->BtnDelSystemMame->isEnabled());

  // The MAME tab asks the sample's Mame.exe for its listing; the timer sees it end.
  w->PageControl->setCurrentWidget(w->TabMame);
  // Showing the MAME tab starts Mame.exe for its listing, and the timer watches for it to end.
  ASSERT_NE(w->mameListing(), nullptr);
  EXPECT_TRUE(w->TimerDBMame->isActive());
  EXPECT_FALSE(w->BtnAddSystemMame->isEnabled());
  // The timer's slot is called by hand on each poll, so the end of the listing is seen without
  // waiting for the timer's interval.
  ASSERT_TRUE(WaitFor([&] {
    w->TimerDBMameTimer();
    return !w->TimerDBMame->isActive();
  }));
  EXPECT_TRUE(w->BtnAddSystemMame->isEnabled());
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  // Leaving the tab and coming back must not start a second listing.
  w->PageControl->setCurrentIndex(0);
  w->PageControl->setCurrentWidget(w->TabMame);
  EXPECT_FALSE(w->TimerDBMame->isActive());  // the listing is there: nothing to run

  // "+": the dialog builds Mame.db, shows the drivers, cps1 is added and loaded.
  QDialog* shown = nullptr;
  // Runs at the first turn of the event loop, which is inside the modal dialog opened by the click
  // below, so the dialog already exists.
  QTimer::singleShot(0, [&] { shown = w->addSystemDialog(); });
  auto* const* dialogRef = &shown;
  // Acts only once Mame.db is loaded and the tree has drivers, then picks cps1 and answers Yes to
  // the question.
  WhenReady(
      dialogRef,
      [&](QDialog&) {
        return !w->addSystemDialog()->model().NeedsLoad() &&
               w->addSystemDialog()->TreeView->topLevelItemCount() > 0;
      },
      [&](QDialog&) {
        TFAddSystemMame* d = w->addSystemDialog();
        d->TreeView->setCurrentItem(d->TreeView->findItems("cps1", Qt::MatchExactly).value(0));
        QApplication::processEvents();
        boxes_.Queue(MsgAnswer::Yes);
        d->btnAddSystem->click();
      });
  // Blocks until the WhenReady action accepts the dialog.
  w->BtnAddSystemMame->click();
  // The new system is appended at the end and becomes the loaded one.
  ASSERT_EQ(tab.systems.size(), builtIn + 1);
  EXPECT_EQ(tab.systems.back().section, "cps1");
  EXPECT_EQ(tab.loadedIndex, static_cast<int>(builtIn));
  EXPECT_EQ(w->cbSystemeMame->currentText(), "cps1");
  EXPECT_EQ(w->cbSystemeMame->count(), static_cast<int>(builtIn + 1));
  EXPECT_TRUE(w->BtnDelSystemMame->isEnabled());
  IniFile perso("C:\\S\\StickwellSettings\\MamePerso.ini");
  EXPECT_TRUE(perso.SectionExists("cps1"));

  // "-": asked first, then gone, the first system loaded; its unsaved changes go with it.
  tab.modified = true;
  boxes_.Queue(MsgAnswer::Yes);
  w->BtnDelSystemMame->click();
  EXPECT_EQ(tab.systems.size(), builtIn);
  EXPECT_EQ(tab.loadedIndex, 0);
  EXPECT_EQ(w->cbSystemeMame->count(), static_cast<int>(builtIn));
  EXPECT_FALSE(w->BtnDelSystemMame->isEnabled());
  EXPECT_FALSE(perso.SectionExists("cps1"));

  // The rebuild entry: Mame.db deleted, built again in a new dialog that then shows it.
  TFAddSystemMame* before = w->addSystemDialog();
  // An unreadable Mame.db, which the rebuild must replace.
  TempDrives::WriteHostFile(SettingsHost() + "/Mame.db", "not a database");
  bool rebuilt = false;
  shown = nullptr;
  QTimer::singleShot(0, [&] { shown = w->addSystemDialog(); });
  WhenReady(
      dialogRef, [&](QDialog&) { return !w->addSystemDialog()->model().NeedsLoad(); },
      [&](QDialog& d) {
        rebuilt = w->addSystemDialog()->TreeView->topLevelItemCount() > 0 && d.isVisible();
        d.reject();
      });
  // Blocks until the WhenReady action rejects the rebuilt dialog.
  w->Recontruirelabasededonnee1->trigger();
  EXPECT_TRUE(w->Recontruirelabasededonnee1->isEnabled());
  EXPECT_TRUE(rebuilt);
  EXPECT_NE(w->addSystemDialog(), before);
  EXPECT_NE(TempDrives::ReadHostFile(SettingsHost() + "/Mame.db"), "not a database");

  // A layout save without Mame.db: the build dialog closes by itself; the next "+" loads it.
  std::filesystem::remove(SettingsHost() + "/Mame.db");
  EXPECT_TRUE(w->BuildMameDbInDialog());
  EXPECT_TRUE(FileExists(
      MameDbFiles::In(ProgramPaths::FromProgramFile(program_), "D:\\DEVUDED\\").database));
  EXPECT_FALSE(w->addSystemDialog()->isVisible());
  EXPECT_TRUE(w->addSystemDialog()->model().NeedsLoad());
  // Only the two questions answered earlier; the build showed no message.
  EXPECT_EQ(boxes_.Texts().size(), 2u) << boxes_.Texts().back();
}

}  // namespace
}  // namespace stickwell
