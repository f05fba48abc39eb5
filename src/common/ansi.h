// Source files are UTF-8; the program's texts are Windows-1252 bytes. Ansi("Développé")
// gives the bytes core works with.
#pragma once

#include <string>
#include <string_view>

#include "common/text.h"

namespace stickwell {
inline std::string Ansi(std::string_view utf8) {
  return Utf8ToCp1252(utf8);
}
}  // namespace stickwell
