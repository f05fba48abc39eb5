/*
 * Wires the hook bridge and the joystick list to one listener for the route's lifetime. Every
 * handler captures the listener by reference, so the listener must live until Close runs.
 */
#include "common/input_route.h"

namespace stickwell {

InputRoute::InputRoute(HookBridge& hook, JoystickList& joysticks, InputListener& listener)
    : hook_(hook), joysticks_(joysticks) {
  hook_.OnHookKeyDown = [&listener](int code) { return listener.KeyDown(code); };
  hook_.OnHookKeyUp = [&listener](int code) { return listener.KeyUp(code); };
  hook_.OnHookKeyDecide = [&listener](int code, bool pressed) {
    return listener.WouldTakeKey(code, pressed);
  };
  // No filter, so every pad is polled while this route is in place.
  joysticks_.OnJoystickFilter = nullptr;
  joysticks_.OnJoystickEvent = [&listener](const JoystickEvent& e) { return listener.Joystick(e); };
}

void InputRoute::OpenKeys(std::vector<std::unique_ptr<KeySource>> sources, MessageBoxes& boxes,
                          bool active) {
  hook_.LoadHook(std::move(sources), boxes);
  hook_.SetHookActive(active);
}

void InputRoute::OpenJoysticks(JoystickBackend& backend, Registry& registry, bool recordModels) {
  joysticks_.OpenJoysticks(backend, registry, recordModels);
}

void InputRoute::OpenJoysticksLater(JoystickBackend& backend, Registry& registry,
                                    bool recordModels) {
  joysticks_.OpenJoysticksLater(backend, registry, recordModels);
}

// The joystick handlers go before the pads close, the hook is turned off before it is unloaded,
// and the key handlers are cleared last. open_ keeps a second call, such as the one from the
// destructor, from doing anything.
void InputRoute::Close() {
  if (!open_) return;
  open_ = false;
  joysticks_.OnJoystickEvent = nullptr;
  joysticks_.OnJoystickFilter = nullptr;
  joysticks_.CloseJoysticks();
  hook_.SetHookActive(false);
  hook_.UnloadHook();
  hook_.OnHookKeyDown = nullptr;
  hook_.OnHookKeyUp = nullptr;
  hook_.OnHookKeyDecide = nullptr;
}

}  // namespace stickwell
