// The wizard's apply on the sample box with 3,000 owned games (1,500 with three buttons, the
// others with 1, 2, 4 or 6; half the three-button ones with a cfg file), against its floor in
// the same round: the files the apply changed written once each with the same guarantees
// (backups first, temporary file and rename, one flush; bench/write_floor.cpp). Also the saves
// a user would do from the tabs for the same systems, for reference. Target: apply / floor at
// most 1.1. Workload: bench/mame_cfg_workload.cpp. Each run starts from a fresh copy of the box,
// an empty BackupDir and Mame.db not yet read.
//   build/bin/wizard_apply_bench [rounds]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/input_code.h"
#include "common/winpath.h"
#include "core/wizard_apply.h"
#include "mame_cfg_workload.h"
#include "paired.h"
#include "tab_fixture.h"
#include "temp_drives.h"
#include "unseen_progress.h"
#include "write_floor.h"

using namespace stickwell;
namespace fs = std::filesystem;

namespace {

// The program's parts, loaded before the tabs over them are made.
struct LoadedParts : testing::TabParts {
  explicit LoadedParts(const std::string& program) {
    LoadProgram(program);
    boxes_.unqueued = MsgAnswer::Yes;
  }
  ~LoadedParts() {
    for (const std::string& text : boxes_.Texts()) std::fprintf(stderr, "box: %s\n", text.c_str());
  }
};

// The main window's tabs without the window.
struct Tabs : LoadedParts {
  explicit Tabs(const std::string& program) : LoadedParts(program) {
    mame.FillSystemList();
    retroArch.FillSystemList();
    frontend.FillSystemList();
  }
  TargetProfile mameIni{paths_.settingsDir + "Mame.ini"};
  TargetProfile mamePerso{paths_.settingsDir + "MamePerso.ini"};
  TargetProfile retroArchIni{paths_.settingsDir + "RetroArch.ini"};
  TargetProfile hyperSpinIni{paths_.settingsDir + "HyperSpin.ini"};
  MameTokens tokens{tables_.mameKeys, layouts_, boxes_};
  MameTab mame{ctx_, mameIni, mamePerso, tokens};
  RetroArchTab retroArch{ctx_, retroArchIni, layouts_};
  FrontendTab frontend{ctx_, hyperSpinIni};
  testing::UnseenLayoutProgress progress;
};

// Every label of every page bound to a letter.
WizardPages BoundPages(const std::string& settingsDir) {
  WizardPages pages = CreateWizardPages(settingsDir, 2);
  for (WizardPage& page : pages.pages) {
    int i = 0;
    for (BindingLabel& l : page.labels) l.tag = 'A' + i++ % 26;
  }
  return pages;
}

// What a user does on a tab for one system: picks it, binds every label of every player to a
// letter through the capture, saves.
void SetUpFromTab(TargetTab& tab, CaptureController& capture, int index) {
  if (!tab.SystemPicked(index)) return;
  for (size_t i = 0; i < tab.labels.size(); ++i) {
    capture.StartBindingCapture(tab, static_cast<int>(i));
    tab.KeyCaptured('A' + static_cast<int>(i) % 26);
  }
  tab.Save(true);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void PrintRatios(const char* name, std::vector<double> r) {
  std::sort(r.begin(), r.end());
  std::printf("%s: min %.2f  median %.2f  max %.2f  (%zu paired rounds)\n", name, r.front(),
              r[r.size() / 2], r.back(), r.size());
}

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall time; cpu gets the processor time (the machine may be shared: both are printed).
double Time(const std::function<void()>& work, double* cpu = nullptr) {
  auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  work();
  if (cpu) *cpu = CpuSeconds() - cpuStart;
  return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  testing::TempDrives drives;
  const std::string program = drives.InstallProgram(
      'c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\nnbPlayers=2\r\n");
  const ProgramPaths paths = ProgramPaths::FromProgramFile(program);
  // A pristine box with the workload, copied afresh for every run.
  const std::string pristine = drives.root() + "/pristine";
  fs::copy(testing::SourceDir() + "/examples/box", pristine, fs::copy_options::recursive);
  bench::MakeLayoutWorkload(HostPath(paths.settingsDir + "Mame.db"),
                            pristine + "/DEVUDED/Emulators/MAME/cfg", 1500);
  // A host path has no closing slash.
  const std::string settingsHost = HostPath(paths.settingsDir) + "/";
  const std::string backupHost = settingsHost + "save";
  const std::string ini = testing::TempDrives::ReadHostFile(HostPath(paths.programIni));
  const std::string box = drives.MapDrive('d');
  auto reset = [&] {
    fs::remove_all(box);
    fs::copy(pristine, box, fs::copy_options::recursive);
    fs::remove_all(backupHost);
    fs::remove(settingsHost + "MameButton.cfg");
    testing::TempDrives::WriteHostFile(HostPath(paths.programIni), ini);
  };

  std::vector<double> applies, floors, saves, toFloor, toSaves, cpuToFloor;
  for (int r = 0; r < runs; ++r) {
    double applyCpu = 0, floorCpu = 0;
    reset();
    const bench::Tree boxBefore = bench::ReadTree(box + "/DEVUDED");
    const bench::Tree settingsBefore = bench::ReadTree(settingsHost);
    {
      Tabs tabs(program);
      const WizardPages pages = BoundPages(paths.settingsDir);
      WizardTargets targets{tabs.mame,   tabs.retroArch, tabs.frontend,
                            tabs.tokens, tabs.boxes_,    tabs.progress};
      applies.push_back(Time(
          [&] { ApplyWizard(pages, WizardControl::Borne, WizardSpeed::Rapide, 2, 27, targets); },
          &applyCpu));
    }
    // The floor of this round: what the apply changed, written once each.
    // BackupDir holds the box's folders as they are under BoxDir.
    bench::WriteFloor floor =
        bench::WriteFloor::Of(box + "/DEVUDED", boxBefore, bench::ReadTree(box + "/DEVUDED"),
                              backupHost, bench::ReadTree(backupHost));
    bench::Tree settingsAfter = bench::ReadTree(settingsHost);
    for (auto it = settingsAfter.begin(); it != settingsAfter.end();)
      it = it->first.starts_with("save/") ? settingsAfter.erase(it) : std::next(it);
    floor.AddWrites(settingsHost.substr(0, settingsHost.size() - 1), settingsBefore, settingsAfter);
    reset();
    floors.push_back(Time([&] { floor.Run(); }, &floorCpu));
    reset();
    {
      Tabs tabs(program);
      tabs.mame.layoutProgress = &tabs.progress;
      saves.push_back(Time([&] {
        for (TargetTab* tab :
             {static_cast<TargetTab*>(&tabs.mame), static_cast<TargetTab*>(&tabs.retroArch),
              static_cast<TargetTab*>(&tabs.frontend)})
          for (int i = 0; i < static_cast<int>(tab->systems.size()); ++i)
            SetUpFromTab(*tab, tabs.capture_, i);
      }));
    }
    toFloor.push_back(applies.back() / floors.back());
    toSaves.push_back(applies.back() / saves.back());
    cpuToFloor.push_back(applyCpu / floorCpu);
    if (r == 0)
      std::printf("floor: %zu files written, %zu backups\n", floor.writes.size(),
                  floor.backups.size());
  }
  std::sort(applies.begin(), applies.end());
  std::sort(floors.begin(), floors.end());
  std::printf("apply, median of %d: %.3f s; floor %.3f s\n", runs, applies[applies.size() / 2],
              floors[floors.size() / 2]);
  bench::Ratios ratios;
  ratios.wall = toFloor;
  ratios.cpu = cpuToFloor;
  bench::PrintRow("wizard apply, 3,000 games", "same files written once", "1.1", ratios,
                  applies[applies.size() / 2] * 1000);
  PrintRatios("wizard apply / the tabs' saves of the same systems (reference)", toSaves);
  return 0;
}
