// A Qt key event as a Windows virtual-key code of the user's layout.
#pragma once

#include "common/keyboard_layout.h"

class QKeyEvent;

namespace stickwell {

// Windows: the event's own virtual key. Elsewhere: the native scan code through the current
// layout, so a key keeps its left/right identity; events with no native code (synthesised
// ones) fall back on Qt's key. 0 when the key has no code.
int VirtualKeyFromKeyEvent(const QKeyEvent& event, KeyboardLayouts& layouts);
// Qt's key to a virtual-key code, for events that carry no native code.
int VirtualKeyFromQtKey(int qtKey, bool keypad);

}  // namespace stickwell
