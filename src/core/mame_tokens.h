// MAME's text tokens for keys and joystick controls, both ways. What is written is what the
// MAME of the box reads (its own item names); what is read also takes the forms older
// versions of this program wrote.
#pragma once

#include <string>

#include "common/key_name_table.h"
#include "common/keyboard_layout.h"
#include "common/message_boxes.h"

namespace stickwell {

class MameTokens {
 public:
  MameTokens(const KeyNameTable& mameKeys, KeyboardLayouts& layouts, MessageBoxes& boxes);

  std::string MameKeyToToken(int& code);   // code set to 0 when refused
  std::string MameJoyToToken(int& code);   // code set to 0 when refused / not a joystick code
  int MameTokenToKey(std::string& token);  // empty/blank token becomes "NONE"
  int MameTokenToJoy(std::string& token);  // a non-JOYCODE_ token becomes "NONE"; gives 0

 private:
  std::string Refuse(int& code);

  const KeyNameTable& mameKeys_;
  KeyboardLayouts& layouts_;
  MessageBoxes& boxes_;
};

}  // namespace stickwell
