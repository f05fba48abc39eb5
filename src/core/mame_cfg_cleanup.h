// The clean-up of MAME's cfg folder ("Nettoyer les fichiers cfg"): the cfg files of games the
// box does not own are deleted, the others corrected so that MAME's image folders point into
// the box, no screen is rotated and only the service inputs keep a binding of their own, the
// coin binding. Every file is backed up before it is changed or deleted.
#pragma once

#include <string>

#include "common/backup.h"
#include "common/message_boxes.h"
#include "core/mame_layout.h"

namespace stickwell {

// The two names never deleted, compared with case ("Default.cfg" is a game's file).
inline constexpr const char* kProtectedCfgNames[] = {"___empty.cfg", "default.cfg"};

// CorrectMameCfgFile: in the first system of the file, every image_directories' first device
// gets directory = BoxDir + "Emulators\MAME\", every video's first target rotate = "0", and each
// input keeps only its ports whose type holds "SERVICE", their first sequence set to mameCoin
// (a missing element or attribute counts as different and is added). The file is written and
// corrected counted only when something changed. False, after "Impossible de modifier <name>"
// with the reason, when the file cannot be read, parsed or written or holds a port without type.
bool CorrectMameCfgFile(const std::string& path, int& corrected, const std::string& boxDir,
                        const std::string& mameCoin, MessageBoxes& boxes);

struct MameCleanupResult {
  int deleted = 0;    // files really deleted
  int corrected = 0;  // files rewritten
  bool ran = false;   // false: a missing folder stopped it before any file (shown)
};

// Nettoyerlesfichierscfg1Click without the window: the roms list and the cfg list (every
// ".cfg" under BoxDir\Emulators\MAME\cfg, sub-folders too, sorted without regard to case), then
// for each file "Nettoyage du fichier <name>" on the display, its backup, and its deletion (no
// rom of its name; the file itself moves into BackupDir when it can) or correction. A file that
// cannot be deleted ("Impossible de supprimer") or corrected, or whose backup failed (it is then
// left as it is), is not counted and asks "Voulez-vous continuer le nettoyage ?". Of names that
// differ only by case (a case-sensitive host), which share one copy in BackupDir, none is
// deleted and only the one that owns that copy is corrected; the others are said and left. Ends
// with the summary "Nettoyage terminé", also after an unexpected error (then reported), the display
// cleared and the cursor back. A roms or cfg folder that does not exist is said and nothing is
// touched: without the roms folder every game would pass for one the box does not own.
MameCleanupResult CleanMameCfgFolder(const std::string& boxDir, const std::string& mameCoin,
                                     MessageBoxes& boxes, Backups& backups, CfgTaskDisplay& display,
                                     const ProgressClock& clock = {});

}  // namespace stickwell
