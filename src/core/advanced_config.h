// The advanced binding dialog without its window: a list of functions that have no label on
// the controller picture (hot keys, interface keys, analog controls), each bound by a
// double-click on its row and a key or joystick control. The dialog knows nothing of the
// target: its owner fills the rows, lends it the target's two checks and reads the rows back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/hook_bridge.h"
#include "common/joystick.h"
#include "common/message_boxes.h"
#include "core/capture.h"

namespace stickwell {

struct AdvancedRow {
  std::string label;        // "Touche" column: the function as shown
  int code = 0;             // the binding's InputCode ("Bouton" shows its display name)
  std::string key;          // the owner's name for the function
  bool analogOnly = false;  // takes only a whole axis
  bool changed = false;     // captured or cleared in the dialog: the owner writes it
};

// A target's check of a captured code: its text for it; a code it changes is refused.
using BindingConverter = std::function<std::string(int& code)>;

// Installed on the capture route while the dialog is open.
class AdvancedConfig : public CaptureWindow {
 public:
  // host: the dialog's own status bar and joystick timer.
  AdvancedConfig(CaptureHost& host, HookBridge& hook, MessageBoxes& boxes, const int& clearKey,
                 BindingConverter keyConverter, BindingConverter joyConverter);

  // The row of the cell last selected (an index into rows), -1 for none.
  void SelectRow(int row);
  // Starts the capture of the selected row, or cancels it when that row is under capture.
  void DoubleClick();
  // What the capture route delivers while a row is under capture; true when it was taken.
  bool KeyCaptured(int code) override;
  bool JoystickCaptured(const JoystickEvent& event) override;
  bool CapturingOwn() const override { return Capturing(); }
  void EndRowCapture();
  // Clears every binding; the owner stores such rows as unbound.
  void Raz();
  bool Capturing() const { return captureRow >= 0; }

  std::vector<AdvancedRow> rows;
  int selectedRow = -1;
  int captureRow = -1;  // -1 when idle

 private:
  // A converter may show a message box: no joystick polls and no hook keys meanwhile, so
  // the keys that close it bind nothing. True when the converter left the code as it was.
  bool Check(const BindingConverter& converter, int code);
  void NotAnalog();
  void Accept(int code);

  const int& clearKey_;
  BindingConverter keyConverter_;
  BindingConverter joyConverter_;
};

// The owner sequence: ends the capture in progress, takes the capture route over (through
// CaptureTargetScope), runs showModal, and always gives the route back (also on exception).
// True after OK.
bool RunAdvancedConfig(CaptureController& capture, AdvancedConfig& model,
                       const std::function<bool()>& showModal);

}  // namespace stickwell
