#include "core/key_map.h"

#include <algorithm>

#include "common/ini_file.h"
#include "common/input_code.h"
#include "core/frontend_tab.h"

namespace stickwell {

KeyMapper::KeyMapper(KeyMapperHost& host, WindowService& windows, MessageBoxes& boxes)
    : host_(host), windows_(windows), boxes_(boxes) {}

bool KeyMapper::LoadMapping(const ProgramPaths& paths) {
  ProgramSettings settings = ProgramSettings::Load(paths);
  IniFile programIni(paths.programIni);
  // Without a box there is no frontend file: every function's key reads as 0.
  IniFile frontendIni(settings.boxDir.empty() ? std::string() : settings.box().HyperSpinIni());
  keyMap_.clear();
  for (int p = 1; p <= kMappedPlayers; ++p) {
    std::string section = "P" + std::to_string(p) + " Controls";
    for (const char* f : kHyperSpinFunctions) {
      KeyMapLine line;
      line.code = programIni.ReadInteger(section, f, 0);
      if (!settings.boxDir.empty()) line.key = frontendIni.ReadInteger(section, f, 0);
      keyMap_.push_back(line);
    }
  }
  if (settings.remap) {
    std::vector<int> keys;
    for (const KeyMapLine& line : keyMap_)
      if (line.code != 0 && line.key != 0) keys.push_back(line.key);
    windows_.PrepareKeys(keys);
    return true;
  }
  boxes_.Error("Il est inutile de lancer " + paths.programName +
               " -remap si vous ne remappez pas les touches");
  return false;
}

void KeyMapper::TimerProcessTimer() {
  SetFrontendWindow(windows_.FindFrontendWindow());
  SetMapperActive(frontend_ != 0 && windows_.ForegroundWindow() == frontend_);
  if (active_) windows_.ActivateFrontend(frontend_);
}

void KeyMapper::SetFrontendWindow(WindowHandle window) {
  if (window == frontend_) return;
  if (window == 0) {
    frontend_ = 0;
    SetMapperActive(false);
    host_.CloseMapper();
    return;
  }
  frontend_ = window;
}

void KeyMapper::SetMapperActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (!active) ReleaseHeldKeys();
  host_.SetPolling(active);
}

int KeyMapper::MappedKey(int code) const {
  for (const KeyMapLine& line : keyMap_)
    if (line.code == code) return line.key;
  return 0;
}

bool KeyMapper::WouldSendKey(int code) const {
  // The keys this mapper sends come back through the hook as the last sent key: they go on to
  // the frontend as they are.
  if (!active_ || code == lastSentKey_) return false;
  // An unbound function holds 0: a code 0 (a hook message that is no number) is no input.
  if (code == 0) return false;
  return MappedKey(code) != 0;
}

bool KeyMapper::SendMappedKey(int code, bool release) {
  if (!WouldSendKey(code)) return false;
  // The 500 ms watch is too slow for a held control's repeats: a window that came in front
  // since must not get the frontend's key.
  if (!windows_.IsForeground(frontend_)) {
    SetMapperActive(false);
    return false;
  }
  int key = MappedKey(code);
  lastSentKey_ = key;
  auto it = std::find(held_.begin(), held_.end(), key);
  if (release && it != held_.end()) held_.erase(it);
  if (!release && it == held_.end()) held_.push_back(key);
  windows_.SendKey(key, release);
  return true;
}

bool KeyMapper::JoystickEventReceived(const JoystickEvent& event) {
  return SendMappedKey(PackJoystickCode(event.control), event.released);
}

KeyMapper::State KeyMapper::state() const {
  if (frontend_ == 0) return State::Waiting;
  return active_ ? State::Active : State::Watching;
}

void KeyMapper::ReleaseHeldKeys() {
  std::vector<int> held = std::move(held_);
  held_.clear();
  for (int key : held) {
    lastSentKey_ = key;
    windows_.SendKey(key, true);
  }
}

}  // namespace stickwell
