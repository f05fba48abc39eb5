#include "forms/wizard/uassistant.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "common/files.h"
#include "common/input_code.h"
#include "common/keyboard_layout.h"
#include "forms/main/picture_area.h"
#include "forms/main/umain.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"
#include "test_main_environment.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// Every file of a folder tree with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& hostDir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(hostDir))
    if (e.is_regular_file()) files[e.path().string()] = TempDrives::ReadHostFile(e.path());
  return files;
}

// The real main window with the real key source and a scripted pad; the wizard opens from its
// menu.
class WizardDialogTest : public ::testing::Test {
 protected:
  void Open(const std::string& remap = "1") {
    drives_.CopySampleBox('d');
    program_ = drives_.InstallProgram(
        'c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=" + remap + "\r\nnbPlayers=2\r\n");
    pad_ = backend_.Add(std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 4, 1));
    MainEnvironment env = testing::TestMainEnvironment(ProgramPaths::FromProgramFile(program_),
                                                       boxes_, backend_, registry_, layouts_);
    paths_ = env.paths;
    main_ = std::make_unique<TFMain>(env);
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
  }

  // Opens the wizard from the menu; body acts on it while it is up, then "Fermer" closes it
  // unless body did. False when no wizard showed.
  bool Run(const std::function<void(TFAssistant&)>& body) {
    bool shown = false;
    QTimer::singleShot(0, main_.get(), [this, body, &shown] {
      auto* d = main_->findChild<TFAssistant*>();
      if (!d) return;
      shown = true;
      EXPECT_TRUE(d->isModal());
      body(*d);
      if (d->isVisible()) QTest::mouseClick(d->btnFermer, Qt::LeftButton);
    });
    EXPECT_TRUE(main_->Assitant1->isEnabled());
    main_->Assitant1->trigger();
    QCoreApplication::processEvents();  // when no wizard opened, the check runs here
    return shown;
  }

  static QWidget* Shown(TFAssistant& d) { return d.PageControl->currentWidget(); }
  static std::vector<BindingLabelWidget*> Labels(TFAssistant& d) {
    auto* sheet = qobject_cast<TMyTabSheet*>(Shown(d));
    return sheet ? sheet->area->labelWidgets() : std::vector<BindingLabelWidget*>{};
  }
  void Button(int index, bool down) {
    pad_->next.buttons[static_cast<size_t>(index)] = down ? 1 : 0;
    WaitForPoll();
  }
  void WaitForPoll() {
    int reads = pad_->reads;
    for (int i = 0; i < 100 && pad_->reads == reads; ++i) QTest::qWait(10);
    EXPECT_GT(pad_->reads, reads) << "the joystick timer did not poll";
  }

  TempDrives drives_;
  std::string program_;
  ScriptedMessageBoxes boxes_;
  testing::ScriptedBackend backend_;
  testing::ScriptedDevice* pad_ = nullptr;
  testing::MemoryRegistry registry_;
  ShippedLayouts layouts_{LayoutId::French};
  ProgramPaths paths_;
  std::unique_ptr<TFMain> main_;
};

TEST_F(WizardDialogTest, LooksAsDrawnAndWalksWithKeysAndAPadThenFermerWritesNothing) {
  Open();
  const auto before = Snapshot(drives_.root());
  const CaptureController& route = main_->capture();
  ASSERT_TRUE(Run([&](TFAssistant& d) {
    EXPECT_EQ(d.windowTitle(), "Assistant");
    EXPECT_EQ(d.size(), QSize(602, 352));
    EXPECT_EQ(d.font().family(), "Tahoma");
    EXPECT_EQ(d.font().pointSize(), 8);
    EXPECT_FALSE(d.PageControl->tabBar()->isVisible());
    EXPECT_EQ(d.btnFermer->text(), "Fermer");
    EXPECT_EQ(d.btnPrecedent->text(), QString::fromUtf8("<< Précédent"));
    EXPECT_EQ(d.btnSuivant->text(), "Suivant >>");
    EXPECT_FALSE(d.btnPrecedent->isEnabled());
    EXPECT_TRUE(d.lblStatus->font().bold());
    EXPECT_TRUE(d.lblStatus->text().isEmpty());
    EXPECT_EQ(Shown(d), d.tabControl);
    EXPECT_TRUE(d.rbControlBorne->isChecked());
    EXPECT_TRUE(d.rbConfigHyperRapide->isChecked());
    // The illustration 30 pixels from the left, centred above the bar; the box right of it.
    EXPECT_TRUE(d.pnlWizard->isVisible());
    EXPECT_EQ(d.pnlWizard->x(), 30);
    EXPECT_NEAR(d.pnlWizard->y() * 2 + d.pnlWizard->height(), 352 - 41, 1);
    const int left = d.pnlWizard->width() + 60;
    EXPECT_NEAR(d.gbControl->x() - left, 602 - d.gbControl->x() - d.gbControl->width(), 1);
    EXPECT_FALSE(d.imgWizard->pixmap().isNull());
    EXPECT_EQ(route.target(), &d.model());  // the wizard holds the capture route

    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    EXPECT_EQ(Shown(d), d.tabConfig);
    EXPECT_TRUE(d.btnPrecedent->isEnabled());
    d.rbConfigRapide->setChecked(true);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    EXPECT_EQ(Shown(d)->objectName(), "tabhyperspin1");
    EXPECT_FALSE(d.pnlWizard->isVisible());
    std::vector<BindingLabelWidget*> labels = Labels(d);
    ASSERT_FALSE(labels.empty());
    EXPECT_TRUE(labels[1]->font().italic());  // not captured yet
    EXPECT_EQ(labels[0]->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_TRUE(d.lblStatus->text().startsWith("Presser \""));
    EXPECT_TRUE(main_->TimerJoy->isActive());  // the main window's timer serves the wizard

    // A key on the first label (the exit key), then a pad button on the next.
    QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(d.model().page()->labels[0].tag, 27);
    EXPECT_FALSE(labels[0]->font().italic());
    EXPECT_EQ(labels[0]->text(), QString::fromStdString(KeyDisplayName(27)));
    Button(2, true);
    Button(2, false);
    const int button = PackJoystickCode({0, JoystickControlKind::Button, 0, 2});
    EXPECT_EQ(d.model().page()->labels[1].tag, button);
    EXPECT_EQ(labels[1]->text(), QString::fromStdString(JoystickDisplayName(button)));
    EXPECT_EQ(d.model().captureLabel(), 2);
    // The picture area sits centred at the bottom of its page.
    PictureArea* area = qobject_cast<TMyTabSheet*>(Shown(d))->area;
    EXPECT_EQ(area->x() * 2 + area->width(), Shown(d)->width());
    EXPECT_EQ(area->y() + area->height(), Shown(d)->height());
    // With no label waiting, Escape and Return close nothing and press nothing.
    d.model().StopCapture();
    QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
    QTest::keyClick(d.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Shown(d)->objectName(), "tabhyperspin1");
    QTest::mouseClick(d.btnPrecedent, Qt::LeftButton);
    EXPECT_EQ(Shown(d), d.tabConfig);
    EXPECT_FALSE(main_->TimerJoy->isActive());
    EXPECT_TRUE(d.pnlWizard->isVisible());
  }));
  EXPECT_FALSE(main_->TimerJoy->isActive());
  EXPECT_EQ(route.target(), &main_->frontend());  // given back to the tab
  EXPECT_EQ(Snapshot(drives_.root()), before);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
}

// How many pixels of what a label draws stand out from its background (its first pixel).
int Ink(QLabel& label) {
  const QImage image = label.grab().toImage();
  const int background = qGray(image.pixel(0, 0));
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (std::abs(qGray(image.pixel(x, y)) - background) > 30) ++ink;
  return ink;
}
// What the label draws with its font against the same text in the regular face.
void ExpectDrawnBold(QLabel& label) {
  ASSERT_FALSE(label.text().isEmpty()) << label.objectName().toStdString();
  const QFont font = label.font();
  const int bold = Ink(label);
  QFont regular = font;
  regular.setBold(false);
  label.setFont(regular);
  const int thin = Ink(label);
  label.setFont(font);
  EXPECT_GT(bold, thin * 6 / 5) << label.text().toStdString() << ": " << bold << " against " << thin
                                << " pixels in the regular face";
}

TEST_F(WizardDialogTest, LabelsAndStatusLineAreDrawnBold) {
  Open();
  ASSERT_TRUE(Run([&](TFAssistant& d) {
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    std::vector<BindingLabelWidget*> labels = Labels(d);
    ASSERT_GE(labels.size(), 2u);
    ExpectDrawnBold(*d.lblStatus);  // the capture's prompt
    ExpectDrawnBold(*labels[0]);    // under capture
    ExpectDrawnBold(*labels[1]);    // waiting for its turn
  }));
}

TEST_F(WizardDialogTest, TheLastPageShowsTerminer) {
  Open("0");
  ASSERT_TRUE(Run([&](TFAssistant& d) {
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    while (!d.model().finishing() && d.model().page()) d.model().NextPage();
    EXPECT_EQ(Shown(d)->objectName(), "tabrocketlauncher1");
    EXPECT_EQ(d.btnSuivant->text(), "Terminer");
    // Without remap the pad binds nothing; keys still do.
    Button(1, true);
    Button(1, false);
    EXPECT_EQ(d.model().page()->labels[0].tag, 0);
    QTest::keyClick(d.windowHandle(), Qt::Key_P);
    EXPECT_NE(d.model().page()->labels[0].tag, 0);
    QTest::mouseClick(d.btnPrecedent, Qt::LeftButton);
    EXPECT_EQ(d.btnSuivant->text(), "Suivant >>");
  }));
}

TEST_F(WizardDialogTest, ChangesNotSavedAreAskedAboutFirst) {
  Open();
  main_->retroArch().modified = true;
  boxes_.Queue(MsgAnswer::Cancel);
  EXPECT_FALSE(Run([](TFAssistant&) {}));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].text.find("RetroArch"), std::string::npos);
  EXPECT_TRUE(main_->retroArch().modified);
  boxes_.Queue(MsgAnswer::No);  // the changes are dropped, the wizard opens
  EXPECT_TRUE(Run([](TFAssistant&) {}));
  EXPECT_FALSE(main_->retroArch().modified);
}

TEST_F(WizardDialogTest, AMissingAssistantIniIsNamedAndNoWizardOpens) {
  Open();
  std::filesystem::remove(HostPath(paths_.settingsDir + "Assistant.ini"));
  EXPECT_FALSE(Run([](TFAssistant&) {}));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].text.find("Assistant.ini"), std::string::npos);
  EXPECT_EQ(main_->capture().target(), &main_->frontend());  // the route is the tab's
}

TEST_F(WizardDialogTest, APictureThatCannotBeLoadedIsNamedAndTheLabelsStay) {
  Open();
  std::filesystem::remove(HostPath(paths_.settingsDir + "img\\wizard_capcom.png"));
  ASSERT_TRUE(Run([&](TFAssistant& d) {
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].text.find("wizard_capcom.png"), std::string::npos);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    QTest::mouseClick(d.btnSuivant, Qt::LeftButton);
    d.model().NextPage();
    d.model().NextPage();
    EXPECT_EQ(Shown(d)->objectName(), "tabcapcom1");
    EXPECT_FALSE(Labels(d).empty());
  }));
}

}  // namespace
}  // namespace stickwell
