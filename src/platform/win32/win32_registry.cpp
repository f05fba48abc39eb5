#include "platform/win32/win32_registry.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/ansi.h"
#include "common/win32_text.h"

namespace stickwell {

namespace {

std::string_view WithoutLeadingBackslashes(std::string_view k) {
  while (!k.empty() && k.front() == '\\') k.remove_prefix(1);
  return k;
}

struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

}  // namespace

Win32Registry::Win32Registry(std::string base) : base_(WithoutLeadingBackslashes(base)) {}

// Names go through the wide-character API in the program's code page, whatever the system's.
std::wstring Win32Registry::Path(std::string_view keyPath) const {
  std::string_view k = WithoutLeadingBackslashes(keyPath);
  if (base_.empty()) return Cp1252ToWide(k);
  if (k.empty()) return Cp1252ToWide(base_);
  return Cp1252ToWide(base_ + "\\" + std::string(k));
}

namespace {

bool Open(const std::wstring& path, REGSAM access, Key& key) {
  return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access | KEY_WOW64_64KEY, &key.h) ==
         ERROR_SUCCESS;
}

}  // namespace

bool Win32Registry::KeyExists(std::string_view keyPath) {
  Key k;
  return Open(Path(keyPath), KEY_READ, k);
}

std::optional<RegValue> Win32Registry::Read(std::string_view keyPath, std::string_view valueName) {
  Key k;
  if (!Open(Path(keyPath), KEY_READ, k)) return std::nullopt;
  std::wstring name = Cp1252ToWide(valueName);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(k.h, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  std::vector<std::uint8_t> data(size);
  if (RegQueryValueExW(k.h, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size);
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::wstring text(data.size() / sizeof(wchar_t), L'\0');
      if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
      return RegValue::Text(WideToCp1252(text.substr(0, text.find(L'\0'))));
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
  if (RegCreateKeyExW(HKEY_CURRENT_USER, Path(keyPath).c_str(), 0, nullptr, 0,
                      KEY_WRITE | KEY_WOW64_64KEY, nullptr, &k.h, nullptr) != ERROR_SUCCESS)
    throw std::runtime_error(Ansi("Impossible d'ouvrir la clé ") + std::string(keyPath));
  std::wstring name = Cp1252ToWide(valueName);
  LONG rc = ERROR_INVALID_PARAMETER;
  switch (value.type) {
    case RegType::Text: {
      std::wstring text = Cp1252ToWide(value.text);
      rc = RegSetValueExW(k.h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
      break;
    }
    case RegType::Dword: {
      BYTE bytes[4];
      for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(value.dword >> (8 * i));
      rc = RegSetValueExW(k.h, name.c_str(), 0, REG_DWORD, bytes, sizeof bytes);
      break;
    }
    case RegType::Binary:
      rc = RegSetValueExW(k.h, name.c_str(), 0, REG_BINARY, value.bytes.data(),
                          static_cast<DWORD>(value.bytes.size()));
      break;
    default:
      break;
  }
  if (rc != ERROR_SUCCESS)
    throw std::runtime_error(Ansi("Impossible d'écrire la valeur ") + std::string(valueName) +
                             " de " + std::string(keyPath));
}

std::vector<std::string> Win32Registry::SubKeys(std::string_view keyPath) {
  std::vector<std::string> out;
  Key k;
  if (!Open(Path(keyPath), KEY_READ, k)) return out;
  wchar_t name[256];  // the longest key name the registry takes, and its NUL
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name / sizeof name[0];
    if (RegEnumKeyExW(k.h, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    out.push_back(WideToCp1252(std::wstring_view(name, len)));
  }
  return out;
}

}  // namespace stickwell
