#include "core/mame_layout.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "common/ansi.h"
#include "common/files.h"
#include "common/text.h"
#include "core/mame_cfg_file.h"

namespace stickwell {

namespace {

// Mame.db read or built outside the add dialog: no bar, no memo to feed.
class QuietDbProgress : public MameDbProgress {
 public:
  void Advance(std::int64_t, std::int64_t, const std::vector<std::string>&) override {}
};

// A game name that names a file of the cfg folder and nothing else.
bool UsableGameName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

// The files written so far stay; the user learns where the copy stopped.
std::string StoppedText(const std::string& why, int written) {
  std::string text = why + Ansi("\rLa mise à jour des fichiers cfg s'arrête à ce jeu ; ");
  if (written == 0) return text + Ansi("aucun fichier n'a été modifié.");
  if (written == 1) return text + Ansi("le fichier déjà mis à jour le reste.");
  return text + "les " + std::to_string(written) + Ansi(" fichiers déjà mis à jour le restent.");
}

}  // namespace

ProgressThrottle::ProgressThrottle(ProgressClock clock) : clock_(std::move(clock)) {}

bool ProgressThrottle::Due() {
  auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
  if (shown_ && now - last_ < kProgressInterval) return false;
  shown_ = true;
  last_ = now;
  return true;
}

bool MameDbCopy::Ensure(const std::string& path, MessageBoxes& boxes, CfgTaskDisplay& display) {
  if (loaded_) return true;
  QuietDbProgress quiet;
  ++reads_;
  display.ShowProgress(Ansi("Lecture de la base de donnée Mame."));
  loaded_ = LoadMameDb(path, db_, boxes, quiet);
  display.ShowProgress("");
  return loaded_;
}

int MameLayoutButtons(std::string_view section) {
  static constexpr std::pair<std::string_view, int> kLayouts[] = {
      {"default_1", 1}, {"default_2", 2}, {"default_3", 3}, {"default_4", 4}, {"default_6", 6}};
  for (const auto& [name, buttons] : kLayouts)
    if (section == name) return buttons;
  return 0;
}

namespace {

// What the layout binds to one fire button of one player, worked out once for every game.
struct LayoutButton {
  std::string type;      // "P1_BUTTON1"
  std::string sequence;  // UTF-8; empty when the label leaves the game's own binding
};

// The layout's buttons, player by player: players x buttons entries.
std::vector<LayoutButton> LayoutButtons(int players, int buttons, const NameValueList& bindings) {
  std::vector<LayoutButton> table;
  for (int p = 1; p <= players; ++p)
    for (int b = 1; b <= buttons; ++b) {
      LayoutButton button{"P" + std::to_string(p) + "_BUTTON" + std::to_string(b), {}};
      const std::string sequence = Trim(bindings.Get(button.type));
      if (!sequence.empty() && sequence != "NONE") button.sequence = Cp1252ToUtf8(sequence);
      table.push_back(std::move(button));
    }
  return table;
}

// One port the layout writes: a field of the game and the layout's sequence for it.
struct PortWrite {
  const MameDbBit* field;
  const std::string* sequence;  // UTF-8
};

// The ports of a game the layout sets. MAME takes a port only when tag, type, mask and defvalue
// all match one of the game's fields, so a field the bit list does not fully know gets none; a
// label left empty ("NONE" or nothing) sets none either, so the game keeps its own binding.
std::vector<PortWrite> PortsToWrite(const MameDbGame& game, int players, int buttons,
                                    const std::vector<LayoutButton>& layout) {
  std::vector<PortWrite> writes;
  for (int p = 1; p <= players; ++p)
    for (int b = 1; b <= buttons; ++b) {
      const LayoutButton& button = layout[static_cast<size_t>((p - 1) * buttons + (b - 1))];
      if (button.sequence.empty()) continue;
      for (const MameDbBit& field : game.bits)
        if (field.type == button.type && !field.tag.empty() && !field.mask.empty() &&
            !field.defvalue.empty())
          writes.push_back({&field, &button.sequence});
    }
  return writes;
}

// One game's cfg file: the layout's fire-button ports written into it, the rest kept.
void WriteGameCfg(const std::string& path, bool exists, const MameDbGame& game,
                  const std::vector<PortWrite>& writes, Backups& backups) {
  std::string bytes;
  if (exists) {
    // Read once: the backup is made from the same bytes.
    try {
      bytes = ReadWholeFile(path);
    } catch (const FileError&) {
      backups.BackupFile(path);  // says that it cannot be copied either
      throw;
    }
  }
  std::vector<MameCfgPort> ports;
  ports.reserve(writes.size());
  for (const PortWrite& w : writes)
    ports.push_back({Cp1252ToUtf8(w.field->tag), Cp1252ToUtf8(w.field->type),
                     Cp1252ToUtf8(w.field->mask), Cp1252ToUtf8(w.field->defvalue), *w.sequence});
  // A file MAME left empty holds nothing to keep: it starts again from the template.
  std::string updated;
  if (Trim(bytes).empty()) {
    const std::string name = Cp1252ToUtf8(game.name);
    if (!NewMameCfgWithPorts(name, ports, updated))
      updated = MameCfgWithPorts(path, MameCfgTemplate(name), ports);
  } else {
    updated = MameCfgWithPorts(path, bytes, ports);
  }
  if (!exists) {
    WriteWholeFile(path, updated);
    return;
  }
  // The old file becomes its own copy where it can: nothing copied. A failed copy has shown its
  // message; the file is still updated.
  backups.WriteKeepingCopy(path, updated);
}

// The copy into the games' files; answers why it stopped at a game, empty when it went through.
std::string WriteGames(const MameLayoutJob& job, const MameDb& db, int buttons,
                       MameLayoutProgress& progress, Backups& backups) {
  std::unordered_set<std::string> ownDrivers;
  for (const std::string& s : job.systems) ownDrivers.insert(AnsiLowerCase(s));
  // The cfg folder, once: which games have a file already (in any case) and under what name.
  std::unordered_map<std::string, std::string> present;
  try {
    for (const DirEntry& e : ListDirectory(job.cfgDir))
      if (!e.isDirectory) present.emplace(AnsiLowerCase(e.name), e.name);
  } catch (const FileError&) {
    // No cfg folder yet (MAME makes it at its first run): every file is new.
  }
  bool folderMade = false;
  const std::vector<LayoutButton> layout = LayoutButtons(job.players, buttons, *job.bindings);
  ProgressThrottle throttle(job.clock);
  // Thousands of files in two folders: one flush at the end, each folder's names read once.
  FileBatch batch;
  int written = 0;
  for (const MameDbGame& game : db.games) {
    if (ownDrivers.count(AnsiLowerCase(game.driver))) continue;  // its driver has its bindings
    int gameButtons = 0, gamePlayers = 0;
    if (!TryParseInt(game.buttons, gameButtons) || !TryParseInt(game.players, gamePlayers))
      return StoppedText(Ansi("Mame.db donne au jeu ") + game.name + " buttons=\"" + game.buttons +
                             "\" et players=\"" + game.players +
                             Ansi("\" : un nombre entier est attendu."),
                         written);
    if (gameButtons != buttons || !UsableGameName(game.name)) continue;
    const std::vector<PortWrite> writes =
        PortsToWrite(game, std::min(job.players, gamePlayers), buttons, layout);
    // Nothing to set: the file, or its absence, stays as it is.
    if (writes.empty()) continue;
    const std::string lower = AnsiLowerCase(game.name + ".cfg");
    auto found = present.find(lower);
    const bool exists = found != present.end();
    const std::string file = exists ? found->second : game.name + ".cfg";
    if (throttle.Due()) progress.ShowProgress("MaJ du fichier " + file);
    try {
      if (!exists && !folderMade) {
        ForceDirectories(job.cfgDir);
        folderMade = true;
      }
      WriteGameCfg(job.cfgDir + file, exists, game, writes, backups);
    } catch (const FileError& e) {
      return StoppedText(
          Ansi("Impossible de mettre à jour le fichier ") + e.path() + " : " + e.reason(), written);
    }
    if (!exists) present.emplace(lower, file);
    ++written;
  }
  return {};
}

// The hourglass and the progress text for as long as the copy runs, whatever ends it.
struct Working {
  explicit Working(MameLayoutProgress& p) : progress(p) { progress.Busy(true); }
  ~Working() {
    progress.ShowProgress("");
    progress.Busy(false);
  }
  MameLayoutProgress& progress;
};

}  // namespace

bool EnsureLayoutDatabase(const MameDbFiles& files, MameDbCopy& copy, MameLayoutProgress& progress,
                          MessageBoxes& boxes) {
  if (copy.loaded()) return true;
  if (!FileExists(files.database) && !progress.BuildMameDbInDialog()) {
    progress.ShowProgress(Ansi("Reconstruction de la base de donnée Mame."));
    QuietDbProgress quiet;
    BuildMameDb(files, boxes, quiet);  // a failed build has shown why; the load says the rest
    progress.ShowProgress("");
  }
  return copy.Ensure(files.database, boxes, progress);
}

bool ApplyMameLayout(const MameLayoutJob& job, MameDbCopy& copy, MameLayoutProgress& progress,
                     MessageBoxes& boxes, Backups& backups) {
  if (!EnsureLayoutDatabase(job.files, copy, progress, boxes)) return false;
  const int buttons = MameLayoutButtons(job.section);
  if (buttons == 0) {
    boxes.Error("Nombre de bouton non pris en charge");
    return false;
  }
  std::string stopped;
  {
    Working working(progress);
    stopped = WriteGames(job, copy.db(), buttons, progress, backups);
  }
  if (stopped.empty()) return true;
  boxes.Error(stopped);
  return false;
}

}  // namespace stickwell
