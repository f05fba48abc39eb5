/*
 * Maps Qt key events to Windows virtual-key codes. VirtualKeyFromKeyEvent first tries the native
 * code: the event's own virtual key on Windows, or the scan code through the current layout
 * elsewhere. Only when that fails does it call VirtualKeyFromQtKey, which maps Qt's key values by
 * ranges and a table.
 */
#include "platform/qt/key_event.h"

#include <QKeyEvent>

namespace stickwell {

int VirtualKeyFromQtKey(int key, bool keypad) {
  // Keypad keys are checked first so they get their own codes, not those of the main row: keypad 5
  // gives 96 + 5 = 101, while plain 5 gives '5', that is 53.
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk:
        return 106;
      case Qt::Key_Plus:
        return 107;
      case Qt::Key_Minus:
        return 109;
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return 110;
      case Qt::Key_Slash:
        return 111;
      case Qt::Key_Enter:
        return 13;
      default:
        break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  // Letters and digits map to their ASCII capitals and characters, and function keys to
  // consecutive codes: F1 gives 112, F12 gives 123.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_Print:
      return 44;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_NumLock:
      return 144;
    case Qt::Key_ScrollLock:
      return 145;
    case Qt::Key_Shift:
      return 160;
    case Qt::Key_Control:
      return 162;
    case Qt::Key_Alt:
      return 164;
    case Qt::Key_AltGr:
      return 165;
    case Qt::Key_Meta:
      return 91;
    case Qt::Key_Menu:
      return 93;
    case Qt::Key_Clear:
      return 12;
    default:
      // 0 means the key has no code; QtKeySource ignores such events.
      return 0;
  }
}

int VirtualKeyFromKeyEvent(const QKeyEvent& event, KeyboardLayouts& layouts) {
#ifdef Q_OS_WIN
  (void)layouts;
  if (event.nativeVirtualKey() != 0) return static_cast<int>(event.nativeVirtualKey());
#else
  // X key codes on evdev are the Linux input codes plus 8.
  if (event.nativeScanCode() > 8) {
    int scan = ScanFromLinuxKeycode(static_cast<int>(event.nativeScanCode()) - 8);
    if (int vk = layouts.Current().ScanToVk(scan)) return vk;
  }
#endif
  return VirtualKeyFromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

}  // namespace stickwell
