// Copies of the outside files as they were before the program first changed them, kept in
// BackupDir (SettingsDir\save\) in the same folders as under BoxDir, and put back on demand.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/message_boxes.h"

namespace stickwell {

// What the restore command did.
struct RestoreResult {
  bool started = false;             // false: the user said no at the first question
  std::vector<std::string> failed;  // files of the box not put back, in the order tried
  bool complete() const { return started && failed.empty(); }
  // False only when the user said no at the first question, as the plain bool this command
  // answered before; complete() tells a full restore from one that left files behind.
  operator bool() const { return started; }  // NOLINT(google-explicit-constructor)
};

class Backups {
 public:
  Backups(std::string boxDir, std::string backupDir, MessageBoxes& boxes)
      : boxDir_(std::move(boxDir)), backupDir_(std::move(backupDir)), boxes_(boxes) {}

  // Makes the copy unless one exists; the first copy is never replaced. Shows
  // "Impossible de copier \r" + the copy's path and answers false when it cannot be made.
  bool BackupFile(const std::string& path);
  // The same for a file the caller has just read: the copy is made from those bytes, so a job
  // that reads each file anyway reads it once.
  bool BackupFile(const std::string& path, std::string_view bytes);
  // Writes bytes over a file of the box, its copy made first unless one exists: on the same
  // file system the old file itself becomes the copy as the new content takes its place
  // (WriteWholeFileKeeping). A copy that cannot be made shows its message as BackupFile does,
  // and the file is written all the same; a failed write throws FileError.
  void WriteKeepingCopy(const std::string& path, std::string_view bytes);
  // The same for a file that must not change without its copy: when the copy cannot be made,
  // its message is shown, the file is left as it is and the answer is false.
  bool ReplaceKeepingCopy(const std::string& path, std::string_view bytes);
  // For a file that is to be deleted: the file itself moves into BackupDir as its copy, in one
  // rename, so nothing is copied and it is at every moment in one of the two places. False,
  // with nothing changed, when it has a copy already or cannot move so (BackupDir on another
  // file system, a link, a file with a second name): the caller copies it, then deletes it.
  bool MoveToBackup(const std::string& path);
  // Copies a file of BackupDir back to its place under BoxDir (its folder is not created).
  bool RestoreFile(const std::string& path);

  // The restore command: every copy, in sorted order, with the question on a failure.
  // status shows progress ("" clears it); busy switches the hourglass cursor.
  // Ends with "Restoration terminée." when every file came back; otherwise with one error
  // naming the files that did not (the failed ones, and those left untried when the user
  // stopped), also listed in the result's failed.
  RestoreResult RestoreAll(const std::function<void(const std::string&)>& status,
                           const std::function<void(bool)>& busy);

  const std::string& backupDir() const { return backupDir_; }

 private:
  // Where the copy at backupPath goes back to under BoxDir.
  std::string BoxPathOf(const std::string& backupPath) const;
  // The folder of BackupDir that holds the copy of a file of the box.
  std::string BackupFolderOf(const std::string& path) const;
  // Makes the copy with make(dest) unless one exists, showing why it could not.
  bool Backup(const std::string& path, const std::function<void(const std::string&)>& make);

  std::string boxDir_;
  std::string backupDir_;
  MessageBoxes& boxes_;
};

// Appends the files of a folder that match the mask ("*.cfg", "name.*", "*.*"; no other
// wildcards), hidden ones included but never our own temporary files, and sorts the whole
// list without regard to case.
void FindFiles(const std::string& folder, std::vector<std::string>& list, bool withFolder,
               bool withoutExtension, const std::string& mask, bool recursive);

}  // namespace stickwell
