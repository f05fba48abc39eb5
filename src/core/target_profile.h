// TargetProfile files: which systems a target offers, their pictures, players and labels.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "core/live_objects.h"

namespace stickwell {

// A rectangle in the picture area: left, top, width, height.
struct LabelRect {
  int left = 0, top = 0, width = 100, height = 21;
  bool operator==(const LabelRect&) const = default;
};

// A "pos_btn" value that is not four integers; the message is the standard one.
class InvalidInteger : public std::runtime_error {
 public:
  explicit InvalidInteger(const std::string& text);
};

// "left,top,width,height"; an empty text is 0,0,100,21. Throws InvalidInteger.
LabelRect ParseLabelRect(const std::string& text);

class TargetProfile {
 public:
  explicit TargetProfile(std::string path, int defaultMaxPlayers = 2)
      : ini_(std::move(path)), defaultMaxPlayers_(defaultMaxPlayers) {}
  const std::string& path() const { return ini_.path(); }
  IniFile& ini() { return ini_; }

  int SystemCount() const;                 // nbSystem, 0 when missing
  std::string SystemSection(int i) const;  // system + i (1-based), "NotFound" when missing
  std::string Libelle(const std::string& section) const;
  std::string ImageFile(const std::string& section) const;
  bool TransparentImage(const std::string& section) const;
  int MaxPlayers(const std::string& section) const;
  int ButtonCount(const std::string& section) const;
  std::string PosBtn(const std::string& section, int k) const;  // k from 1
  std::string MapBtn(const std::string& section, int k) const;
  std::string Caption(const std::string& section, int k) const;
  std::string CoreConfigFile(const std::string& section) const;
  bool UseAsLayout(const std::string& section) const;

 private:
  IniFile ini_;
  int defaultMaxPlayers_;
  Counted counted_;
};

// One entry of a tab's system list.
struct SystemEntry {
  std::string section;
  std::string libelle;
};
// The systems of a profile, in order.
std::vector<SystemEntry> ReadSystemList(const TargetProfile& profile);

// The first "¤" of a name replaced by the player number.
std::string PutPlayer(const std::string& name, int player);

}  // namespace stickwell
