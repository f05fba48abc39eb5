#include "core/mame_tab.h"

#include "common/ansi.h"
#include "common/backup.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/input_code.h"
#include "common/text.h"
#include "common/winpath.h"
#include "core/capture.h"

namespace stickwell {

namespace {

bool IsJoystickSequence(const std::string& sequence) {
  return sequence.compare(0, 8, "JOYCODE_") == 0;
}

}  // namespace

MameLayoutProgress& MameTab::LayoutDisplay() {
  // Without a window the layout's tasks run unseen.
  struct Unseen : MameLayoutProgress {
    void ShowProgress(const std::string&) override {}
    void Busy(bool) override {}
  };
  static Unseen unseen;
  return layoutProgress ? *layoutProgress : unseen;
}

bool MameTab::EnsureMameDb() {
  return EnsureLayoutDatabase(MameDbFiles::In(ctx_.paths, ctx_.settings.boxDir), mameDb_,
                              LayoutDisplay(), ctx_.boxes);
}

MameTab::MameTab(TabContext& context, TargetProfile& mameIni, TargetProfile& mamePerso,
                 MameTokens& tokens)
    : TargetTab(context, "M.A.M.E."), mameIni_(mameIni), mamePerso_(mamePerso), tokens_(tokens) {}

std::string MameTab::ControllerFilePath() const {
  return ctx_.settings.box().MameControllerFile();
}

std::string MameTab::LayoutFilePath() const {
  return ctx_.paths.settingsDir + "MameButton.cfg";
}

void MameTab::FillSystemList() {
  systems = ReadSystemList(mameIni_, ctx_.boxes);
  builtInCount_ = static_cast<int>(systems.size());
  for (SystemEntry& e : ReadSystemList(mamePerso_, ctx_.boxes)) systems.push_back(std::move(e));
  Changed();
  if (!systems.empty()) SystemPicked(0);
}

TargetProfile& MameTab::ProfileOf(int index) {
  return index < builtInCount_ ? mameIni_ : mamePerso_;
}

bool MameTab::Unreadable(const std::string& sequence) {
  std::string s = Trim(sequence);
  if (s.empty() || s == "NONE") return false;
  if (s.find_first_of(" \t") != std::string::npos) return true;  // several tokens
  return CodeOfSequence(s) == 0;
}

void MameTab::Accepted(int label, int) {
  if (label >= 0 && static_cast<size_t>(label) < touched_.size())
    touched_[static_cast<size_t>(label)] = true;
}

int MameTab::CodeOfSequence(std::string& sequence) {
  if (IsJoystickSequence(sequence)) return tokens_.MameTokenToJoy(sequence);
  return tokens_.MameTokenToKey(sequence);
}

std::string MameTab::TokenOfCode(int code) {
  return code < kJoystickBase ? tokens_.MameKeyToToken(code) : tokens_.MameJoyToToken(code);
}

bool MameTab::LoadMameSystem(int index) {
  if (index < 0 || index >= static_cast<int>(systems.size())) return false;
  loadedIndex = index;
  // Before anything can fail: a save must never take the previous system's labels.
  ClearLoadedSystem();
  TargetProfile& profile = ProfileOf(index);
  section = systems[static_cast<size_t>(index)].section;
  MameFunctionNames.clear();
  MameBindings.Clear();
  MameSystemName = MameSystemNameOf(section, ctx_.settings.boxName);
  MameCtrlrFile = profile.UseAsLayout(section) ? LayoutFilePath() : ControllerFilePath();

  if (index == 0) {
    int players = 0;
    try {
      players = std::min(ctx_.settings.nbPlayers, profile.MaxPlayers(section));
    } catch (const ProfileError& e) {
      ctx_.boxes.Error(e.what());
      return false;
    }
    PresetMameDefaultPorts(MameBindings, ctx_.tables, players, false);
  }
  if (FileExists(MameCtrlrFile)) ReadControllerFile();

  keptSequences_.clear();
  touched_.clear();
  bool built = BuildButtonLayout(profile, index, section, [this](const std::string& name) {
    MameFunctionNames.push_back(name);
    std::string kept = MameBindings.Get(name);
    keptSequences_.push_back(Unreadable(kept) ? kept : std::string());
    std::string sequence = MameBindings.Get(name);
    int code = CodeOfSequence(sequence);
    return Binding{code, sequence};
  });
  touched_.assign(keptSequences_.size(), false);
  return built;
}

void MameTab::ReadControllerFile() {
  // A file that cannot be read gives what was read before the fault, without a message.
  pugi::xml_document doc;
  try {
    LoadMameCfgDocument(MameCtrlrFile, doc);
  } catch (const FileError&) {
    return;
  }
  ReadMameSequences(doc, MameSystemName, MameBindings);
}

bool MameTab::SaveMameBindings(bool takeLabels) {
  ctx_.capture.StopBindingCapture();
  int players = std::min(ctx_.settings.nbPlayers, maxPlayers);
  if (takeLabels) {
    for (size_t i = 0; i < labels.size() && i < MameFunctionNames.size(); ++i) {
      const std::string& name = MameFunctionNames[i];
      // A sequence this program cannot show ("KEYCODE_A OR JOYCODE_1_BUTTON1") stays until
      // its label is captured.
      if (i < keptSequences_.size() && !keptSequences_[i].empty() && !touched_[i]) continue;
      std::string token = TokenOfCode(labels[i].tag);
      SetBinding(name, token);
      std::string player = std::to_string(labels[i].player + 1);
      if (name == "START" + player) SetBinding("P" + player + "_START", token);
    }
  }
  if (loadedIndex == 0) {
    // MAME's menu on both start buttons together; with one half unbound MAME would keep the
    // other alone and open its menu on a plain start, so the entry goes and Tab stays.
    std::string first = MameBindings.Get("P1_START");
    std::string second = MameBindings.Get(players < 2 ? "P1_BUTTON1" : "P2_START");
    auto bound = [](const std::string& s) { return !Trim(s).empty() && Trim(s) != "NONE"; };
    if (bound(first) && bound(second))
      SetBinding("UI_CONFIGURE", first + " " + second);
    else
      MameBindings.Remove("UI_CONFIGURE");
    SetBinding("UI_CANCEL", "NONE");
  }

  try {
    WriteControllerFile();
  } catch (const FileError& e) {
    ctx_.boxes.Error(WriteErrorText(e));
    return false;
  }

  if (MameCtrlrFile == LayoutFilePath() && copyLayoutToGames) {
    MameLayoutJob job;
    job.section = section;
    job.players = players;
    job.bindings = &MameBindings;
    for (const SystemEntry& e : systems) job.systems.push_back(e.section);
    job.files = MameDbFiles::In(ctx_.paths, ctx_.settings.boxDir);
    job.cfgDir = ctx_.settings.box().MameCfgDir();
    Backups backups(ctx_.settings.boxDir, ctx_.paths.backupDir, ctx_.boxes);
    // A refused layout or a copy that stopped keeps the mark: the save is not done.
    if (!ApplyMameLayout(job, mameDb_, LayoutDisplay(), ctx_.boxes, backups)) return false;
  }

  if (loadedIndex == 0) {
    std::string coin = MameBindings.Get("COIN1");
    try {
      IniFile(ctx_.paths.programIni).WriteString(kConfigSection, "MameCoin", coin);
    } catch (const FileError& e) {
      ctx_.boxes.Error(WriteErrorText(e));
      return false;
    }
    ctx_.settings.mameCoin = coin;
  }
  modified = false;
  Changed();
  return true;
}

void MameTab::WriteControllerFile() {
  const bool controllerFile = MameCtrlrFile == ControllerFilePath();
  const bool created = !FileExists(MameCtrlrFile);
  // MAME loads the controller file only when mame.ini names it, and stops every game when it
  // names one that is not there: the line follows each save of that file, and the layout
  // file's creation only when the controller file is there.
  const bool pointMame = controllerFile || (created && FileExists(ControllerFilePath()));
  const std::string iniPath = ctx_.settings.box().MameIni();
  std::string ini, pointed;
  if (pointMame) {
    ini = ReadWholeFile(iniPath);
    pointed = WithMameCtrlrLine(ini);
  }

  // A new file is written once, template and bindings together.
  const std::string bytes = created ? MameCfgTemplate("default") : ReadWholeFile(MameCtrlrFile);
  pugi::xml_document doc;
  ParseMameCfgDocument(MameCtrlrFile, bytes, doc);
  WriteMameSequences(doc.child("mameconfig"), MameSystemName, MameBindings);
  Backups backups(ctx_.settings.boxDir, ctx_.paths.backupDir, ctx_.boxes);
  if (controllerFile && !created) backups.BackupFile(MameCtrlrFile, bytes);
  SaveMameCfgDocument(MameCtrlrFile, doc);

  // After the file it names is whole: a save cut before this line leaves mame.ini as it was,
  // and the next save sets it.
  if (pointed != ini) {
    backups.BackupFile(iniPath, ini);
    WriteWholeFile(iniPath, pointed);
  }
}

std::vector<AdvancedRow> MameTab::AdvancedRows() {
  std::vector<AdvancedRow> rows;
  auto add = [&](const std::string& name, bool analogOnly) {
    if (name.empty()) return;  // a line too short to name an input
    std::string sequence = MameBindings.Get(name);
    int code = CodeOfSequence(sequence);
    rows.push_back({name, code, name, analogOnly});
  };
  for (const std::string& line : ctx_.tables.mameUi) add(ParseMameUiLine(line, 0).port, false);
  int players = std::min(ctx_.settings.nbPlayers, maxPlayers);
  for (int q = 1; q <= players; ++q)
    for (const std::string& line : ctx_.tables.mamePlayerUi) {
      MameUiLine l = ParseMameUiLine(line, q);
      add(l.port, l.analog);
      if (l.analog) {
        add(l.port + std::string(kMameDecSuffix), false);
        add(l.port + std::string(kMameIncSuffix), false);
      }
    }
  return rows;
}

void MameTab::StoreAdvancedRows(const std::vector<AdvancedRow>& rows) {
  for (const AdvancedRow& r : rows) {
    if (r.key.empty()) continue;
    // An unbound row over a sequence this program cannot show keeps that sequence.
    if (r.code == 0 && Unreadable(MameBindings.Get(r.key))) continue;
    SetBinding(r.key, TokenOfCode(r.code));
  }
  modified = true;
  Changed();
}

}  // namespace stickwell
