#include "platform/x11/x11_keyboard_layouts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace stickwell {

namespace {

Display* SharedDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

std::string FirstOfList(const std::string& list) {
  return list.substr(0, list.find(','));
}

}  // namespace

XkbNames ReadXkbNames() {
  XkbNames names;
  Display* d = SharedDisplay();
  if (!d) return names;
  Atom prop = XInternAtom(d, "_XKB_RULES_NAMES", True);
  if (prop == None) return names;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), prop, 0, 1024, False, XA_STRING, &type, &format,
                         &count, &after, &data) != Success ||
      !data)
    return names;
  // rules, model, layout, variant, options: NUL-separated.
  std::vector<std::string> fields;
  std::string cur;
  for (unsigned long i = 0; i < count; ++i) {
    if (data[i] == 0) {
      fields.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  fields.push_back(cur);
  XFree(data);
  if (fields.size() > 2) names.layout = FirstOfList(fields[2]);
  if (fields.size() > 3) names.variant = FirstOfList(fields[3]);
  return names;
}

const KeyboardLayout& X11KeyboardLayouts::Reference() {
  return ShippedLayout(LayoutId::French);
}

const KeyboardLayout& X11KeyboardLayouts::Current() {
  XkbNames names = ReadXkbNames();
  return ShippedLayout(LayoutFromXkbName(names.layout, names.variant).value_or(LayoutId::US));
}

}  // namespace stickwell
