// TFAssistant: the setup wizard, two choice pages then the picture pages of Assistant.ini, and
// "Terminer" that writes every target. Its model is WizardModel; it borrows the main window's
// joystick timer and capture route while it is open.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "core/live_objects.h"
#include "core/mame_layout.h"
#include "core/wizard.h"
#include "forms/capture_host.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace stickwell {

class PictureArea;
class TFMain;

// A picture page: its picture area and labels.
class TMyTabSheet : public QWidget {
  Q_OBJECT

 public:
  TMyTabSheet(const WizardPage& page, QWidget* parent);
  const std::string& pageName() const { return name_; }
  PictureArea* area = nullptr;

 protected:
  // The picture area sits centred at the bottom of its page.
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::string name_;
};

class TFAssistant : public QDialog, public MameLayoutProgress {
  Q_OBJECT

 public:
  // Shows why when Assistant.ini cannot be read: the caller then does not show the wizard.
  TFAssistant(TFMain& main, WizardPages pages);
  ~TFAssistant() override;

  // Opens the wizard over the main window; false when Assistant.ini could not be read (the
  // error was shown) and nothing was opened.
  static bool Execute(TFMain& main);

  WizardModel& model() { return *model_; }
  // The picture page of that name (any case), null when there is none.
  TMyTabSheet* Sheet(const std::string& name);

  // MameLayoutProgress: the apply's steps and the layout copy in lblStatus.
  void ShowProgress(const std::string& text) override;
  void Busy(bool on) override;
  bool BuildMameDbInDialog() override;

  // Closing by any way ends a capture in progress and gives the capture route back.
  void done(int result) override;

  QTabWidget* PageControl = nullptr;
  QWidget* tabControl = nullptr;
  QWidget* tabConfig = nullptr;
  QGroupBox* gbControl = nullptr;
  QRadioButton* rbControlBorne = nullptr;
  QRadioButton* rbControlManette = nullptr;
  QRadioButton* RbControlAutre = nullptr;
  QGroupBox* gbConfig = nullptr;
  QRadioButton* rbConfigRapide = nullptr;
  QRadioButton* rbConfigHyperRapide = nullptr;
  QWidget* pnlWizard = nullptr;
  QLabel* imgWizard = nullptr;
  QPushButton* btnFermer = nullptr;
  QLabel* lblStatus = nullptr;
  QPushButton* btnPrecedent = nullptr;
  QPushButton* btnSuivant = nullptr;

 public slots:
  void btnSuivantClick();
  void btnPrecedentClick();
  void PageControlChange();

 protected:
  // Escape is the usual clear key: pressed when no label waits, it must not close the wizard
  // and lose every capture. "Fermer" and the close box close it.
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void LayOutChoicePage(QGroupBox* box);
  // Draws the model: page shown, labels, buttons, illustration.
  void Refresh();
  void ApplyWizard();

  TFMain& main_;
  WindowCaptureHost captureHost_;  // lblStatus and the main window's TimerJoy
  std::unique_ptr<WizardModel> model_;
  std::vector<TMyTabSheet*> sheets_;
  std::unique_ptr<CaptureTargetScope> route_;
  Counted counted_;
};

}  // namespace stickwell
