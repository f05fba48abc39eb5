// The key mapper's desktop on Windows: the frontend's window found by its class, the
// foreground window, the activation messages and keybd_event.
#pragma once

#include "common/window_service.h"

namespace stickwell {

class Win32WindowService : public WindowService {
 public:
  Win32WindowService() = default;
  ~Win32WindowService() override;
  Win32WindowService(const Win32WindowService&) = delete;
  Win32WindowService& operator=(const Win32WindowService&) = delete;

  // A top-level window of class "ThunderRT6FormDC", any title.
  WindowHandle FindFrontendWindow() override;
  WindowHandle ForegroundWindow() override;
  // WM_ACTIVATE with WA_INACTIVE, then with WA_ACTIVE, no other window named.
  void ActivateFrontend(WindowHandle window) override;
  void SendKey(int vk, bool release) override;

  // A named mutex of this session; false when another mapper holds it. Windows frees it when
  // this program ends, however it ends.
  bool ClaimMapperInstance();

 private:
  void* mutex_ = nullptr;
};

}  // namespace stickwell
