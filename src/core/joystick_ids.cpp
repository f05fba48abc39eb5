#include "core/joystick_ids.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "common/text.h"

namespace stickwell {

namespace {

// The first attached joystick of that model, compared exactly as Windows names it.
TJoystickInfo* AttachedJoystick(JoystickList& joysticks, const std::string& model) {
  for (TJoystickInfo& rec : joysticks.Records())
    if (rec.Device && ModelKeyName(*rec.Device) == model) return &rec;
  return nullptr;
}

}  // namespace

void JoystickIds::Fill() {
  // A list still to open records its models in the store when it opens: before the store is read.
  joysticks_.OpenPending();
  rows.clear();
  currentRow = -1;
  position = 1;
  const std::string oem = OemKeyPath();
  for (const std::string& model : registry_.SubKeys(oem)) {
    std::optional<RegValue> name = registry_.Read(oem + "\\" + model, "OEMName");
    if (!name) continue;
    JoystickIdRow row;
    row.name = RegistryValueAsText(name);
    row.attached = AttachedJoystick(joysticks_, model) != nullptr;
    std::optional<RegValue> id = registry_.Read(CalibrationKeyPath(model), "Joystick Id");
    row.id = id ? RegistryValueAsText(id) : std::string(kNoJoystickId);
    row.model = model;
    rows.push_back(std::move(row));
  }
  if (rows.empty()) rows.emplace_back();
}

void JoystickIds::SelectRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  currentRow = row;
  // The up-down cannot hold a number out of its range; it keeps the nearest end.
  position =
      std::clamp(StrToIntDef(rows[static_cast<size_t>(row)].id, 0), kJoystickIdMin, kJoystickIdMax);
}

void JoystickIds::UpDownClick(int step) {
  position = std::clamp(position + step, kJoystickIdMin, kJoystickIdMax);
  if (currentRow >= 0 && currentRow < static_cast<int>(rows.size()))
    rows[static_cast<size_t>(currentRow)].id = std::to_string(position);
}

void JoystickIds::Ok() {
  try {
    for (const JoystickIdRow& row : rows) {
      if (row.model.empty()) continue;  // the empty row of a registry without models
      int id = StrToIntDef(row.id, 0);
      // The identifier is one byte; Windows keeps it as four, the low one first.
      WriteRegistryByte(registry_, CalibrationKeyPath(row.model), "Joystick Id",
                        static_cast<std::uint8_t>(id & 0xFF));
      if (TJoystickInfo* rec = AttachedJoystick(joysticks_, row.model)) rec->JoystickId = id;
    }
  } catch (const std::exception& e) {
    boxes_.Error(e.what());
  }
}

}  // namespace stickwell
