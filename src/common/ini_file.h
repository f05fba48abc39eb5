// INI files with the semantics of the Windows profile-string functions: names compared
// without regard to case and trimmed, values trimmed and unquoted on read, the first of
// duplicates wins, and a write changes only the line it must. Every change reaches the disk
// atomically. Parsed files are cached and re-read only when the file changes on disk.
#pragma once

#include <memory>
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

  // Each writer is one IniUpdate committed at once: it throws FileError naming the file, and
  // the file is then unchanged. A save of many keys should use one IniUpdate instead.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  void DeleteKey(std::string_view section, std::string_view key);
  // Removes the section header and its lines (every section of that name).
  void EraseSection(std::string_view section);

 private:
  std::string path_;
};

// Changes to one INI file collected in memory and committed with one atomic write.
class IniUpdate {
 public:
  explicit IniUpdate(std::string path);  // reads the file now (missing file = empty)
  ~IniUpdate();
  IniUpdate(IniUpdate&&) noexcept;
  IniUpdate& operator=(IniUpdate&&) noexcept;
  IniUpdate(const IniUpdate&) = delete;
  IniUpdate& operator=(const IniUpdate&) = delete;
  const std::string& path() const { return path_; }

  // The same readers as IniFile, seeing the pending changes.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSection(std::string_view section) const;
  std::vector<std::string> ReadSections() const;

  // The same writers as IniFile, in memory only. A name or value that could not be read back
  // as written (a line break in it, a key name starting with "[" or ";" or holding "=", a
  // section name holding "]") throws FileError naming the file, and nothing changes.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

  // Whether a change is pending since the read or the last commit (a write of the value a key
  // already has is none).
  bool Changed() const;
  // One atomic write when anything changed; throws FileError naming the file; on failure the
  // file is as it was and the changes stay pending. The engine's cache sees the new content
  // afterwards.
  void Commit();

 private:
  struct State;
  std::string path_;
  std::unique_ptr<State> state_;
};

// Drops every cached file (tests that change files behind the engine's back within one tick).
void ClearIniCache();

}  // namespace stickwell
