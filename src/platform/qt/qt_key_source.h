// Keys of the program's own windows, through the application's event filter: a key answered
// handled is consumed, any other goes on to the focused widget.
#pragma once

#include <QObject>

#include "common/hook_bridge.h"
#include "common/keyboard_layout.h"

namespace stickwell {

class QtKeySource : public QObject, public KeySource {
  Q_OBJECT

 public:
  explicit QtKeySource(KeyboardLayouts& layouts) : layouts_(layouts) {}
  ~QtKeySource() override;
  bool Load() override;
  void Start(Sink sink) override;
  void Stop() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  KeyboardLayouts& layouts_;
  Sink sink_;
  bool installed_ = false;
};

}  // namespace stickwell
