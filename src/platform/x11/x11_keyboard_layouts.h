// The user's keyboard layout on X11: the shipped table chosen from the X server's keyboard
// configuration (its layout name), US when the name is unknown or there is no server.
#pragma once

#include <string>

#include "common/keyboard_layout.h"

namespace stickwell {

struct XkbNames {
  std::string layout;   // first layout of the list, e.g. "fr"
  std::string variant;  // its variant, may be empty
};
// Read from the root window's _XKB_RULES_NAMES; empty when there is no server or no property.
XkbNames ReadXkbNames();

class X11KeyboardLayouts : public KeyboardLayouts {
 public:
  const KeyboardLayout& Reference() override;
  // Asked of the server each time: the user may switch layouts while the program runs.
  const KeyboardLayout& Current() override;
};

}  // namespace stickwell
