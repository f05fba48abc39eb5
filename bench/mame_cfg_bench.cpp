// The MAME cfg folder at full size, each job against its floor in the same run, paired round by
// round (bench/paired.h), with `cp -r` of the same files for reference:
// - a layout save into 3,000 three-button games of a Mame.db of 6,000, half of them with a cfg
//   file already (backed up, read, rewritten), half without (made from the template);
// - the clean-up of a folder of 10,000 cfg files of which 2,000 are of games without a rom.
// Each reset moves the last run's files aside rather than deleting them (bench::Graveyard).
// The floor of a job is a small program reaching the same files with the same guarantees
// (bench/write_floor.cpp): each deleted file moved into BackupDir, each replaced file linked
// there as its new content takes its place by temporary file and rename, each other file the
// job backs up copied there, one flush; it reads and parses nothing. Its plan is read from what
// the job did in a first round, not counted. Each run starts from the same files, an empty
// BackupDir and, for the layout, Mame.db not yet read.
//   build/bin/mame_cfg_bench [ROUNDS]
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "common/files.h"
#include "core/mame_cfg_cleanup.h"
#include "core/mame_layout.h"
#include "mame_cfg_workload.h"
#include "paired.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"
#include "unseen_progress.h"
#include "write_floor.h"

using namespace stickwell;
namespace fs = std::filesystem;

namespace {

void CopyTree(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  const std::string command = "cp -r '" + from + "' '" + to + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cp failed");
}

void Reset(bench::Graveyard& graveyard, const std::string& pristine, const std::string& folder,
           const std::string& backupDir) {
  graveyard.Bury(folder);
  graveyard.Bury(backupDir);
  fs::create_directories(fs::path(folder).parent_path());
  fs::copy(pristine, folder, fs::copy_options::recursive);
}

// Rounds of the job, its floor and cp -r; the job answers false when it went wrong.
void Compare(const std::string& name, const std::string& target, int rounds, const std::string& box,
             const std::string& cfg, const std::string& pristine, const std::string& backupDir,
             const std::string& cpFrom, const std::function<bool()>& job) {
  bench::Graveyard graveyard(box + "/../graveyard");
  auto reset = [&] { Reset(graveyard, pristine, cfg, backupDir); };
  // The first round, not counted, gives the floor its plan.
  reset();
  const bench::Tree before = bench::ReadTree(box);
  if (!job()) throw std::runtime_error(name + " failed");
  bench::WriteFloor floor = bench::WriteFloor::Of(box, before, bench::ReadTree(box), backupDir,
                                                  bench::ReadTree(backupDir));
  floor.link = true;
  bench::Ratios toFloor, toCp;
  std::vector<bench::Times> jobs, floors, cps;
  for (int r = 0; r < rounds; ++r) {
    bench::Times j, f;
    auto runJob = [&] {
      reset();
      j = bench::Time([&] {
        if (!job()) throw std::runtime_error(name + " failed");
      });
    };
    auto runFloor = [&] {
      reset();
      f = bench::Time([&] { floor.Run(); });
    };
    if (r % 2 == 0) {
      runJob();
      runFloor();
    } else {
      runFloor();
      runJob();
    }
    reset();
    if (!job()) throw std::runtime_error(name + " failed");
    const std::string copy = box + "/../copy";
    graveyard.Bury(copy);
    const bench::Times c = bench::Time([&] { CopyTree(cpFrom, copy); });
    toFloor.Add(j, f);
    toCp.Add(j, c);
    jobs.push_back(j);
    floors.push_back(f);
    cps.push_back(c);
  }
  std::printf("%s: %zu files written, %zu backups; median %.0f ms, floor %.0f ms, cp -r %.0f ms\n",
              name.c_str(), floor.writes.size(), floor.backups.size(), bench::MedianMs(jobs),
              bench::MedianMs(floors), bench::MedianMs(cps));
  bench::PrintUserKernel("  job", jobs);
  bench::PrintUserKernel("  floor", floors);
  bench::PrintUserKernel("  cp -r", cps);
  bench::PrintRow(name, "same-guarantee floor", "", toFloor, bench::MedianMs(jobs));
  bench::PrintRow(name, "cp -r", target, toCp, bench::MedianMs(jobs));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  {
    testing::TempDrives drives;
    const std::string c = drives.MapDrive('c');
    const std::string cfg = c + "/BOX/Emulators/MAME/cfg";
    bench::MakeLayoutWorkload(c + "/S/Mame.db", c + "/pristine", 3000);
    NameValueList bindings;
    for (int p = 1; p <= 2; ++p)
      for (int b = 1; b <= 3; ++b)
        bindings.Set("P" + std::to_string(p) + "_BUTTON" + std::to_string(b),
                     "JOYCODE_" + std::to_string(p) + "_BUTTON" + std::to_string(b));
    MameLayoutJob job;
    job.section = "default_3";
    job.players = 2;
    job.bindings = &bindings;
    job.systems = {"default", "default_1", "default_3", "neogeo"};
    job.files = MameDbFiles::In(
        ProgramPaths::WithFolders("C:\\S\\Stickwell.exe", "C:\\S\\", "C:\\S\\"), "C:\\BOX\\");
    job.cfgDir = "C:\\BOX\\Emulators\\MAME\\cfg\\";
    // cp -r of the 3,000 files the layout wrote.
    Compare("layout copy, 3,000 games", "2", rounds, c + "/BOX", cfg, c + "/pristine",
            c + "/S/save", cfg, [&] {
              testing::ScriptedMessageBoxes boxes;
              boxes.unqueued = MsgAnswer::Yes;
              testing::UnseenLayoutProgress unseen;
              Backups backups("C:\\BOX\\", "C:\\S\\save\\", boxes);
              MameDbCopy copy;  // the first save of a run: Mame.db is read here
              return ApplyMameLayout(job, copy, unseen, boxes, backups) && boxes.shown.empty() &&
                     copy.reads() == 1;
            });
    bench::Graveyard(drives.root() + "/leftovers").BuryContents(drives.root());
  }
  {
    testing::TempDrives drives;
    const std::string c = drives.MapDrive('c');
    const std::string cfg = c + "/BOX/Emulators/MAME/cfg";
    bench::MakeCleanupWorkload(c + "/pristine", c + "/BOX/roms", 10000, 2000);
    // cp -r of the folder as it was.
    Compare("cfg clean-up, 10,000 files", "3", rounds, c + "/BOX", cfg, c + "/pristine",
            c + "/S/save", c + "/pristine", [&] {
              testing::ScriptedMessageBoxes boxes;
              boxes.unqueued = MsgAnswer::Yes;
              testing::UnseenLayoutProgress display;
              Backups backups("C:\\BOX\\", "C:\\S\\save\\", boxes);
              MameCleanupResult r =
                  CleanMameCfgFolder("C:\\BOX\\", "KEYCODE_5", boxes, backups, display);
              return r.deleted == 2000 && r.corrected == 8000 && boxes.shown.size() == 1;
            });
    bench::Graveyard(drives.root() + "/leftovers").BuryContents(drives.root());
  }
  return 0;
}
