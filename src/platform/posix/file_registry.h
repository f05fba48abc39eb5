// The registry on systems without one: an INI file in the user's configuration folder,
// one section per key, typed values ("sz:", "dword:", "hex:").
#pragma once

#include <string>

#include "common/registry.h"

namespace stickwell {

class FileRegistry : public Registry {
 public:
  // storePath: a Windows path (see WindowsPath).
  explicit FileRegistry(std::string storePath) : path_(std::move(storePath)) {}
  // registry.ini in the folder of the program's own state (UserStateDir).
  static std::string DefaultStorePath();

  bool KeyExists(std::string_view keyPath) override;
  std::optional<RegValue> Read(std::string_view keyPath, std::string_view valueName) override;
  void Write(std::string_view keyPath, std::string_view valueName, const RegValue& value) override;
  std::vector<std::string> SubKeys(std::string_view keyPath) override;

 private:
  // A store that is not text at all is set aside (".bad") so the next write starts clean.
  void SetAsideIfCorrupt();
  std::string path_;
};

// The typed text of a value in the store, and back (nothing when it cannot be read).
std::string EncodeRegValue(const RegValue& value);
std::optional<RegValue> DecodeRegValue(std::string_view text);

}  // namespace stickwell
