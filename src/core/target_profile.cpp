/*
 * Reads a target profile through its IniFile: the system list, each system's picture, player and
 * label counts, and each label's position, function and caption. Counts go through Count, which
 * turns a value above its limit into a ProfileError naming the file and key, and a negative one
 * into 0. ParseLabelRect and PutPlayer turn per-label values into a rectangle and a per-player
 * function name. ReadSystemList walks system1..systemN into section and libelle pairs; its tab
 * overload turns a ProfileError into an error box and an empty list.
 */
#include "core/target_profile.h"

#include "common/ansi.h"
#include "common/text.h"

namespace stickwell {

InvalidInteger::InvalidInteger(const std::string& text)
    : std::runtime_error("'" + text + Ansi("' n'est pas une valeur entière correcte")) {}

LabelRect ParseLabelRect(const std::string& text) {
  if (text.empty()) return {};
  // Cut at the first three commas; a missing part is empty, and so no integer.
  std::string parts[4];
  size_t pos = 0;
  // Trace "10,20,30": the parts become "10", "20" and "30". The third find fails, so pos jumps to
  // size+1 and the fourth part stays empty, which then throws. In "1,2,3,4,5" the fourth part is
  // "4,5", which is also no integer.
  for (int i = 0; i < 4; ++i) {
    size_t comma = i < 3 ? text.find(',', pos) : std::string::npos;
    if (pos <= text.size())
      parts[i] = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // A pos of size()+1 marks the text as used up, so the check above leaves every later part
    // empty.
    pos = comma == std::string::npos ? text.size() + 1 : comma + 1;
  }
  int v[4];
  for (int i = 0; i < 4; ++i)
    if (!TryParseInt(Trim(parts[i]), v[i])) throw InvalidInteger(parts[i]);
  return {v[0], v[1], v[2], v[3]};
}

namespace {

// A count read from a profile: negative reads as none, as the loops that use it always did.
int Count(const IniFile& ini, const std::string& section, const std::string& key, int most,
          int fallback = 0) {
  int n = ini.ReadInteger(section, key, fallback);
  // Only values above most throw. For example, max_players=101 throws, while -3 comes back as 0.
  if (n > most)
    throw ProfileError(Ansi("Le fichier ") + ini.path() + Ansi(" indique ") + key + "=" +
                       std::to_string(n) + Ansi(" dans la section [") + section +
                       Ansi("], au-delà du maximum de ") + std::to_string(most) + ".");
  return n < 0 ? 0 : n;
}

}  // namespace

int TargetProfile::SystemCount() const {
  return Count(ini_, "systemlist", "nbSystem", kMaxSystems);
}

std::string TargetProfile::SystemSection(int i) const {
  return ini_.ReadString("systemlist", "system" + std::to_string(i), "NotFound");
}

std::string TargetProfile::Libelle(const std::string& s) const {
  return ini_.ReadString(s, "system_libelle", "NotFound");
}

std::string TargetProfile::ImageFile(const std::string& s) const {
  return ini_.ReadString(s, "img_file", "NotFound");
}

bool TargetProfile::TransparentImage(const std::string& s) const {
  return ini_.ReadBool(s, "transparentImg", true);
}

int TargetProfile::MaxPlayers(const std::string& s) const {
  return Count(ini_, s, "max_players", kMaxPlayers, defaultMaxPlayers_);
}

int TargetProfile::ButtonCount(const std::string& s) const {
  return Count(ini_, s, "controler_btn_count", kMaxLabels);
}

std::string TargetProfile::PosBtn(const std::string& s, int k) const {
  return ini_.ReadString(s, "pos_btn" + std::to_string(k), "");
}

std::string TargetProfile::MapBtn(const std::string& s, int k) const {
  return ini_.ReadString(s, "map_btn" + std::to_string(k), "");
}

std::string TargetProfile::Caption(const std::string& s, int k) const {
  return ini_.ReadString(s, "caption" + std::to_string(k), "toto");
}

std::string TargetProfile::CoreConfigFile(const std::string& s) const {
  return ini_.ReadString(s, "core_config_file", "NotFound");
}

bool TargetProfile::UseAsLayout(const std::string& s) const {
  return ini_.ReadBool(s, "UseAsLayout", false);
}

std::vector<SystemEntry> ReadSystemList(const TargetProfile& profile) {
  std::vector<SystemEntry> out;
  int n = profile.SystemCount();
  // Systems are numbered from 1. A listed index without its systemN key yields the section
  // "NotFound", which is still added.
  for (int i = 1; i <= n; ++i) {
    std::string section = profile.SystemSection(i);
    out.push_back({section, profile.Libelle(section)});
  }
  return out;
}

std::vector<SystemEntry> ReadSystemList(const TargetProfile& profile, MessageBoxes& boxes) {
  try {
    return ReadSystemList(profile);
  } catch (const ProfileError& e) {
    boxes.Error(e.what());
    return {};
  }
}

std::string PutPlayer(const std::string& name, int player) {
  std::string out = name;
  // Only the first '\xA4' byte is replaced. A name without one comes back unchanged, so every
  // player gets the same function name.
  size_t at = out.find('\xA4');
  if (at != std::string::npos) out.replace(at, 1, std::to_string(player));
  return out;
}

}  // namespace stickwell
