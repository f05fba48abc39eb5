/*
 * Runs the -remap mode. It checks that a desktop exists, builds this platform's window service and
 * key sources, and refuses to start a second mapper. It then fills a MapperEnvironment for TFMap
 * and runs the Qt event loop until that window emits closed.
 */
#include "forms/mapper/run_mapper.h"

#include <QApplication>
#include <cstdio>

#include "common/ansi.h"
#include "forms/mapper/umap.h"
#include "platform/host_backends.h"

#ifdef _WIN32
#include "platform/win32/win32_key_hook.h"
#include "platform/win32/win32_window_service.h"
#else
#include "platform/x11/x11_key_source.h"
#include "platform/x11/x11_window_service.h"
#endif

namespace stickwell {

bool KeyMapperCanStart() {
#ifdef _WIN32
  return true;
#else
  // Without an X display no window or message box can appear, so the reason goes to the error
  // output.
  if (X11WindowService::DisplayAvailable()) return true;
  std::fputs("Stickwell -remap : pas d'affichage X (DISPLAY), le key mapper ne peut pas tourner.\n",
             stderr);
  return false;
#endif
}

int RunKeyMapper(QApplication& app, const ProgramPaths& paths, MessageBoxes& boxes) {
  // The window is never shown; the tray menu and the message boxes are no reason to end.
  QApplication::setQuitOnLastWindowClosed(false);

  HostBackends host;
#ifdef _WIN32
  Win32WindowService windows;
  auto keySources = [] {
    std::vector<std::unique_ptr<KeySource>> sources;
    sources.push_back(std::make_unique<Win32KeyHook>());
    return sources;
  };
#else
  // The lambda keeps a reference to the layouts owned by host; host lives until app.exec returns
  // inside this function, so the reference stays valid whenever TFMap calls keySources.
  KeyboardLayouts& layouts = host.layouts();
  X11WindowService windows(layouts);
  windows.Open();
  auto keySources = [&layouts] {
    std::vector<std::unique_ptr<KeySource>> sources;
    sources.push_back(std::make_unique<X11KeySource>(layouts));
    return sources;
  };
#endif
  // Two mappers would send every key twice.
  if (!windows.ClaimMapperInstance()) {
    boxes.Information(paths.programName + Ansi(" -remap est déjà lancé."));
    return 0;
  }

  MapperEnvironment env;
  env.paths = paths;
  env.boxes = &boxes;
  env.joystickBackend = &host.joysticks();
  env.registry = &host.registry();
  env.windows = &windows;
  env.keySources = keySources;
#ifndef _WIN32
  // On X11 the key source runs only while the frontend is in front.
  env.keysOnlyWhileActive = true;
#endif
  TFMap window(env);
  // LoadMapping refused to run: exit with 0 without entering the event loop.
  if (window.Ending()) return 0;
  // Queued, so quit is handled by the event loop after closeEvent has released the keys and
  // returned.
  QObject::connect(&window, &TFMap::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  return app.exec();
}

}  // namespace stickwell
