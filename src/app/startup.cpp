/*
 * Start-up choices kept out of the windows; the settings dialog runs only when SettingsAreValid
 * fails, through the || short circuit.
 */
#include "app/startup.h"

namespace stickwell {

StartWindow ChooseStartWindow(const std::vector<std::string>& args) {
  return !args.empty() && args[0] == "-remap" ? StartWindow::KeyMapper : StartWindow::Main;
}

bool EnsureSettings(const ProgramPaths& paths, const std::function<bool()>& showDialog) {
  return SettingsAreValid(paths) || showDialog();
}

}  // namespace stickwell
