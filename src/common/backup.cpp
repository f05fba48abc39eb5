/*
 * Keeps first copies of box files under backupDir_, in the same relative folders as under boxDir_,
 * and puts them back. BackupFolderOf and BoxPathOf map a path one way and the other, and the
 * backup, move and restore methods build their destination paths with them. Failures end as a
 * message on boxes_ and a false answer rather than an exception. RestoreAll walks the sorted list
 * from FindFiles and asks whether to go on after each failure.
 */
#include "common/backup.h"

#include <algorithm>

#include "common/ansi.h"
#include "common/files.h"
#include "common/text.h"
#include "common/winpath.h"

namespace stickwell {

namespace {

std::string CopyError(const std::string& path) {
  return "Impossible de copier \r" + path;
}

// "name.ext" -> {"name", ".ext"}, lower case.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  // The last dot splits the name: "a.b.CFG" gives {"a.b", ".cfg"}, and a name with no dot gets an
  // empty extension.
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {AnsiLowerCase(name), ""};
  return {AnsiLowerCase(name.substr(0, dot)), AnsiLowerCase(name.substr(dot))};
}

}  // namespace

std::string Backups::BackupFolderOf(const std::string& path) const {
  // With boxDir_ "C:\Box", the path "C:\Box\games\x.cfg" has folder "C:\Box\games\"; removing
  // "C:\Box\" leaves "games\", which is appended to backupDir_.
  return backupDir_ + RemoveSubPath(ExtractFilePath(path), IncludeTrailingBackslash(boxDir_));
}

bool Backups::Backup(const std::string& path, const std::function<void(const std::string&)>& make) {
  const std::string folder = BackupFolderOf(path);
  const std::string dest = folder + ExtractFileName(path);
  try {
    if (FileExists(dest)) return true;
    try {
      make(dest);
    } catch (const FileError&) {
      // The folder is made when a copy first needs it, not looked for before every copy.
      if (DirectoryExists(folder)) throw;
      ForceDirectories(folder);
      // A second failure, after the folders are made, is also reported by the outer handler.
      make(dest);
    }
  } catch (const FileError&) {
    boxes_.Error(CopyError(dest));
    return false;
  }
  return true;
}

bool Backups::BackupFile(const std::string& path) {
  return Backup(path, [&](const std::string& dest) { CopyFileTo(path, dest, false); });
}

bool Backups::BackupFile(const std::string& path, std::string_view bytes) {
  return Backup(path, [&](const std::string& dest) { WriteNewFile(dest, bytes); });
}

void Backups::WriteKeepingCopy(const std::string& path, std::string_view bytes) {
  const std::string dest = BackupFolderOf(path) + ExtractFileName(path);
  // The file is written even when its copy fails; only the message tells.
  if (!WriteWholeFileKeeping(path, bytes, dest)) boxes_.Error(CopyError(dest));
}

bool Backups::ReplaceKeepingCopy(const std::string& path, std::string_view bytes) {
  const std::string dest = BackupFolderOf(path) + ExtractFileName(path);
  if (WriteWholeFileKeeping(path, bytes, dest, Unkept::Leave)) return true;
  boxes_.Error(CopyError(dest));
  return false;
}

bool Backups::MoveToBackup(const std::string& path) {
  const std::string folder = BackupFolderOf(path);
  const std::string dest = folder + ExtractFileName(path);
  if (FileExists(dest)) return false;  // the first copy stays
  // A rename comes first. Only when it fails and the folder is missing is the folder made and the
  // rename tried once more.
  if (TryMoveFile(path, dest)) return true;
  if (DirectoryExists(folder)) return false;
  try {
    ForceDirectories(folder);
  } catch (const FileError&) {
    return false;  // the copy will say so
  }
  return TryMoveFile(path, dest);
}

std::string Backups::BoxPathOf(const std::string& backupPath) const {
  // This is the inverse of BackupFolderOf: with boxDir_ "C:\Box", a copy at backupDir_ +
  // "games\x.cfg" goes back to "C:\Box\games\x.cfg".
  std::string folder = RemoveSubPath(ExtractFilePath(backupPath), backupDir_);
  return IncludeTrailingBackslash(boxDir_) + folder + ExtractFileName(backupPath);
}

bool Backups::RestoreFile(const std::string& path) {
  std::string dest = BoxPathOf(path);
  try {
    // A missing target folder fails like a copy error, with the same message, and the folder is
    // not created.
    if (!DirectoryExists(ExtractFilePath(dest))) throw FileError(dest, "");
    CopyFileTo(path, dest, true);
  } catch (const FileError&) {
    boxes_.Error(CopyError(dest));
    return false;
  }
  return true;
}

RestoreResult Backups::RestoreAll(const std::function<void(const std::string&)>& status,
                                  const std::function<void(bool)>& busy) {
  RestoreResult result;
  if (boxes_.Show(MsgKind::Warning,
                  Ansi("Stickwell va restorer les fichiers d'origine, puis se fermer.\rEtes vous "
                       "sûr de vouloir continuer ?"),
                  MsgButtons::YesNo) != MsgAnswer::Yes)
    return result;
  // Set only after the user said yes, so a refusal returns with started false.
  result.started = true;
  busy(true);
  std::vector<std::string> files;
  FindFiles(backupDir_, files, true, false, "*.*", true);
  for (size_t i = 0; i < files.size(); ++i) {
    status("Restoration du fichier " + ExtractFileName(files[i]));
    if (RestoreFile(files[i])) continue;
    result.failed.push_back(BoxPathOf(files[i]));
    // The busy cursor is off while the question waits, and comes back only if the user goes on.
    busy(false);
    if (boxes_.Show(MsgKind::Confirmation, "Voulez-vous continuer la restoration ?",
                    MsgButtons::YesNo) != MsgAnswer::Yes) {
      // The files not tried are not back either, and the user must know which.
      for (size_t k = i + 1; k < files.size(); ++k) result.failed.push_back(BoxPathOf(files[k]));
      break;
    }
    busy(true);
  }
  status("");
  busy(false);
  if (result.failed.empty()) {
    boxes_.Information(Ansi("Restoration terminée."));
    return result;
  }
  std::string text = Ansi("Impossible de restaurer les fichiers suivants :");
  for (const std::string& f : result.failed) text += "\r" + f;
  boxes_.Error(text);
  return result;
}

void FindFiles(const std::string& folder, std::vector<std::string>& list, bool withFolder,
               bool withoutExtension, const std::string& mask, bool recursive) {
  std::string dir = IncludeTrailingBackslash(folder);
  // A mask with no dot, such as "*", has the extension "" and so matches only files without one.
  auto [maskName, maskExt] = SplitName(mask);
  std::vector<DirEntry> entries;
  try {
    entries = ListDirectory(dir);
  } catch (const FileError&) {
    // A missing folder has no files.
  }
  for (const DirEntry& e : entries) {
    if (e.isDirectory) {
      // The nested call also sorts the whole shared list; the outermost call sorts last, so the
      // final order covers everything appended.
      if (recursive) FindFiles(dir + e.name, list, withFolder, withoutExtension, mask, recursive);
      continue;
    }
    if (IsTemporaryFileName(e.name)) continue;  // a write of ours cut short, not a file of the box
    auto [name, ext] = SplitName(e.name);
    if ((maskName == "*" || maskName == name) && (maskExt == ".*" || maskExt == ext))
      list.push_back((withFolder ? dir : std::string()) + (withoutExtension ? name : e.name));
  }
  // CompareText's order is that of the upper-case bytes: each name is folded once, not at
  // every comparison (thousands of paths that share their folder).
  // Positions are sorted, not the strings: the sort moves small numbers.
  std::vector<std::string> keys;
  keys.reserve(list.size());
  for (const std::string& f : list) keys.push_back(AnsiUpperCase(f));
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<std::string> sorted;
  sorted.reserve(list.size());
  for (size_t i : order) sorted.push_back(std::move(list[i]));
  list = std::move(sorted);
}

}  // namespace stickwell
