// Copies of the outside files as they were before the program first changed them, kept in
// BackupDir (SettingsDir\save\) in the same folders as under BoxDir, and put back on demand.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/message_boxes.h"

namespace stickwell {

class Backups {
 public:
  Backups(std::string boxDir, std::string backupDir, MessageBoxes& boxes)
      : boxDir_(std::move(boxDir)), backupDir_(std::move(backupDir)), boxes_(boxes) {}

  // Makes the copy unless one exists; the first copy is never replaced. Shows
  // "Impossible de copier \r" + the copy's path and answers false when it cannot be made.
  bool BackupFile(const std::string& path);
  // Copies a file of BackupDir back to its place under BoxDir (its folder is not created).
  bool RestoreFile(const std::string& path);

  // The restore command: every copy, in sorted order, with the question on a failure.
  // status shows progress ("" clears it); busy switches the hourglass cursor.
  // Answers false when the user said no at the first question (nothing done).
  bool RestoreAll(const std::function<void(const std::string&)>& status,
                  const std::function<void(bool)>& busy);

  const std::string& backupDir() const { return backupDir_; }

 private:
  std::string boxDir_;
  std::string backupDir_;
  MessageBoxes& boxes_;
};

// Appends the files of a folder that match the mask ("*.cfg", "name.*", "*.*"; no other
// wildcards), hidden ones included, and sorts the whole list without regard to case.
void FindFiles(const std::string& folder, std::vector<std::string>& list, bool withFolder,
               bool withoutExtension, const std::string& mask, bool recursive);

}  // namespace stickwell
