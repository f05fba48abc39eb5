// Start-up of the main window on a copy of the sample box, against a bare Qt window, both
// measured in the same run (median of several): from nothing to the window shown and exposed.
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/keyboard_layout.h"
#include "forms/main/umain.h"
#include "platform/posix/file_registry.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_key_source.h"
#include "platform/qt/qt_message_boxes.h"
#include "platform/sdl/sdl_joysticks.h"
#include "temp_drives.h"

using namespace stickwell;
using Clock = std::chrono::steady_clock;

namespace {
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpQtEnvironment(app);
  testing::TempDrives drives;
  drives.CopySampleBox('d');
  ProgramPaths paths = ProgramPaths::FromProgramFile(
      drives.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\n"));
  QtMessageBoxes boxes;
  ShippedLayouts layouts(LayoutId::French);
  FileRegistry registry(paths.settingsDir + "registry.ini");
  const int runs = 9;
  std::vector<double> bare, main;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    {
      QMainWindow w;
      w.setFixedSize(600, 440);
      w.show();
      if (!QTest::qWaitForWindowExposed(&w)) return 1;
    }
    bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

    t0 = Clock::now();
    {
      SdlJoystickBackend sdl;
      MainEnvironment env;
      env.paths = paths;
      env.boxes = &boxes;
      env.joystickBackend = &sdl;
      env.registry = &registry;
      env.layouts = &layouts;
      env.keySources = [&layouts] {
        std::vector<std::unique_ptr<KeySource>> v;
        v.push_back(std::make_unique<QtKeySource>(layouts));
        return v;
      };
      TFMain w(env);
      w.show();
      if (!QTest::qWaitForWindowExposed(&w)) return 1;
      main.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
  }
  std::printf("bare Qt window: median %.1f ms\nmain window:    median %.1f ms (%d runs each)\n",
              Median(bare), Median(main), runs);
  return 0;
}
