#include "platform/win32/win32_registry.h"

#include <windows.h>

#include <stdexcept>

#include "common/ansi.h"

namespace stickwell {

namespace {

std::string Path(std::string_view keyPath) {
  std::string k(keyPath);
  while (!k.empty() && k.front() == '\\') k.erase(0, 1);
  return k;
}

struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

bool Open(std::string_view keyPath, REGSAM access, Key& key) {
  return RegOpenKeyExA(HKEY_CURRENT_USER, Path(keyPath).c_str(), 0, access | KEY_WOW64_64KEY,
                       &key.h) == ERROR_SUCCESS;
}

}  // namespace

bool Win32Registry::KeyExists(std::string_view keyPath) {
  Key k;
  return Open(keyPath, KEY_READ, k);
}

std::optional<RegValue> Win32Registry::Read(std::string_view keyPath, std::string_view valueName) {
  Key k;
  if (!Open(keyPath, KEY_READ, k)) return std::nullopt;
  DWORD type = 0, size = 0;
  std::string name(valueName);
  if (RegQueryValueExA(k.h, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  std::vector<std::uint8_t> data(size);
  if (RegQueryValueExA(k.h, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size);
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::string text(data.begin(), data.end());
      return RegValue::Text(text.substr(0, text.find('\0')));
    }
    case REG_DWORD: {
      std::uint32_t d = 0;
      for (size_t i = 0; i < 4 && i < data.size(); ++i) d |= std::uint32_t(data[i]) << (8 * i);
      return RegValue::Dword(d);
    }
    case REG_BINARY:
      return RegValue::Binary(std::move(data));
    default:
      return RegValue{};
  }
}

void Win32Registry::Write(std::string_view keyPath, std::string_view valueName,
                          const RegValue& value) {
  Key k;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, Path(keyPath).c_str(), 0, nullptr, 0,
                      KEY_WRITE | KEY_WOW64_64KEY, nullptr, &k.h, nullptr) != ERROR_SUCCESS)
    throw std::runtime_error(Ansi("Impossible d'ouvrir la clé ") + std::string(keyPath));
  std::string name(valueName);
  LONG rc = ERROR_INVALID_PARAMETER;
  switch (value.type) {
    case RegType::Text:
      rc = RegSetValueExA(k.h, name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.text.c_str()),
                          static_cast<DWORD>(value.text.size() + 1));
      break;
    case RegType::Dword:
      rc = RegSetValueExA(k.h, name.c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&value.dword), sizeof value.dword);
      break;
    case RegType::Binary:
      rc = RegSetValueExA(k.h, name.c_str(), 0, REG_BINARY, value.bytes.data(),
                          static_cast<DWORD>(value.bytes.size()));
      break;
    default:
      break;
  }
  if (rc != ERROR_SUCCESS)
    throw std::runtime_error(Ansi("Impossible d'écrire la valeur ") + name + " de " +
                             std::string(keyPath));
}

std::vector<std::string> Win32Registry::SubKeys(std::string_view keyPath) {
  std::vector<std::string> out;
  Key k;
  if (!Open(keyPath, KEY_READ, k)) return out;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(k.h, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    out.emplace_back(name, len);
  }
  return out;
}

}  // namespace stickwell
