// The setup wizard without its window: the two choice pages, the picture pages built from
// Assistant.ini (one per page set and player), the walk through them label by label, and the
// checks each page's captures go through before the apply writes every target at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/hook_bridge.h"
#include "common/joystick.h"
#include "common/message_boxes.h"
#include "core/advanced_config.h"
#include "core/capture.h"
#include "core/target_tab.h"

namespace stickwell {

// The first choice page: the kind of controller.
enum class WizardControl { Borne, Manette, Autre };
// The second: how many pictures the user walks through.
enum class WizardSpeed { Rapide, HyperRapide };

// One picture page: a page set of Assistant.ini for one player.
struct WizardPage {
  std::string name;         // "tab" + set name + player number
  std::string set;          // as Assistant.ini names it
  int player = 1;           // from 1
  std::string picturePath;  // SettingsDir\img\ + img_file (Windows path)
  bool transparentPicture = true;
  // In file order; functionName and caption with the player put in, tag 0, pending set.
  std::vector<BindingLabel> labels;
};

// The picture pages of every set, in set then player order.
struct WizardPages {
  std::vector<std::string> setNames;
  std::vector<WizardPage> pages;
  // A page by name, without regard to case; null when Assistant.ini made none.
  WizardPage* Find(std::string_view name);
  const WizardPage* Find(std::string_view name) const;
};

// FindPagePanel: the first label of the page whose function name equals function without
// regard to case; null when there is none.
const BindingLabel* FindPagePanel(const WizardPage& page, std::string_view function);

// Reads SettingsDir\Assistant.ini: for each set, min(nbPlayers, max_players) pages. Throws
// FileError when the file cannot be read and ProfileError for a count past the limits.
WizardPages CreateWizardPages(const std::string& settingsDir, int nbPlayers);

// The names of the pages the choices walk through, in order, before those Assistant.ini did not
// make are left out.
std::vector<std::string> WizardSequenceNames(WizardControl control, WizardSpeed speed,
                                             int nbPlayers);

// The targets' checks of a captured code (their conversions): a code they change is refused.
struct WizardChecks {
  BindingConverter frontendKey, frontendJoystick;    // CheckHyperSpinKey / ...Joystick
  BindingConverter launcherKey, launcherJoystick;    // RocketLauncherKeyToValue / JoyToValue
  BindingConverter retroArchKey, retroArchJoystick;  // RetroArchKeyToValue / JoyToValue
  BindingConverter mameKey, mameJoystick;            // MameKeyToToken / MameJoyToToken
};

// The wizard's walk: which page shows, the page sequence and the history, the label under
// capture, and the capture rules. The window draws it and forwards clicks and ticks; it is
// installed on the capture route while the wizard is open.
class WizardModel : public CaptureWindow {
 public:
  enum class Shown { Control, Config, Picture };

  // host: the wizard's status label and the main window's joystick timer. clearKey starts as
  // the program's; the first label of the first frontend page may change it here, and the
  // apply hands it on.
  WizardModel(CaptureHost& host, HookBridge& hook, MessageBoxes& boxes, WizardChecks checks,
              WizardPages pages, int nbPlayers, bool remap, int clearKey);

  // "Suivant >>": NextPage, or in the finishing state false (the owner runs the apply).
  bool SuivantClick();
  void PrecedentClick();
  void NextPage();
  // A click on a label of the shown picture page.
  void StartCapture(int label);
  void StopCapture();
  // What the capture route delivers; true when a binding was set.
  bool KeyCaptured(int code) override;
  bool JoystickCaptured(const JoystickEvent& event) override;
  bool CapturingOwn() const override { return captureLabel_ >= 0; }

  // The choices, as the radio buttons hold them.
  WizardControl control = WizardControl::Borne;
  WizardSpeed speed = WizardSpeed::HyperRapide;

  // What the window draws.
  Shown shown() const { return shown_; }
  // The picture page shown, null on a choice page.
  WizardPage* page();
  bool finishing() const { return finishing_; }
  bool precedentEnabled() const { return history_.size() > 1; }
  bool illustrationVisible() const { return shown_ != Shown::Picture; }
  int captureLabel() const { return captureLabel_; }  // on the shown page, -1 for none
  const std::vector<std::string>& sequence() const { return sequence_; }
  int position() const { return position_; }
  int clearKey() const { return clearKey_; }
  WizardPages& pages() { return pages_; }
  const WizardPages& pages() const { return pages_; }

 private:
  // A history entry: a choice page, or a picture page by name.
  struct Entry {
    Shown shown;
    std::string name;
  };
  void ShowSequencePage();
  void CaptureNextBinding();
  void PushHistory();
  // The capture rules shared by keys and joysticks; true when a binding was set.
  bool Captured(int code, bool joystick);
  // The checks of the shown page; false when the capture is refused. May change code.
  bool Check(int& code, bool joystick, const BindingLabel& label);

  WizardChecks checks_;
  WizardPages pages_;
  int nbPlayers_;
  bool remap_;
  int clearKey_;
  Shown shown_ = Shown::Control;
  std::string pageName_;        // the picture page shown
  std::vector<Entry> history_;  // most recent first
  std::vector<std::string> sequence_;
  int position_ = 0;
  int nextLabel_ = 0;
  int captureLabel_ = -1;
  bool finishing_ = false;
};

}  // namespace stickwell
