// TFAdvancedConfig: the advanced binding dialog, a grid of functions with their bindings; a
// double-click on a row captures its key or joystick control. Its model is AdvancedConfig.
#pragma once

#include <QDialog>
#include <vector>

#include "core/advanced_config.h"
#include "core/live_objects.h"
#include "core/target_tab.h"
#include "forms/capture_host.h"

class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;

namespace stickwell {

class TFAdvancedConfig : public QDialog {
  Q_OBJECT

 public:
  TFAdvancedConfig(QWidget* parent, TabContext& ctx, BindingConverter keyConverter,
                   BindingConverter joyConverter);

  AdvancedConfig& model() { return model_; }
  // Takes the owner's rows; the first one is selected, as a fresh grid has it.
  void Fill(const std::vector<AdvancedRow>& rows);
  // Redraws the grid from the model.
  void Refresh();

  // Closing by any way ends a capture in progress.
  void done(int result) override;

  QTableWidget* SG = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanel = nullptr;
  QWidget* pnlBottom = nullptr;
  QPushButton* btnRAZ = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QTimer* TimerJoy = nullptr;

 public slots:
  void SGSelectCell(int row);
  void SGDblClick();
  void btnRAZClick();
  void TimerJoyTimer();

 private:
  TabContext& ctx_;
  WindowCaptureHost captureHost_;  // the dialog's own StatusPanel and TimerJoy
  AdvancedConfig model_;
  Counted counted_;
};

// Builds TFAdvancedConfig over the main window, fills it with rows, runs the owner sequence;
// after OK rows hold the dialog's bindings and the answer is true.
bool ShowAdvancedConfig(QWidget* parent, TabContext& ctx, std::vector<AdvancedRow>& rows,
                        BindingConverter keyConverter, BindingConverter joyConverter);

}  // namespace stickwell
