// The MAME cfg folder at full size, each case against `cp -r` of the same files in the same run
// (the counter "ratio" is our time over cp's; the target is at most 2):
// - a layout save into 3,000 three-button games of a Mame.db of 6,000, half of them with a cfg
//   file already (backed up, read, rewritten), half without (made from the template);
// - the clean-up of a folder of 10,000 cfg files of which 2,000 are of games without a rom.
// Workloads: bench/mame_cfg_workload.cpp. Each iteration starts from the same files, with an
// empty BackupDir and, for the layout, Mame.db not yet read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/files.h"
#include "core/mame_cfg_cleanup.h"
#include "core/mame_layout.h"
#include "mame_cfg_workload.h"
#include "temp_drives.h"

using namespace stickwell;
namespace fs = std::filesystem;

namespace {

class NoBoxes : public MessageBoxes {
 public:
  MsgAnswer Show(MsgKind, const std::string& text, MsgButtons) override {
    ++shown;
    last = text;
    return MsgAnswer::Yes;
  }
  int shown = 0;
  std::string last;
};

struct Unseen : MameLayoutProgress {
  void ShowProgress(const std::string&) override {}
  void Busy(bool) override {}
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// cp -r of a folder into a new one, timed.
double TimeCp(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  const std::string command = "cp -r '" + from + "' '" + to + "'";
  auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cp failed");
  return Seconds(std::chrono::steady_clock::now() - start);
}

void Reset(const std::string& pristine, const std::string& folder) {
  fs::remove_all(folder);
  fs::create_directories(fs::path(folder).parent_path());
  fs::copy(pristine, folder, fs::copy_options::recursive);
}

void BM_LayoutInto3000Games(benchmark::State& state) {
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
  double ours = 0, cp = 0;
  int reads = 0;
  for (auto _ : state) {
    Reset(c + "/pristine", cfg);
    fs::remove_all(c + "/S/save");
    NoBoxes boxes;
    Unseen unseen;
    Backups backups("C:\\BOX\\", "C:\\S\\save\\", boxes);
    MameDbCopy copy;  // the first save of a run: Mame.db is read here
    auto start = std::chrono::steady_clock::now();
    bool ok = ApplyMameLayout(job, copy, unseen, boxes, backups);
    const double t = Seconds(std::chrono::steady_clock::now() - start);
    if (!ok || boxes.shown) state.SkipWithError(("layout failed: " + boxes.last).c_str());
    state.SetIterationTime(t);
    ours += t;
    reads += copy.reads();
    cp += TimeCp(cfg, c + "/copy");  // the 3,000 files the layout wrote
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cp_ms"] = cp / n * 1000;
  state.counters["ratio"] = ours / cp;
  state.counters["db_reads"] = reads / n;
}
BENCHMARK(BM_LayoutInto3000Games)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CleanUp10000Files(benchmark::State& state) {
  testing::TempDrives drives;
  const std::string c = drives.MapDrive('c');
  const std::string cfg = c + "/BOX/Emulators/MAME/cfg";
  bench::MakeCleanupWorkload(c + "/pristine", c + "/BOX/roms", 10000, 2000);
  double ours = 0, cp = 0;
  for (auto _ : state) {
    Reset(c + "/pristine", cfg);
    fs::remove_all(c + "/S/save");
    NoBoxes boxes;
    Unseen display;
    Backups backups("C:\\BOX\\", "C:\\S\\save\\", boxes);
    auto start = std::chrono::steady_clock::now();
    MameCleanupResult r = CleanMameCfgFolder("C:\\BOX\\", "KEYCODE_5", boxes, backups, display);
    const double t = Seconds(std::chrono::steady_clock::now() - start);
    if (r.deleted != 2000 || r.corrected != 8000 || boxes.shown != 1)
      state.SkipWithError(("clean-up failed: " + boxes.last).c_str());
    state.SetIterationTime(t);
    ours += t;
    cp += TimeCp(c + "/pristine", c + "/copy");  // the folder as it was
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cp_ms"] = cp / n * 1000;
  state.counters["ratio"] = ours / cp;
}
BENCHMARK(BM_CleanUp10000Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
