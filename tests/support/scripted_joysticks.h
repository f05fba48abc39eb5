// Joystick devices whose state a test sets by hand, and an in-memory registry.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "common/joystick.h"
#include "common/registry.h"
#include "common/text.h"

namespace stickwell::testing {

class ScriptedDevice : public JoystickDevice {
 public:
  ScriptedDevice(std::vector<int> axisIndexes, int buttons, int hats, std::string vendor = "045E",
                 std::string product = "028E", std::string name = "Pad") {
    Describe({std::move(name), std::move(vendor), std::move(product), std::move(axisIndexes),
              buttons, hats});
    next = state_;
  }
  bool Read() override {
    ++reads;
    if (failing) return false;
    state_ = next;
    return true;
  }

  JoystickState next;  // what the next successful read gives
  bool failing = false;
  int reads = 0;
};

// Hands out the devices it was given (the test keeps raw pointers to script them).
class ScriptedBackend : public JoystickBackend {
 public:
  ScriptedDevice* Add(std::unique_ptr<ScriptedDevice> d) {
    ScriptedDevice* raw = d.get();
    devices_.push_back(std::move(d));
    return raw;
  }
  std::vector<std::unique_ptr<JoystickDevice>> Enumerate() override {
    std::vector<std::unique_ptr<JoystickDevice>> out;
    for (auto& d : devices_) out.push_back(std::move(d));
    devices_.clear();
    return out;
  }

 private:
  std::vector<std::unique_ptr<ScriptedDevice>> devices_;
};

// Short names for the tables of events.
inline constexpr int kButton = 0, kAxis = 1, kHat = 2;
inline constexpr int kPress = 0, kRelease = 1;

// A JoystickEvent from the digits of its control: index is I, sub is S of the InputCode.
inline JoystickEvent MakeEvent(int j, int kind, int index, int sub, int state) {
  return {{j, static_cast<JoystickControlKind>(kind), sub, index}, state == kRelease};
}
inline JoystickEvent Released(int j, int kind, int index, int sub) {
  return MakeEvent(j, kind, index, sub, kRelease);
}

// One JoystickEvent as a handler received it.
struct JoyEvent {
  int j, kind, index, sub, state;
  bool operator==(const JoyEvent&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const JoyEvent& e) {
  return o << "{J" << e.j << " kind " << e.kind << " index " << e.index << " sub " << e.sub
           << (e.state ? " release}" : " press}");
}

// Opens a list and records what its polls report.
class JoystickRecorder {
 public:
  void Open(JoystickList& list, JoystickBackend& backend, Registry& registry, bool recordModels) {
    list_ = &list;
    list.OpenJoysticks(backend, registry, recordModels);
    list.OnJoystickEvent = [this](const JoystickEvent& e) {
      const JoystickControl& c = e.control;
      events_.push_back(
          {c.joystick, static_cast<int>(c.kind), c.index, c.sub, e.released ? kRelease : kPress});
      return true;
    };
  }
  std::vector<JoyEvent> Poll() {
    events_.clear();
    list_->PollJoysticks();
    return events_;
  }

 private:
  JoystickList* list_ = nullptr;
  std::vector<JoyEvent> events_;
};

class MemoryRegistry : public Registry {
 public:
  static std::string Norm(std::string_view k) {
    std::string s(k);
    while (!s.empty() && s.front() == '\\') s.erase(0, 1);
    return AnsiUpperCase(s);
  }
  bool KeyExists(std::string_view keyPath) override {
    std::string k = Norm(keyPath);
    for (auto& [key, v] : values)
      if (std::get<0>(key) == k || std::get<0>(key).rfind(k + "\\", 0) == 0) return true;
    return keys.count(k) != 0;
  }
  std::optional<RegValue> Read(std::string_view keyPath, std::string_view name) override {
    auto it = values.find({Norm(keyPath), AnsiUpperCase(name)});
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void Write(std::string_view keyPath, std::string_view name, const RegValue& v) override {
    values[{Norm(keyPath), AnsiUpperCase(name)}] = v;
  }
  std::vector<std::string> SubKeys(std::string_view) override { return {}; }

  std::map<std::tuple<std::string, std::string>, RegValue> values;
  std::map<std::string, bool> keys;
};

}  // namespace stickwell::testing
