// INI files with the semantics of the Windows profile-string functions: names compared
// without regard to case and trimmed, values trimmed and unquoted on read, the first of
// duplicates wins, and a write changes only the line it must. Every write reaches the disk
// atomically. Parsed files are cached and re-read only when the file changes on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stickwell {

class IniFile {
 public:
  explicit IniFile(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // A missing or unreadable file reads as empty: every key gives its default.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // The default when the key is missing or its value is not a whole number.
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // Non-zero is true; the default when missing or not a number.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Key names of a section in file order (first of duplicates only).
  std::vector<std::string> ReadSection(std::string_view section) const;
  // Section names in file order (first of duplicates only).
  std::vector<std::string> ReadSections() const;

  // Writers throw FileError naming the file; the file is then unchanged.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  void DeleteKey(std::string_view section, std::string_view key);
  // Removes the section header and its lines (every section of that name).
  void EraseSection(std::string_view section);

 private:
  std::string path_;
};

// Drops every cached file (tests that change files behind the engine's back within one tick).
void ClearIniCache();

}  // namespace stickwell
