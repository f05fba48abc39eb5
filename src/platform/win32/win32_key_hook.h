// The system-wide keyboard on Windows: a low-level keyboard hook that sees every key and keeps
// a handled one from the focused program.
#pragma once

#include "common/hook_bridge.h"

namespace stickwell {

class Win32KeyHook : public KeySource {
 public:
  ~Win32KeyHook() override;
  bool Load() override { return true; }
  void Start(Sink sink) override;
  void Stop() override;

 private:
  void* hook_ = nullptr;
};

}  // namespace stickwell
