#include "platform/qt/qt_key_source.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/qt/key_event.h"

namespace stickwell {

QtKeySource::~QtKeySource() {
  Stop();
}

bool QtKeySource::Load() {
  return QCoreApplication::instance() != nullptr;
}

void QtKeySource::Start(Sink sink) {
  sink_ = std::move(sink);
  if (!installed_ && QCoreApplication::instance()) {
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
  }
}

void QtKeySource::Stop() {
  if (installed_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(this);
  installed_ = false;
  sink_ = nullptr;
}

bool QtKeySource::eventFilter(QObject* watched, QEvent* event) {
  // A key event reaches the window first, then its widgets: take it once, at the window.
  if (!watched->isWindowType() || !sink_) return false;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // A held key repeats its press, as a keyboard hook sees it, but is released once.
  if (event->type() == QEvent::KeyRelease && key->isAutoRepeat()) return false;
  int vk = VirtualKeyFromKeyEvent(*key, layouts_);
  if (vk == 0) return false;
  Sink sink = sink_;  // a handler may stop the source while it runs
  return sink(vk, event->type() == QEvent::KeyPress);
}

}  // namespace stickwell
