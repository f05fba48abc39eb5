#include "common/key_name_table.h"

#include "common/files.h"
#include "common/text.h"

namespace stickwell {

namespace {

std::vector<std::string> SplitLines(const std::string& data) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t end = nl == std::string::npos ? data.size() : nl;
    size_t stop = end > pos && data[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(data.substr(pos, stop - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

int CodeOf(std::string_view line) {
  size_t eq = line.find('=');
  int code = 0;
  // Blanks around the number are no part of it (a table edited by hand often has them).
  if (eq != std::string_view::npos) TryParseInt(Trim(line.substr(eq + 1)), code);
  return code;
}

}  // namespace

LoadedTable LoadKeyNameTable(const std::string& path, bool splitPlayerLines) {
  std::vector<std::string> lines = SplitLines(ReadWholeFile(path));
  LoadedTable t;
  // Walked from the end so that player lines pushed to the front end up in file order.
  for (size_t i = lines.size(); i-- > 0;) {
    std::string trimmed = Trim(lines[i]);
    if (trimmed.empty() || trimmed[0] == '#') {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (splitPlayerLines && trimmed.find('\xA4') != std::string::npos) {
      // A table saved as UTF-8 has "\xC2\xA4" for the sign; keep the sign alone.
      for (size_t at; (at = trimmed.find("\xC2\xA4")) != std::string::npos;) trimmed.erase(at, 1);
      t.playerLines.insert(t.playerLines.begin(), trimmed);
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  t.lines = std::move(lines);
  return t;
}

std::optional<std::string> LookupKeyName(const KeyNameTable& table, int code) {
  for (const std::string& line : table)
    if (CodeOf(line) == code) return line.substr(0, line.find('='));
  return std::nullopt;
}

int LookupKeyCode(const KeyNameTable& table, std::string_view name) {
  for (const std::string& line : table) {
    size_t eq = line.find('=');
    if (SameText(std::string_view(line).substr(0, eq), name)) return CodeOf(line);
  }
  return 0;
}

KeyNameTables LoadKeyNameTables(const std::string& settingsDir) {
  KeyNameTables t;
  t.launcherKeys = LoadKeyNameTable(settingsDir + "RLKey2Vkey.txt", false).lines;
  t.retroArchKeys = LoadKeyNameTable(settingsDir + "RKey2Vkey.txt", false).lines;
  t.retroArchUi = LoadKeyNameTable(settingsDir + "RetroArchUIkey.txt", false).lines;
  t.mameKeys = LoadKeyNameTable(settingsDir + "MKey2Vkey.txt", false).lines;
  LoadedTable mame = LoadKeyNameTable(settingsDir + "MameUIkey.txt", true);
  t.mameUi = std::move(mame.lines);
  t.mamePlayerUi = std::move(mame.playerLines);
  return t;
}

}  // namespace stickwell
