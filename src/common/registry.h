// The registry, HKEY_CURRENT_USER: controller models and their identifiers. Windows has its own;
// elsewhere a small store file keeps the same keys and typed values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stickwell {

enum class RegType { Text, Dword, Binary, Other };

struct RegValue {
  RegType type = RegType::Other;
  std::string text;                 // Text
  std::uint32_t dword = 0;          // Dword
  std::vector<std::uint8_t> bytes;  // Binary

  static RegValue Text(std::string s) { return {RegType::Text, std::move(s), 0, {}}; }
  static RegValue Dword(std::uint32_t d) { return {RegType::Dword, {}, d, {}}; }
  static RegValue Binary(std::vector<std::uint8_t> b) {
    return {RegType::Binary, {}, 0, std::move(b)};
  }
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Key paths are under HKEY_CURRENT_USER, backslash-separated, a leading backslash allowed,
  // compared without regard to case.
  virtual bool KeyExists(std::string_view keyPath) = 0;
  // Nothing when the key or the value is missing.
  virtual std::optional<RegValue> Read(std::string_view keyPath, std::string_view valueName) = 0;
  // Creates the key when missing; throws std::runtime_error with a clear message on failure.
  virtual void Write(std::string_view keyPath, std::string_view valueName,
                     const RegValue& value) = 0;
  // Names of the direct sub-keys, in the store's order.
  virtual std::vector<std::string> SubKeys(std::string_view keyPath) = 0;
};

// A text value as it reads, a DWORD in decimal, a binary value's first four bytes read as a
// little-endian integer in decimal; anything else, or nothing, the empty text.
std::string RegistryValueAsText(const std::optional<RegValue>& value);
// The value as text; empty when the key cannot be opened.
std::string ReadRegistryText(Registry& registry, std::string_view keyPath,
                             std::string_view valueName);
// A 4-byte binary value: the number, then three zero bytes.
void WriteRegistryByte(Registry& registry, std::string_view keyPath, std::string_view valueName,
                       std::uint8_t number);

}  // namespace stickwell
