#include "common/hook_bridge.h"

#include <string>

#include "common/text.h"

namespace stickwell {

HookBridge& Hook() {
  static HookBridge bridge;
  return bridge;
}

void HookBridge::LoadHook(std::vector<std::unique_ptr<KeySource>> sources, MessageBoxes& boxes) {
  UnloadHook();
  for (std::unique_ptr<KeySource>& s : sources)
    if (s && s->Load()) sources_.push_back(std::move(s));
  HookEventsEnabled = Loaded();
  if (!Loaded()) boxes.Error("Impossible de charger la DLL hook.dll");
}

void HookBridge::SetHookActive(bool on) {
  if (on == active_) return;
  active_ = on;
  for (std::unique_ptr<KeySource>& s : sources_) {
    if (on)
      s->Start({[this](int code, bool pressed) { return Dispatch(code, pressed); },
                [this](int code, bool pressed) { return Decide(code, pressed); }});
    else
      s->Stop();
  }
}

void HookBridge::UnloadHook() {
  SetHookActive(false);
  sources_.clear();
  HookEventsEnabled = false;
}

int HookBridge::HandleHookMessage(std::uintptr_t identifier, const char* text, std::size_t length) {
  if (identifier != 0) return 0;
  std::string t = text ? std::string(text, length) : std::string();
  t = t.substr(0, t.find('\0'));  // the length may run past the text's end
  size_t semi = t.find(';');
  int code = StrToIntDef(t.substr(0, semi), 0);
  int state = semi == std::string::npos ? 0 : StrToIntDef(t.substr(semi + 1), 0);
  if (state != 0 && state != 1) return 0;
  return Dispatch(code, state == 1) ? 1 : 0;
}

bool HookBridge::Dispatch(int code, bool pressed) {
  if (!HookEventsEnabled) return false;
  // A copy: the handler may replace itself, which would destroy it while it runs.
  std::function<bool(int)> handler = pressed ? OnHookKeyDown : OnHookKeyUp;
  return handler ? handler(code) : false;
}

bool HookBridge::Decide(int code, bool pressed) {
  // Muted, as while a message box is open: the key goes on to the box.
  if (!HookEventsEnabled) return false;
  std::function<bool(int, bool)> decide = OnHookKeyDecide;
  return decide ? decide(code, pressed) : false;
}

}  // namespace stickwell
