/*
 * Sets up each controller's description and resting state, names its model's registry keys, and
 * runs the shared joystick list. Opening enumerates the backend's devices, records their models
 * and keeps at most ten records, and the open may be deferred until the list is first used. Each
 * poll reads every device, compares its state with the record's last reported state, and reports
 * presses and releases of single controls through OnJoystickEvent.
 */
#include "common/joystick.h"

#include <algorithm>

#include "common/text.h"

namespace stickwell {

// Every axis starts at 0, every button up and every hat centred. Hats past kMaxHats get no entry,
// so State() never holds more than four.
void JoystickDevice::Describe(JoystickInfo info) {
  info_ = std::move(info);
  state_.axes.assign(info_.axisIndexes.size(), 0);
  state_.buttons.assign(static_cast<size_t>(info_.buttons), 0);
  state_.hats.assign(static_cast<size_t>(std::min(info_.hats, kMaxHats)), kHatCentred);
}

std::string ModelKeyName(const JoystickDevice& device) {
  return "VID_" + device.VendorId() + "&PID_" + device.ProductId();
}

std::string OemKeyPath() {
  return "\\System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\Joystick\\OEM";
}

std::string CalibrationKeyPath(const std::string& modelKeyName) {
  return "\\System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\DirectInput\\" +
         modelKeyName + "\\Calibration\\0";
}

JoystickList& Joysticks() {
  static JoystickList list;
  return list;
}

// Only exact multiples of 45 degrees count: 13500 gives 3, while 4000, 36000 and the centred -1
// all give -1.
int HatDirection(int angle) {
  if (angle < 0 || angle % 4500 != 0 || angle > 31500) return -1;
  return angle / 4500;
}

void JoystickList::OpenJoysticks(JoystickBackend& backend, Registry& registry, bool recordModels) {
  // Drops the previous records and any deferred open first. With pending_ empty, the Count() call
  // in the loop cannot start a second open.
  CloseJoysticks();
  backend_ = &backend;
  std::vector<std::unique_ptr<JoystickDevice>> devices = backend.Enumerate();
  backend.Update();
  for (std::unique_ptr<JoystickDevice>& device : devices) {
    std::string model = ModelKeyName(*device);
    // The model is written before the limit check, so models past the tenth pad are recorded too.
    if (recordModels) {
      try {
        registry.Write(OemKeyPath() + "\\" + model, "OEMName", RegValue::Text(device->Name()));
      } catch (const std::exception&) {
        // The list of seen models is a convenience; a store that cannot be written costs nothing.
      }
    }
    if (Count() >= kMaxJoysticks) continue;  // no InputCode for it: closed on return
    device->Read();                          // a first reading, reporting nothing
    TJoystickInfo info;
    info.JoystickId =
        StrToIntDef(ReadRegistryText(registry, CalibrationKeyPath(model), "Joystick Id"), 0);
    info.AxisStates.resize(device->AxisIndexes().size());
    // Buttons past the hundredth have no InputCode: they are never reported.
    info.ButtonStates.resize(
        static_cast<size_t>(std::clamp(device->ButtonCount(), 0, kMaxControlIndex)));
    // Not capped at kMaxHats: the extra hats get a record but read as centred in PollJoysticks.
    info.PovStates.resize(static_cast<size_t>(std::max(device->HatCount(), 0)));
    info.Device = std::move(device);
    records_.push_back(std::move(info));
  }
}

void JoystickList::OpenJoysticksLater(JoystickBackend& backend, Registry& registry,
                                      bool recordModels) {
  CloseJoysticks();
  pending_ = Pending{&backend, &registry, recordModels};
}

void JoystickList::OpenPending() {
  if (!pending_) return;
  // The request is taken and cleared before opening. OpenJoysticks calls Count(), which calls
  // OpenPending again, and it then finds nothing pending.
  Pending p = *pending_;
  pending_.reset();
  OpenJoysticks(*p.backend, *p.registry, p.recordModels);
}

void JoystickList::CloseJoysticks() {
  pending_.reset();
  records_.clear();
  backend_ = nullptr;
}

void JoystickList::PollJoysticks() {
  OpenPending();
  if (backend_ && !records_.empty()) backend_->Update();
  for (size_t jj = 0; jj < records_.size(); ++jj) {
    int j = static_cast<int>(jj);
    TJoystickInfo& rec = records_[jj];
    // The filter is copied, as the handler is in Report. A pad that the filter refuses is neither
    // read nor reported.
    if (JoystickFilterHandler filter = OnJoystickFilter; filter && !filter(j)) continue;
    bool read = rec.Device->Read();
    if (!OnJoystickEvent) continue;  // read, but nothing changes and nothing is reported
    if (!read) {
      // Unplugged: what it held would stay held forever (a key held down in the key mapper).
      ReleaseHeld(j, rec);
      continue;
    }
    const JoystickState& st = rec.Device->State();

    const std::vector<int>& axisIndexes = rec.Device->AxisIndexes();
    for (size_t a = 0; a < rec.AxisStates.size(); ++a) {
      // An axis missing from the state reads as 0, at rest.
      int value = a < st.axes.size() ? st.axes[a] : 0;
      int index = axisIndexes[a];
      if (index < 0 || index >= kMaxControlIndex) continue;  // no InputCode for it
      AxisState& s = rec.AxisStates[a];
      // Going straight from one side to the other releases the old direction before pressing the
      // new one. Example: a value of 30000 with negative held reports sub 1 released, then sub 0
      // pressed.
      if (value >= kAxisPushedPositive) {
        if (s.negative) Report(j, JoystickControlKind::Axis, 1, index, true);
        s.positive = true;
        s.negative = false;
        Report(j, JoystickControlKind::Axis, 0, index, false);
      } else if (value <= kAxisPushedNegative) {
        if (s.positive) Report(j, JoystickControlKind::Axis, 0, index, true);
        s.positive = false;
        s.negative = true;
        Report(j, JoystickControlKind::Axis, 1, index, false);
      } else {
        if (s.negative) Report(j, JoystickControlKind::Axis, 1, index, true);
        if (s.positive) Report(j, JoystickControlKind::Axis, 0, index, true);
        s.positive = s.negative = false;
      }
    }

    for (size_t b = 0; b < rec.ButtonStates.size(); ++b) {
      bool held = b < st.buttons.size() && st.buttons[b] != 0;
      if (held) {
        rec.ButtonStates[b] = true;
        Report(j, JoystickControlKind::Button, 0, static_cast<int>(b), false);
      } else if (rec.ButtonStates[b]) {
        rec.ButtonStates[b] = false;
        Report(j, JoystickControlKind::Button, 0, static_cast<int>(b), true);
      }
    }

    for (size_t h = 0; h < rec.PovStates.size(); ++h) {
      // A fifth hat and beyond have no value in the state: they stay centred.
      int d = h < st.hats.size() && h < kMaxHats ? HatDirection(st.hats[h]) : -1;
      PovState& p = rec.PovStates[h];
      int sub = static_cast<int>(h);
      // Each of the eight directions sets one or two of the four: 1 sets north and east, 2 sets
      // east alone, and -1 sets none.
      bool n = d == 7 || d == 0 || d == 1;
      bool e = d == 1 || d == 2 || d == 3;
      bool s = d == 3 || d == 4 || d == 5;
      bool w = d == 5 || d == 6 || d == 7;
      // Releases come before presses, so a move from north to east reports north released before
      // east is pressed.
      if (p.north && !n) p.north = false, Report(j, JoystickControlKind::Hat, sub, 0, true);
      if (p.east && !e) p.east = false, Report(j, JoystickControlKind::Hat, sub, 2, true);
      if (p.south && !s) p.south = false, Report(j, JoystickControlKind::Hat, sub, 4, true);
      if (p.west && !w) p.west = false, Report(j, JoystickControlKind::Hat, sub, 6, true);
      if (n) p.north = true, Report(j, JoystickControlKind::Hat, sub, 0, false);
      if (e) p.east = true, Report(j, JoystickControlKind::Hat, sub, 2, false);
      if (s) p.south = true, Report(j, JoystickControlKind::Hat, sub, 4, false);
      if (w) p.west = true, Report(j, JoystickControlKind::Hat, sub, 6, false);
    }
  }
}

// Reports a release for each held control, then clears its state. A pad that stays unplugged
// therefore reports nothing on later polls, and one plugged back in starts from rest. Axes skipped
// for their index are never marked held, so their index never reaches Report here.
void JoystickList::ReleaseHeld(int j, TJoystickInfo& rec) {
  const std::vector<int>& axisIndexes = rec.Device->AxisIndexes();
  for (size_t a = 0; a < rec.AxisStates.size(); ++a) {
    AxisState& s = rec.AxisStates[a];
    if (s.positive) Report(j, JoystickControlKind::Axis, 0, axisIndexes[a], true);
    if (s.negative) Report(j, JoystickControlKind::Axis, 1, axisIndexes[a], true);
    s = AxisState{};
  }
  for (size_t b = 0; b < rec.ButtonStates.size(); ++b) {
    if (rec.ButtonStates[b]) Report(j, JoystickControlKind::Button, 0, static_cast<int>(b), true);
    rec.ButtonStates[b] = false;
  }
  for (size_t h = 0; h < rec.PovStates.size(); ++h) {
    PovState& p = rec.PovStates[h];
    int sub = static_cast<int>(h);
    if (p.north) Report(j, JoystickControlKind::Hat, sub, 0, true);
    if (p.east) Report(j, JoystickControlKind::Hat, sub, 2, true);
    if (p.south) Report(j, JoystickControlKind::Hat, sub, 4, true);
    if (p.west) Report(j, JoystickControlKind::Hat, sub, 6, true);
    p = PovState{};
  }
}

}  // namespace stickwell
