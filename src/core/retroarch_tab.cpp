#include "core/retroarch_tab.h"

#include <algorithm>

#include "common/ansi.h"
#include "common/backup.h"
#include "common/files.h"
#include "common/input_code.h"
#include "common/joystick.h"
#include "common/key_name_table.h"
#include "common/text.h"
#include "core/capture.h"

namespace stickwell {

namespace {

constexpr char kPlayerPrefix[] = "input_player";
// Hat directions 0, 2, 4 and 6 (north, east, south, west) as RetroArch spells them.
constexpr const char* kHatWords[4] = {"up", "right", "down", "left"};
// Keys whose missing entry is no loss: the settings every save sets where the file has them.
constexpr const char* kSettingsTheSaveSets[] = {"input_exit_emulator", "input_autodetect_enable",
                                                "config_save_on_exit", "input_max_users"};
// At most this many missing keys are named in the warning.
constexpr size_t kMissingNamed = 8;
// The binds RetroArch keeps for each user, as it writes them in its configuration file; in
// byte order, for a binary search (a config holds about a thousand names to check).
constexpr std::string_view kUserBinds[] = {
    "a",
    "b",
    "down",
    "gun_aux_a",
    "gun_aux_b",
    "gun_aux_c",
    "gun_dpad_down",
    "gun_dpad_left",
    "gun_dpad_right",
    "gun_dpad_up",
    "gun_offscreen_shot",
    "gun_select",
    "gun_start",
    "gun_trigger",
    "l",
    "l2",
    "l3",
    "l_x_minus",
    "l_x_plus",
    "l_y_minus",
    "l_y_plus",
    "left",
    "r",
    "r2",
    "r3",
    "r_x_minus",
    "r_x_plus",
    "r_y_minus",
    "r_y_plus",
    "right",
    "select",
    "start",
    "turbo",
    "up",
    "x",
    "y",
};
static_assert(std::is_sorted(std::begin(kUserBinds), std::end(kUserBinds)));

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string WithoutQuotes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

bool StartsWithText(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && SameText(text.substr(0, head.size()), head);
}

// A value that binds nothing: "nul" (with or without its quotes) or nothing at all. RetroArch
// itself reads an unquoted value as the quoted one.
bool IsNul(std::string_view value) {
  std::string v = Trim(WithoutQuotes(value));
  return v.empty() || v == "nul";
}

// The number a value's digits give, 0 when they give none (as the file format asks).
int NumberOr0(std::string_view digits) {
  int n = 0;
  return TryParseInt(Trim(digits), n) ? n : 0;
}

// Splits a file into lines, each with its own end, so that a save gives back every byte it
// does not rewrite: LF, CRLF and lone CR files (and a mix of them) stay as they were.
void SplitLines(const std::string& text, std::vector<std::string>& lines,
                std::vector<std::string>& ends) {
  const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  lines.reserve(count);
  ends.reserve(count);
  size_t start = 0;
  while (start < text.size()) {
    // A loop of our own: find_first_of looks each byte up in the set with a call.
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    if (end == text.size()) {
      lines.emplace_back(text, start);
      ends.emplace_back();
      return;
    }
    size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.emplace_back(text, start, end - start);
    ends.emplace_back(text, end, next - end);
    start = next;
  }
}

// The name and value of a key line; false for a comment, a blank line or a line with no name.
bool SplitKeyLine(std::string_view line, std::string_view& name, std::string_view& value) {
  std::string_view trimmed = TrimView(line);
  if (trimmed.empty() || trimmed[0] == '#') return false;
  size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return false;
  name = TrimView(trimmed.substr(0, eq));
  value = TrimView(trimmed.substr(eq + 1));
  return !name.empty();
}

bool IsSignedAxisValue(const std::string& value) {
  return value.size() > 1 && (value[1] == '+' || value[1] == '-');
}

// Text in UTF-16 (or UTF-32): read byte by byte it would be split at every NUL and written back
// as a mix of encodings. Known by its byte-order mark, or by a first line of plain characters
// each followed (or preceded) by a NUL.
bool WideText(std::string_view bytes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return true;
  if (bytes.size() < 4) return false;
  bool little = bytes[0] != 0 && bytes[1] == 0 && bytes[2] != 0 && bytes[3] == 0;
  bool big = bytes[0] == 0 && bytes[1] != 0 && bytes[2] == 0 && bytes[3] != 0;
  return little || big;
}

}  // namespace

bool IsRetroArchPlayerBind(std::string_view name) {
  if (!StartsWithText(name, kPlayerPrefix)) return false;
  name.remove_prefix(std::string_view(kPlayerPrefix).size());
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0 || digits >= name.size() || name[digits] != '_') return false;
  // The bind in lower case, made on the stack.
  std::string_view rest = name.substr(digits + 1);
  char lower[64];
  if (rest.size() > sizeof lower) return false;  // longer than any user bind
  // Every bind is plain ASCII: a byte past it makes no bind, and the rest lower here.
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  std::string_view bind(lower, rest.size());
  for (std::string_view suffix : {"_btn", "_axis", "_mbtn"})
    if (bind.size() > suffix.size() && bind.ends_with(suffix)) {
      bind.remove_suffix(suffix.size());
      break;
    }
  return std::binary_search(std::begin(kUserBinds), std::end(kUserBinds), bind);
}

RetroArchTab::RetroArchTab(TabContext& context, TargetProfile& profile, KeyboardLayouts& layouts)
    : TargetTab(context, "RetroArch"), profile_(profile), layouts_(layouts) {
  PlayerJoysticks.fill(-1);
}

void RetroArchTab::FillSystemList() {
  systems = ReadSystemList(profile_, ctx_.boxes);
  Changed();
  if (!systems.empty()) SystemPicked(0);
}

std::string RetroArchTab::ConfigFilePath() const {
  return ctx_.settings.box().File(profile_.CoreConfigFile(section_));
}

int RetroArchTab::Players() const {
  return std::clamp(std::min(ctx_.settings.nbPlayers, maxPlayers), 0, kRetroArchUsers);
}

bool RetroArchTab::LoadRetroArchSystem(int index) {
  if (index < 0 || index >= static_cast<int>(systems.size())) return false;
  ctx_.capture.StopBindingCapture();
  loadedIndex = index;
  selectedIndex = index;
  labels.clear();
  playerItems.clear();
  picturePath.clear();
  if (picture) picture->Clear();
  saveEnabled = false;
  modified = false;
  loaded_ = false;
  RetroArchFunctionNames.clear();
  RetroArchBindings.Clear();
  RetroArchConfigLines.clear();
  lineInfo_.clear();
  touched_.clear();
  padBehind_.clear();
  hotKeyCodes_.clear();
  PlayerJoysticks.fill(-1);
  section_ = systems[static_cast<size_t>(index)].section;
  Changed();

  const std::string path = ConfigFilePath();
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const FileError&) {
    ctx_.boxes.Error(Ansi("Impossible de charger le fichier core\r") + path);
    return false;
  }
  // Not text we can rewrite: refused, and left as it is.
  if (WideText(text)) {
    ctx_.boxes.Error(Ansi("Impossible de charger le fichier core\r") + path);
    return false;
  }
  Backups(ctx_.settings.boxDir, ctx_.paths.backupDir, ctx_.boxes).BackupFile(path);

  std::vector<std::string> ends;
  SplitLines(text, RetroArchConfigLines, ends);
  lineInfo_.reserve(RetroArchConfigLines.size());
  for (size_t i = 0; i < RetroArchConfigLines.size(); ++i) {
    std::string_view name, value;
    bool key = SplitKeyLine(RetroArchConfigLines[i], name, value);
    lineInfo_.push_back({std::move(ends[i]), key});
    if (!key) name = value = {};
    RetroArchBindings.Append(std::string(name), std::string(value));
  }
  loaded_ = true;

  if (!BuildButtonLayout(profile_, index, section_, [this](const std::string& name) {
        RetroArchFunctionNames.push_back(name);
        return Binding{};
      }))
    return false;
  // The layout gives each label its player; the player's joypad index is what a joypad
  // value refers to.
  for (BindingLabel& l : labels) {
    Binding b = BindingOf(l.functionName, l.player + 1);
    l.tag = b.code;
    l.caption = InputDisplayName(b.code);
    l.hint = LabelHint(b.code, b.text);
    padBehind_.push_back(!IsJoystickCode(b.code) && HasPadBind(l.functionName));
  }
  touched_.assign(labels.size(), false);
  UpdatePlayerJoysticks();
  MarkCollisions(labels);
  Changed();
  return true;
}

int RetroArchTab::JoypadIndexOf(int player) const {
  std::string v = WithoutQuotes(
      RetroArchBindings.Get(kPlayerPrefix + std::to_string(player) + "_joypad_index"));
  int j = NumberOr0(v);
  // An InputCode holds joysticks 0 to 9 only.
  return j >= 0 && j <= 9 ? j : 0;
}

bool RetroArchTab::HasPadBind(const std::string& function) const {
  for (const char* suffix : {"_btn", "_axis"})
    if (RetroArchValueToJoy(RetroArchBindings.Get(function + suffix), 0) != 0) return true;
  return false;
}

Binding RetroArchTab::BindingOf(const std::string& function, int player) {
  std::string key = Trim(RetroArchBindings.Get(function));
  if (!IsNul(key)) {
    int code = RetroArchValueToKey(key);
    if (code != 0) return {code, key};
  }
  // A key RetroArch does not know reads as no key there, so the joypad binding counts.
  std::string joy = Trim(RetroArchBindings.Get(function + "_btn"));
  if (IsNul(joy)) joy = Trim(RetroArchBindings.Get(function + "_axis"));
  int code = RetroArchValueToJoy(joy, JoypadIndexOf(player));
  if (code != 0) return {code, joy};
  if (!IsNul(key)) return {0, key};
  return {0, IsNul(joy) ? std::string(kRetroArchNul) : joy};
}

int RetroArchTab::RetroArchValueToKey(std::string& value) {
  if (Trim(value).empty()) value = kRetroArchNul;
  std::string name = Trim(value);
  int reference = LookupKeyCode(ctx_.tables.retroArchKeys, name);
  // RetroArch takes a value without its quotes as well.
  if (reference == 0 && !name.empty() && name.front() != '"')
    reference = LookupKeyCode(ctx_.tables.retroArchKeys, Quoted(name));
  if (reference == 0) return 0;
  return CarryFromReference(reference, layouts_);
}

int RetroArchTab::RetroArchValueToJoy(const std::string& value, int joystick) {
  std::string v = Trim(WithoutQuotes(value));
  if (IsNul(v)) return 0;
  if (v[0] == '+' || v[0] == '-') {
    int axis = NumberOr0(std::string_view(v).substr(1));
    if (axis < 0 || axis > 99) return 0;  // no InputCode holds it
    return PackJoystickCode({joystick, JoystickControlKind::Axis, v[0] == '-' ? 1 : 0, axis});
  }
  if (v[0] == 'h') {
    int hat = v.size() > 1 && v[1] >= '0' && v[1] <= '9' ? v[1] - '0' : 0;
    std::string_view word = v.size() > 2 ? std::string_view(v).substr(2) : std::string_view();
    int direction = word == "right" ? 2 : word == "down" ? 4 : word == "left" ? 6 : 0;
    return PackJoystickCode({joystick, JoystickControlKind::Hat, hat, direction});
  }
  int button = NumberOr0(v);
  if (button < 0 || button > 99) return 0;
  return PackJoystickCode({joystick, JoystickControlKind::Button, 0, button});
}

std::string RetroArchTab::Refuse(int& code) {
  ctx_.boxes.Error(Ansi("Touche non gérée par RetroArch"));
  code = 0;
  return kRetroArchNul;
}

std::string RetroArchTab::RetroArchKeyToValue(int& code) {
  int reference = CarryToReference(code, layouts_);
  // A key the user's layout has no place for carries to 0, which names no key at all.
  if (code != 0 && reference == 0) return Refuse(code);
  if (std::optional<std::string> name = LookupKeyName(ctx_.tables.retroArchKeys, reference))
    return *name;
  return Refuse(code);
}

std::string RetroArchTab::RetroArchJoyToValue(int& code) {
  if (!IsJoystickCode(code)) {
    code = 0;
    return kRetroArchNul;
  }
  JoystickControl c = UnpackJoystickCode(code);
  switch (c.kind) {
    case JoystickControlKind::Button:
      return Quoted(std::to_string(c.index));
    case JoystickControlKind::Axis:
      return Quoted((c.sub == 0 ? "+" : "-") + std::to_string(c.index));
    case JoystickControlKind::Hat:
      // RetroArch has no diagonal.
      if (c.index % 2 != 0 || c.index > 6) return Refuse(code);
      return Quoted("h" + std::to_string(c.sub) + kHatWords[c.index / 2]);
  }
  return Refuse(code);
}

void RetroArchTab::UpdatePlayerJoysticks() {
  PlayerJoysticks.fill(-1);
  const int players = Players();
  for (const BindingLabel& l : labels) {
    if (l.player < 0 || l.player >= players || !IsJoystickCode(l.tag)) continue;
    int& j = PlayerJoysticks[static_cast<size_t>(l.player)];
    if (j == -1) j = UnpackJoystickCode(l.tag).joystick;
  }
  // Pad binds kept behind a key, or on player 1's hot keys, still use the player's pad.
  for (size_t i = 0; i < labels.size() && i < padBehind_.size(); ++i) {
    int p = labels[i].player;
    if (p < 0 || p >= players || !padBehind_[i] || touched_[i]) continue;
    int& j = PlayerJoysticks[static_cast<size_t>(p)];
    if (j == -1) j = JoypadIndexOf(p + 1);
  }
  if (players < 1 || PlayerJoysticks[0] != -1) return;
  for (const auto& [key, code] : hotKeyCodes_)
    if (IsJoystickCode(code)) {
      PlayerJoysticks[0] = UnpackJoystickCode(code).joystick;
      return;
    }
  for (const std::string& line : ctx_.tables.retroArchUi) {
    std::string key = Trim(line);
    if (!key.empty() && !hotKeyCodes_.count(key) && HasPadBind(key)) {
      PlayerJoysticks[0] = JoypadIndexOf(1);
      return;
    }
  }
}

bool RetroArchTab::JoystickAllowedForPlayer(int code) const {
  // The label under capture tells whose it is; the player list says the same while it is shown.
  int label = CaptureLabel();
  int p = label >= 0 && label < static_cast<int>(labels.size())
              ? labels[static_cast<size_t>(label)].player
              : selectedPlayer;
  return JoystickAllowedFor(p, code);
}

bool RetroArchTab::JoystickAllowedFor(int p, int code) const {
  if (code == ctx_.capture.clearKey()) return true;
  if (p < 0 || p >= kRetroArchUsers) return false;
  int j = UnpackJoystickCode(code).joystick;
  int own = PlayerJoysticks[static_cast<size_t>(p)];
  if (j == own) return true;
  if (own != -1) return false;
  for (int q = 0; q < Players(); ++q)
    if (PlayerJoysticks[static_cast<size_t>(q)] == j) return false;
  return true;
}

bool RetroArchTab::JoystickCaptured(const JoystickEvent& event) {
  if (!ctx_.capture.host().Polling() || !event.released || CaptureLabel() < 0) return false;
  int code = PackJoystickCode(event.control);
  // A control of another player's joystick is no mistake worth a message: it is ignored.
  if (!JoystickAllowedForPlayer(code)) return false;
  return KeyCaptured(code);
}

void RetroArchTab::Accepted(int label, int) {
  if (label >= 0 && static_cast<size_t>(label) < touched_.size())
    touched_[static_cast<size_t>(label)] = true;
  UpdatePlayerJoysticks();
}

bool RetroArchTab::CapturedPad(int player) const {
  for (size_t i = 0; i < labels.size() && i < touched_.size(); ++i)
    if (touched_[i] && labels[i].player == player - 1 && IsJoystickCode(labels[i].tag)) return true;
  if (player != 1) return false;
  return std::any_of(hotKeyCodes_.begin(), hotKeyCodes_.end(),
                     [](const auto& h) { return IsJoystickCode(h.second); });
}

void RetroArchTab::ClearFunction(const std::string& function) {
  for (const char* suffix : {"", "_btn", "_axis"})
    RetroArchBindings.Set(function + suffix, kRetroArchNul);
}

void RetroArchTab::ClearPlayerBinds() {
  RetroArchBindings.EditValues([](std::string_view name, std::string& value) {
    if (IsRetroArchPlayerBind(name)) value = kRetroArchNul;
  });
}

void RetroArchTab::WriteFunction(const std::string& function, int code) {
  NameValueList& b = RetroArchBindings;
  ClearFunction(function);
  if (code < kJoystickBase) {
    b.Set(function, RetroArchKeyToValue(code));
  } else {
    std::string v = RetroArchJoyToValue(code);
    b.Set(function + (IsSignedAxisValue(v) ? "_axis" : "_btn"), v);
  }
}

bool RetroArchTab::SaveRetroArchBindings(bool takeLabels) {
  ctx_.capture.StopBindingCapture();
  // Without labels a save from the tab would clear every binding of the file.
  if (!loaded_ || (takeLabels && !saveEnabled)) return false;
  const int players = Players();
  NameValueList& b = RetroArchBindings;
  if (takeLabels) UpdatePlayerJoysticks();
  for (int p = 1; p <= kRetroArchUsers; ++p)
    b.Set("input_libretro_device_p" + std::to_string(p), Quoted(p <= players ? "1" : "0"));
  b.Set("input_exit_emulator", kRetroArchNul);
  b.Set("input_autodetect_enable", Quoted("false"));
  b.Set("config_save_on_exit", Quoted("true"));
  b.Set("input_max_users", Quoted(std::to_string(players)));
  // Only what the user captured: a label left as loaded keeps its key, pad and axis binds,
  // which RetroArch holds side by side.
  if (takeLabels)
    for (size_t i = 0; i < labels.size() && i < touched_.size(); ++i)
      if (touched_[i]) WriteFunction(labels[i].functionName, labels[i].tag);
  // The pad binds the file keeps refer to the player's index: it stays unless a pad was bound
  // here. The wizard, which rewrites every bind, gives each player theirs (none as 0).
  for (int p = 1; p <= players; ++p) {
    int j = PlayerJoysticks[static_cast<size_t>(p - 1)];
    if (takeLabels && (j < 0 || !CapturedPad(p))) continue;
    b.Set(kPlayerPrefix + std::to_string(p) + "_joypad_index",
          Quoted(std::to_string(std::max(j, 0))));
  }

  // Line i takes entry i; keys the file lacks are not added.
  const std::vector<NameValueList::Entry>& entries = b.entries();
  std::string text;
  size_t room = 0;
  for (size_t i = 0; i < RetroArchConfigLines.size(); ++i)
    room += (lineInfo_[i].key && i < entries.size()
                 ? entries[i].first.size() + 3 + entries[i].second.size()
                 : RetroArchConfigLines[i].size()) +
            lineInfo_[i].eol.size();
  text.reserve(room);
  for (size_t i = 0; i < RetroArchConfigLines.size(); ++i) {
    if (lineInfo_[i].key && i < entries.size())
      text.append(entries[i].first).append(" = ").append(entries[i].second);
    else
      text += RetroArchConfigLines[i];
    text += lineInfo_[i].eol;
  }
  const std::string path = ConfigFilePath();
  try {
    WriteWholeFile(path, text);
  } catch (const FileError& e) {
    ctx_.boxes.Error(WriteErrorText(e));
    return false;
  }

  // A binding whose key the file lacks was not written: say so rather than lose it quietly.
  std::vector<std::string> missing;
  for (size_t i = RetroArchConfigLines.size(); i < entries.size(); ++i) {
    const std::string& name = entries[i].first;
    const std::string& value = entries[i].second;
    if (IsNul(value) || StartsWithText(name, "input_libretro_device_p") ||
        (StartsWithText(name, kPlayerPrefix) &&
         FindText(name, "_joypad_index") != std::string::npos))
      continue;
    if (std::any_of(std::begin(kSettingsTheSaveSets), std::end(kSettingsTheSaveSets),
                    [&](const char* s) { return SameText(name, s); }))
      continue;
    missing.push_back(name);
  }
  modified = false;
  Changed();
  if (!missing.empty()) {
    std::string names;
    for (size_t i = 0; i < missing.size() && i < kMissingNamed; ++i)
      names += (i ? ", " : "") + missing[i];
    if (missing.size() > kMissingNamed) names += ", ...";
    ctx_.boxes.Warning(Ansi("Ces touches ne sont pas enregistrées : le fichier ") + path +
                       Ansi(" n'a pas de ligne pour elles.\r") + names);
  }
  return true;
}

std::vector<AdvancedRow> RetroArchTab::AdvancedRows() {
  std::vector<AdvancedRow> rows;
  // The pad RetroArch reads the hot keys on.
  const int pad = PlayerJoysticks[0] >= 0 ? PlayerJoysticks[0] : JoypadIndexOf(1);
  for (const std::string& line : ctx_.tables.retroArchUi) {
    std::string key = Trim(line);
    if (key.empty()) continue;
    int code = 0;
    if (auto h = hotKeyCodes_.find(key); h != hotKeyCodes_.end()) {
      code = h->second;
    } else {
      std::string v = Trim(RetroArchBindings.Get(key));
      if (!IsNul(v)) code = RetroArchValueToKey(v);
      if (code == 0) {
        std::string joy = Trim(RetroArchBindings.Get(key + "_btn"));
        if (IsNul(joy)) joy = Trim(RetroArchBindings.Get(key + "_axis"));
        code = RetroArchValueToJoy(joy, pad);
      }
    }
    rows.push_back({key, code, key, false});
  }
  return rows;
}

void RetroArchTab::StoreAdvancedRows(const std::vector<AdvancedRow>& rows) {
  for (const AdvancedRow& r : rows) {
    if (!r.changed || r.key.empty()) continue;
    WriteFunction(r.key, r.code);
    hotKeyCodes_[r.key] = r.code;
  }
  UpdatePlayerJoysticks();
  modified = true;
  Changed();
}

std::function<std::string(int&)> RetroArchTab::AdvancedJoystickConverter() {
  return [this](int& code) {
    if (IsJoystickCode(code) && !JoystickAllowedFor(0, code)) {
      code = 0;
      return std::string(kRetroArchNul);
    }
    return RetroArchJoyToValue(code);
  };
}

}  // namespace stickwell
