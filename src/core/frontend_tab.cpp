#include "core/frontend_tab.h"

#include "common/ansi.h"
#include "common/files.h"
#include "common/input_code.h"
#include "common/joystick.h"
#include "common/key_name_table.h"
#include "common/text.h"
#include "common/winpath.h"

namespace stickwell {

const char* const kHyperSpinFunctions[11] = {
    "Exit",         "Start",          "Up",        "Down",  "SkipUp",   "SkipDown",
    "SkipUpNumber", "SkipDownNumber", "HyperSpin", "Genre", "Favorites"};

const char* const kRocketLauncherEntries[11] = {
    "GRL|Exit|Exit_Emulator_Key",          "RL|Pause|Pause_Key",
    "RL|Pause|Pause_Back_to_Menu_Bar_Key", "RL|Pause|Pause_Zoom_In_Key",
    "RL|Pause|Pause_Zoom_Out_Key",         "RL|Pause|Pause_Screenshot_Key",
    "RL|Navigation|Navigation_Up_Key",     "RL|Navigation|Navigation_Left_Key",
    "RL|Navigation|Navigation_Down_Key",   "RL|Navigation|Navigation_Right_Key",
    "RL|Navigation|Navigation_Select_Key"};

namespace {

// The codes HyperSpin receives in remap mode: F13..F24 and codes no key has.
constexpr int kFixedCodes[2][11] = {{124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134},
                                    {59, 60, 61, 62, 63, 64, 135, 136, 137, 138, 139}};

std::string ControlsSection(int player) {
  return "P" + std::to_string(player) + " Controls";
}

// "section|key" cut at its first "|".
std::pair<std::string, std::string> SplitName(const std::string& name) {
  size_t bar = name.find('|');
  if (bar == std::string::npos) return {name, ""};
  return {name.substr(0, bar), name.substr(bar + 1)};
}

}  // namespace

FrontendTab::FrontendTab(TabContext& context, TargetProfile& profile)
    : TargetTab(context, "HyperSpin"), profile_(profile) {}

std::string FrontendTab::SettingsIniPath() const {
  return ctx_.settings.boxDir + "Settings\\Settings.ini";
}
std::string FrontendTab::GlobalRocketLauncherIniPath() const {
  return ctx_.settings.boxDir + "RocketLauncher\\Settings\\Global RocketLauncher.ini";
}
std::string FrontendTab::RocketLauncherIniPath() const {
  return ctx_.settings.boxDir + "RocketLauncher\\Settings\\RocketLauncher.ini";
}

Backups FrontendTab::MakeBackups() {
  return Backups(ctx_.settings.boxDir, ctx_.paths.backupDir, ctx_.boxes);
}

void FrontendTab::FillSystemList() {
  systems = ReadSystemList(profile_);
  Changed();
  if (!systems.empty()) SystemPicked(0);
}

bool FrontendTab::LoadFrontendSystem(int index) {
  if (index < 0 || index >= static_cast<int>(systems.size())) return false;
  const std::string section = systems[static_cast<size_t>(index)].section;
  FrontendBindings.Clear();
  HyperSpinCurrentCodes.Clear();
  loadedIndex = index;
  IniFile programIni(ctx_.paths.programIni);

  if (index == 0) {
    MakeBackups().BackupFile(SettingsIniPath());
    IniFile hs(SettingsIniPath());
    int players = profile_.MaxPlayers(section);
    NameValueList& fileCodes = ctx_.settings.remap ? HyperSpinCurrentCodes : FrontendBindings;
    for (int p = 1; p <= players; ++p)
      for (const char* f : kHyperSpinFunctions)
        fileCodes.Append(ControlsSection(p) + "|" + f,
                         std::to_string(hs.ReadInteger(ControlsSection(p), f, 0)));
    if (ctx_.settings.remap) {
      for (int p = 1; p <= players; ++p)
        for (const char* f : kHyperSpinFunctions) {
          std::string name = ControlsSection(p) + "|" + f;
          int v = programIni.ReadInteger(ControlsSection(p), f, -1);
          // A function ProgramIni lacks shows what HyperSpin's file holds.
          FrontendBindings.Append(name,
                                  v == -1 ? HyperSpinCurrentCodes.Get(name) : std::to_string(v));
        }
    }
    return BuildButtonLayout(profile_, index, section, [this](const std::string& name) {
      std::string v = Trim(FrontendBindings.Get(name));
      if (v.empty()) v = "0";
      return Binding{StrToIntDef(v, 0), v};
    });
  }

  for (const char* entry : kRocketLauncherEntries) {
    int fallback = std::string(entry) == kRocketLauncherEntries[0] ? ctx_.settings.escKey : 0;
    FrontendBindings.Append(
        entry, std::to_string(programIni.ReadInteger("RocketLauncher", entry, fallback)));
  }
  return BuildButtonLayout(profile_, index, section, [this](const std::string& name) {
    int code = StrToIntDef(FrontendBindings.Get(name), 0);
    int converted = code;
    std::string text = code < kJoystickBase ? RocketLauncherKeyToValue(converted)
                                            : RocketLauncherJoyToValue(converted);
    return Binding{code, text};
  });
}

std::string FrontendTab::CheckHyperSpinKey(int& code) {
  if (ctx_.settings.remap) return std::to_string(code);
  switch (code) {
    case 9:
    case 44:
    case 91:
    case 92:
    case 93:
    case 121:
    case 144:
    case 164:
    case 165:
    case 223:
    case 226:
      ctx_.boxes.Error(Ansi("Touche non gérée par HyperSpin"));
      code = 0;
      break;
    case 161:
    case 163:
      code = code == 161 ? 160 : 162;
      ctx_.boxes.Warning(
          Ansi("HyperSpin ne fait pas la différence entre les touches doite/gauche (Crtl "
               "droit/Crtl gauche).\rVous pouvez utiliser cette touche, mais elle sera remappée."));
      break;
    default:
      break;
  }
  return std::to_string(code);
}

std::string FrontendTab::CheckHyperSpinJoystick(int& code) {
  if (IsJoystickCode(code)) return std::to_string(code);
  code = 0;
  return {};
}

std::string FrontendTab::RocketLauncherKeyToValue(int& code) {
  if (std::optional<std::string> name = LookupKeyName(ctx_.tables.launcherKeys, code)) return *name;
  ctx_.boxes.Error(Ansi("Touche non gérée par Rocket Launcher"));
  code = 0;
  return {};
}

std::string FrontendTab::RocketLauncherJoyToValue(int& code) {
  if (!IsJoystickCode(code)) {
    code = 0;
    return {};
  }
  JoystickControl c = UnpackJoystickCode(code);
  int id = 0;
  if (c.joystick < ctx_.joysticks.Count()) {
    id = ctx_.joysticks.Records()[static_cast<size_t>(c.joystick)].JoystickId;
  } else {
    ctx_.boxes.Error("Joysticl incorrect : " + std::to_string(c.joystick + 1));
    // Its identifier cannot be read; Windows numbers controllers in order, so its place in
    // the list is the best guess (and a joystick number RocketLauncher accepts).
    id = c.joystick;
  }
  if (c.kind != JoystickControlKind::Button) {
    ctx_.boxes.Error(Ansi("Touche non gérée par Rocket Launcher"));
    code = 0;
    return {};
  }
  return std::to_string(id + 1) + "joy" + std::to_string(c.index + 1);
}

std::string FrontendTab::ConvertKey(int& code) {
  return HyperSpinLoaded() ? CheckHyperSpinKey(code) : RocketLauncherKeyToValue(code);
}

std::string FrontendTab::ConvertJoystick(int& code) {
  return HyperSpinLoaded() ? CheckHyperSpinJoystick(code) : RocketLauncherJoyToValue(code);
}

int FrontendTab::ApplyClearKey(int label, int code) {
  if (!HyperSpinLoaded()) return code;  // the launcher's first label may take the clear key
  if (label != 0) return code == ctx_.settings.escKey ? 0 : code;
  ctx_.settings.escKey = code;  // the first label defines the clear key
  return code;
}

bool FrontendTab::Refused(int in, int out, bool joystick) const {
  return joystick ? out != in : (in != 0 && out == 0);
}

bool FrontendTab::Save(bool takeLabels) {
  return HyperSpinLoaded() ? SaveHyperSpinBindings(takeLabels)
                           : SaveRocketLauncherBindings(takeLabels);
}

bool FrontendTab::SaveHyperSpinBindings(bool takeLabels) {
  int players = std::min(ctx_.settings.nbPlayers, maxPlayers);
  for (int p = 1; p <= players; ++p)
    FrontendBindings.Set("P" + std::to_string(p) + " Joystick|Enabled", "false");
  FrontendBindings.Set("Trackball|Enabled", "false");
  FrontendBindings.Set("Spinner|Enabled", "false");
  if (takeLabels)
    for (BindingLabel& l : labels) {
      int code = l.tag;
      FrontendBindings.Set(l.functionName, CheckHyperSpinKey(code));
    }
  MakeBackups().BackupFile(SettingsIniPath());
  IniFile hs(SettingsIniPath());
  IniFile programIni(ctx_.paths.programIni);
  return RunSave([&] {
    if (ctx_.settings.remap)
      for (int p = 0; p < 2; ++p)
        for (int f = 0; f < 11; ++f)
          hs.WriteInteger(ControlsSection(p + 1), kHyperSpinFunctions[f], kFixedCodes[p][f]);
    if (ctx_.settings.delXpadder) WriteStartupEntries(hs);
    for (const auto& [name, value] : FrontendBindings.entries()) {
      auto [section, key] = SplitName(name);
      bool controls = section.size() >= 11 && section.compare(2, 9, " Controls") == 0;
      (controls && ctx_.settings.remap ? programIni : hs).WriteString(section, key, value);
    }
    programIni.WriteInteger(kConfigSection, "EscKey", ctx_.settings.escKey);
  });
}

bool FrontendTab::RunSave(const std::function<void()>& writes) {
  try {
    writes();
  } catch (const FileError& e) {
    // What was written stays; the mark stays set so the user can try again.
    ctx_.boxes.Error(WriteErrorText(e));
    return false;
  }
  modified = false;
  Changed();
  return true;
}

void FrontendTab::WriteStartupEntries(IniFile& hs) {
  if (ctx_.settings.remap) {
    bool inBox = SameText(IncludeTrailingBackslash(ctx_.paths.programDir),
                          IncludeTrailingBackslash(ctx_.settings.boxDir));
    hs.WriteString("Startup Program", "Executable", ctx_.paths.programName + ".exe");
    hs.WriteString("Startup Program", "Paramaters", "-remap");
    hs.WriteString("Startup Program", "Working_Directory", inBox ? "" : ctx_.paths.programDir);
    hs.WriteString("Startup Program", "WinState", "NORMAL");
  } else {
    hs.WriteString("Startup Program", "Executable", "");
    hs.WriteString("Startup Program", "Paramaters", "-");
    hs.WriteString("Startup Program", "Working_Directory", "");
    hs.WriteString("Startup Program", "WinState", "NORMAL");
  }
  for (const char* key : {"Executable", "Paramaters", "Working_Directory"})
    hs.WriteString("Exit Program", key, "");
  hs.WriteString("Exit Program", "WinState", "NORMAL");

  Backups backups = MakeBackups();
  backups.BackupFile(GlobalRocketLauncherIniPath());
  IniFile grl(GlobalRocketLauncherIniPath());
  grl.WriteString("Keymapper", "Keymapper_Enabled", "false");
  grl.WriteString("Keymapper", "Keymapper_AHK_Method", "false");
  for (const char* key : {"Keymapper", "JoyIDs_Enabled", "JoyIDs_Preferred_Controllers",
                          "JoyIDs_Preferred_Controllers_On_Exit"})
    grl.WriteString("Keymapper", key, "");
  backups.BackupFile(RocketLauncherIniPath());
  IniFile rl(RocketLauncherIniPath());
  rl.WriteString("Keymapper", "Keymapper_FrontEnd_Profile", "");
  rl.WriteString("Keymapper", "Keymapper_RocketLauncher_Profile_Enabled", "false");
}

bool FrontendTab::SaveRocketLauncherBindings(bool takeLabels) {
  if (takeLabels)
    for (const BindingLabel& l : labels)
      FrontendBindings.Set(l.functionName, std::to_string(l.tag));
  IniFile programIni(ctx_.paths.programIni);
  Backups backups = MakeBackups();
  return RunSave([&] {
    for (const auto& [name, value] : FrontendBindings.entries())
      programIni.WriteInteger("RocketLauncher", name, StrToIntDef(value, 0));
    backups.BackupFile(GlobalRocketLauncherIniPath());
    backups.BackupFile(RocketLauncherIniPath());
    IniFile grl(GlobalRocketLauncherIniPath());
    IniFile rl(RocketLauncherIniPath());
    for (const auto& [name, value] : FrontendBindings.entries()) {
      size_t a = name.find('|');
      size_t b = a == std::string::npos ? std::string::npos : name.find('|', a + 1);
      if (b == std::string::npos) continue;
      int code = StrToIntDef(value, 0);
      std::string text =
          code < kJoystickBase ? RocketLauncherKeyToValue(code) : RocketLauncherJoyToValue(code);
      (name.substr(0, a) == "GRL" ? grl : rl)
          .WriteString(name.substr(a + 1, b - a - 1), name.substr(b + 1), text);
    }
  });
}

}  // namespace stickwell
