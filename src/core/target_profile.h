// TargetProfile files: which systems a target offers, their pictures, players and labels.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/message_boxes.h"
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

// A profile value the program refuses (a count past what any controller needs, which would
// take minutes and all memory to build); the message names the file and the key.
class ProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most systems one profile lists and the most labels one system has.
constexpr int kMaxSystems = 10000;
constexpr int kMaxLabels = 1000;
constexpr int kMaxPlayers = 100;

// "left,top,width,height"; an empty text is 0,0,100,21. Throws InvalidInteger.
LabelRect ParseLabelRect(const std::string& text);

class TargetProfile {
 public:
  explicit TargetProfile(std::string path, int defaultMaxPlayers = 2)
      : ini_(std::move(path)), defaultMaxPlayers_(defaultMaxPlayers) {}
  const std::string& path() const { return ini_.path(); }
  IniFile& ini() { return ini_; }

  // nbSystem: 0 when missing or negative; throws ProfileError past kMaxSystems.
  int SystemCount() const;
  std::string SystemSection(int i) const;  // system + i (1-based), "NotFound" when missing
  std::string Libelle(const std::string& section) const;
  std::string ImageFile(const std::string& section) const;
  bool TransparentImage(const std::string& section) const;
  // max_players: 0 when negative; throws ProfileError past kMaxPlayers.
  int MaxPlayers(const std::string& section) const;
  // controler_btn_count: 0 when missing or negative; throws ProfileError past kMaxLabels.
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
// The systems of a profile, in order. Throws ProfileError (SystemCount).
std::vector<SystemEntry> ReadSystemList(const TargetProfile& profile);
// The same for a tab: a profile that lists more systems than it may shows why and lists none.
std::vector<SystemEntry> ReadSystemList(const TargetProfile& profile, MessageBoxes& boxes);

// The first "¤" of a name replaced by the player number.
std::string PutPlayer(const std::string& name, int player);

}  // namespace stickwell
