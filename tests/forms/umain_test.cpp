/*
 * Tests drive the main window TFMain end to end. Each test builds it with MainTest::Open from
 * temporary drives holding a sample box on D and a program on C, with scripted message boxes, a
 * scripted joystick backend, a memory registry and the French layouts passed in through
 * MainEnvironment. The tests check the window's fixed layout and menus, how the three target tabs
 * load their systems, pictures and labels, when a picture is decoded and the pads are opened, and
 * how closing asks about unsaved tabs. boxes_ records every box shown and answers from a queue, so
 * a test queues its answers before the action that asks.
 */
#include "forms/main/umain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "common/files.h"
#include "forms/main/target_tab_widget.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// A key source that loads and never reports a key, so the window has a source without any key
// events reaching it.
class NullSource : public KeySource {
 public:
  bool Load() override { return true; }
  void Start(Sink) override {}
  void Stop() override {}
};

class MainTest : public ::testing::Test {
 protected:
  // The program's ini points NovoPath at the sample box D:\DEVUDED with Remap=0. A test that wants
  // another box rewrites the settings ini after this and before Open.
  void SetUp() override {
    drives_.CopySampleBox('d');
    program_ = drives_.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\n");
  }
  // Host folder behind C:\S\StickwellSettings, so a test can remove or overwrite settings files
  // before the window reads them.
  std::string SettingsHost() { return drives_.root() + "/drive_c/S/StickwellSettings"; }
  // Builds a new window from the drives as they are now, so it must follow any file changes the
  // test makes. With keySources false, env.keySources stays unset, which is the case
  // NoKeySourceGivesTheHookMessage checks.
  std::unique_ptr<TFMain> Open(bool keySources = true) {
    MainEnvironment env;
    env.paths = ProgramPaths::FromProgramFile(program_);
    env.boxes = &boxes_;
    env.joystickBackend = &backend_;
    env.registry = &registry_;
    env.layouts = &layouts_;
    if (keySources)
      env.keySources = [] {
        std::vector<std::unique_ptr<KeySource>> v;
        v.push_back(std::make_unique<NullSource>());
        return v;
      };
    return std::make_unique<TFMain>(env);
  }

  TempDrives drives_;
  std::string program_;
  ScriptedMessageBoxes boxes_;
  testing::ScriptedBackend backend_;
  testing::MemoryRegistry registry_;
  ShippedLayouts layouts_{LayoutId::French};
};

TEST_F(MainTest, WindowLayoutCaptionsAndMenus) {
  auto w = Open();
  // The streamed text is only built when the check fails, that is when at least one box was shown,
  // so front() always has an element to read.
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  EXPECT_EQ(w->windowTitle(), "Stickwell 0.8.2 - DEVUDED");
  EXPECT_EQ(w->size(), QSize(600, 440));
  // Equal minimum and maximum sizes make the window a fixed size.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  QStringList tabs;
  for (int i = 0; i < w->PageControl->count(); ++i) tabs << w->PageControl->tabText(i);
  EXPECT_EQ(tabs,
            (QStringList{"Frontend", "RetroArch", "M.A.M.E.", "Key Mapper", "Debug", "Credits"}));
  // Key Mapper and Debug are present as tabs but hidden, so indexes 0 to 2 are the three target
  // tabs.
  EXPECT_FALSE(w->PageControl->isTabVisible(3));
  EXPECT_FALSE(w->PageControl->isTabVisible(4));
  EXPECT_EQ(w->PageControl->currentIndex(), 0);

  QStringList menus;
  for (QAction* a : w->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"Menu", "Outils"}));
  auto texts = [](QMenu* m) {
    QStringList t;
    for (QAction* a : m->actions()) t << (a->isSeparator() ? "-" : a->text());
    return t;
  };
  QMenu* menu = w->menuBar()->actions()[0]->menu();
  QMenu* tools = w->menuBar()->actions()[1]->menu();
  EXPECT_EQ(texts(menu), (QStringList{"Assitant", "-", "Quitter"}));
  EXPECT_EQ(texts(tools), (QStringList{QString::fromUtf8("Général"), "-", "M.A.M.E"}));
  EXPECT_EQ(texts(tools->actions()[0]->menu()),
            (QStringList{"ID des joysticks", "-", "Restaurer les fichiers "}));
  EXPECT_EQ(texts(tools->actions()[2]->menu()),
            (QStringList{"Nettoyer les fichiers cfg", "-",
                         QString::fromUtf8("Recontruire la base de donnée")}));
  EXPECT_TRUE(w->Assitant1->isEnabled());
  EXPECT_TRUE(w->IDdesjoysticks1->isEnabled());
  EXPECT_TRUE(w->Restorerlesfichiers1->isEnabled());

  // Both timers are set up but idle after construction. TimerJoy starts only with a capture, as
  // the pad test shows.
  EXPECT_EQ(w->TimerJoy->interval(), 20);
  EXPECT_FALSE(w->TimerJoy->isActive());
  EXPECT_EQ(w->TimerDBMame->interval(), 5000);
  EXPECT_FALSE(w->TimerDBMame->isActive());

  // The window is shown so that the pages get their real geometry before it is measured.
  w->show();
  for (int i = 0; i < 3; ++i) {
    TargetTabWidget* page = w->tabWidget(i);
    w->PageControl->setCurrentIndex(i);
    EXPECT_EQ(page->lblSysteme->text(), QString::fromUtf8("Système"));
    EXPECT_EQ(page->lblJoueur->text(), "Joueur");
    EXPECT_EQ(page->btnApply->text(), "Sauvegarder");
    EXPECT_TRUE(page->btnApply->font().bold());
    EXPECT_EQ(page->cbSysteme->maxVisibleItems(), 20);
    // Only the RetroArch and M.A.M.E. tabs (i > 0) have an advanced button, and only M.A.M.E. (i
    // == 2) can add or remove systems, both disabled at first.
    EXPECT_EQ(page->btnAdvanced != nullptr, i > 0);
    if (page->btnAdvanced) {
      EXPECT_EQ(page->btnAdvanced->text(), QString::fromUtf8("Config Avancée"));
    }
    EXPECT_EQ(page->btnAddSystem != nullptr, i == 2);
    if (page->btnAddSystem) {
      EXPECT_FALSE(page->btnAddSystem->isEnabled());
      EXPECT_FALSE(page->btnDelSystem->isEnabled());
    }
    // The picture area: 576 x 300, centred, its bottom margin equal to its side margins.
    QRect area = page->picture->geometry();
    EXPECT_EQ(area.size(), QSize(576, 300));
    // right() is inclusive, so width - right - 1 counts the pixels to the right of the area. For
    // example, a 600-wide page with the area at left 12 has right() 587, and 600 - 587 - 1 = 12.
    EXPECT_EQ(area.left(), page->width() - area.right() - 1);
    EXPECT_EQ(page->height() - area.bottom() - 1, area.left());
    // Every control of the top row fits in the page and clears the picture.
    for (QWidget* c : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (c == page->picture) continue;
      EXPECT_LE(c->geometry().right(), page->width()) << c->metaObject()->className();
      EXPECT_LT(c->geometry().bottom(), area.top());
    }
  }
  // Systems come from the profiles; the first of each is loaded with its picture and labels.
  EXPECT_EQ(w->frontend().systems.size(), 2u);
  EXPECT_EQ(w->retroArch().systems.size(), 4u);
  EXPECT_EQ(w->mame().systems.size(), 7u);
  for (TargetTab* tab :
       {static_cast<TargetTab*>(&w->frontend()), static_cast<TargetTab*>(&w->retroArch()),
        static_cast<TargetTab*>(&w->mame())}) {
    EXPECT_EQ(tab->loadedIndex, 0);
    EXPECT_FALSE(tab->picturePath.empty());
    EXPECT_EQ(tab->playerItems, (std::vector<std::string>{"1", "2"}));
  }
  EXPECT_EQ(w->frontend().labels.size(), 22u);  // 11 functions for each of 2 players
  EXPECT_FALSE(w->tabWidget(0)->picture->picture().isNull());
  EXPECT_EQ(w->tabWidget(0)->picture->labelWidgets().size(), 22u);
  // Built from NovoPath D:\DEVUDED. For this box the file sits in an ini subfolder, whereas the
  // next test's box has it directly under Emulators\MAME.
  EXPECT_EQ(w->mameIniPath(), "D:\\DEVUDED\\Emulators\\MAME\\ini\\mame.ini");
}

TEST_F(MainTest, MameIniFollowsTheBoxName) {
  // A second box on e, with the settings ini now naming it in lower case with a trailing
  // backslash. The title shows the name as NovoPath writes it, without the separator.
  drives_.CopySampleBox('e', "RIVIVAVUV");
  TempDrives::WriteHostFile(SettingsHost() + "/Stickwell.ini",
                            "[Config]\r\nNovoPath=e:\\rivivavuv\\\r\nRemap=0\r\n");
  auto w = Open();
  EXPECT_EQ(w->windowTitle(), "Stickwell 0.8.2 - rivivavuv");
  EXPECT_EQ(w->mameIniPath(), "e:\\rivivavuv\\Emulators\\MAME\\mame.ini");
}

TEST_F(MainTest, AMissingKeyTableIsReportedAndTheWindowStillOpens) {
  // Without the key table, one error box names the file by its program-side path. The window is
  // still built, and every tab still loads.
  std::filesystem::remove(SettingsHost() + "/RKey2Vkey.txt");
  auto w = Open();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
  EXPECT_NE(boxes_.shown[0].text.find("C:\\S\\StickwellSettings\\RKey2Vkey.txt"), std::string::npos)
      << boxes_.shown[0].text;
  EXPECT_EQ(w->retroArch().systems.size(), 4u);  // creation went on
  EXPECT_EQ(w->mame().loadedIndex, 0);
}

TEST_F(MainTest, APictureThatIsNoImageStopsTheLoad) {
  // The first RetroArch system's picture is replaced by text. The load rejects it at once, even
  // though the tab is hidden, and leaves that tab with no labels and a disabled save.
  TempDrives::WriteHostFile(SettingsHost() + "/img/ra_nes.png", "not a picture");
  auto w = Open();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, "Image non valide : C:\\S\\StickwellSettings\\img\\ra_nes.png");
  EXPECT_TRUE(w->retroArch().labels.empty());
  EXPECT_FALSE(w->tabWidget(1)->btnApply->isEnabled());
  EXPECT_TRUE(w->tabWidget(1)->picture->picture().isNull());
  // The other systems of the tab still load.
  w->retroArch().SystemPicked(1);
  EXPECT_FALSE(w->tabWidget(1)->picture->picture().isNull());
}

// Only the picture of the tab on show is decoded before the first paint; another tab's is
// decoded when the tab is first drawn, and shows as it would have, under the tab's labels.
TEST_F(MainTest, AHiddenTabsPictureIsDecodedWhenTheTabIsFirstShown) {
  auto w = Open();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  EXPECT_TRUE(w->tabWidget(0)->picture->decoded());
  for (int i : {1, 2}) {
    TargetTabWidget* page = w->tabWidget(i);
    PictureArea* area = page->picture;
    EXPECT_FALSE(area->decoded()) << i;
    w->PageControl->setCurrentIndex(i);
    // Waits for the tab's first paint, which decodes its picture.
    QTest::qWait(50);  // the tab's first paint
    EXPECT_TRUE(area->decoded()) << i;
    ASSERT_FALSE(area->picture().isNull()) << i;

    // The same picture loaded while on show, the way every tab's was.
    TargetTab& tab = page->tab();
    // A second area on the same page, with the same geometry, loaded directly while shown. Its
    // pixels and the tab's labels are the reference for the lazily decoded area.
    PictureArea direct(QString(), i != 2, page);
    direct.setGeometry(area->geometry());
    direct.show();
    std::string error;
    ASSERT_TRUE(direct.Load(tab.picturePath, error)) << error;
    EXPECT_TRUE(direct.decoded());
    EXPECT_EQ(area->picture().toImage(), direct.picture().toImage()) << i;

    ASSERT_EQ(area->labelWidgets().size(), tab.labels.size()) << i;
    for (size_t l = 0; l < tab.labels.size(); ++l) {
      const BindingLabel& model = tab.labels[l];
      BindingLabelWidget* label = area->labelWidgets()[l];
      EXPECT_EQ(label->geometry(),
                QRect(model.rect.left, model.rect.top, model.rect.width, model.rect.height))
          << i << " " << l;
      EXPECT_EQ(label->isVisible(), model.visible) << i << " " << l;
    }
  }
}

// The pads are set up once the window has been drawn, not before; a capture started at once
// after the start gets a pad press all the same.
TEST_F(MainTest, PadsOpenAfterTheFirstPaintAndACaptureAtOnceGetsThem) {
  // Two passes, each with its own pad and window: one waits for the first paint before capturing,
  // the other starts the capture straight after show.
  for (bool waitForPaint : {true, false}) {
    SCOPED_TRACE(waitForPaint ? "after the first paint" : "at once");
    testing::ScriptedDevice* pad =
        backend_.Add(std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 4, 1));
    auto w = Open();
    // The pad is not read before the window has been drawn.
    EXPECT_EQ(pad->reads, 0);
    w->show();
    if (waitForPaint) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
      // Polls for up to 100 × 10 ms, about one second, for the first read.
      for (int i = 0; i < 100 && pad->reads == 0; ++i) QTest::qWait(10);
      EXPECT_GT(pad->reads, 0);
    }
    w->PageControl->setCurrentIndex(1);
    RetroArchTab& tab = w->retroArch();
    const std::string before = tab.labels[0].caption;
    // The capture for RetroArch's first label starts TimerJoy. Button 2 is held until the pad has
    // been read at least twice, then released.
    w->capture().StartBindingCapture(tab, 0);
    ASSERT_TRUE(w->TimerJoy->isActive());
    pad->next.buttons[2] = 1;
    for (int i = 0; i < 100 && pad->reads < 2; ++i) QTest::qWait(10);
    pad->next.buttons[2] = 0;
    const int reads = pad->reads;
    // Waits for a read after the release. After that read the capture has closed, marked the tab
    // modified and changed the label's caption.
    for (int i = 0; i < 100 && pad->reads == reads; ++i) QTest::qWait(10);
    EXPECT_FALSE(w->capture().CaptureOpen());
    EXPECT_TRUE(tab.modified);
    EXPECT_NE(tab.labels[0].caption, before);
    // Leaves the window with no unsaved tab before it is destroyed at the end of the pass.
    tab.modified = false;
  }
}

// A picture cut short after its header: the tab on show finds it out at the load, as before; a
// hidden tab's is decoded only when shown, and then draws without it.
TEST_F(MainTest, APictureCutAfterItsHeaderStopsTheLoadOfTheTabOnShow) {
  std::string frontendPicture, retroArchPicture;
  {
    auto w = Open();
    frontendPicture = w->frontend().picturePath;
    retroArchPicture = w->retroArch().picturePath;
  }
  for (const std::string& file : {frontendPicture, retroArchPicture})
    std::filesystem::resize_file(HostPath(file), 200);
  auto w = Open();
  ASSERT_EQ(boxes_.Texts().size(), 1u) << ::testing::PrintToString(boxes_.Texts());
  EXPECT_EQ(boxes_.shown[0].text, "Image non valide : " + frontendPicture);
  EXPECT_TRUE(w->frontend().labels.empty());
  EXPECT_FALSE(w->retroArch().labels.empty());
  EXPECT_TRUE(w->tabWidget(1)->picture->picture().isNull());
}

TEST_F(MainTest, CloseAsksInTabOrderAndCancelStops) {
  auto w = Open();
  w->show();
  w->retroArch().modified = true;
  w->mame().modified = true;
  // RetroArch and M.A.M.E. are modified and the frontend is not, so the first question is
  // RetroArch's. Cancel makes close() return false, leaves the window open and switches to that
  // tab.
  boxes_.Queue(MsgAnswer::Cancel);
  EXPECT_FALSE(w->close());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text,
            "Vous avez modifi\xE9 des touches RetroArch. Voulez vous sauvegarder");
  EXPECT_EQ(boxes_.shown[0].buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(w->PageControl->currentIndex(), 1);
  EXPECT_TRUE(w->isVisible());

  boxes_.shown.clear();
  // Answering No to both lets close() succeed. The questions come in tab order, and none is asked
  // for the frontend.
  boxes_.Queue(MsgAnswer::No);
  boxes_.Queue(MsgAnswer::No);
  EXPECT_TRUE(w->close());
  EXPECT_EQ(boxes_.Texts(),
            (std::vector<std::string>{
                "Vous avez modifi\xE9 des touches RetroArch. Voulez vous sauvegarder",
                "Vous avez modifi\xE9 des touches M.a.m.e. Voulez vous sauvegarder"}));
}

TEST_F(MainTest, AFailedSaveAtCloseKeepsTheWindowOpen) {
  auto w = Open();
  w->show();
  w->frontend().modified = true;
  // With Settings.ini made read-only, the Yes answer leads to a failed save. The close is refused,
  // the tab stays modified, and an error box names the file.
  std::filesystem::permissions(drives_.root() + "/drive_d/DEVUDED/Settings/Settings.ini",
                               std::filesystem::perms::owner_read);
  boxes_.Queue(MsgAnswer::Yes);
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->frontend().modified);
  EXPECT_NE(boxes_.Texts().back().find("Settings.ini"), std::string::npos);
}

TEST_F(MainTest, ClosingEndsACaptureBeforeAsking) {
  auto w = Open();
  w->show();
  // The close stops the capture and TimerJoy before asking, even though the question is then
  // cancelled.
  w->capture().StartBindingCapture(w->frontend(), 1);
  w->frontend().modified = true;
  boxes_.Queue(MsgAnswer::Cancel);
  EXPECT_FALSE(w->close());
  EXPECT_FALSE(w->capture().CaptureOpen());  // keys answer the question, not the capture
  EXPECT_FALSE(w->TimerJoy->isActive());
}

TEST_F(MainTest, RestoreClosesWithoutQuestions) {
  auto w = Open();
  w->show();
  w->frontend().modified = true;
  // The queued Yes answers the restore question. The window then hides with no save question,
  // although the frontend tab is modified.
  boxes_.Queue(MsgAnswer::Yes);  // restore?
  w->Restorerlesfichiers1->trigger();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(boxes_.Texts().back(),
            "Restoration termin\xE9"
            "e.");
  for (const std::string& t : boxes_.Texts())
    EXPECT_EQ(t.find("Voulez vous sauvegarder"), std::string::npos);
}

TEST_F(MainTest, ObjectsLeftAtCloseAreCounted) {
  auto w = Open();
  w->show();
  // A Counted object still alive at close makes the close report a count of 1. It is freed
  // afterwards so the test itself leaks nothing.
  auto leak = std::make_unique<Counted>();
  EXPECT_TRUE(w->close());
  EXPECT_EQ(boxes_.Texts().back(), "Nombre de pointeur incorrecte : 1");
  leak.reset();
}

TEST_F(MainTest, NoKeySourceGivesTheHookMessage) {
  auto w = Open(false);
  EXPECT_EQ(boxes_.Texts().back(), "Impossible de charger la DLL hook.dll");
}

}  // namespace
}  // namespace stickwell
