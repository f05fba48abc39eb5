// The keyboard hook bridge: key presses and releases from the key sources reach the window's
// two handlers, whose answer (handled or not) decides whether the key goes on to the focused
// program. A hook library's "code;state" notifications take the same road.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/message_boxes.h"

namespace stickwell {

// One way of seeing keys: the program's own windows, the whole system, another program's window.
class KeySource {
 public:
  // Where a source reports a key, as (virtual-key code, pressed). A handled key is kept from the
  // focused program where the source can do so.
  //
  // A source that runs in the program's event loop calls the sink itself (deliver): the
  // handlers run at once and answer. A source that must answer before the handlers may run --
  // the Windows hook, which the system drops without a word when it overruns its time-out, and
  // whose handler may open a modal box -- asks decide, which runs no handler and answers from
  // the capture state, and queues deliver to the event loop.
  struct Sink {
    using Call = std::function<bool(int, bool)>;
    Call deliver;  // runs the handlers; answers handled
    Call decide;   // would deliver take the key? answered at once; empty: it would not

    Sink() = default;
    Sink(std::nullptr_t) {}
    Sink(Call deliverCall, Call decideCall)
        : deliver(std::move(deliverCall)), decide(std::move(decideCall)) {}
    // A bare callable is a deliver, for sources in the event loop.
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Sink> &&
                                                      std::is_invocable_r_v<bool, F&, int, bool>>>
    Sink(F deliverCall) : deliver(std::move(deliverCall)) {}

    explicit operator bool() const { return static_cast<bool>(deliver); }
    bool operator()(int code, bool pressed) const { return deliver(code, pressed); }
    bool Decide(int code, bool pressed) const { return decide && decide(code, pressed); }
  };
  virtual ~KeySource() = default;
  // Prepares the source; false when it cannot work here.
  virtual bool Load() = 0;
  virtual void Start(Sink sink) = 0;
  virtual void Stop() = 0;
};

class HookBridge {
 public:
  // Loads every source that can work here. When none can, shows "Impossible de charger la DLL
  // hook.dll" and goes on without keys. HookEventsEnabled is then set exactly when one loaded.
  void LoadHook(std::vector<std::unique_ptr<KeySource>> sources, MessageBoxes& boxes);
  // On: the loaded sources start reporting; off: they stop.
  void SetHookActive(bool on);
  void UnloadHook();
  bool Loaded() const { return !sources_.empty(); }

  // A notification: identifier 0, text "code;state" of the given length. Returns the reply:
  // 1 when a handler dealt with the key, else 0.
  int HandleHookMessage(std::uintptr_t identifier, const char* text, std::size_t length);
  // The same for a key a source saw: runs the handler.
  bool Dispatch(int code, bool pressed);
  // Whether Dispatch would handle the key, from OnHookKeyDecide, running no handler: what a
  // source that cannot wait for the handlers answers (false without OnHookKeyDecide).
  bool Decide(int code, bool pressed);

  std::function<bool(int)> OnHookKeyDown;
  std::function<bool(int)> OnHookKeyUp;
  // (code, pressed) -> whether OnHookKeyDown or OnHookKeyUp would answer handled. It must be
  // fast and run nothing: it is asked inside the Windows hook, before the key is delivered.
  std::function<bool(int, bool)> OnHookKeyDecide;
  // Cleared while a conversion may show a message box, so the keys that close it bind nothing.
  bool HookEventsEnabled = false;

 private:
  std::vector<std::unique_ptr<KeySource>> sources_;
  bool active_ = false;
};

// The process-wide bridge the windows share.
HookBridge& Hook();

// Mutes the hook for its lifetime and puts the previous state back.
class HookMute {
 public:
  explicit HookMute(HookBridge& bridge) : bridge_(bridge), was_(bridge.HookEventsEnabled) {
    bridge_.HookEventsEnabled = false;
  }
  ~HookMute() { bridge_.HookEventsEnabled = was_; }
  HookMute(const HookMute&) = delete;
  HookMute& operator=(const HookMute&) = delete;

 private:
  HookBridge& bridge_;
  bool was_;
};

}  // namespace stickwell
