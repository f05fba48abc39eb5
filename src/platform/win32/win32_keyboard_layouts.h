// Windows: the system's own layouts through MapVirtualKeyEx.
#pragma once

#include <memory>
#include <string_view>

#include "common/keyboard_layout.h"

namespace stickwell {

// One layout of the system by its identifier ("0000040C" for French (France)); nothing when
// the system cannot give that one (Wine answers every request with the layout it runs with).
// A layout the system had to load for us is unloaded with the object.
std::unique_ptr<KeyboardLayout> SystemKeyboardLayout(std::string_view id);

class Win32KeyboardLayouts : public KeyboardLayouts {
 public:
  Win32KeyboardLayouts();
  ~Win32KeyboardLayouts() override;
  // French (France) as the system has it, else the shipped French table.
  const KeyboardLayout& Reference() override;
  // The layout the user types with now.
  const KeyboardLayout& Current() override;
  // Whether the reference is the system's own French layout.
  bool SystemReference() const { return systemFrench_ != nullptr; }

 private:
  std::unique_ptr<KeyboardLayout> systemFrench_;
  std::unique_ptr<KeyboardLayout> current_;
};

}  // namespace stickwell
