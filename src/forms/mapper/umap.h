// TFMap: the key mapper's window. It is never shown: the program lives in the notification
// area while the frontend runs, reads the joysticks and the keyboard while the frontend is in
// front, and sends the frontend's keys for them (core/key_map).
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "common/hook_bridge.h"
#include "common/input_route.h"
#include "common/joystick.h"
#include "common/message_boxes.h"
#include "common/program_settings.h"
#include "common/registry.h"
#include "common/window_service.h"
#include "core/key_map.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace stickwell {

// What the mapper uses of the system; tests give their own.
struct MapperEnvironment {
  ProgramPaths paths;
  MessageBoxes* boxes = nullptr;
  JoystickBackend* joystickBackend = nullptr;
  Registry* registry = nullptr;
  WindowService* windows = nullptr;
  // The key sources that see keys typed into other programs' windows.
  std::function<std::vector<std::unique_ptr<KeySource>>()> keySources;
  // Sources that cost something while they run (X11's reads the key state 100 times a second)
  // run only while the frontend is in front, where keys are mapped.
  bool keysOnlyWhileActive = false;
};

class TFMap : public QWidget, public KeyMapperHost {
  Q_OBJECT

 public:
  explicit TFMap(MapperEnvironment env, QWidget* parent = nullptr);
  ~TFMap() override;

  // LoadMapping refused to run (Remap is not 1): the program is to end.
  bool Ending() const { return ending_; }
  KeyMapper& mapper() { return mapper_; }

  // KeyMapperHost
  void SetPolling(bool on) override;
  void CloseMapper() override;

  QTimer* TimerProcess = nullptr;
  QTimer* TimerJoy = nullptr;
  QSystemTrayIcon* TrayIcon = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Fermer1 = nullptr;

 signals:
  // The window closed: the program ends.
  void closed();

 public slots:
  void TimerProcessTimer();
  void TimerJoyTimer();
  void Fermer1Click();
  void ApplicationEvents1Minimize();
  void TrayIconDblClick() {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormClose();
  void FormDestroy();

  MapperEnvironment env_;
  KeyMapper mapper_;
  std::unique_ptr<InputRoute> route_;
  bool ending_ = false;
  bool closed_ = false;
  bool released_ = false;
};

}  // namespace stickwell
