// The program entry's decisions, kept apart from the windows so they can be tested.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/program_settings.h"

namespace stickwell {

enum class StartWindow { Main, KeyMapper };

// args are the command-line arguments after the program's name. Only an exact first
// "-remap" chooses the key mapper.
StartWindow ChooseStartWindow(const std::vector<std::string>& args);

// True when the settings are valid; otherwise shows the settings dialog (showDialog answers
// whether it closed with OK) and returns that.
bool EnsureSettings(const ProgramPaths& paths, const std::function<bool()>& showDialog);

}  // namespace stickwell
