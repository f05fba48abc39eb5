// The main window's environment as the window tests give it: the real Qt key source over the
// tests' layouts (keys sent to a window reach the capture as a user's would), and the tests' own
// message boxes, joysticks and registry.
#pragma once

#include <memory>
#include <vector>

#include "forms/main/umain.h"
#include "platform/qt/qt_key_source.h"

namespace stickwell::testing {

inline MainEnvironment TestMainEnvironment(const ProgramPaths& paths, MessageBoxes& boxes,
                                           JoystickBackend& joysticks, Registry& registry,
                                           KeyboardLayouts& layouts) {
  MainEnvironment env;
  env.paths = paths;
  env.boxes = &boxes;
  env.joystickBackend = &joysticks;
  env.registry = &registry;
  env.layouts = &layouts;
  env.keySources = [&layouts] {
    std::vector<std::unique_ptr<KeySource>> v;
    v.push_back(std::make_unique<QtKeySource>(layouts));
    return v;
  };
  return env;
}

}  // namespace stickwell::testing
