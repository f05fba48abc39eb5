// The joystick identifier dialog's model: the controller models the registry knows, whether
// each is attached now and its identifier; OK writes the identifiers back, to the registry and
// to the joystick list, so the next RocketLauncher save uses them without a restart.
#pragma once

#include <string>
#include <vector>

#include "common/joystick.h"
#include "common/message_boxes.h"
#include "common/registry.h"

namespace stickwell {

inline constexpr int kJoystickIdMin = 0;
inline constexpr int kJoystickIdMax = 15;
// The identifier shown for a model that has none.
inline constexpr char kNoJoystickId[] = "???";

struct JoystickIdRow {
  std::string name;       // "OEMName", Windows-1252
  bool attached = false;  // one of the attached joysticks is this model
  std::string id;         // as the grid shows it: the identifier in decimal, or "???"
  std::string model;      // the registry key name, "VID_045E&PID_028E"; empty for no model
};

class JoystickIds {
 public:
  JoystickIds(Registry& registry, JoystickList& joysticks, MessageBoxes& boxes)
      : registry_(registry), joysticks_(joysticks), boxes_(boxes) {}

  // Reads the models in the registry's order. With none, one empty row: the grid is never
  // without a row.
  void Fill();
  // The user picked a cell of row (an index into rows): it becomes the current row and the
  // up-down takes its identifier (0 when it is no number, as "???").
  void SelectRow(int row);
  // One click on the up-down's upper (step 1) or lower (step -1) arrow.
  void UpDownClick(int step);
  // Writes every listed model's identifier in row order and updates the attached joystick of
  // that model. A write that fails is shown and ends the step; rows already written stay.
  void Ok();

  std::vector<JoystickIdRow> rows;
  int currentRow = -1;
  int position = 1;  // the up-down's position

 private:
  Registry& registry_;
  JoystickList& joysticks_;
  MessageBoxes& boxes_;
};

}  // namespace stickwell
