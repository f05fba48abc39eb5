// What a tab needs, as the main window holds it: the program's paths and settings, the key
// tables, the message boxes, a capture host, the hook, the joysticks, the shipped keyboard
// layouts, the capture and the TabContext over them (TabParts), on drives of its own
// (TabFixture). A test fixture derives from TabFixture beside ::testing::Test and fills
// paths_, settings_ and tables_ in its SetUp, most often through LoadProgram; a benchmark
// makes TabParts on the drives it has laid out.
#pragma once

#include <string>

#include "common/hook_bridge.h"
#include "common/joystick.h"
#include "common/key_name_table.h"
#include "common/keyboard_layout.h"
#include "common/program_settings.h"
#include "core/capture.h"
#include "core/target_tab.h"
#include "fake_capture_host.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell::testing {

struct TabParts {
  // The paths, settings and key tables of a program file installed on the drives.
  void LoadProgram(const std::string& programFile) {
    paths_ = ProgramPaths::FromProgramFile(programFile);
    tables_ = LoadKeyNameTables(paths_.settingsDir);
    settings_ = ProgramSettings::Load(paths_);
  }
  // Captures a key into a label of the tab, as the hook hands it over.
  bool CaptureKey(TargetTab& tab, int label, int code) {
    capture_.StartBindingCapture(tab, label);
    return tab.KeyCaptured(code);
  }

  ProgramPaths paths_;
  ProgramSettings settings_;
  KeyNameTables tables_;
  ScriptedMessageBoxes boxes_;
  FakeCaptureHost captureHost_;
  HookBridge hook_;
  JoystickList joysticks_;
  ShippedLayouts layouts_{LayoutId::French};
  CaptureController capture_{captureHost_, settings_.escKey};
  TabContext ctx_{paths_, settings_, tables_, boxes_, capture_, hook_, joysticks_};
};

// The drives come first and go last.
struct TabDrives {
  TempDrives drives_;
};

class TabFixture : protected TabDrives, protected TabParts {};

}  // namespace stickwell::testing
