#include "forms/mapper/umap.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include "forms/mapper/stick_picture.h"

namespace stickwell {

namespace {

QIcon MapperIcon() {
  return QIcon(QPixmap::fromImage(StickPicture(32)));
}

}  // namespace

TFMap::TFMap(MapperEnvironment env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), mapper_(*this, *env_.windows, *env_.boxes) {
  FormCreate();
}

TFMap::~TFMap() {
  FormClose();
  FormDestroy();
}

void TFMap::FormCreate() {
  setWindowTitle(QStringLiteral("Stickwell 0.8.2"));
  // Never in the taskbar: a tool window, minimised, and never shown.
  setWindowFlags(Qt::Tool);
  setWindowState(Qt::WindowMinimized);

  TimerProcess = new QTimer(this);
  TimerProcess->setInterval(500);
  connect(TimerProcess, &QTimer::timeout, this, &TFMap::TimerProcessTimer);
  TimerJoy = new QTimer(this);
  TimerJoy->setInterval(100);
  connect(TimerJoy, &QTimer::timeout, this, &TFMap::TimerJoyTimer);

  PopupMenu1 = new QMenu(this);
  Fermer1 = PopupMenu1->addAction(QStringLiteral("Fermer"), this, &TFMap::Fermer1Click);
  TrayIcon = new QSystemTrayIcon(MapperIcon(), this);
  TrayIcon->setToolTip(windowTitle());
  TrayIcon->setContextMenu(PopupMenu1);
  connect(TrayIcon, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) TrayIconDblClick();
          });

  if (!mapper_.LoadMapping(env_.paths)) ending_ = true;

  route_ = std::make_unique<InputRoute>(Hook(), Joysticks(), mapper_);
  // The hook's sources and the joysticks are opened only for a mapper that runs: one that ends
  // at once would show "no hook" boxes for nothing.
  if (!ending_)
    route_->OpenKeys(
        env_.keySources ? env_.keySources() : std::vector<std::unique_ptr<KeySource>>{},
        *env_.boxes, !env_.keysOnlyWhileActive);
  if (!ending_ && env_.joystickBackend && env_.registry)
    route_->OpenJoysticks(*env_.joystickBackend, *env_.registry, false);

  if (ending_) return;
  ApplicationEvents1Minimize();
  TimerProcess->start();
}

void TFMap::ApplicationEvents1Minimize() {
  setWindowState(Qt::WindowMinimized);
  // Without a notification area the icon cannot show; the mapper works all the same and ends
  // with the frontend.
  TrayIcon->show();
}

void TFMap::TimerProcessTimer() {
  mapper_.TimerProcessTimer();
}

void TFMap::TimerJoyTimer() {
  Joysticks().PollJoysticks();
}

void TFMap::SetPolling(bool on) {
  if (on)
    TimerJoy->start();
  else
    TimerJoy->stop();
  if (env_.keysOnlyWhileActive && !released_) Hook().SetHookActive(on);
}

void TFMap::CloseMapper() {
  close();
}

void TFMap::Fermer1Click() {
  close();
}

void TFMap::closeEvent(QCloseEvent* event) {
  FormClose();
  FormDestroy();
  event->accept();
  emit closed();
}

void TFMap::FormClose() {
  if (closed_) return;
  closed_ = true;
  TimerProcess->stop();
  TimerJoy->stop();
  TrayIcon->hide();
}

void TFMap::FormDestroy() {
  if (released_) return;
  released_ = true;
  // A key still held down in the frontend would stay down after the program ends.
  mapper_.ReleaseHeldKeys();
  route_.reset();
}

}  // namespace stickwell
