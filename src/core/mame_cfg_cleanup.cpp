#include "core/mame_cfg_cleanup.h"

#include <algorithm>
#include <optional>
#include <pugixml.hpp>
#include <unordered_set>
#include <vector>

#include "common/ansi.h"
#include "common/files.h"
#include "common/program_settings.h"
#include "common/text.h"
#include "common/winpath.h"
#include "core/mame_cfg_file.h"
#include "core/mame_db.h"

namespace stickwell {

namespace {

// A port without type cannot be told from a service port: the file is left as it is.
struct PortWithoutType {};

// Sets the attribute unless it holds the value already (a missing one never does).
bool Require(pugi::xml_node node, const char* name, const std::string& value) {
  pugi::xml_attribute a = node.attribute(name);
  if (a && value == a.value()) return false;
  if (!a) a = node.append_attribute(name);
  a.set_value(value.c_str());
  return true;
}

bool CorrectInput(pugi::xml_node input, const std::string& coin) {
  bool changed = false;
  for (pugi::xml_node port = input.last_child(); port;) {
    pugi::xml_node previous = port.previous_sibling();
    if (port.type() == pugi::node_element) {
      pugi::xml_attribute type = port.attribute("type");
      if (!type) throw PortWithoutType{};
      if (std::string_view(type.value()).find("SERVICE") == std::string_view::npos) {
        input.remove_child(port);
        changed = true;
      } else {
        pugi::xml_node seq = port.child("newseq");
        if (!seq) {
          // MAME reads a sequence only with its type.
          seq = port.append_child("newseq");
          seq.append_attribute("type").set_value("standard");
        }
        // MAME writes the sequence on a line of its own: the blanks around it mean nothing.
        if (coin != Trim(seq.text().get())) {
          seq.text().set(coin.c_str());
          changed = true;
        }
      }
    }
    port = previous;
  }
  return changed;
}

// The hourglass, switched on and off in pairs whatever path the clean-up takes.
class Hourglass {
 public:
  explicit Hourglass(CfgTaskDisplay& display) : display_(display) { Set(true); }
  ~Hourglass() { Set(false); }
  void Set(bool on) {
    if (on != on_) display_.Busy(on);
    on_ = on;
  }

 private:
  CfgTaskDisplay& display_;
  bool on_ = false;
};

// Stops the loop unless the user wants to go on; the hourglass comes back when they do.
bool GoOn(MessageBoxes& boxes, Hourglass& hourglass) {
  hourglass.Set(false);
  if (boxes.Show(MsgKind::Confirmation, "Voulez-vous continuer le nettoyage ?",
                 MsgButtons::YesNo) != MsgAnswer::Yes)
    return false;
  hourglass.Set(true);
  return true;
}

const std::string kNoCopyText =
    Ansi("Sa copie de sauvegarde n'a pas pu être faite : le fichier est laissé tel quel.");
const std::string kTwinText = Ansi(
    "Un autre fichier porte le même nom à la casse près ; la sauvegarde n'en garde qu'une "
    "copie : ce fichier est laissé tel quel.");

std::string Summary(const MameCleanupResult& r) {
  return Ansi("Nettoyage terminé\r\rFichiers supprimés : ") + std::to_string(r.deleted) +
         Ansi("\rFichiers corrigés : ") + std::to_string(r.corrected);
}

// Paths Windows would take for one file, as only a case-sensitive host holds them ("Default.cfg"
// beside "default.cfg"): BackupDir, named as Windows names, has one copy for all of them. The
// list is sorted without regard to case; each group of twins is put in byte order, so that they
// are handled in the same order at every run.
std::unordered_set<std::string> CaseTwins(std::vector<std::string>& sorted) {
  std::unordered_set<std::string> twins;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i + 1;
    while (j < sorted.size() && SameText(sorted[j], sorted[i])) ++j;
    if (j - i > 1) {
      auto first = sorted.begin() + static_cast<std::ptrdiff_t>(i);
      auto last = sorted.begin() + static_cast<std::ptrdiff_t>(j);
      std::sort(first, last);
      twins.insert(first, last);
    }
    i = j;
  }
  return twins;
}

// Whether the copy of a case twin in BackupDir is its own, or free: the copy's name resolves to
// the twin's own spelling, not to the copy of another twin.
bool OwnsItsCopy(const std::string& path, const std::string& box, const Backups& backups) {
  const std::string relative = RemoveSubPath(path, box);
  std::string want = "/" + Cp1252ToUtf8(relative);
  for (char& c : want)
    if (c == '\\') c = '/';
  const std::string host = HostPath(backups.backupDir() + relative);
  return host.size() >= want.size() &&
         host.compare(host.size() - want.size(), want.size(), want) == 0;
}

bool Protected(const std::string& name) {
  for (const char* p : kProtectedCfgNames)
    if (name == p) return true;
  return false;
}

// What the corrections set, in UTF-8: worked out once for a whole folder.
struct Corrections {
  Corrections(const std::string& boxDir, const std::string& mameCoin)
      : imageDir(Cp1252ToUtf8(BoxPaths(boxDir).MameDir())), coin(Cp1252ToUtf8(mameCoin)) {}
  std::string imageDir, coin;
};

// The file's corrected bytes, or nothing when it needs no correction. Throws FileError and
// PortWithoutType.
std::optional<std::string> Corrected(const std::string& path, const std::string& bytes,
                                     const Corrections& corrections) {
  const std::string& imageDir = corrections.imageDir;
  const std::string& coin = corrections.coin;
  if (Trim(bytes).empty()) throw FileError(path, "fichier vide");
  pugi::xml_document doc;
  ParseMameCfgDocument(path, bytes, doc);
  pugi::xml_node system = FirstOrAppend(doc.child("mameconfig"), "system");
  bool changed = false;
  for (pugi::xml_node child : system.children()) {
    std::string_view name = child.name();
    if (name == "image_directories")
      changed |= Require(FirstOrAppend(child, "device"), "directory", imageDir);
    else if (name == "video")
      changed |= Require(FirstOrAppend(child, "target"), "rotate", "0");
    else if (name == "input")
      changed |= CorrectInput(child, coin);
  }
  if (!changed) return std::nullopt;
  return MameCfgDocumentBytes(doc);
}

// Why a file cannot be corrected, as the message says it.
std::string CannotCorrect(const std::string& path, const std::string& why) {
  return "Impossible de modifier " + ExtractFileName(path) + "\r" + why;
}
const std::string kNoTypeText = Ansi("Un élément port n'a pas d'attribut type.");

}  // namespace

bool CorrectMameCfgFile(const std::string& path, int& corrected, const std::string& boxDir,
                        const std::string& mameCoin, MessageBoxes& boxes) {
  try {
    if (std::optional<std::string> bytes =
            Corrected(path, ReadWholeFile(path), Corrections(boxDir, mameCoin))) {
      WriteWholeFile(path, *bytes);
      ++corrected;
    }
    return true;
  } catch (const FileError& e) {
    boxes.Error(CannotCorrect(path, e.reason()));
  } catch (const PortWithoutType&) {
    boxes.Error(CannotCorrect(path, kNoTypeText));
  }
  return false;
}

MameCleanupResult CleanMameCfgFolder(const std::string& boxDir, const std::string& mameCoin,
                                     MessageBoxes& boxes, Backups& backups, CfgTaskDisplay& display,
                                     const ProgressClock& clock) {
  MameCleanupResult result;
  const BoxPaths paths(boxDir);
  const std::string& box = paths.dir();
  const std::string romsDir = paths.RomsDir();
  const std::string cfgDir = ExcludeTrailingBackslash(paths.MameCfgDir());
  if (!DirectoryExists(romsDir)) {
    boxes.Error(Ansi("Dossier des roms introuvable : ") + romsDir +
                Ansi("\rSans lui, chaque fichier cfg passerait pour celui d'un jeu absent : le "
                     "nettoyage n'a rien modifié."));
    return result;
  }
  if (!DirectoryExists(cfgDir)) {
    boxes.Error(Ansi("Dossier des fichiers cfg introuvable : ") + cfgDir +
                Ansi("\rIl n'y a rien à nettoyer."));
    return result;
  }
  result.ran = true;
  Hourglass hourglass(display);
  try {
    // Thousands of files in two folders: one flush at the end, each folder's names read once.
    FileBatch batch;
    const std::unordered_set<std::string> roms = MameRomsList(romsDir);
    std::vector<std::string> files;
    FindFiles(cfgDir, files, true, false, "*.cfg", true);
    ProgressThrottle throttle(clock);
    const std::unordered_set<std::string> twins = CaseTwins(files);
    const Corrections corrections(box, mameCoin);
    for (const std::string& path : files) {
      const std::string name = ExtractFileName(path);
      if (throttle.Due()) display.ShowProgress("Nettoyage du fichier " + name);
      const bool twin = twins.count(path) > 0;
      if (!Protected(name) && !roms.count(AnsiLowerCase(ExtractFileBaseName(name)))) {
        // Deleting one twin would leave the copy of its bytes to pass for the other's.
        if (twin) {
          boxes.Warning("Impossible de supprimer " + name + "\r" + kTwinText);
          continue;
        }
        try {
          // A file to delete becomes its own backup when it can: one rename, nothing copied.
          const bool moved = backups.MoveToBackup(path);
          if (moved || backups.BackupFile(path)) {
            if (!moved) DeleteFileAt(path);
            ++result.deleted;
            continue;
          }
          // The copy has said why; without it the file would be lost for good.
          boxes.Error("Impossible de supprimer " + name + "\r" + kNoCopyText);
        } catch (const FileError& e) {
          // Not gone, so not counted: the user must know it is still there.
          boxes.Error("Impossible de supprimer " + name + "\r" + e.reason());
        }
      } else {
        if (twin && !OwnsItsCopy(path, box, backups)) {
          boxes.Warning("Impossible de modifier " + name + "\r" + kTwinText);
          continue;
        }
        // Read once: the backup and the correction work on the same bytes.
        std::optional<std::string> bytes, fixed;
        std::string why;
        try {
          bytes = ReadWholeFile(path);
          fixed = Corrected(path, *bytes, corrections);
        } catch (const FileError& e) {
          why = e.reason();
        } catch (const PortWithoutType&) {
          why = kNoTypeText;
        }
        if (fixed) {
          // The old file becomes its own copy as the corrected one takes its place: nothing
          // copied. Without its copy the file is not changed.
          try {
            if (backups.ReplaceKeepingCopy(path, *fixed)) {
              ++result.corrected;
              continue;
            }
            boxes.Error(CannotCorrect(path, kNoCopyText));
          } catch (const FileError& e) {
            boxes.Error(CannotCorrect(path, e.reason()));
          }
        } else if (!(bytes ? backups.BackupFile(path, *bytes) : backups.BackupFile(path))) {
          // A file left as it is still gets its copy, made from the bytes read: MAME rewrites
          // its files in place, so a second name of it would not keep these bytes.
          boxes.Error(CannotCorrect(path, kNoCopyText));
        } else if (why.empty()) {
          continue;
        } else {
          boxes.Error(CannotCorrect(path, why));
        }
      }
      if (!GoOn(boxes, hourglass)) break;
    }
  } catch (const std::exception& e) {
    // The counts first: files were deleted and corrected before the fault.
    hourglass.Set(false);
    display.ShowProgress("");
    boxes.Information(Summary(result));
    boxes.Error(e.what());
    return result;
  }
  // Read with the ordinary cursor, and no file's name left under it.
  hourglass.Set(false);
  display.ShowProgress("");
  boxes.Information(Summary(result));
  return result;
}

}  // namespace stickwell
