/*
 * Keeps registry keys and values in an INI file. Each key path is a section name, and each value
 * is stored as typed text that EncodeRegValue writes and DecodeRegValue reads back. Every call
 * opens the file anew through IniFile, so nothing is cached between calls. Sub-keys exist only as
 * sections whose names extend the parent path after a backslash, so a parent may have no section
 * of its own. Before each write, Write creates the folder and sets aside a file that holds a NUL
 * byte.
 */
#include "platform/posix/file_registry.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/ansi.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/program_settings.h"
#include "common/text.h"
#include "common/winpath.h"

namespace stickwell {

namespace {

// "\Software\X\" and "Software\X" name the same section.
std::string Normalise(std::string_view keyPath) {
  std::string k(keyPath);
  while (!k.empty() && k.front() == '\\') k.erase(0, 1);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  return k;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerChar(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string FileRegistry::DefaultStorePath() {
  return UserStateDir() + "registry.ini";
}

std::string EncodeRegValue(const RegValue& v) {
  switch (v.type) {
    case RegType::Text:
      return "sz:" + v.text;
    case RegType::Dword: {
      char buf[16];
      // For example, 255 gives "dword:000000ff": 6 + 8 characters plus the terminator fit the
      // 16-byte buffer.
      std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
      return buf;
    }
    case RegType::Binary: {
      std::string out = "hex:";
      char buf[4];
      for (size_t i = 0; i < v.bytes.size(); ++i) {
        // Bytes are joined by commas: {1, 171} gives "hex:01,ab", and no bytes gives "hex:".
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.bytes[i]);
        out += buf;
      }
      return out;
    }
    default:
      // The empty text matches none of the prefixes, so DecodeRegValue refuses it.
      return {};
  }
}

std::optional<RegValue> DecodeRegValue(std::string_view text) {
  if (text.substr(0, 3) == "sz:") return RegValue::Text(std::string(text.substr(3)));
  if (text.substr(0, 6) == "dword:") {
    std::string_view hex = text.substr(6);
    // More than eight digits would not fit 32 bits, so the text is refused, as is "dword:" with no
    // digits.
    if (hex.empty() || hex.size() > 8) return std::nullopt;
    std::uint32_t d = 0;
    for (char c : hex) {
      int h = HexDigit(c);
      if (h < 0) return std::nullopt;
      d = d << 4 | static_cast<std::uint32_t>(h);
    }
    return RegValue::Dword(d);
  }
  if (text.substr(0, 4) == "hex:") {
    std::vector<std::uint8_t> bytes;
    std::string_view rest = text.substr(4);
    while (!rest.empty()) {
      // Each byte takes exactly two digits. "1" or "01;ab" is refused, while "01," is accepted
      // because the loop ends once the trailing comma is removed.
      if (rest.size() < 2) return std::nullopt;
      int hi = HexDigit(rest[0]), lo = HexDigit(rest[1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
      rest.remove_prefix(2);
      if (!rest.empty()) {
        if (rest[0] != ',') return std::nullopt;
        rest.remove_prefix(1);
      }
    }
    return RegValue::Binary(std::move(bytes));
  }
  return std::nullopt;
}

bool FileRegistry::KeyExists(std::string_view keyPath) {
  std::string key = Normalise(keyPath);
  IniFile ini(path_);
  if (ini.SectionExists(key)) return true;
  // A key exists when one of its sub-keys does.
  for (const std::string& s : ini.ReadSections())
    if (s.size() > key.size() && s[key.size()] == '\\' && SameText(s.substr(0, key.size()), key))
      return true;
  return false;
}

std::optional<RegValue> FileRegistry::Read(std::string_view keyPath, std::string_view valueName) {
  IniFile ini(path_);
  std::string key = Normalise(keyPath);
  if (!ini.ValueExists(key, valueName)) return std::nullopt;
  std::optional<RegValue> v = DecodeRegValue(ini.ReadString(key, valueName, ""));
  // A value the store cannot read is there, but of no type the program knows.
  return v ? v : std::optional<RegValue>(RegValue{});
}

void FileRegistry::SetAsideIfCorrupt() {
  if (!FileExists(path_)) return;
  std::string data = ReadWholeFile(path_);
  // A NUL byte marks the file as not text: it is copied to path_ + ".bad" and deleted, so the next
  // write creates a fresh file.
  if (data.find('\0') == std::string::npos) return;
  CopyFileTo(path_, path_ + ".bad", true);
  DeleteFileAt(path_);
}

void FileRegistry::Write(std::string_view keyPath, std::string_view valueName,
                         const RegValue& value) {
  try {
    ForceDirectories(ExtractFilePath(path_));
    SetAsideIfCorrupt();
    IniFile(path_).WriteString(Normalise(keyPath), valueName, EncodeRegValue(value));
  } catch (const FileError& e) {
    // Only FileError is turned into runtime_error, carrying the path and the reason; any other
    // exception passes through unchanged.
    throw std::runtime_error(Ansi("Impossible d'écrire dans le registre ") + e.path() + " : " +
                             e.reason());
  }
}

std::vector<std::string> FileRegistry::SubKeys(std::string_view keyPath) {
  std::string key = Normalise(keyPath);
  std::vector<std::string> out;
  for (const std::string& s : IniFile(path_).ReadSections()) {
    // Only the first name after the key is kept, with case ignored. With key "A", the sections
    // "A\B\C" and "A\b" give just {"B"}.
    if (s.size() <= key.size() + 1 || s[key.size()] != '\\' ||
        !SameText(s.substr(0, key.size()), key))
      continue;
    std::string child = s.substr(key.size() + 1);
    child = child.substr(0, child.find('\\'));
    bool seen = false;
    for (const std::string& o : out) seen = seen || SameText(o, child);
    if (!seen) out.push_back(child);
  }
  return out;
}

}  // namespace stickwell
