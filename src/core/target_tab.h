// One target tab of the main window, without the window: its profile and system list, the
// labels of the loaded system (its ButtonLayout), its modified mark, and what a target adds:
// the binding of each function, the conversions of a captured input, the save.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/key_name_table.h"
#include "common/message_boxes.h"
#include "common/program_settings.h"
#include "core/binding_label.h"
#include "core/capture.h"
#include "core/live_objects.h"
#include "core/target_profile.h"

namespace stickwell {

class HookBridge;
class JoystickList;
struct JoystickEvent;
struct AdvancedRow;

// A binding as the target holds it: its InputCode and the target's own text for it.
struct Binding {
  int code = 0;
  std::string text;
};

// Colours every label button-face, then both labels of each pair with one non-zero code yellow.
// True when no pair was found.
bool MarkCollisions(std::vector<BindingLabel>& labels);

// Draws pictures for the window; the core only asks whether one can be loaded.
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // Loads the picture file (a Windows path); on failure answers the loader's message.
  virtual bool Load(const std::string& path, std::string& error) = 0;
  virtual void Clear() = 0;
};

// What every tab shares with the window.
struct TabContext {
  const ProgramPaths& paths;
  ProgramSettings& settings;
  const KeyNameTables& tables;
  MessageBoxes& boxes;
  CaptureController& capture;
  HookBridge& hook;
  JoystickList& joysticks;
};

class TargetTab : public LabelTarget {
 public:
  TargetTab(TabContext& context, std::string targetName);
  ~TargetTab() override = default;
  TargetTab(const TargetTab&) = delete;
  TargetTab& operator=(const TargetTab&) = delete;

  const std::string& targetName() const { return targetName_; }  // shown in the picture area

  // The systems of the tab's profile(s), then the first one selected and loaded.
  virtual void FillSystemList();
  // Loads a system: its picture and labels with their bindings. False when it stopped.
  virtual bool LoadSystem(int index) = 0;
  // Writes the loaded system; false when the target cannot save or the save failed.
  virtual bool Save(bool takeLabels) = 0;
  virtual bool CanSave() const = 0;

  // The window installs the active tab on the capture route. A captured code (a key's, or a
  // joystick control's packed) goes through the target's conversion, and the label under
  // capture takes it; a refusal keeps the capture open.
  bool KeyCaptured(int code) final;
  bool JoystickCaptured(const JoystickEvent& event) override;
  std::vector<BindingLabel>& CaptureLabels() final { return labels; }
  void LabelsChanged() final { Changed(); }

  // The advanced list of functions without a label, for the targets that have one.
  virtual bool AdvancedAvailable() const { return false; }
  virtual std::vector<AdvancedRow> AdvancedRows();
  // After OK in the advanced dialog: the rows' bindings become the tab's.
  virtual void StoreAdvancedRows(const std::vector<AdvancedRow>& rows);
  // The target's checks of a code captured in the advanced dialog.
  virtual std::function<std::string(int&)> AdvancedKeyConverter();
  virtual std::function<std::string(int&)> AdvancedJoystickConverter();

  TabContext& context() { return ctx_; }

  // Picking another system in the list: the save question, then the load. False when the
  // user cancelled or the save failed (the selection goes back to the loaded system).
  bool SystemPicked(int index);
  // Before leaving the loaded system with changes (another system, closing the window): asks
  // the question; Yes saves, No drops the changes. False when the user cancelled or the save
  // failed: the caller stays, the selection goes back to the loaded system, the mark stays.
  bool ConfirmLeave(const std::string& question);
  void ShowPlayerLabels(int player);

  // The state the window draws.
  std::vector<SystemEntry> systems;
  int selectedIndex = -1;  // the list's selection
  int loadedIndex = -1;    // -1 before the first load
  bool modified = false;
  bool saveEnabled = false;
  std::vector<BindingLabel> labels;
  std::vector<std::string> playerItems;
  int selectedPlayer = 0;
  std::string picturePath;  // empty when there is no picture
  bool transparentPicture = true;
  int maxPlayers = 0;
  int buttonCount = 0;
  // The window redraws on this.
  std::function<void()> changed;
  // The window's picture; without one (tests) only the file is checked.
  PictureLoader* picture = nullptr;

 protected:
  // The target's conversion of a captured code: its text; sets code to 0 when it refuses.
  virtual std::string ConvertKey(int& code) = 0;
  virtual std::string ConvertJoystick(int& code) = 0;
  // Whether a captured joystick counts at all (the frontend's direct mode takes none).
  virtual bool AcceptsJoysticks() const { return true; }
  // The clear key empties a binding.
  virtual int ApplyClearKey(int label, int code);
  // A capture was accepted: the label holds the code.
  virtual void Accepted(int /*label*/, int /*code*/) {}
  // A conversion that turned a code into 0 refused it.
  virtual bool Refused(int in, int out, bool joystick) const;

  // No labels, no picture, nothing to save: what a load leaves when it stops.
  void ClearLoadedSystem();
  // Builds the labels of a system of the given profile, asking bindingOf for each function.
  // On failure shows the message and answers false (no picture, no labels, no save).
  bool BuildButtonLayout(TargetProfile& profile, int index, const std::string& section,
                         const std::function<Binding(const std::string&)>& bindingOf);
  // The capture protocol's last steps: the label takes the code; collisions; the mark.
  void AcceptCapture(int label, int code, const std::string& targetText);
  // The label under capture when it belongs to this tab, else -1.
  int CaptureLabel() const;
  void Changed() {
    if (changed) changed();
  }

  TabContext& ctx_;
  std::string targetName_;
  Counted counted_;
};

// The hint of a label: the input's name, "->", the target's text.
std::string LabelHint(int code, const std::string& targetText);

}  // namespace stickwell
