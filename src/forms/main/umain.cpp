/*
 * The main window holds the three target tabs (frontend, RetroArch, MAME) over four profile files,
 * one TargetTabWidget page for each, and the menus. tabs_, pages_ and the first three PageControl
 * indices share one order. PageControlChange and AskToSaveTabs depend on that order.
 * PageControlChange moves the capture target to the current tab and starts MAME's listing when the
 * MAME tab is first shown. Closing first runs FormCloseQuery, which asks to save modified tabs,
 * then FormClose. FormClose tears everything down in dependency order and reports any counted
 * objects still alive.
 */
#include "forms/main/umain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ansi.h"
#include "common/backup.h"
#include "common/files.h"
#include "common/text.h"
#include "core/frontend_tab.h"
#include "core/mame_cfg_cleanup.h"
#include "core/mame_db.h"
#include "core/mame_systems.h"
#include "core/mame_tab.h"
#include "core/retroarch_tab.h"
#include "forms/dialogs/uaddsystemmame.h"
#include "forms/dialogs/ujoyid.h"
#include "forms/main/target_tab_widget.h"
#include "forms/wizard/uassistant.h"
#include "platform/qt/codec.h"
#include "platform/qt/qt_process.h"

namespace stickwell {

// The body is only FormCreate, so any setup order lives there.
TFMain::TFMain(MainEnvironment env, QWidget* parent)
    : QMainWindow(parent), env_(std::move(env)), capture_(captureHost_, settings_.escKey) {
  FormCreate();
}

TFMain::~TFMain() {
  // Runs the teardown for a window destroyed without a close event. closed_ makes it do nothing
  // after closeEvent has already run it.
  FormClose();
}

void TFMain::FormCreate() {
  setWindowTitle(QStringLiteral("Stickwell 0.8.2"));
  // Resets the live-object counter that FormClose checks at the end.
  LiveObjects() = 0;
  skipQuestions_ = false;
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(600, 440);

  capture_.SetTarget(nullptr);
  Joysticks().OnJoystickEvent = nullptr;
  // The context holds references to settings_ and tables_. The later assignments in
  // LoadProgramSettings are therefore what the tabs see.
  context_ = std::make_unique<TabContext>(
      TabContext{env_.paths, settings_, tables_, *env_.boxes, capture_, Hook(), Joysticks()});

  const std::string& dir = env_.paths.dataDir;
  // Profile slots: 0 RetroArch, 1 Mame, 2 MamePerso (in the settings directory), 3 HyperSpin. The
  // tabs below pick them by these indices.
  profiles_.push_back(std::make_unique<TargetProfile>(dir + "RetroArch.ini"));
  profiles_.push_back(std::make_unique<TargetProfile>(dir + "Mame.ini"));
  profiles_.push_back(std::make_unique<TargetProfile>(env_.paths.settingsDir + "MamePerso.ini"));
  profiles_.push_back(std::make_unique<TargetProfile>(dir + "HyperSpin.ini"));
  auto frontend = std::make_unique<FrontendTab>(*context_, *profiles_[3]);
  frontend_ = frontend.get();
  tabs_.push_back(std::move(frontend));
  // With no layouts given, the window's own fallbackLayouts_ serve both RetroArch and the MAME
  // tokens.
  if (!env_.layouts) env_.layouts = &fallbackLayouts_;
  auto retroArch = std::make_unique<RetroArchTab>(*context_, *profiles_[0], *env_.layouts);
  retroArch_ = retroArch.get();
  tabs_.push_back(std::move(retroArch));
  // Built before the MAME tab, which keeps a reference to it.
  mameTokens_ = std::make_unique<MameTokens>(tables_.mameKeys, *env_.layouts, *env_.boxes);
  auto mame = std::make_unique<MameTab>(*context_, *profiles_[1], *profiles_[2], *mameTokens_);
  mame_ = mame.get();
  // The window reports the MAME tab's layout progress through ShowProgress and Busy.
  mame_->layoutProgress = this;
  tabs_.push_back(std::move(mame));

  PageControl = new QTabWidget(this);
  setCentralWidget(PageControl);
  pages_.push_back(new TargetTabWidget(*tabs_[0], capture_, QStringLiteral("HyperSpin"), true,
                                       false, false, PageControl));
  pages_.push_back(new TargetTabWidget(*tabs_[1], capture_, QStringLiteral("RetroArch"), true, true,
                                       false, PageControl));
  // Only the MAME page gets the add/delete buttons, so the two connects below for them rely on
  // this page.
  pages_.push_back(new TargetTabWidget(*tabs_[2], capture_, QStringLiteral("M.A.M.E."), false, true,
                                       true, PageControl));
  cbSystemeHyperSpin = pages_[0]->cbSysteme;
  cbPlayerHyperSpin = pages_[0]->cbPlayer;
  btnApplyHyperSpin = pages_[0]->btnApply;
  cbSystemeRetroArch = pages_[1]->cbSysteme;
  cbPlayerRetroArch = pages_[1]->cbPlayer;
  btnApplyRetroArch = pages_[1]->btnApply;
  btnAdvancedRetroArch = pages_[1]->btnAdvanced;
  cbSystemeMame = pages_[2]->cbSysteme;
  cbPlayerMame = pages_[2]->cbPlayer;
  btnApplyMame = pages_[2]->btnApply;
  btnAdvancedMame = pages_[2]->btnAdvanced;
  BtnAddSystemMame = pages_[2]->btnAddSystem;
  BtnDelSystemMame = pages_[2]->btnDelSystem;
  auto activated = QOverload<int>::of(&QComboBox::activated);
  connect(cbSystemeHyperSpin, activated, this, &TFMain::cbSystemeHyperSpinClick);
  connect(cbPlayerHyperSpin, activated, this, &TFMain::cbPlayerHyperSpinClick);
  connect(btnApplyHyperSpin, &QPushButton::clicked, this, &TFMain::btnApplyHyperSpinClick);
  connect(cbSystemeRetroArch, activated, this, &TFMain::cbSystemeRetroArchClick);
  connect(cbPlayerRetroArch, activated, this, &TFMain::cbPlayerRetroArchClick);
  connect(btnApplyRetroArch, &QPushButton::clicked, this, &TFMain::btnApplyRetroArchClick);
  connect(cbSystemeMame, activated, this, &TFMain::cbSystemeMameClick);
  connect(cbPlayerMame, activated, this, &TFMain::cbPlayerMameClick);
  connect(btnApplyMame, &QPushButton::clicked, this, &TFMain::btnApplyMameClick);
  connect(BtnAddSystemMame, &QPushButton::clicked, this, &TFMain::BtnAddSystemMameClick);
  connect(BtnDelSystemMame, &QPushButton::clicked, this, &TFMain::BtnDelSystemMameClick);
  TabHyperspin = pages_[0];
  TabRetroArch = pages_[1];
  TabMame = pages_[2];
  TabKeyMapper = new QWidget(PageControl);
  TabDebug = new QWidget(PageControl);
  TabCredits = new QWidget(PageControl);
  PageControl->addTab(TabHyperspin, QStringLiteral("Frontend"));
  PageControl->addTab(TabRetroArch, QStringLiteral("RetroArch"));
  PageControl->addTab(TabMame, QStringLiteral("M.A.M.E."));
  PageControl->addTab(TabKeyMapper, QStringLiteral("Key Mapper"));
  PageControl->addTab(TabDebug, QStringLiteral("Debug"));
  PageControl->addTab(TabCredits, QStringLiteral("Credits"));
  // Key Mapper and Debug stay hidden. Credits, at index 5, is shown but has no capture target.
  PageControl->setTabVisible(3, false);
  PageControl->setTabVisible(4, false);
  BuildCredits();
  BuildMenus();

  StatusPanel = new QLabel(this);
  statusBar()->addWidget(StatusPanel, 1);
  statusBar()->setSizeGripEnabled(false);
  TimerJoy = new QTimer(this);
  // Polls the pads every 20 ms. The timer is handed to the capture host, which gets it with the
  // status panel.
  TimerJoy->setInterval(20);
  connect(TimerJoy, &QTimer::timeout, this, &TFMain::TimerJoyTimer);
  captureHost_.Attach(StatusPanel, TimerJoy);
  TimerDBMame = new QTimer(this);
  // Polls MAME's listing every 5 seconds. It is started only from PageControlChange.
  TimerDBMame->setInterval(5000);
  connect(TimerDBMame, &QTimer::timeout, this, &TFMain::TimerDBMameTimer);

  PageControl->setCurrentIndex(0);
  // Run once by hand before the connect, so the first tab is the capture target from the start.
  PageControlChange();
  connect(PageControl, &QTabWidget::currentChanged, this, &TFMain::PageControlChange);
  for (TargetTabWidget* page : pages_) page->LayOut();

  // Loaded after the tabs exist, because it fills each tab's system list.
  LoadProgramSettings();

  // Keys and pads reach the capture until the window goes.
  route_ = std::make_unique<InputRoute>(Hook(), Joysticks(), capture_);
  // The controllers are set up once the window is drawn, or at their first use if sooner.
  route_->OpenJoysticksLater(*env_.joystickBackend, *env_.registry, env_.recordJoystickModels);
  route_->OpenKeys(env_.keySources ? env_.keySources() : std::vector<std::unique_ptr<KeySource>>{},
                   *env_.boxes, true);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

bool TFMain::event(QEvent* event) {
  const bool done = QMainWindow::event(event);
  // Drawn once: the controllers' set-up comes after what the user waits for, and a moment
  // after it, so that loading the joystick layer and its libraries does not hold up the
  // window's next exposes and paints. A capture before then opens them itself.
  if (event->type() == QEvent::Paint && !drawn_) {
    drawn_ = true;
    // drawn_ makes this run on the first paint only.
    QTimer::singleShot(kJoysticksAfterPaintMs, this, [] { Joysticks().OpenPending(); });
  }
  return done;
}

void TFMain::BuildMenus() {
  QMenu* menu = menuBar()->addMenu(QStringLiteral("Menu"));
  Assitant1 = menu->addAction(QStringLiteral("Assitant"), this, &TFMain::Assitant1Click);
  menu->addSeparator();
  Quitter1 = menu->addAction(QStringLiteral("Quitter"), this, &TFMain::Quitter1Click);

  QMenu* tools = menuBar()->addMenu(QStringLiteral("Outils"));
  QMenu* general = tools->addMenu(QStringLiteral("Général"));
  IDdesjoysticks1 =
      general->addAction(QStringLiteral("ID des joysticks"), this, &TFMain::IDdesjoysticks1Click);
  general->addSeparator();
  Restorerlesfichiers1 = general->addAction(QStringLiteral("Restaurer les fichiers "), this,
                                            &TFMain::Restorerlesfichiers1Click);
  tools->addSeparator();
  QMenu* mame = tools->addMenu(QStringLiteral("M.A.M.E"));
  Nettoyerlesfichierscfg1 = mame->addAction(QStringLiteral("Nettoyer les fichiers cfg"), this,
                                            &TFMain::Nettoyerlesfichierscfg1Click);
  mame->addSeparator();
  Recontruirelabasededonnee1 = mame->addAction(QStringLiteral("Recontruire la base de donnée"),
                                               this, &TFMain::Recontruirelabasededonne1Click);
}

void TFMain::BuildCredits() {
  auto* layout = new QVBoxLayout(TabCredits);
  // Two title-and-picture pairs. Each picture gets stretch 1, so the pictures share the spare
  // height.
  for (auto [caption, file] : {std::pair{"Développé par", "credits_par.png"},
                               std::pair{"Développé pour", "credits_pour.png"}}) {
    auto* title = new QLabel(QString::fromUtf8(caption), TabCredits);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignHCenter);
    auto* pic = new PictureLabel(
        QString::fromStdString(HostPath(env_.paths.dataDir + "img\\" + file)), TabCredits);
    pic->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(pic, 1);
  }
}

void TFMain::LoadProgramSettings() {
  settings_ = ProgramSettings::Load(env_.paths);
  // The box name is added to the title set in FormCreate. The result stays right only because this
  // runs once.
  setWindowTitle(windowTitle() + QStringLiteral(" - ") + ToQString(settings_.boxName));
  // A table that cannot be read stays empty: its target refuses keys with its own message.
  tables_ = LoadKeyNameTables(env_.paths.dataDir,
                              [this](const FileError& e) { env_.boxes->Error(OpenErrorText(e)); });
  mameIni_ = settings_.box().MameIni();
  // Run after the tables are loaded, since the tabs read them through the context.
  for (auto& tab : tabs_) tab->FillSystemList();
}

void TFMain::PageControlChange() {
  // Stopped before the target changes, so a capture cannot go on for a tab no longer on show.
  capture_.StopBindingCapture();
  int i = PageControl->currentIndex();
  // Indices 0 to 2 match tabs_. Any other page, such as Credits, takes no capture.
  if (i >= 0 && i < 3) {
    capture_.SetTarget(tabs_[static_cast<size_t>(i)].get());
  } else {
    capture_.SetTarget(nullptr);
  }
  if (PageControl->currentWidget() != TabMame) return;
  // MAME's listing is asked for once per box, when the MAME tab is first used.
  if (!listing_) {
    // With no launcher given, the window makes and owns a Qt one, kept in ownLauncher_.
    if (!env_.launcher) {
      ownLauncher_ = std::make_unique<QtProcessLauncher>();
      env_.launcher = ownLauncher_.get();
    }
    listing_ = std::make_unique<MameListing>(settings_.box().MameExe(),
                                             MameDbFiles::In(env_.paths, settings_.boxDir).listing,
                                             *env_.launcher, *env_.boxes);
  }
  // A listing already usable enables adding at once. One still running is polled by TimerDBMame
  // until it ends.
  if (listing_->TabActivated())
    BtnAddSystemMame->setEnabled(true);
  else if (listing_->Running())
    TimerDBMame->start();
}

void TFMain::TimerDBMameTimer() {
  // The listing can be gone after FormClose, so the timer just stops.
  if (!listing_) {
    TimerDBMame->stop();
    return;
  }
  if (listing_->TimerTick()) {
    BtnAddSystemMame->setEnabled(true);
    TimerDBMame->stop();
  } else if (!listing_->Running()) {
    TimerDBMame->stop();  // it failed and said why; the next showing of the tab tries again
  }
}

void TFMain::BtnAddSystemMameClick() {
  capture_.StopBindingCapture();
  // The dialog is made on the first click and kept for later ones. ShowMameDbBuilder replaces it.
  if (!addSystem_)
    addSystem_ = std::make_unique<TFAddSystemMame>(
        this, MameDbFiles::In(env_.paths, settings_.boxDir), *env_.boxes);
  if (!addSystem_->Execute(AddSystemMame::Mode::Add)) return;
  MameTab& tab = *mame_;
  int index = AddMameSystem(tab.systems, tab.builtInCount(), addSystem_->model().chosenDriver(),
                            MameSystemFiles::In(env_.paths, settings_.boxDir), *env_.boxes);
  // A negative index means the system was not added. The tab and its list stay as they were.
  if (index < 0) return;
  // The list already holds the new system: redrawn, then loaded as a pick of it would.
  pages_[2]->Refresh();
  pages_[2]->SystemClickAt(index);
}

void TFMain::BtnDelSystemMameClick() {
  capture_.StopBindingCapture();
  MameTab& tab = *mame_;
  const int index = tab.loadedIndex;
  // Built-in systems, from Mame.ini, cannot be deleted.
  if (index < tab.builtInCount()) return;
  Backups backups(settings_.boxDir, env_.paths.backupDir, *env_.boxes);
  if (!DeleteMameSystem(tab.systems, tab.builtInCount(), index, tab.MameSystemName,
                        MameSystemFiles::In(env_.paths, settings_.boxDir), *env_.boxes, backups))
    return;
  // Its changes went with it: nothing is left to offer for saving.
  tab.modified = false;
  pages_[2]->Refresh();
  // After a deletion, the tab moves to the first system.
  pages_[2]->SystemClickAt(0);
}

void TFMain::Recontruirelabasededonne1Click() {
  capture_.StopBindingCapture();
  // The builder runs only after the old database is deleted.
  if (!DeleteMameDb(MameDbFiles::In(env_.paths, settings_.boxDir).database, *env_.boxes)) return;
  ShowMameDbBuilder(false);
}

bool TFMain::ShowMameDbBuilder(bool autoClose) {
  // Resetting first means the builder always runs in a fresh dialog, not in one left over from
  // adding a system.
  addSystem_.reset();
  addSystem_ = std::make_unique<TFAddSystemMame>(
      this, MameDbFiles::In(env_.paths, settings_.boxDir), *env_.boxes);
  addSystem_->Execute(autoClose ? AddSystemMame::Mode::BuildAndClose : AddSystemMame::Mode::Build);
  // Returns true whatever the dialog's outcome.
  return true;
}

void TFMain::cbSystemeHyperSpinClick() {
  pages_[0]->SystemClick();
}
void TFMain::cbPlayerHyperSpinClick() {
  pages_[0]->PlayerClick();
}
void TFMain::btnApplyHyperSpinClick() {
  pages_[0]->ApplyClick();
}
void TFMain::cbSystemeRetroArchClick() {
  pages_[1]->SystemClick();
}
void TFMain::cbPlayerRetroArchClick() {
  pages_[1]->PlayerClick();
}
void TFMain::btnApplyRetroArchClick() {
  pages_[1]->ApplyClick();
}
void TFMain::cbSystemeMameClick() {
  pages_[2]->SystemClick();
}
void TFMain::cbPlayerMameClick() {
  pages_[2]->PlayerClick();
}
void TFMain::btnApplyMameClick() {
  pages_[2]->ApplyClick();
}

void TFMain::TimerJoyTimer() {
  // The timer's tick only polls the pads. What a poll changes is reported through the joystick
  // list's own hooks.
  Joysticks().PollJoysticks();
}

void TFMain::Assitant1Click() {
  // A capture left open would take the keys meant for the wizard.
  capture_.StopBindingCapture();
  // The wizard's apply reloads every tab: changes not saved would be lost without a word.
  if (!AskToSaveTabs()) return;
  TFAssistant::Execute(*this);
}

void TFMain::RefreshTabs() {
  for (TargetTabWidget* page : pages_) page->Refresh();
}

void TFMain::Quitter1Click() {
  close();
}

void TFMain::IDdesjoysticks1Click() {
  // A capture left open would take the keys meant for the dialog.
  capture_.StopBindingCapture();
  // A modal dialog on the stack, which is gone once exec returns.
  TFJoyId dialog(this, *env_.registry, Joysticks(), *env_.boxes);
  dialog.exec();
}

void TFMain::ShowProgress(const std::string& text) {
  captureHost_.SetStatusText(text);
}

void TFMain::Busy(bool on) {
  // Each Busy(true) must be matched by a Busy(false), since Qt stacks override cursors.
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TFMain::Nettoyerlesfichierscfg1Click() {
  capture_.StopBindingCapture();
  Backups backups(settings_.boxDir, env_.paths.backupDir, *env_.boxes);
  // The window itself is passed as the progress sink, as for the MAME tab's layouts.
  CleanMameCfgFolder(settings_.boxDir, settings_.mameCoin, *env_.boxes, backups, *this);
}

void TFMain::Restorerlesfichiers1Click() {
  capture_.StopBindingCapture();
  Backups backups(settings_.boxDir, env_.paths.backupDir, *env_.boxes);
  bool done = backups.RestoreAll([this](const std::string& s) { captureHost_.SetStatusText(s); },
                                 [](bool busy) {
                                   if (busy)
                                     QApplication::setOverrideCursor(Qt::WaitCursor);
                                   else
                                     QApplication::restoreOverrideCursor();
                                 });
  // If nothing was restored, the window stays open.
  if (!done) return;
  // After a restore, the window closes without the questions about saving tabs.
  skipQuestions_ = true;
  close();
}

bool TFMain::FormCloseQuery() {
  // A capture left open would take the keys meant for the questions below.
  capture_.StopBindingCapture();
  if (skipQuestions_) return true;
  return AskToSaveTabs();
}

bool TFMain::AskToSaveTabs() {
  const char* questions[] = {"Vous avez modifié des touches Launcher. Voulez vous sauvegarder",
                             "Vous avez modifié des touches RetroArch. Voulez vous sauvegarder",
                             "Vous avez modifié des touches M.a.m.e. Voulez vous sauvegarder"};
  // The loop covers only the three target tabs, in tab order. Declining at any tab stops the loop
  // and cancels the whole operation.
  for (size_t i = 0; i < 3; ++i) {
    TargetTab& tab = *tabs_[i];
    if (!tab.modified) continue;
    // Shows each modified tab before its question. This also fires PageControlChange, which moves
    // the capture target.
    PageControl->setCurrentIndex(static_cast<int>(i));
    if (!tab.ConfirmLeave(Ansi(questions[i]))) return false;
  }
  return true;
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    // Ignoring the event keeps the window open.
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TFMain::FormClose() {
  if (closed_) return;
  closed_ = true;
  capture_.StopBindingCapture();
  for (auto& tab : tabs_) {
    // The hooks point into the page widgets, so they are cleared before anything else is torn
    // down.
    tab->changed = nullptr;
    tab->picture = nullptr;
  }
  addSystem_.reset();
  listing_.reset();  // a listing still running is stopped; the next run asks again
  // Tabs go before profiles, since each tab holds references to its profiles.
  tabs_.clear();
  profiles_.clear();
  capture_.SetTarget(nullptr);
  // The input route goes last, after the capture target is cleared.
  route_.reset();
  // Any counted object still alive after the teardown is reported with the count.
  if (LiveObjects() != 0)
    env_.boxes->Error("Nombre de pointeur incorrecte : " + std::to_string(LiveObjects()));
}

}  // namespace stickwell
