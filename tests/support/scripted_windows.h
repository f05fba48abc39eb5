// A desktop the test sets by hand for the key mapper: which window is the frontend's, which is
// in front; the keys sent are recorded, and may come back through a hook as a system-wide hook
// sees them.
#pragma once

#include <utility>
#include <vector>

#include "common/hook_bridge.h"
#include "common/window_service.h"

namespace stickwell::testing {

class ScriptedWindows : public WindowService {
 public:
  WindowHandle FindFrontendWindow() override { return frontend; }
  WindowHandle ForegroundWindow() override { return foreground; }
  void ActivateFrontend(WindowHandle window) override { activations.push_back(window); }
  void PrepareKeys(const std::vector<int>& vks) override { prepared = vks; }
  void SendKey(int vk, bool release) override {
    sent.push_back({vk, release});
    if (echo) echo->Dispatch(vk, !release);
  }

  WindowHandle frontend = 0;
  WindowHandle foreground = 0;
  std::vector<WindowHandle> activations;
  std::vector<int> prepared;
  std::vector<std::pair<int, bool>> sent;  // (key, release)
  HookBridge* echo = nullptr;
};

}  // namespace stickwell::testing
