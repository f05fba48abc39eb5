// The Frontend tab's HyperSpin save on a copy of the sample box, remap mode with the start-up
// entries: Settings.ini, both launcher files and ProgramIni.
#include <benchmark/benchmark.h>

#include "common/hook_bridge.h"
#include "common/joystick.h"
#include "common/key_name_table.h"
#include "core/capture.h"
#include "core/frontend_tab.h"
#include "fake_capture_host.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

using namespace stickwell;

namespace {

void BM_HyperSpinSave(benchmark::State& state) {
  testing::TempDrives drives;
  drives.CopySampleBox('d');
  std::string program =
      drives.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\n");
  ProgramPaths paths = ProgramPaths::FromProgramFile(program);
  ProgramSettings settings = ProgramSettings::Load(paths);
  KeyNameTables tables = LoadKeyNameTables(paths.settingsDir);
  testing::ScriptedMessageBoxes boxes;
  testing::FakeCaptureHost host;
  HookBridge hook;
  JoystickList joysticks;
  CaptureController capture(host, settings.escKey);
  TabContext ctx{paths, settings, tables, boxes, capture, hook, joysticks};
  TargetProfile profile(paths.settingsDir + "HyperSpin.ini");
  FrontendTab tab(ctx, profile);
  tab.FillSystemList();
  int round = 0;
  for (auto _ : state) {
    // A different key each round, so every save changes the files.
    tab.labels[1].tag = 65 + round++ % 26;
    if (!tab.Save(true)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_HyperSpinSave)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
