// The key tables shipped in the settings folder: name=code lines (RetroArch, MAME and launcher
// key names with their virtual-key codes), RetroArch's hot-key list and MAME's input list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"

namespace stickwell {

// Lines kept as they stand in the file (comments and blank lines dropped).
using KeyNameTable = std::vector<std::string>;

struct LoadedTable {
  KeyNameTable lines;
  KeyNameTable playerLines;  // MameUIkey.txt only: lines holding the player sign, trimmed
};

// Reads a table file; lines end with CRLF, LF or CR, and a UTF-8 byte-order mark at the start
// is dropped. Lines holding the player sign ("¤", byte 0xA4) go to playerLines, trimmed,
// when splitPlayerLines is set; a UTF-8 "¤" (0xC2 0xA4, a table saved in the wrong encoding)
// is taken as the sign, so no player line is lost. Throws FileError when the file cannot be read.
LoadedTable LoadKeyNameTable(const std::string& path, bool splitPlayerLines);

// The name of the first line whose text after its first "=" reads as code (text that is
// no integer reads as 0, blanks around the number aside); nothing when no line matches.
std::optional<std::string> LookupKeyName(const KeyNameTable& table, int code);
// The code of the first line whose text before its first "=" equals name without regard to
// case; 0 when none matches or its code is no integer.
int LookupKeyCode(const KeyNameTable& table, std::string_view name);

// The six lists the main window keeps.
struct KeyNameTables {
  KeyNameTable launcherKeys;   // RLKey2Vkey.txt
  KeyNameTable retroArchKeys;  // RKey2Vkey.txt
  KeyNameTable retroArchUi;    // RetroArchUIkey.txt
  KeyNameTable mameKeys;       // MKey2Vkey.txt
  KeyNameTable mameUi;         // MameUIkey.txt, lines without the player sign
  KeyNameTable mamePlayerUi;   // MameUIkey.txt, player lines
};
// Loads the five files in the order the main window does. A file that cannot be read leaves
// its table empty and goes to onError; without onError it throws its FileError.
KeyNameTables LoadKeyNameTables(const std::string& settingsDir,
                                const std::function<void(const FileError&)>& onError = nullptr);

}  // namespace stickwell
