/*
 * Turns typed registry values into text, and writes a small number as a 4-byte binary value,
 * through the Registry interface.
 */
#include "common/registry.h"

namespace stickwell {

std::string RegistryValueAsText(const std::optional<RegValue>& value) {
  if (!value) return {};
  switch (value->type) {
    case RegType::Text:
      return value->text;
    case RegType::Dword:
      return std::to_string(value->dword);
    case RegType::Binary: {
      std::uint32_t n = 0;
      // Little-endian, at most four bytes, with missing bytes read as zero: {0x01, 0x02} gives
      // 513.
      for (size_t i = 0; i < 4 && i < value->bytes.size(); ++i)
        n |= static_cast<std::uint32_t>(value->bytes[i]) << (8 * i);
      // The signed cast makes a set top bit negative: four 0xFF bytes give "-1".
      return std::to_string(static_cast<std::int32_t>(n));
    }
    default:
      return {};
  }
}

std::string ReadRegistryText(Registry& registry, std::string_view keyPath,
                             std::string_view valueName) {
  if (!registry.KeyExists(keyPath)) return {};
  return RegistryValueAsText(registry.Read(keyPath, valueName));
}

void WriteRegistryByte(Registry& registry, std::string_view keyPath, std::string_view valueName,
                       std::uint8_t number) {
  // This reads back through RegistryValueAsText as the number itself: 7 gives "7".
  registry.Write(keyPath, valueName, RegValue::Binary({number, 0, 0, 0}));
}

}  // namespace stickwell
