// The Frontend tab: HyperSpin's control keys per player (its first system) and RocketLauncher's
// keys (every later system), in direct mode (keys into HyperSpin's file) or remap mode (fixed
// codes into HyperSpin's file, the real bindings into ProgramIni for the key mapper).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/backup.h"
#include "common/ini_file.h"
#include "core/name_value_list.h"
#include "core/target_tab.h"

namespace stickwell {

// The eleven HyperSpin functions, in order.
extern const char* const kHyperSpinFunctions[11];
// The eleven RocketLauncher entries ("GRL|Exit|Exit_Emulator_Key", ...), in order.
extern const char* const kRocketLauncherEntries[11];

class FrontendTab : public TargetTab {
 public:
  FrontendTab(TabContext& context, TargetProfile& profile);

  void FillSystemList() override;
  bool LoadSystem(int index) override { return LoadFrontendSystem(index); }
  bool Save(bool takeLabels) override;
  bool CanSave() const override { return true; }

  bool LoadFrontendSystem(int index);
  bool SaveHyperSpinBindings(bool takeLabels);
  bool SaveRocketLauncherBindings(bool takeLabels);

  // The conversions; a code set to 0 means refused. The wizard uses them too.
  std::string CheckHyperSpinKey(int& code);
  std::string CheckHyperSpinJoystick(int& code);
  std::string RocketLauncherKeyToValue(int& code);
  std::string RocketLauncherJoyToValue(int& code);

  bool HyperSpinLoaded() const { return loadedIndex == 0; }
  NameValueList FrontendBindings;
  NameValueList HyperSpinCurrentCodes;

  std::string SettingsIniPath() const;
  std::string GlobalRocketLauncherIniPath() const;
  std::string RocketLauncherIniPath() const;

 protected:
  std::string ConvertKey(int& code) override;
  std::string ConvertJoystick(int& code) override;
  bool AcceptsJoysticks() const override { return ctx_.settings.remap; }
  int ApplyClearKey(int label, int code) override;
  void Accepted(int label, int code) override;
  bool Refused(int in, int out, bool joystick) const override;

 private:
  // A launcher entry's place: its file, section and key.
  struct LauncherKey {
    bool global = false;  // Global RocketLauncher.ini, else RocketLauncher.ini
    std::string section, key;
    bool valid = false;
  };
  static LauncherKey SplitLauncherEntry(std::string_view name);
  // What a launcher system's load found for each entry, in entry order.
  struct LauncherLoaded {
    int code = 0;           // the binding shown
    bool inFile = false;    // the launcher's file has the key
    bool recorded = false;  // ProgramIni has the entry: set up here before
  };
  const LauncherLoaded* LoadedLauncherEntry(std::string_view name) const;
  // A code's launcher value when it can be made without a question (a key of the table, a
  // button of an attached pad); none otherwise.
  std::optional<std::string> QuietLauncherValue(int code) const;
  // A value in the syntax this program writes: empty, a name of the table, or "<n>joy<b>".
  bool OwnLauncherValue(const std::string& value) const;

  void WriteStartupEntries(IniUpdate& settingsIni);
  void WriteKeymapperEntries(IniUpdate& globalRocketLauncher, IniUpdate& rocketLauncher);
  // Runs a save's writes; a file that cannot be written stops it with its message.
  bool RunSave(const std::function<void()>& writes);
  Backups MakeBackups();
  TargetProfile& profile_;
  std::vector<LauncherLoaded> launcherLoaded_;
};

}  // namespace stickwell
