#include "platform/x11/x11_key_source.h"

#include <X11/Xlib.h>

#include "common/keyboard_layout.h"

namespace stickwell {

X11KeySource::X11KeySource(KeyboardLayouts& layouts, int periodMs) : layouts_(layouts) {
  timer_.setInterval(periodMs);
  connect(&timer_, &QTimer::timeout, this, &X11KeySource::Poll);
}

X11KeySource::~X11KeySource() {
  Stop();
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool X11KeySource::Load() {
  if (!display_) display_ = XOpenDisplay(nullptr);
  return display_ != nullptr;
}

void X11KeySource::Start(Sink sink) {
  if (!display_) return;
  sink_ = std::move(sink);
  // Keys already down when the source starts are not reported as presses.
  XQueryKeymap(static_cast<Display*>(display_), last_.data());
  timer_.start();
}

void X11KeySource::Stop() {
  timer_.stop();
  sink_ = nullptr;
}

void X11KeySource::Poll() {
  if (!display_ || !sink_) return;
  std::array<char, 32> now{};
  XQueryKeymap(static_cast<Display*>(display_), now.data());
  for (int keycode = 8; keycode < 256; ++keycode) {
    bool was = last_[keycode / 8] & (1 << (keycode % 8));
    bool is = now[keycode / 8] & (1 << (keycode % 8));
    if (!is && !was) continue;
    int vk = layouts_.Current().ScanToVk(ScanFromLinuxKeycode(keycode - 8));
    if (vk == 0) continue;
    // A held key repeats its press at every reading, as a keyboard hook reports it.
    Sink sink = sink_;  // a handler may stop the source while it runs
    sink(vk, is);
    if (!sink_) break;
  }
  last_ = now;
}

}  // namespace stickwell
