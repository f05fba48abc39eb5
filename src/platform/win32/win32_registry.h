// HKEY_CURRENT_USER, 64-bit view.
#pragma once

#include <string>

#include "common/registry.h"

namespace stickwell {

class Win32Registry : public Registry {
 public:
  // base: a key of HKEY_CURRENT_USER under which every key path is taken; empty for the
  // user's registry itself (tests give a key of their own, so they never touch the real one).
  explicit Win32Registry(std::string base = {});

  bool KeyExists(std::string_view keyPath) override;
  std::optional<RegValue> Read(std::string_view keyPath, std::string_view valueName) override;
  void Write(std::string_view keyPath, std::string_view valueName, const RegValue& value) override;
  std::vector<std::string> SubKeys(std::string_view keyPath) override;

 private:
  std::wstring Path(std::string_view keyPath) const;
  std::string base_;
};

}  // namespace stickwell
