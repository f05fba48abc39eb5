#include "common/key_name_table.h"

#include "common/files.h"
#include "common/text.h"

namespace stickwell {

namespace {

// Lines end with CRLF, LF or a lone CR (a table saved by an old Mac editor); a UTF-8
// byte-order mark is no part of the first name.
std::vector<std::string> SplitLines(std::string_view data) {
  if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.emplace_back(data.substr(pos));
      break;
    }
    lines.emplace_back(data.substr(pos, end - pos));
    pos = end + (data.compare(end, 2, "\r\n") == 0 ? 2 : 1);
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

KeyNameTables LoadKeyNameTables(const std::string& settingsDir,
                                const std::function<void(const FileError&)>& onError) {
  KeyNameTables t;
  auto load = [&](const char* file, KeyNameTable& into, KeyNameTable* playerLines) {
    try {
      LoadedTable loaded = LoadKeyNameTable(settingsDir + file, playerLines != nullptr);
      into = std::move(loaded.lines);
      if (playerLines) *playerLines = std::move(loaded.playerLines);
    } catch (const FileError& e) {
      if (!onError) throw;
      onError(e);
    }
  };
  load("RLKey2Vkey.txt", t.launcherKeys, nullptr);
  load("RKey2Vkey.txt", t.retroArchKeys, nullptr);
  load("RetroArchUIkey.txt", t.retroArchUi, nullptr);
  load("MKey2Vkey.txt", t.mameKeys, nullptr);
  load("MameUIkey.txt", t.mameUi, &t.mamePlayerUi);
  return t;
}

}  // namespace stickwell
