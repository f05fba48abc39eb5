/*
 * Starts the program. The arguments pick the main window or the key mapper, and the settings are
 * checked and, if not valid, asked for in TFConfig before anything else runs. Then either the key
 * mapper runs, or TFMain is built from a MainEnvironment that points into objects living in this
 * stack frame.
 */
#include <QApplication>
#include <cstdio>

#include "app/startup.h"
#include "app/uconfig.h"
#include "common/files.h"
#include "common/program_settings.h"
#include "forms/main/umain.h"
#include "forms/mapper/run_mapper.h"
#include "platform/host_backends.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_key_source.h"
#include "platform/qt/qt_message_boxes.h"

#ifdef _WIN32
#include "platform/win32/win32_key_hook.h"
#endif

using namespace stickwell;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Without a display Qt could only abort.
  if (ChooseStartWindow(args) == StartWindow::KeyMapper && !KeyMapperCanStart()) return 1;
  QApplication app(argc, argv);
  SetUpQtEnvironment(app);

  ProgramPaths paths =
      ProgramPaths::ForThisHost(WindowsPath(QCoreApplication::applicationFilePath().toStdString()));
  SeedSettingsDir(paths);
  QtMessageBoxes boxes;
  bool ok = EnsureSettings(paths, [&] {
    TFConfig dialog(paths, boxes);
    return dialog.exec() == QDialog::Accepted;
  });
  // A dialog closed without OK ends the program quietly with 0.
  if (!ok) return 0;

  if (ChooseStartWindow(args) == StartWindow::KeyMapper) return RunKeyMapper(app, paths, boxes);

  // env keeps raw pointers into host, boxes and layouts; they are declared before window, so they
  // are destroyed after it.
  HostBackends host;
  KeyboardLayouts& layouts = host.layouts();
  MainEnvironment env;
  env.paths = paths;
  env.boxes = &boxes;
  env.joystickBackend = &host.joysticks();
  env.registry = &host.registry();
  env.recordJoystickModels = HostBackends::kRecordsJoystickModels;
  env.layouts = &layouts;
  env.keySources = [&layouts] {
    std::vector<std::unique_ptr<KeySource>> sources;
    sources.push_back(std::make_unique<QtKeySource>(layouts));
#ifdef _WIN32
    sources.push_back(std::make_unique<Win32KeyHook>());
#endif
    return sources;
  };
  TFMain window(env);
  boxes.SetParent(&window);
  window.show();
  return app.exec();
}
