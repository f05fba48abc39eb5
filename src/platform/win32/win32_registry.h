// HKEY_CURRENT_USER, 64-bit view.
#pragma once

#include "common/registry.h"

namespace stickwell {

class Win32Registry : public Registry {
 public:
  bool KeyExists(std::string_view keyPath) override;
  std::optional<RegValue> Read(std::string_view keyPath, std::string_view valueName) override;
  void Write(std::string_view keyPath, std::string_view valueName, const RegValue& value) override;
  std::vector<std::string> SubKeys(std::string_view keyPath) override;
};

}  // namespace stickwell
