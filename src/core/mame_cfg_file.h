// MAME's cfg files as this program reads and writes them: the controller file (Stickwell.cfg),
// the layout file (MameButton.cfg) and the games' own cfg files all share MAME's format; and
// the ctrlr line of mame.ini that makes MAME load the controller file.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/backup.h"
#include "common/key_name_table.h"
#include "core/name_value_list.h"

namespace stickwell {

// An analog port's two halves are kept as the port type with one of these after it.
inline constexpr std::string_view kMameIncSuffix = " INC";
inline constexpr std::string_view kMameDecSuffix = " DEC";

// A line of MameUIkey.txt: a flag ("1" for an analog input, which also has " INC" and " DEC"
// sequences), a separator, the port type with "¤" for the player.
struct MameUiLine {
  bool analog = false;
  std::string port;  // trimmed, the first "¤" replaced by the player when player > 0
};
MameUiLine ParseMameUiLine(const std::string& line, int player);

// The default system's ports that start unbound ("NONE"): coins 9 to 12 and, for players 1 to
// players, every player line of MameUIkey.txt (with its halves); with withUi, MAME's own menu
// lines too.
void PresetMameDefaultPorts(NameValueList& bindings, const KeyNameTables& tables, int players,
                            bool withUi);

// The system name MAME's files use for a profile section: "default..." as it is, a driver with
// its source file's extension (".cpp" in a DEVUDED box, ".c" in older boxes).
std::string MameSystemNameOf(const std::string& section, const std::string& boxName);

// The first child of that name; appended when there is none.
pugi::xml_node FirstOrAppend(pugi::xml_node parent, const char* name);
// The first child of parent named name whose attribute equals value, appended when missing.
pugi::xml_node FindOrAddChild(pugi::xml_node parent, const char* name, const char* attribute,
                              const std::string& value);

// An empty MAME cfg file holding one system; throws FileError.
void CreateMameCfgFile(const std::string& path, const std::string& systemName);
// The bytes CreateMameCfgFile writes.
std::string MameCfgTemplate(const std::string& systemName);

// mame.ini's text with its first "ctrlr " line naming Stickwell.cfg, every other byte as it
// was; a text without such a line comes back as it is.
std::string WithMameCtrlrLine(std::string text);
// Points the ctrlr line of mame.ini to Stickwell.cfg (backed up first); a file without such a
// line, or already pointed, stays as it is. Throws FileError when mame.ini cannot be read or
// written.
void SetMameCtrlrLine(const std::string& mameIniPath, Backups& backups);

// A port of a game's cfg file and the standard sequence it gets (texts in UTF-8). MAME takes a
// port only when its tag, type, mask and defvalue all match one of the game's fields.
struct MameCfgPort {
  std::string tag, type, mask, defvalue, sequence;
};
// A cfg file's bytes with each port's standard sequence set in the first input element of its
// first system (both appended when missing; the port found by its four attributes, appended
// when missing), everything else kept. Throws FileError naming path when the bytes do not parse.
std::string MameCfgWithPorts(const std::string& path, const std::string& bytes,
                             const std::vector<MameCfgPort>& ports);
// The two ways MameCfgWithPorts makes those bytes. The XML library's document takes any file
// (and throws FileError as it does); the one-pass editor takes the files MAME and the library
// write and their near kin, gives the same bytes, and answers false for anything else.
std::string MameCfgWithPortsByDocument(const std::string& path, const std::string& bytes,
                                       const std::vector<MameCfgPort>& ports);
bool EditMameCfgWithPorts(const std::string& bytes, const std::vector<MameCfgPort>& ports,
                          std::string& edited);
// The same for a new file, MameCfgTemplate(systemName), byte for byte, written without an XML
// document: thousands of them in a layout copy. False when the name needs the XML parser's own
// reading (an entity, a control character): MameCfgWithPorts does it then.
bool NewMameCfgWithPorts(const std::string& systemName, const std::vector<MameCfgPort>& ports,
                         std::string& bytes);

// Parses a MAME cfg file; throws FileError naming the file when it cannot be read or parsed.
void LoadMameCfgDocument(const std::string& path, pugi::xml_document& doc);
// The same on the file's bytes, already read.
void ParseMameCfgDocument(const std::string& path, const std::string& bytes,
                          pugi::xml_document& doc);
// A cfg document's bytes as they are written: tab-indented.
std::string MameCfgDocumentBytes(const pugi::xml_document& doc);
// Writes a cfg document tab-indented through the atomic write; throws FileError.
void SaveMameCfgDocument(const std::string& path, const pugi::xml_document& doc);

// Sets a port's sequence in a binding table; an empty sequence removes the entry.
void SetMameSequence(NameValueList& bindings, std::string_view name, const std::string& sequence);
// The sequences of a system's first input element into bindings (port type, with the halves'
// suffix), over what they hold; reading stops at a port without a type.
void ReadMameSequences(const pugi::xml_document& doc, const std::string& systemName,
                       NameValueList& bindings);
// Writes bindings into the system's first input element of a cfg document (the system and
// input appended when missing). Its ports are written anew; a port MAME wrote for a driver's
// game applies only with its tag, mask and defvalue, so each bound type keeps the ports it had,
// with their attributes.
void WriteMameSequences(pugi::xml_node config, const std::string& systemName,
                        const NameValueList& bindings);

}  // namespace stickwell
