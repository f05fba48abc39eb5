// The joystick list: one record per attached controller, read when a timer asks, turning what
// changed into presses and releases of single controls (a button, one direction of an axis,
// one of the four main directions of a hat).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/input_code.h"
#include "common/registry.h"

namespace stickwell {

inline constexpr int kHatCentred = -1;
// A direction is pushed beyond these; 24576 and -24576 are still at rest.
inline constexpr int kAxisPushedPositive = 24577;
inline constexpr int kAxisPushedNegative = -24577;
// What one device state can hold, as DirectInput's extended joystick state does.
inline constexpr int kMaxButtons = 128;
inline constexpr int kMaxHats = 4;
// What an InputCode can tell apart: J is one digit, S and I two. A pad past the tenth would
// read as a key and button 101 as button 1, so the list keeps ten pads and reports no control
// whose number does not fit.
inline constexpr int kMaxJoysticks = 10;
inline constexpr int kMaxControlIndex = 100;
static_assert(kMaxHats <= kMaxControlIndex);

struct JoystickState {
  std::vector<int> axes;              // -32768..32767, one per axis object
  std::vector<int> hats;              // hundredths of a degree clockwise from north, or centred
  std::vector<std::uint8_t> buttons;  // non-zero when held
};

// What a controller is: its name, model and controls.
struct JoystickInfo {
  std::string name;
  std::string vendor;   // four upper-case hexadecimal digits
  std::string product;  // four upper-case hexadecimal digits
  // The InputCode axis index of each axis object, in object order.
  std::vector<int> axisIndexes;
  int buttons = 0;
  int hats = 0;
};

// One controller: the device holds what it is and its last state; a backend describes it once
// and implements only the read.
class JoystickDevice {
 public:
  virtual ~JoystickDevice() = default;
  std::string Name() const { return info_.name; }
  std::string VendorId() const { return info_.vendor; }
  std::string ProductId() const { return info_.product; }
  const std::vector<int>& AxisIndexes() const { return info_.axisIndexes; }
  int ButtonCount() const { return info_.buttons; }
  int HatCount() const { return info_.hats; }
  // Reads the device into State(); false (the last state kept) when it cannot be read, as when
  // it was unplugged.
  virtual bool Read() = 0;
  const JoystickState& State() const { return state_; }

 protected:
  // Takes the description; the state starts at rest, one entry per control (hats up to
  // kMaxHats).
  void Describe(JoystickInfo info);

  JoystickInfo info_;
  JoystickState state_;
};

// Lists the controllers attached now, in the system's order. Any device that cannot be set up
// makes the whole list empty.
class JoystickBackend {
 public:
  virtual ~JoystickBackend() = default;
  virtual std::vector<std::unique_ptr<JoystickDevice>> Enumerate() = 0;
  // Brings every device's state up to date; called once before the devices are read.
  virtual void Update() {}
};

struct AxisState {
  bool positive = false;
  bool negative = false;
};
struct PovState {
  bool north = false, south = false, west = false, east = false;
};

struct TJoystickInfo {
  std::unique_ptr<JoystickDevice> Device;
  int JoystickId = 0;
  std::vector<AxisState> AxisStates;
  std::vector<bool> ButtonStates;
  std::vector<PovState> PovStates;
};

// One press or release of one control: a press repeats at every poll while the control is held,
// a release comes once. A pad that cannot be read any more (unplugged) releases what it held, once,
// and reports nothing more until it reads again.
struct JoystickEvent {
  JoystickControl control;
  bool released = false;
  bool operator==(const JoystickEvent&) const = default;
};

// The answer is ignored.
using JoystickEventHandler = std::function<bool(const JoystickEvent&)>;
using JoystickFilterHandler = std::function<bool(int)>;

// "VID_045E&PID_028E": the registry name of a controller model.
std::string ModelKeyName(const JoystickDevice& device);
// Registry keys of the models and of their identifiers.
std::string OemKeyPath();
std::string CalibrationKeyPath(const std::string& modelKeyName);

class JoystickList {
 public:
  // Builds the list of the first kMaxJoysticks controllers (the others are closed at once); the
  // backend must outlive it. recordModels: keep each attached model, the ones past the tenth
  // too, under the OEM key with its name, as Windows does by itself (so the identifier dialog can
  // list the models this machine saw).
  void OpenJoysticks(JoystickBackend& backend, Registry& registry, bool recordModels);
  // The same, done by OpenPending or when the list is first read, counted or polled: a window
  // can show before the controllers are set up.
  void OpenJoysticksLater(JoystickBackend& backend, Registry& registry, bool recordModels);
  void OpenPending();
  bool OpenIsPending() const { return pending_.has_value(); }
  void CloseJoysticks();
  void PollJoysticks();

  std::vector<TJoystickInfo>& Records() {
    OpenPending();
    return records_;
  }
  int Count() {
    OpenPending();
    return static_cast<int>(records_.size());
  }

  JoystickEventHandler OnJoystickEvent;
  JoystickFilterHandler OnJoystickFilter;

 private:
  void Report(int j, JoystickControlKind kind, int sub, int index, bool released) {
    // A copy: the handler may replace itself, which would destroy it while it runs.
    if (JoystickEventHandler handler = OnJoystickEvent)
      handler(JoystickEvent{{j, kind, sub, index}, released});
  }
  void ReleaseHeld(int j, TJoystickInfo& rec);
  std::vector<TJoystickInfo> records_;
  JoystickBackend* backend_ = nullptr;
  struct Pending {
    JoystickBackend* backend;
    Registry* registry;
    bool recordModels;
  };
  std::optional<Pending> pending_;
};

// The process-wide list the windows share.
JoystickList& Joysticks();

// Direction 0..7 of a hat angle, or -1 for none (centred, or between the eight).
int HatDirection(int angle);

}  // namespace stickwell
