// TFMain: the configuration window, one tab per target, the menu and the status bar.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

#include "common/hook_bridge.h"
#include "common/input_route.h"
#include "common/joystick.h"
#include "common/key_name_table.h"
#include "common/keyboard_layout.h"
#include "common/process.h"
#include "common/program_settings.h"
#include "common/registry.h"
#include "core/capture.h"
#include "core/frontend_tab.h"
#include "core/mame_layout.h"
#include "core/mame_systems.h"
#include "core/mame_tab.h"
#include "core/mame_tokens.h"
#include "core/retroarch_tab.h"
#include "core/target_tab.h"
#include "forms/capture_host.h"

class QAction;
class QComboBox;
class QPushButton;
class QLabel;
class QTabWidget;
class QTimer;

namespace stickwell {

class TargetTabWidget;
class TFAddSystemMame;

// What the window uses of the system; tests give their own.
struct MainEnvironment {
  ProgramPaths paths;
  MessageBoxes* boxes = nullptr;
  JoystickBackend* joystickBackend = nullptr;
  Registry* registry = nullptr;
  bool recordJoystickModels = false;
  // The user's keyboard layout and the reference one, for the targets that name keys by place.
  KeyboardLayouts* layouts = nullptr;
  // The key sources of this platform, made when the hook is loaded.
  std::function<std::vector<std::unique_ptr<KeySource>>()> keySources;
  // Starts MAME for its listing; none: QProcess.
  ProcessLauncher* launcher = nullptr;
};

class TFMain : public QMainWindow, public MameLayoutProgress {
  Q_OBJECT

 public:
  explicit TFMain(MainEnvironment env, QWidget* parent = nullptr);
  ~TFMain() override;

  // MameLayoutProgress: the status bar and the hourglass of the MAME cfg files' tasks.
  void ShowProgress(const std::string& text) override;
  void Busy(bool on) override;
  // A layout save found no Mame.db: the build dialog, closing by itself when done.
  bool BuildMameDbInDialog() override { return ShowMameDbBuilder(true); }

  FrontendTab& frontend() { return *frontend_; }
  RetroArchTab& retroArch() { return *retroArch_; }
  MameTab& mame() { return *mame_; }
  TargetTabWidget* tabWidget(int i) { return pages_[static_cast<size_t>(i)]; }
  CaptureController& capture() { return capture_; }
  const ProgramSettings& settings() const { return settings_; }
  const std::string& mameIniPath() const { return mameIni_; }
  const ProgramPaths& paths() const { return env_.paths; }
  MessageBoxes& boxes() { return *env_.boxes; }
  MameTokens& mameTokens() { return *mameTokens_; }
  // Redraws the three target tabs from their models (after the wizard wrote every target).
  void RefreshTabs();
  // MAME's listing, made when the MAME tab is first shown (null before).
  MameListing* mameListing() { return listing_.get(); }
  // The add-system dialog the window keeps (null before its first use).
  TFAddSystemMame* addSystemDialog() { return addSystem_.get(); }
  // A new add-system dialog in build mode, shown modally; it closes by itself when the
  // build ends with autoClose, else it shows the tree and list.
  bool ShowMameDbBuilder(bool autoClose);

  QTabWidget* PageControl = nullptr;
  QWidget* TabHyperspin = nullptr;
  QWidget* TabRetroArch = nullptr;
  QWidget* TabMame = nullptr;
  QWidget* TabKeyMapper = nullptr;
  QWidget* TabDebug = nullptr;
  QWidget* TabCredits = nullptr;
  QLabel* StatusPanel = nullptr;
  QTimer* TimerJoy = nullptr;
  QTimer* TimerDBMame = nullptr;
  QAction* Assitant1 = nullptr;
  QAction* Quitter1 = nullptr;
  QAction* IDdesjoysticks1 = nullptr;
  QAction* Restorerlesfichiers1 = nullptr;
  QAction* Nettoyerlesfichierscfg1 = nullptr;
  QAction* Recontruirelabasededonnee1 = nullptr;
  // The controls of the three target tabs.
  QComboBox* cbSystemeHyperSpin = nullptr;
  QComboBox* cbPlayerHyperSpin = nullptr;
  QPushButton* btnApplyHyperSpin = nullptr;
  QComboBox* cbSystemeRetroArch = nullptr;
  QComboBox* cbPlayerRetroArch = nullptr;
  QPushButton* btnApplyRetroArch = nullptr;
  QPushButton* btnAdvancedRetroArch = nullptr;
  QComboBox* cbSystemeMame = nullptr;
  QComboBox* cbPlayerMame = nullptr;
  QPushButton* btnApplyMame = nullptr;
  QPushButton* btnAdvancedMame = nullptr;
  QPushButton* BtnAddSystemMame = nullptr;
  QPushButton* BtnDelSystemMame = nullptr;

 public slots:
  void PageControlChange();
  void TimerJoyTimer();
  void Assitant1Click();
  void Quitter1Click();
  void IDdesjoysticks1Click();
  void Restorerlesfichiers1Click();
  void Nettoyerlesfichierscfg1Click();
  void cbSystemeHyperSpinClick();
  void cbPlayerHyperSpinClick();
  void btnApplyHyperSpinClick();
  void cbSystemeRetroArchClick();
  void cbPlayerRetroArchClick();
  void btnApplyRetroArchClick();
  void cbSystemeMameClick();
  void cbPlayerMameClick();
  void btnApplyMameClick();
  void TimerDBMameTimer();
  void BtnAddSystemMameClick();
  void BtnDelSystemMameClick();
  void Recontruirelabasededonne1Click();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void BuildMenus();
  void BuildCredits();
  void LoadProgramSettings();
  bool FormCloseQuery();
  // The save question of every tab with changes; false when the user cancelled or a save
  // failed.
  bool AskToSaveTabs();
  void FormClose();

  MainEnvironment env_;
  ProgramSettings settings_;
  KeyNameTables tables_;
  WindowCaptureHost captureHost_;  // StatusPanel and TimerJoy
  CaptureController capture_;
  std::unique_ptr<TabContext> context_;
  std::vector<std::unique_ptr<TargetProfile>> profiles_;
  std::vector<std::unique_ptr<TargetTab>> tabs_;
  FrontendTab* frontend_ = nullptr;
  MameTab* mame_ = nullptr;
  RetroArchTab* retroArch_ = nullptr;
  std::unique_ptr<MameTokens> mameTokens_;
  ShippedLayouts fallbackLayouts_{LayoutId::US};  // when the environment gives none
  std::vector<TargetTabWidget*> pages_;
  std::string mameIni_;
  std::unique_ptr<ProcessLauncher> ownLauncher_;
  std::unique_ptr<MameListing> listing_;
  std::unique_ptr<TFAddSystemMame> addSystem_;
  std::unique_ptr<InputRoute> route_;  // after capture_, its listener
  bool skipQuestions_ = false;
  bool closed_ = false;
  bool drawn_ = false;
  static constexpr int kJoysticksAfterPaintMs = 200;
};

}  // namespace stickwell
