// The wizard's apply: from the bindings captured on the wizard's pages, every target is written
// in one pass through the tabs' own loads and saves (take labels false), so the same files are
// written in the same formats and backed up the same way: seven MAME systems (the layout systems
// copy into the games' cfg files), every RetroArch system, HyperSpin, then RocketLauncher.
#pragma once

#include <string>

#include "core/frontend_tab.h"
#include "core/mame_layout.h"
#include "core/mame_tab.h"
#include "core/mame_tokens.h"
#include "core/retroarch_tab.h"
#include "core/wizard.h"

namespace stickwell {

// The MAME systems the apply needs, as the MAME profile names them.
inline constexpr const char* kWizardMameDefault = "default";
inline constexpr const char* kWizardMameLayouts[] = {"default_6", "default_4", "default_3",
                                                     "default_2", "default_1"};
// The Neo-Geo driver system: the profile names it after MAME's source file (neogeo.cpp), which
// is how MAME's controller file matches it.
inline constexpr const char* kWizardMameNeoGeo = "neogeo";

// The main window's tabs and what they share.
struct WizardTargets {
  MameTab& mame;
  RetroArchTab& retroArch;
  FrontendTab& frontend;
  MameTokens& tokens;
  MessageBoxes& boxes;
  // The wizard's status label and hourglass; also the layout copy's progress while it runs.
  MameLayoutProgress& progress;
};

// ApplyWizard: the ten steps in order. The clear key the wizard holds becomes the program's
// before the frontend save writes it. False when it stopped (a required MAME system missing, a
// tab with no system to reload): the error was shown and the saves done before stay written.
bool ApplyWizard(const WizardPages& pages, WizardControl control, WizardSpeed speed, int nbPlayers,
                 int clearKey, WizardTargets& targets);

}  // namespace stickwell
