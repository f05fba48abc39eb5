// A label of the controller picture: where it stands, the function it binds and the binding
// it shows. The tabs, the wizard's pages and the capture all work on it.
#pragma once

#include <string>

#include "core/target_profile.h"

namespace stickwell {

enum class LabelColor { ButtonFace, Lime, Yellow };

struct BindingLabel {
  LabelRect rect;
  std::string functionName;  // with the player number put in
  int player = 0;            // 0-based
  int tag = 0;               // InputCode of the binding
  std::string caption;
  std::string hint;
  LabelColor color = LabelColor::ButtonFace;
  bool visible = false;
  bool pending = false;  // a wizard label not captured yet: grey italic
};

}  // namespace stickwell
