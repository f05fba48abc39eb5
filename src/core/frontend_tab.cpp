/*
 * Loads and saves the Frontend tab's bindings. System index 0 is HyperSpin's per-player controls,
 * and any later index is RocketLauncher's eleven keys. LoadFrontendSystem fills FrontendBindings
 * (and, in remap mode, HyperSpinCurrentCodes) from the ini files and ProgramIni, records
 * launcherLoaded_ for a launcher system, then builds the button layout. Save dispatches on
 * loadedIndex to one of two writers, both run through RunSave so that a FileError shows its
 * message and leaves the tab modified. The conversion methods turn a captured code into the text a
 * file holds, setting the code to 0 when it is refused.
 */
#include "core/frontend_tab.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "common/ansi.h"
#include "common/files.h"
#include "common/input_code.h"
#include "common/joystick.h"
#include "common/key_name_table.h"
#include "common/text.h"
#include "common/virtual_keys.h"
#include "common/winpath.h"
#include "core/capture.h"

namespace stickwell {

// Index f here pairs with column f of kFixedCodes when remap mode writes the fixed codes.
const char* const kHyperSpinFunctions[11] = {
    "Exit",         "Start",          "Up",        "Down",  "SkipUp",   "SkipDown",
    "SkipUpNumber", "SkipDownNumber", "HyperSpin", "Genre", "Favorites"};

// Each entry is tag|section|key. The tag GRL selects Global RocketLauncher.ini and any other tag
// selects RocketLauncher.ini. The first entry is the exit key, which defaults to the clear key on
// load.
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
// Ties the table to the key constants: F13 opens player 1's row and F24 sits at player 2's seventh
// function.
static_assert(kFixedCodes[0][0] == kVkF13 && kFixedCodes[1][6] == kVkF24);

// Keys HyperSpin cannot read.
constexpr int kKeysHyperSpinRefuses[] = {kVkTab,   kVkSnapshot, kVkLWin,    kVkRWin,
                                         kVkApps,  kVkF10,      kVkNumLock, kVkLMenu,
                                         kVkRMenu, kVkOem8,     kVkOem102};

// Player is 1-based: 2 gives "P2 Controls".
std::string ControlsSection(int player) {
  return "P" + std::to_string(player) + " Controls";
}

// "P" + a player number + " Controls": the sections that hold a player's bindings.
bool IsControlsSection(std::string_view section) {
  constexpr std::string_view suffix = " Controls";
  // At least one character must sit between 'P' and the suffix: "P Controls" (10 characters) fails
  // here.
  if (section.size() <= 1 + suffix.size() || section[0] != 'P') return false;
  if (section.substr(section.size() - suffix.size()) != suffix) return false;
  // Only digits may sit there, with no range check: "P12 Controls" passes and "Pa Controls" fails.
  std::string_view digits = section.substr(1, section.size() - 1 - suffix.size());
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

// "section|key" cut at its first "|".
std::pair<std::string, std::string> SplitName(const std::string& name) {
  // Without a bar the whole name is the section and the key is empty; "Trackball|Enabled" gives
  // {"Trackball", "Enabled"}.
  size_t bar = name.find('|');
  if (bar == std::string::npos) return {name, ""};
  return {name.substr(0, bar), name.substr(bar + 1)};
}

}  // namespace

FrontendTab::FrontendTab(TabContext& context, TargetProfile& profile)
    : TargetTab(context, "HyperSpin"), profile_(profile) {}

std::string FrontendTab::SettingsIniPath() const {
  return ctx_.settings.box().HyperSpinIni();
}
std::string FrontendTab::GlobalRocketLauncherIniPath() const {
  return ctx_.settings.box().GlobalRocketLauncherIni();
}
std::string FrontendTab::RocketLauncherIniPath() const {
  return ctx_.settings.box().RocketLauncherIni();
}

Backups FrontendTab::MakeBackups() {
  return Backups(ctx_.settings.boxDir, ctx_.paths.backupDir, ctx_.boxes);
}

// Replaces the list, notifies, then picks the first system when there is one.
void FrontendTab::FillSystemList() {
  systems = ReadSystemList(profile_, ctx_.boxes);
  Changed();
  if (!systems.empty()) SystemPicked(0);
}

bool FrontendTab::LoadFrontendSystem(int index) {
  // An out-of-range index changes nothing and keeps the previous load.
  if (index < 0 || index >= static_cast<int>(systems.size())) return false;
  // The lists are emptied and loadedIndex moved before any read, so HyperSpinLoaded follows this
  // system even when the load fails below.
  ctx_.capture.StopBindingCapture();
  const std::string section = systems[static_cast<size_t>(index)].section;
  FrontendBindings.Clear();
  HyperSpinCurrentCodes.Clear();
  launcherLoaded_.clear();
  loadedIndex = index;
  IniFile programIni(ctx_.paths.programIni);

  if (index == 0) {
    // HyperSpin's file is backed up on every HyperSpin load, before it is read.
    MakeBackups().BackupFile(SettingsIniPath());
    IniFile hs(SettingsIniPath());
    int players = 0;
    try {
      // A ProfileError is shown and ends the load with the lists left empty.
      players = profile_.MaxPlayers(section);
    } catch (const ProfileError& e) {
      ctx_.boxes.Error(e.what());
      return false;
    }
    // In remap mode the file holds HyperSpin's fixed codes, kept apart from the user's bindings;
    // in direct mode the file holds the bindings themselves. A missing value reads as 0.
    NameValueList& fileCodes = ctx_.settings.remap ? HyperSpinCurrentCodes : FrontendBindings;
    for (int p = 1; p <= players; ++p)
      for (const char* f : kHyperSpinFunctions)
        fileCodes.Append(ControlsSection(p) + "|" + f,
                         std::to_string(hs.ReadInteger(ControlsSection(p), f, 0)));
    if (ctx_.settings.remap) {
      for (int p = 1; p <= players; ++p)
        for (const char* f : kHyperSpinFunctions) {
          std::string name = ControlsSection(p) + "|" + f;
          // -1 marks absence, because 0 is a valid stored value meaning unbound.
          int v = programIni.ReadInteger(ControlsSection(p), f, -1);
          // A function ProgramIni lacks shows what HyperSpin's file holds.
          FrontendBindings.Append(name,
                                  v == -1 ? HyperSpinCurrentCodes.Get(name) : std::to_string(v));
        }
    }
    // A blank binding shows as "0"; otherwise the stored number is both code and text.
    return BuildButtonLayout(profile_, index, section, [this](const std::string& name) {
      std::string v = Trim(FrontendBindings.Get(name));
      if (v.empty()) v = "0";
      return Binding{StrToIntDef(v, 0), v};
    });
  }

  IniFile grl(GlobalRocketLauncherIniPath());
  IniFile rl(RocketLauncherIniPath());
  for (const char* entry : kRocketLauncherEntries) {
    LauncherKey k = SplitLauncherEntry(entry);
    const IniFile& file = k.global ? grl : rl;
    LauncherLoaded loaded;
    loaded.inFile = file.ValueExists(k.section, k.key);
    loaded.recorded = programIni.ValueExists("RocketLauncher", entry);
    // Pointer comparison works because entry walks the same array, so only the exit entry defaults
    // to escKey.
    int code = entry == kRocketLauncherEntries[0] ? ctx_.settings.escKey : 0;
    // Precedence: ProgramIni's record first, then the launcher file's key name, then the default.
    if (loaded.recorded) {
      code = programIni.ReadInteger("RocketLauncher", entry, code);
    } else if (loaded.inFile) {
      // Never set up here: the launcher's own key, when the table names it.
      int named = LookupKeyCode(ctx_.tables.launcherKeys, file.ReadString(k.section, k.key, ""));
      // A name the table does not know (LookupKeyCode gives 0) leaves the default in place.
      if (named != 0) code = named;
    }
    loaded.code = code;
    launcherLoaded_.push_back(loaded);
    FrontendBindings.Append(entry, std::to_string(code));
  }
  return BuildButtonLayout(profile_, index, section, [this](const std::string& name) {
    int code = StrToIntDef(FrontendBindings.Get(name), 0);
    // converted is a throwaway copy: a refused code still shows as bound, though the conversion's
    // error box appears during the load.
    int converted = code;
    std::string text = code < kJoystickBase ? RocketLauncherKeyToValue(converted)
                                            : RocketLauncherJoyToValue(converted);
    return Binding{code, text};
  });
}

std::string FrontendTab::CheckHyperSpinKey(int& code) {
  // In remap mode HyperSpin only ever sees the fixed codes, so any code passes unchanged.
  if (ctx_.settings.remap) return std::to_string(code);
  if (std::find(std::begin(kKeysHyperSpinRefuses), std::end(kKeysHyperSpinRefuses), code) !=
      std::end(kKeysHyperSpinRefuses)) {
    ctx_.boxes.Error(Ansi("Touche non gérée par HyperSpin"));
    code = 0;
  } else if (code == kVkRShift || code == kVkRControl) {
    code = code == kVkRShift ? kVkLShift : kVkLControl;
    ctx_.boxes.Warning(
        Ansi("HyperSpin ne fait pas la différence entre les touches doite/gauche (Crtl "
             "droit/Crtl gauche).\rVous pouvez utiliser cette touche, mais elle sera remappée."));
  }
  return std::to_string(code);
}

std::string FrontendTab::CheckHyperSpinJoystick(int& code) {
  // Any code that is not a joystick code becomes 0 with empty text and no message.
  if (IsJoystickCode(code)) return std::to_string(code);
  code = 0;
  return {};
}

std::string FrontendTab::RocketLauncherKeyToValue(int& code) {
  // Only keys named in the launcher table are accepted; any other code becomes 0 after an error
  // box.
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
  // A joystick inside the attached list is written with its Windows identifier rather than its
  // list position.
  if (c.joystick < ctx_.joysticks.Count()) {
    id = ctx_.joysticks.Records()[static_cast<size_t>(c.joystick)].JoystickId;
  } else {
    ctx_.boxes.Error("Joysticl incorrect : " + std::to_string(c.joystick + 1));
    // Its identifier cannot be read; Windows numbers controllers in order, so its place in
    // the list is the best guess (and a joystick number RocketLauncher accepts).
    id = c.joystick;
  }
  // Only buttons are accepted. The unknown-joystick error above may already have appeared for the
  // same code.
  if (c.kind != JoystickControlKind::Button) {
    ctx_.boxes.Error(Ansi("Touche non gérée par Rocket Launcher"));
    code = 0;
    return {};
  }
  // Both numbers are 1-based: identifier 0, button index 2 gives "1joy3".
  return std::to_string(id + 1) + "joy" + std::to_string(c.index + 1);
}

std::string FrontendTab::ConvertKey(int& code) {
  // The loaded system selects the rules: HyperSpin's for index 0, RocketLauncher's otherwise.
  return HyperSpinLoaded() ? CheckHyperSpinKey(code) : RocketLauncherKeyToValue(code);
}

std::string FrontendTab::ConvertJoystick(int& code) {
  return HyperSpinLoaded() ? CheckHyperSpinJoystick(code) : RocketLauncherJoyToValue(code);
}

int FrontendTab::ApplyClearKey(int label, int code) {
  // The tab's first label never clears: on HyperSpin it defines the clear key, on a launcher
  // system it may take it.
  if (label == 0) return code;
  return TargetTab::ApplyClearKey(label, code);
}

void FrontendTab::Accepted(int label, int code) {
  // Only a code the check accepted becomes the clear key, as it was bound.
  if (label == 0 && HyperSpinLoaded()) ctx_.settings.escKey = code;
}

// For a joystick any change counts as a refusal. For a key only a nonzero code turned into 0
// counts, so right Shift folded to left Shift is accepted.
bool FrontendTab::Refused(int in, int out, bool joystick) const {
  return joystick ? out != in : (in != 0 && out == 0);
}

bool FrontendTab::Save(bool takeLabels) {
  return HyperSpinLoaded() ? SaveHyperSpinBindings(takeLabels)
                           : SaveRocketLauncherBindings(takeLabels);
}

bool FrontendTab::SaveHyperSpinBindings(bool takeLabels) {
  ctx_.capture.StopBindingCapture();
  // The Enabled flags are set for players up to the smaller of the setting and maxPlayers.
  int players = std::min(ctx_.settings.nbPlayers, maxPlayers);
  for (int p = 1; p <= players; ++p)
    FrontendBindings.Set("P" + std::to_string(p) + " Joystick|Enabled", "false");
  FrontendBindings.Set("Trackball|Enabled", "false");
  FrontendBindings.Set("Spinner|Enabled", "false");
  // Each label's tag is checked again on a copy; in direct mode a refused key is written as 0.
  if (takeLabels)
    for (BindingLabel& l : labels) {
      int code = l.tag;
      FrontendBindings.Set(l.functionName, CheckHyperSpinKey(code));
    }
  // The backup happens outside RunSave, so it runs before any write can fail.
  MakeBackups().BackupFile(SettingsIniPath());
  return RunSave([&] {
    IniUpdate hs(SettingsIniPath());
    IniUpdate programIni(ctx_.paths.programIni);
    // The fixed codes go to HyperSpin's file for two players. The bindings loop below sends
    // Controls sections to ProgramIni in this mode, so it does not overwrite them.
    if (ctx_.settings.remap)
      for (int p = 0; p < 2; ++p)
        for (int f = 0; f < 11; ++f)
          hs.WriteInteger(ControlsSection(p + 1), kHyperSpinFunctions[f], kFixedCodes[p][f]);
    std::optional<IniUpdate> grl, rl;
    // With this setting, HyperSpin's startup and exit programs and the launcher's keymapper
    // entries are rewritten too; each launcher file is backed up before it is opened.
    if (ctx_.settings.delXpadder) {
      WriteStartupEntries(hs);
      Backups backups = MakeBackups();
      backups.BackupFile(GlobalRocketLauncherIniPath());
      grl.emplace(GlobalRocketLauncherIniPath());
      backups.BackupFile(RocketLauncherIniPath());
      rl.emplace(RocketLauncherIniPath());
      WriteKeymapperEntries(*grl, *rl);
    }
    // In remap mode the Controls sections go to ProgramIni for the key mapper; every other entry,
    // such as the Enabled flags, goes to HyperSpin's file.
    for (const auto& [name, value] : FrontendBindings.entries()) {
      auto [section, key] = SplitName(name);
      bool controls = IsControlsSection(section);
      (controls && ctx_.settings.remap ? programIni : hs).WriteString(section, key, value);
    }
    // The clear key is recorded on every HyperSpin save.
    programIni.WriteInteger(kConfigSection, "EscKey", ctx_.settings.escKey);
    // Commits run HyperSpin's file first, then the launcher files when opened, then ProgramIni
    // last.
    hs.Commit();
    if (grl) grl->Commit();
    if (rl) rl->Commit();
    programIni.Commit();
  });
}

bool FrontendTab::RunSave(const std::function<void()>& writes) {
  // Only FileError is caught here; any other exception leaves this method.
  try {
    writes();
  } catch (const FileError& e) {
    // Each file is committed whole or not at all; the mark stays set so the user can try again.
    ctx_.boxes.Error(WriteErrorText(e));
    return false;
  }
  // Only a save that finished clears the mark and notifies.
  modified = false;
  Changed();
  return true;
}

void FrontendTab::WriteStartupEntries(IniUpdate& hs) {
  if (ctx_.settings.remap) {
    // The working directory stays empty when the program directory, given a trailing backslash,
    // matches the box directory, compared case-insensitively.
    bool inBox =
        SameText(IncludeTrailingBackslash(ctx_.paths.programDir), ctx_.settings.box().dir());
    hs.WriteString("Startup Program", "Executable", ctx_.paths.programFileName);
    hs.WriteString("Startup Program", "Paramaters", "-remap");
    hs.WriteString("Startup Program", "Working_Directory", inBox ? "" : ctx_.paths.programDir);
    hs.WriteString("Startup Program", "WinState", "NORMAL");
  } else {
    hs.WriteString("Startup Program", "Executable", "");
    hs.WriteString("Startup Program", "Paramaters", "-");
    hs.WriteString("Startup Program", "Working_Directory", "");
    hs.WriteString("Startup Program", "WinState", "NORMAL");
  }
  // The exit program is cleared in both modes.
  for (const char* key : {"Executable", "Paramaters", "Working_Directory"})
    hs.WriteString("Exit Program", key, "");
  hs.WriteString("Exit Program", "WinState", "NORMAL");
}

void FrontendTab::WriteKeymapperEntries(IniUpdate& grl, IniUpdate& rl) {
  // The launcher's own keymapper settings are set to false or empty in both of its files.
  grl.WriteString("Keymapper", "Keymapper_Enabled", "false");
  grl.WriteString("Keymapper", "Keymapper_AHK_Method", "false");
  for (const char* key : {"Keymapper", "JoyIDs_Enabled", "JoyIDs_Preferred_Controllers",
                          "JoyIDs_Preferred_Controllers_On_Exit"})
    grl.WriteString("Keymapper", key, "");
  rl.WriteString("Keymapper", "Keymapper_FrontEnd_Profile", "");
  rl.WriteString("Keymapper", "Keymapper_RocketLauncher_Profile_Enabled", "false");
}

// Two bars are required, or the result stays invalid. "RL|Pause|Pause_Key" gives global false,
// section "Pause", key "Pause_Key"; any further bars stay in the key.
FrontendTab::LauncherKey FrontendTab::SplitLauncherEntry(std::string_view name) {
  size_t a = name.find('|');
  size_t b = a == std::string::npos ? std::string::npos : name.find('|', a + 1);
  if (b == std::string::npos) return {};
  return {name.substr(0, a) == "GRL", std::string(name.substr(a + 1, b - a - 1)),
          std::string(name.substr(b + 1)), true};
}

bool FrontendTab::SaveRocketLauncherBindings(bool takeLabels) {
  ctx_.capture.StopBindingCapture();
  // Tags are stored raw here; each is converted per entry during the writes.
  if (takeLabels)
    for (const BindingLabel& l : labels)
      FrontendBindings.Set(l.functionName, std::to_string(l.tag));
  Backups backups = MakeBackups();
  return RunSave([&] {
    backups.BackupFile(GlobalRocketLauncherIniPath());
    backups.BackupFile(RocketLauncherIniPath());
    IniUpdate grl(GlobalRocketLauncherIniPath());
    IniUpdate rl(RocketLauncherIniPath());
    for (const auto& [name, value] : FrontendBindings.entries()) {
      LauncherKey k = SplitLauncherEntry(name);
      // A name without two bars has no file place and is skipped.
      if (!k.valid) continue;
      IniUpdate& file = k.global ? grl : rl;
      int code = StrToIntDef(value, 0);
      std::string text;
      const LauncherLoaded* loaded = LoadedLauncherEntry(name);
      // An entry counts as unchanged only when labels were taken, the load recorded it, its code
      // is the one loaded and the file still has the key.
      if (takeLabels && loaded && loaded->code == code && file.ValueExists(k.section, k.key)) {
        // Unchanged since the load. The launcher's own value stays: one never set up here, or
        // one in a syntax we do not write ("~Esc"), or one we cannot make without asking. One
        // of ours is brought up to date: its pad's identifier changed since, or an earlier
        // save stopped before it reached this file.
        if (!loaded->recorded) continue;
        // The value is refreshed only when it can be made without an error box and the file's
        // current value is in this program's own syntax.
        std::optional<std::string> now = QuietLauncherValue(code);
        if (!now || !OwnLauncherValue(file.ReadString(k.section, k.key, ""))) continue;
        text = *now;
      } else {
        // A changed or new entry goes through the conversions that may show errors; a refused code
        // writes empty text.
        text =
            code < kJoystickBase ? RocketLauncherKeyToValue(code) : RocketLauncherJoyToValue(code);
      }
      file.WriteString(k.section, k.key, text);
    }
    // The launcher's files before our record of them: a save cut in between leaves a record
    // that the next load shows and the next save writes again.
    grl.Commit();
    rl.Commit();
    // ProgramIni records each entry's code as FrontendBindings holds it, not the converted local
    // copy.
    IniUpdate programIni(ctx_.paths.programIni);
    for (const auto& [name, value] : FrontendBindings.entries())
      programIni.WriteInteger("RocketLauncher", name, StrToIntDef(value, 0));
    programIni.Commit();
  });
}

std::optional<std::string> FrontendTab::QuietLauncherValue(int code) const {
  // A key yields its table name, or none when the table lacks it.
  if (!IsJoystickCode(code)) return LookupKeyName(ctx_.tables.launcherKeys, code);
  JoystickControl c = UnpackJoystickCode(code);
  // A non-button control or a joystick that is not attached yields none, without a message.
  if (c.kind != JoystickControlKind::Button || c.joystick >= ctx_.joysticks.Count())
    return std::nullopt;
  int id = ctx_.joysticks.Records()[static_cast<size_t>(c.joystick)].JoystickId;
  return std::to_string(id + 1) + "joy" + std::to_string(c.index + 1);
}

bool FrontendTab::OwnLauncherValue(const std::string& value) const {
  // Empty text or a known key name counts as this program's own value.
  if (value.empty() || LookupKeyCode(ctx_.tables.launcherKeys, value) != 0) return true;
  size_t joy = value.find("joy");
  auto digits = [](std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  };
  // Digits must stand on both sides of "joy": "2joy10" passes, while "joy3" and "~Esc" fail.
  return joy != std::string::npos && digits(std::string_view(value).substr(0, joy)) &&
         digits(std::string_view(value).substr(joy + 3));
}

const FrontendTab::LauncherLoaded* FrontendTab::LoadedLauncherEntry(std::string_view name) const {
  // launcherLoaded_ was pushed in entry order, so index i matches entry i, matched
  // case-insensitively. After a HyperSpin load the vector is empty and the result is nullptr.
  for (size_t i = 0; i < launcherLoaded_.size() && i < std::size(kRocketLauncherEntries); ++i)
    if (SameText(kRocketLauncherEntries[i], name)) return &launcherLoaded_[i];
  return nullptr;
}

}  // namespace stickwell
