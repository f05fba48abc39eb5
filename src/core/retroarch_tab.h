// The RetroArch tab: per-system configuration files of RetroArch (key = "value" lines), the
// keyboard key, joypad button, axis direction or hat direction of each player's functions, the
// joypad each player uses, and the hot keys through the advanced list.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/keyboard_layout.h"
#include "core/advanced_config.h"
#include "core/name_value_list.h"
#include "core/target_tab.h"

namespace stickwell {

// RetroArch's "no binding", quotes included.
inline constexpr char kRetroArchNul[] = "\"nul\"";
// RetroArch numbers its users up to this.
inline constexpr int kRetroArchUsers = 16;

// Whether an entry of a configuration file holds one of a user's binds: the key, _btn, _axis or
// _mbtn entry of input_playerN_a, _l_x_plus, _gun_trigger, ... Entries such as
// input_playerN_joypad_index or _mouse_index are no binds.
bool IsRetroArchPlayerBind(std::string_view name);

class RetroArchTab : public TargetTab {
 public:
  RetroArchTab(TabContext& context, TargetProfile& profile, KeyboardLayouts& layouts);

  void FillSystemList() override;
  bool LoadSystem(int index) override { return LoadRetroArchSystem(index); }
  bool Save(bool takeLabels) override { return SaveRetroArchBindings(takeLabels); }
  bool CanSave() const override { return loaded_; }

  // Reads the system's configuration file and shows its bindings; false (with the reason
  // shown) when the file or the picture could not be used. A file that cannot be read leaves
  // the tab empty with nothing to save.
  bool LoadRetroArchSystem(int index);
  // Writes the bindings back into the file in one go; false when nothing is loaded or the file
  // could not be written (the modified mark then stays).
  bool SaveRetroArchBindings(bool takeLabels);

  bool JoystickCaptured(const JoystickEvent& event) override;

  // The conversions; a code set to 0 means refused. The wizard and the advanced dialog use
  // them too.
  std::string RetroArchKeyToValue(int& code);
  std::string RetroArchJoyToValue(int& code);
  // The key code of a value in the user's layout; an empty value becomes "nul".
  int RetroArchValueToKey(std::string& value);
  // The InputCode of a joypad value on joystick J; 0 for "nul" or a control no InputCode holds.
  static int RetroArchValueToJoy(const std::string& value, int joystick);

  // One binding for a function: the kind bound (key, _btn or _axis) gets the value of the
  // code, the other two "nul". The wizard writes its functions this way too.
  void WriteFunction(const std::string& function, int code);
  // The function's key, _btn and _axis entries "nul".
  void ClearFunction(const std::string& function);
  // Every player's binds "nul"; their pads, mice and other settings stay.
  void ClearPlayerBinds();

  // Each player's joystick: that of their first label bound to one, -1 for none.
  void UpdatePlayerJoysticks();
  // Whether the player being edited may take a control of this joystick: the clear key, their
  // own joystick, or one that no player uses while they have none.
  bool JoystickAllowedForPlayer(int code) const;

  bool AdvancedAvailable() const override { return saveEnabled; }
  std::vector<AdvancedRow> AdvancedRows() override;
  // Writes the rows the dialog changed; the others keep every entry of their hot key.
  void StoreAdvancedRows(const std::vector<AdvancedRow>& rows) override;
  // RetroArch reads the hot keys' pad binds on player 1's joypad: another player's joystick
  // is ignored there, as on player 1's labels.
  std::function<std::string(int&)> AdvancedJoystickConverter() override;

  // The file as loaded, one entry per line, line ends apart.
  std::vector<std::string> RetroArchConfigLines;
  // One entry per line, in order: name and value of a key line (blanks around both dropped);
  // comments, blank lines and lines without a name hold an empty name. Keys set that the file
  // lacks come after, and are never written.
  NameValueList RetroArchBindings;
  std::vector<std::string> RetroArchFunctionNames;
  std::array<int, kRetroArchUsers> PlayerJoysticks;

  std::string ConfigFilePath() const;  // of the loaded system, read from the profile

 protected:
  std::string ConvertKey(int& code) override { return RetroArchKeyToValue(code); }
  std::string ConvertJoystick(int& code) override { return RetroArchJoyToValue(code); }
  void Accepted(int label, int code) override;

 private:
  // A line that holds a key (rewritten by a save); the others are written back as they came.
  struct LineInfo {
    std::string eol;  // the line's own end: "\r\n", "\n", "\r" or none
    bool key = false;
  };
  Binding BindingOf(const std::string& function, int player);
  // The joypad index a player's file entry names, 0 when it names none we can hold.
  int JoypadIndexOf(int player) const;
  bool JoystickAllowedFor(int player, int code) const;
  // Whether the file binds the function on a pad (its _btn or _axis entry).
  bool HasPadBind(const std::string& function) const;
  // Whether the user bound one of the player's functions (or, for player 1, a hot key) to a
  // joystick since the load: then the save writes the player's joypad index.
  bool CapturedPad(int player) const;
  std::string Refuse(int& code);
  int Players() const;

  TargetProfile& profile_;
  KeyboardLayouts& layouts_;
  std::string section_;
  bool loaded_ = false;  // the file's lines are held
  std::vector<LineInfo> lineInfo_;
  // Per label: captured since the load (only those are written), and whether the file binds
  // its function on a pad while the label shows a key (that pad is still the player's).
  std::vector<bool> touched_;
  std::vector<bool> padBehind_;
  // The hot keys changed in the advanced list since the load, with their codes.
  std::map<std::string, int> hotKeyCodes_;
};

}  // namespace stickwell
