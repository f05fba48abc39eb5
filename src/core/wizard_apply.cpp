#include "core/wizard_apply.h"

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "common/ansi.h"
#include "common/files.h"
#include "common/input_code.h"
#include "common/text.h"

namespace stickwell {

namespace {

// A target's two conversions of a captured code; each may refuse (with its message) and then
// answers its target's none value.
struct Conversions {
  std::function<std::string(int&)> key, joystick;
};

// Which page button feeds "P<n>_BUTTON<k>" for k = 1 to 6; 0 leaves the key alone.
using ButtonColumn = std::array<int, 6>;
constexpr ButtonColumn kDefault6PadHyper = {1, 2, 5, 3, 4, 6};
constexpr ButtonColumn kDefault6 = {1, 2, 3, 4, 5, 6};
constexpr ButtonColumn kDefault4 = {1, 2, 4, 5, 0, 0};
constexpr ButtonColumn kDefault3 = {1, 2, 3, 0, 0, 0};
constexpr ButtonColumn kDefault2 = {1, 2, 0, 0, 0, 0};
constexpr ButtonColumn kDefault1 = {1, 0, 0, 0, 0, 0};
// The Neo-Geo's A B C D: on the cabinet the first button of the lower row is the fourth.
constexpr ButtonColumn kNeoGeoBorne = {4, 1, 2, 3, 0, 0};
constexpr ButtonColumn kNeoGeoPad = {1, 3, 2, 4, 0, 0};

// RetroArch's face and shoulder buttons, and which page button feeds each.
constexpr std::array<const char*, 6> kRetroArchButtons = {"_y", "_x", "_b", "_a", "_l", "_r"};
// The second and third systems of RetroArch.ini (SNES, Mega Drive) lay the cabinet out their
// own way.
constexpr ButtonColumn kRetroArchBorneSecond = {4, 2, 5, 6, 1, 3};
constexpr ButtonColumn kRetroArchBorneThird = {0, 0, 1, 2, 0, 0};
constexpr ButtonColumn kRetroArchBorneOther = {1, 2, 4, 5, 3, 6};
constexpr ButtonColumn kRetroArchPad = {1, 2, 3, 4, 5, 6};

constexpr const char* kDirections[] = {"_JOYSTICK_UP", "_JOYSTICK_LEFT", "_JOYSTICK_DOWN",
                                       "_JOYSTICK_RIGHT"};

// MAME's analog inputs: the direction that gives INC (or the whole axis), then the one for DEC.
struct AnalogRow {
  const char* suffix;
  const char* primary;
  const char* secondary;
};
constexpr AnalogRow kAnalogRows[] = {
    {"_PADDLE", "_JOYSTICK_RIGHT", "_JOYSTICK_LEFT"},
    {"_PADDLE_V", "_JOYSTICK_DOWN", "_JOYSTICK_UP"},
    {"_POSITIONAL", "_JOYSTICK_RIGHT", "_JOYSTICK_LEFT"},
    {"_POSITIONAL_V", "_JOYSTICK_DOWN", "_JOYSTICK_UP"},
    {"_DIAL", "_JOYSTICK_RIGHT", "_JOYSTICK_LEFT"},
    {"_DIAL_V", "_JOYSTICK_DOWN", "_JOYSTICK_UP"},
    {"_TRACKBALL_X", "_JOYSTICK_RIGHT", "_JOYSTICK_LEFT"},
    {"_TRACKBALL_Y", "_JOYSTICK_DOWN", "_JOYSTICK_UP"},
    {"_AD_STICK_X", "_JOYSTICK_RIGHT", "_JOYSTICK_LEFT"},
    {"_AD_STICK_Y", "_JOYSTICK_DOWN", "_JOYSTICK_UP"},
    {"_LIGHTGUN_X", "_JOYSTICK_RIGHT", "_JOYSTICK_LEFT"},
    {"_LIGHTGUN_Y", "_JOYSTICK_DOWN", "_JOYSTICK_UP"},
    {"_MOUSE_X", "_JOYSTICK_RIGHT", "_JOYSTICK_LEFT"},
    {"_MOUSE_Y", "_JOYSTICK_DOWN", "_JOYSTICK_UP"},
};

constexpr int kFrontendPlayers = 2;
constexpr std::string_view kPlayerPrefix = "input_player";

std::string P(int n) {
  return "P" + std::to_string(n);
}

// The label of a page for a function; null when the page or the label is missing.
const BindingLabel* LabelOf(const WizardPage* page, const std::string& function) {
  return page ? FindPagePanel(*page, function) : nullptr;
}

void SetTargetBinding(NameValueList& table, const WizardPage* page, const std::string& key,
                      const std::string& function, const Conversions& convert) {
  const BindingLabel* label = LabelOf(page, function);
  if (!label) return;
  int code = label->tag;
  table.Set(key, code < kJoystickBase ? convert.key(code) : convert.joystick(code));
}

void SetRawBinding(NameValueList& table, const WizardPage* page, const std::string& key,
                   const std::string& function) {
  if (const BindingLabel* label = LabelOf(page, function))
    table.Set(key, std::to_string(label->tag));
}

// What the wizard needs of the main window while it runs, put back whatever ends it.
class ApplyScope {
 public:
  explicit ApplyScope(WizardTargets& t) : t_(t), oldProgress_(t.mame.layoutProgress) {
    t_.progress.Busy(true);
    t_.mame.layoutProgress = &t_.progress;
  }
  ~ApplyScope() {
    t_.mame.layoutProgress = oldProgress_;
    t_.progress.ShowProgress("");
    t_.progress.Busy(false);
  }
  ApplyScope(const ApplyScope&) = delete;
  ApplyScope& operator=(const ApplyScope&) = delete;

 private:
  WizardTargets& t_;
  MameLayoutProgress* oldProgress_;
};

class WizardApply {
 public:
  WizardApply(const WizardPages& pages, WizardControl control, WizardSpeed speed, int nbPlayers,
              int clearKey, WizardTargets& targets)
      : pages_(pages),
        control_(control),
        speed_(speed),
        nbPlayers_(nbPlayers),
        clearKey_(clearKey),
        t_(targets),
        mameConvert_{[this](int& c) { return t_.tokens.MameKeyToToken(c); },
                     [this](int& c) { return t_.tokens.MameJoyToToken(c); }},
        frontendConvert_{[this](int& c) { return t_.frontend.CheckHyperSpinKey(c); },
                         [this](int& c) { return t_.frontend.CheckHyperSpinJoystick(c); }} {}

  bool Run() {
    const int mameSelected = t_.mame.selectedIndex;
    const int retroArchSelected = t_.retroArch.selectedIndex;
    const int frontendSelected = t_.frontend.selectedIndex;

    if (!MameDefault()) return false;
    // The five layouts read one Mame.db for their copy into the games' cfg files: when it
    // cannot be built or read, they still go into MameButton.cfg, and that is said once.
    const bool database = t_.mame.EnsureMameDb();
    if (!database)
      t_.boxes.Warning(
          Ansi("Sans Mame.db, les systèmes default_6 à default_1 sont enregistrés "
               "dans MameButton.cfg, mais pas copiés dans les fichiers cfg des jeux."));
    struct CopyToGames {
      MameTab& mame;
      ~CopyToGames() { mame.copyLayoutToGames = true; }
    } copyBack{t_.mame};
    t_.mame.copyLayoutToGames = database;
    for (const char* section : kWizardMameLayouts)
      if (!MameLayout(section)) return false;
    if (!MameNeoGeo()) return false;
    if (!Reload(t_.mame, mameSelected)) return false;

    for (size_t s = 0; s < t_.retroArch.systems.size(); ++s) RetroArch(static_cast<int>(s));
    if (!Reload(t_.retroArch, retroArchSelected)) return false;

    HyperSpin();
    RocketLauncher();
    if (!Reload(t_.frontend, frontendSelected)) return false;

    if (!failed_.empty()) {
      std::string names;
      for (const std::string& n : failed_) names += (names.empty() ? "" : ", ") + n;
      t_.boxes.Warning(Ansi("Ces enregistrements ont échoué : ") + names);
    }
    return true;
  }

 private:
  const WizardPage* Page(const char* set, int n) const {
    return pages_.Find(std::string("tab") + set + std::to_string(n));
  }
  // Directions, coins and starts.
  const WizardPage* MainPage(int n) const {
    switch (control_) {
      case WizardControl::Borne:
        return Page("Capcom", n);
      case WizardControl::Manette:
        return Page("XBox", n);
      case WizardControl::Autre:
        break;
    }
    return Page("Default", n);
  }
  // MAME's fire buttons: a pad set up quickly was walked through the cabinet's layout.
  const WizardPage* MameButtonPage(int n) const {
    if (control_ == WizardControl::Manette && speed_ == WizardSpeed::Rapide)
      return Page("CapcomBtn", n);
    return MainPage(n);
  }

  void Status(const std::string& text) { t_.progress.ShowProgress(text); }
  void Saved(bool ok, const std::string& what) {
    if (!ok) failed_.push_back(what);
  }

  // The index of a MAME system the apply needs; -1, with the error shown, when the list lacks it.
  int MameSystem(const char* section) {
    const std::vector<SystemEntry>& systems = t_.mame.systems;
    for (size_t i = 0; i < systems.size(); ++i)
      if (SameText(systems[i].section, section)) return static_cast<int>(i);
    t_.boxes.Error(Ansi("Le système M.A.M.E. \"") + section +
                   Ansi("\" est introuvable dans la liste des systèmes."));
    return -1;
  }

  // Loads a MAME system for the apply; false (with the error shown) to stop.
  bool LoadMame(const char* section, bool& loaded) {
    int index = MameSystem(section);
    if (index < 0) return false;
    Status(Ansi("Enregistrement M.A.M.E. : ") +
           t_.mame.systems[static_cast<size_t>(index)].section);
    loaded = t_.mame.LoadMameSystem(index);
    // A load that stopped has said why; saving what it left would drop the file's other
    // entries.
    if (!loaded) failed_.push_back("M.A.M.E. " + std::string(section));
    return true;
  }
  void SaveMame(const char* section) {
    Saved(t_.mame.SaveMameBindings(false), "M.A.M.E. " + std::string(section));
  }

  void MameButtons(const WizardPage* page, int n, const ButtonColumn& column) {
    for (size_t k = 0; k < column.size(); ++k) {
      if (column[k] == 0) continue;
      SetTargetBinding(t_.mame.MameBindings, page, P(n) + "_BUTTON" + std::to_string(k + 1),
                       P(n) + "_BUTTON" + std::to_string(column[k]), mameConvert_);
    }
  }

  // Directions, coin and start of a player, as the default and Neo-Geo systems take them.
  void MameMoves(const WizardPage* page, int n) {
    NameValueList& table = t_.mame.MameBindings;
    for (const char* d : kDirections)
      SetTargetBinding(table, page, P(n) + d, P(n) + d, mameConvert_);
    const std::string coin = "COIN" + std::to_string(n);
    const std::string start = "START" + std::to_string(n);
    SetTargetBinding(table, page, coin, coin, mameConvert_);
    SetTargetBinding(table, page, start, start, mameConvert_);
    SetTargetBinding(table, page, P(n) + "_START", start, mameConvert_);
  }

  // A stick axis on the primary direction drives the whole analog input; anything else gives
  // its two halves.
  void SetAnalogBinding(const WizardPage* page, const std::string& name, const std::string& primary,
                        const std::string& secondary) {
    const BindingLabel* p = LabelOf(page, primary);
    const BindingLabel* s = LabelOf(page, secondary);
    if (!p || !s) return;
    NameValueList& table = t_.mame.MameBindings;
    MameTokens& tokens = t_.tokens;
    int inc = p->tag, dec = s->tag;
    if (JoystickControl c = UnpackJoystickCode(inc);
        IsJoystickCode(inc) && c.kind == JoystickControlKind::Axis) {
      c.sub += 2;  // the same axis without its direction
      int whole = PackJoystickCode(c);
      table.Set(name, tokens.MameJoyToToken(whole));
    } else {
      // Each half by its own kind: Right on a key and Left on a hat is a pair the capture took.
      table.Set(name + " INC",
                inc < kJoystickBase ? tokens.MameKeyToToken(inc) : tokens.MameJoyToToken(inc));
      table.Set(name + " DEC",
                dec < kJoystickBase ? tokens.MameKeyToToken(dec) : tokens.MameJoyToToken(dec));
    }
  }

  bool MameDefault() {
    bool loaded = false;
    if (!LoadMame(kWizardMameDefault, loaded)) return false;
    if (!loaded) return true;
    NameValueList& table = t_.mame.MameBindings;
    PresetMameDefaultPorts(table, t_.mame.context().tables, nbPlayers_, true);
    for (int n = 1; n <= nbPlayers_; ++n) {
      const WizardPage* page = MainPage(n);
      MameMoves(page, n);
      for (const AnalogRow& row : kAnalogRows)
        SetAnalogBinding(page, P(n) + row.suffix, P(n) + row.primary, P(n) + row.secondary);
      const WizardPage* buttons = MameButtonPage(n);
      MameButtons(buttons, n, kDefault6);
      for (const char* k : {"_BUTTON7", "_BUTTON8"}) {
        // The cabinet has six buttons: what else the page holds must not reach MAME.
        if (control_ == WizardControl::Borne)
          table.Set(P(n) + k, "NONE");
        else
          SetTargetBinding(table, buttons, P(n) + k, P(n) + k, mameConvert_);
      }
    }
    const WizardPage* first = MainPage(1);
    const std::pair<const char*, const char*> ui[] = {
        {"UI_SELECT", "P1_BUTTON1"},     {"UI_CLEAR", "P1_BUTTON2"},
        {"UI_UP", "P1_JOYSTICK_UP"},     {"UI_LEFT", "P1_JOYSTICK_LEFT"},
        {"UI_DOWN", "P1_JOYSTICK_DOWN"}, {"UI_RIGHT", "P1_JOYSTICK_RIGHT"}};
    for (const auto& [key, function] : ui)
      SetTargetBinding(table, first, key, function, mameConvert_);
    SaveMame(kWizardMameDefault);
    return true;
  }

  // Which page buttons a layout system takes, by its button count.
  const ButtonColumn& LayoutColumn(const char* section) const {
    switch (MameLayoutButtons(section)) {
      case 6:
        return control_ == WizardControl::Manette && speed_ == WizardSpeed::HyperRapide
                   ? kDefault6PadHyper
                   : kDefault6;
      case 4:
        return kDefault4;
      case 3:
        return kDefault3;
      case 2:
        return kDefault2;
      default:
        return kDefault1;
    }
  }

  bool MameLayout(const char* section) {
    const ButtonColumn& column = LayoutColumn(section);
    bool loaded = false;
    if (!LoadMame(section, loaded)) return false;
    if (!loaded) return true;
    for (int n = 1; n <= nbPlayers_; ++n) MameButtons(MameButtonPage(n), n, column);
    SaveMame(section);
    return true;
  }

  bool MameNeoGeo() {
    bool loaded = false;
    if (!LoadMame(kWizardMameNeoGeo, loaded)) return false;
    if (!loaded) return true;
    const ButtonColumn& column = control_ == WizardControl::Borne ? kNeoGeoBorne : kNeoGeoPad;
    for (int n = 1; n <= nbPlayers_; ++n) {
      const WizardPage* page = MainPage(n);
      MameMoves(page, n);
      MameButtons(page, n, column);
    }
    SaveMame(kWizardMameNeoGeo);
    return true;
  }

  // Puts a tab back on the system it showed (LoadMameSystem, LoadRetroArchSystem,
  // LoadFrontendSystem); false, with the error shown, when it had none.
  bool Reload(TargetTab& tab, int selected) {
    if (selected < 0) {
      t_.boxes.Error(Ansi("Aucun système n'est sélectionné dans l'onglet ") + tab.targetName() +
                     ".");
      return false;
    }
    tab.LoadSystem(selected);
    return true;
  }

  void SetRetroArchBinding(const WizardPage* page, const std::string& key,
                           const std::string& function) {
    if (const BindingLabel* label = LabelOf(page, function))
      t_.retroArch.WriteFunction(key, label->tag);
  }

  void RetroArch(int s) {
    RetroArchTab& ra = t_.retroArch;
    const std::string section = ra.systems[static_cast<size_t>(s)].section;
    Status(Ansi("Enregistrement RetroArch : ") + section);
    if (!ra.LoadRetroArchSystem(s)) {
      failed_.push_back("RetroArch " + section);
      return;
    }
    for (int n = 1; n <= nbPlayers_ && n <= kRetroArchUsers; ++n)
      ra.PlayerJoysticks[static_cast<size_t>(n - 1)] = -1;

    ra.ClearPlayerBinds();

    const ButtonColumn& column = control_ != WizardControl::Borne ? kRetroArchPad
                                 : s == 1                         ? kRetroArchBorneSecond
                                 : s == 2                         ? kRetroArchBorneThird
                                                                  : kRetroArchBorneOther;
    for (int n = 1; n <= nbPlayers_; ++n) {
      const WizardPage* page = MainPage(n);
      const std::string player = std::string(kPlayerPrefix) + std::to_string(n);
      const std::pair<const char*, std::string> moves[] = {
          {"_up", P(n) + "_JOYSTICK_UP"},          {"_left", P(n) + "_JOYSTICK_LEFT"},
          {"_down", P(n) + "_JOYSTICK_DOWN"},      {"_right", P(n) + "_JOYSTICK_RIGHT"},
          {"_select", "COIN" + std::to_string(n)}, {"_start", "START" + std::to_string(n)}};
      for (const auto& [suffix, function] : moves)
        SetRetroArchBinding(page, player + suffix, function);

      // A cabinet set up quickly was walked through the pad's layout for the systems that do
      // not lay the cabinet out their own way.
      const WizardPage* buttons =
          control_ == WizardControl::Borne && speed_ == WizardSpeed::Rapide && s != 1 && s != 2
              ? Page("XBoxBtn", n)
              : page;
      for (size_t k = 0; k < kRetroArchButtons.size(); ++k)
        if (column[k] != 0)
          SetRetroArchBinding(buttons, player + kRetroArchButtons[k],
                              P(n) + "_BUTTON" + std::to_string(column[k]));
      if (buttons && n <= kRetroArchUsers)
        for (const BindingLabel& l : buttons->labels)
          if (IsJoystickCode(l.tag)) {
            ra.PlayerJoysticks[static_cast<size_t>(n - 1)] = UnpackJoystickCode(l.tag).joystick;
            break;
          }
    }
    std::vector<std::string> hotKeys = ra.context().tables.retroArchUi;
    hotKeys.emplace_back("input_exit_emulator");  // no longer listed, cleared as ever
    for (const std::string& line : hotKeys) {
      const std::string key = Trim(line);
      if (key.empty()) continue;
      ra.ClearFunction(key);
    }
    Saved(ra.SaveRetroArchBindings(false), "RetroArch " + section);
  }

  void HyperSpin() {
    FrontendTab& fe = t_.frontend;
    Status(Ansi("Enregistrement HyperSpin"));
    bool loaded = fe.LoadFrontendSystem(0);
    // The save writes the clear key as the program's.
    fe.context().settings.escKey = clearKey_;
    if (!loaded) {
      failed_.push_back("HyperSpin");
      return;
    }
    for (int n = 1; n <= nbPlayers_ && n <= kFrontendPlayers; ++n) {
      if (const WizardPage* keys = Page("HyperSpin", n))
        for (const BindingLabel& l : keys->labels) {
          int code = l.tag;
          fe.FrontendBindings.Set(l.functionName, fe.CheckHyperSpinKey(code));
        }
      const WizardPage* page = MainPage(n);
      const std::string controls = P(n) + " Controls|";
      const std::pair<const char*, const char*> moves[] = {{"Up", "_JOYSTICK_UP"},
                                                           {"Down", "_JOYSTICK_DOWN"},
                                                           {"SkipUp", "_JOYSTICK_LEFT"},
                                                           {"SkipDown", "_JOYSTICK_RIGHT"}};
      for (const auto& [key, direction] : moves)
        SetTargetBinding(fe.FrontendBindings, page, controls + key, P(n) + direction,
                         frontendConvert_);
      fe.FrontendBindings.Set(controls + "SkipUpNumber", "0");
      fe.FrontendBindings.Set(controls + "SkipDownNumber", "0");
    }
    Saved(fe.SaveHyperSpinBindings(false), "HyperSpin");
  }

  void RocketLauncher() {
    FrontendTab& fe = t_.frontend;
    Status(Ansi("Enregistrement RocketLauncher"));
    if (!fe.LoadFrontendSystem(1)) {
      failed_.push_back("RocketLauncher");
      return;
    }
    if (nbPlayers_ >= 1) {
      if (const WizardPage* keys = Page("RocketLauncher", 1))
        for (const BindingLabel& l : keys->labels)
          fe.FrontendBindings.Set(l.functionName, std::to_string(l.tag));
      const WizardPage* hyperSpin = Page("HyperSpin", 1);
      SetRawBinding(fe.FrontendBindings, hyperSpin, "GRL|Exit|Exit_Emulator_Key",
                    "P1 Controls|Exit");
      SetRawBinding(fe.FrontendBindings, hyperSpin, "RL|Navigation|Navigation_Select_Key",
                    "P1 Controls|Start");
      SetRawBinding(fe.FrontendBindings, hyperSpin, "RL|Pause|Pause_Back_to_Menu_Bar_Key",
                    "P1 Controls|HyperSpin");
    }
    Saved(fe.SaveRocketLauncherBindings(false), "RocketLauncher");
  }

  const WizardPages& pages_;
  WizardControl control_;
  WizardSpeed speed_;
  int nbPlayers_;
  int clearKey_;
  WizardTargets& t_;
  Conversions mameConvert_, frontendConvert_;
  std::vector<std::string> failed_;  // the saves that did not write, for the closing warning
};

}  // namespace

bool ApplyWizard(const WizardPages& pages, WizardControl control, WizardSpeed speed, int nbPlayers,
                 int clearKey, WizardTargets& targets) {
  ApplyScope scope(targets);
  // The systems share files (MameButton.cfg, Stickwell.cfg, Stickwell.ini): each is written
  // once, with what the whole pass leaves in it, so a crash never leaves a file half-way
  // through the apply; one flush to disk for all, as in the layout copy. Stickwell.ini last,
  // as each save commits it: it records what the launcher files hold, and a record ahead of
  // them would keep the next save from writing them.
  FileBatch batch(FileBatch::Writes::AtEnd);
  const bool done = WizardApply(pages, control, speed, nbPlayers, clearKey, targets).Run();
  for (const FileError& e : batch.Commit(targets.frontend.context().paths.programIni))
    targets.boxes.Error(WriteErrorText(e));
  return done;
}

}  // namespace stickwell
