// The live-object counter: every working object of the main window, its tabs, the wizard and
// the dialogs counts itself while it lives, so the window can check at close that all went.
#pragma once

namespace stickwell {

int& LiveObjects();

class Counted {
 public:
  Counted() { ++LiveObjects(); }
  Counted(const Counted&) { ++LiveObjects(); }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --LiveObjects(); }
};

}  // namespace stickwell
