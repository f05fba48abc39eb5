// The -remap mode: the key mapper with this platform's joysticks, keys and windows.
#pragma once

#include "common/message_boxes.h"
#include "common/program_settings.h"

class QApplication;

namespace stickwell {

// Checked before the application starts: false (with a line on the error output) when the
// mapper has no desktop to work on (no X display).
bool KeyMapperCanStart();

// Runs the mapper until it closes; the program's exit code.
int RunKeyMapper(QApplication& app, const ProgramPaths& paths, MessageBoxes& boxes);

}  // namespace stickwell
