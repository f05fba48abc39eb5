// Windows: the system's own layouts through MapVirtualKeyEx.
#pragma once

#include "common/keyboard_layout.h"

namespace stickwell {

class Win32KeyboardLayouts : public KeyboardLayouts {
 public:
  const KeyboardLayout& Reference() override;
  const KeyboardLayout& Current() override;
};

}  // namespace stickwell
