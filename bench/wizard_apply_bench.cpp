// The wizard's apply on the sample box with 3,000 owned games (1,500 with three buttons, the
// others with 1, 2, 4 or 6; half the three-button ones with a cfg file), against its floor in
// the same round: the files the apply changed written once each with the same guarantees
// (backups first, by a second name for a file replaced, temporary file and rename, one flush;
// bench/write_floor.cpp), and that floor
// after reading the apply's inputs whole (Mame.db, mame.ini, each file it changed as it was),
// and after reading and parsing them (each XML file into a pugixml document, each other into
// its lines and their names): what is left above the third is the program's own building and
// bookkeeping. The four parts run in turns, each after the same reset; a first apply, not counted,
// gives the floor its plan. Also the saves a user would do from the tabs for the same systems, for
// reference. Target: apply / floor at most 1.1. Workload: bench/mame_cfg_workload.cpp. Each run
// starts from a fresh copy of the box, an empty BackupDir and Mame.db not yet read.
//   build/bin/wizard_apply_bench [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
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

void PrintRatios(const char* name, std::vector<double> r) {
  std::sort(r.begin(), r.end());
  std::printf("%s: min %.2f  median %.2f  max %.2f  (%zu paired rounds)\n", name, r.front(),
              r[r.size() / 2], r.back(), r.size());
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
  bench::Graveyard graveyard(drives.root() + "/graveyard");
  auto reset = [&] {
    graveyard.Bury(box);
    fs::copy(pristine, box, fs::copy_options::recursive);
    graveyard.Bury(backupHost);
    graveyard.Bury(settingsHost + "MameButton.cfg");
    testing::TempDrives::WriteHostFile(HostPath(paths.programIni), ini);
  };
  auto apply = [&] {
    Tabs tabs(program);
    const WizardPages pages = BoundPages(paths.settingsDir);
    WizardTargets targets{tabs.mame,   tabs.retroArch, tabs.frontend,
                          tabs.tokens, tabs.boxes_,    tabs.progress};
    return bench::Time(
        [&] { ApplyWizard(pages, WizardControl::Borne, WizardSpeed::Rapide, 2, 27, targets); });
  };
  auto settingsTree = [&] {
    bench::Tree tree = bench::ReadTree(settingsHost);
    for (auto it = tree.begin(); it != tree.end();)
      it = it->first.starts_with("save/") ? tree.erase(it) : std::next(it);
    return tree;
  };

  // A first apply, not counted, gives the floor its plan: what the apply changed, written once
  // each. BackupDir holds the box's folders as they are under BoxDir.
  reset();
  const bench::Tree boxBefore = bench::ReadTree(box + "/DEVUDED");
  const bench::Tree settingsBefore = settingsTree();
  apply();
  const bench::Tree boxAfter = bench::ReadTree(box + "/DEVUDED");
  const bench::Tree settingsAfter = settingsTree();
  bench::WriteFloor floor = bench::WriteFloor::Of(box + "/DEVUDED", boxBefore, boxAfter, backupHost,
                                                  bench::ReadTree(backupHost));
  floor.AddWrites(settingsHost.substr(0, settingsHost.size() - 1), settingsBefore, settingsAfter);
  // A replaced file keeps its old bytes under a second name, as the apply's own backups do
  // where they can: a copy, and the old file freed by the rename, would cost the floor more.
  floor.link = true;
  // What the apply must read whatever it does with it: each file it changed as it was, Mame.db
  // and mame.ini (which names the cfg folder), read but not written.
  std::vector<std::string> inputs = {settingsHost + "Mame.db",
                                     box + "/DEVUDED/Emulators/MAME/ini/mame.ini"};
  auto addInputs = [&](const std::string& root, const bench::Tree& before,
                       const bench::Tree& after) {
    for (const auto& [rel, bytes] : before)
      if (auto it = after.find(rel); it == after.end() || it->second != bytes)
        inputs.push_back(root + rel);
  };
  addInputs(box + "/DEVUDED/", boxBefore, boxAfter);
  addInputs(settingsHost, settingsBefore, settingsAfter);
  std::printf("floor: %zu files written, %zu backups; %zu files read\n", floor.writes.size(),
              floor.backups.size(), inputs.size());

  bench::Ratios toFloor, toReads, toParses;
  std::vector<bench::Times> applies, floors, readFloors, parseFloors;
  std::vector<double> toSaves;
  for (int r = 0; r < runs; ++r) {
    bench::Times a, f, fr, fp;
    // The four timed parts in turns, each after the same reset.
    const std::function<void()> parts[] = {
        [&] {
          reset();
          a = apply();
          if (bench::ReadTree(box + "/DEVUDED") != boxAfter || settingsTree() != settingsAfter)
            throw std::runtime_error("the apply did not write what it wrote first");
        },
        [&] {
          reset();
          f = bench::Time([&] { floor.Run(); });
        },
        [&] {
          reset();
          fr = bench::Time([&] {
            bench::WriteFloor::ReadAll(inputs);
            floor.Run();
          });
        },
        [&] {
          reset();
          fp = bench::Time([&] {
            bench::WriteFloor::ParseAll(inputs);
            floor.Run();
          });
        }};
    for (int i = 0; i < 4; ++i) parts[(r + i) % 4]();
    reset();
    const bench::Times s = [&] {
      Tabs tabs(program);
      tabs.mame.layoutProgress = &tabs.progress;
      return bench::Time([&] {
        for (TargetTab* tab :
             {static_cast<TargetTab*>(&tabs.mame), static_cast<TargetTab*>(&tabs.retroArch),
              static_cast<TargetTab*>(&tabs.frontend)})
          for (int i = 0; i < static_cast<int>(tab->systems.size()); ++i)
            SetUpFromTab(*tab, tabs.capture_, i);
      });
    }();
    toFloor.Add(a, f);
    toReads.Add(a, fr);
    toParses.Add(a, fp);
    toSaves.push_back(a.wall / s.wall);
    applies.push_back(a);
    floors.push_back(f);
    readFloors.push_back(fr);
    parseFloors.push_back(fp);
  }
  std::printf(
      "apply, median of %d: %.0f ms; floor %.0f ms; floor and reads %.0f ms; floor, reads and "
      "parses %.0f ms\n",
      runs, bench::MedianMs(applies), bench::MedianMs(floors), bench::MedianMs(readFloors),
      bench::MedianMs(parseFloors));
  bench::PrintUserKernel("apply", applies);
  bench::PrintUserKernel("floor", floors);
  bench::PrintUserKernel("floor and reads", readFloors);
  bench::PrintUserKernel("floor, reads and parses", parseFloors);
  bench::PrintRow("wizard apply, 3,000 games", "same files written once", "1.1", toFloor,
                  bench::MedianMs(applies));
  bench::PrintRow("wizard apply, 3,000 games", "same files written once, inputs read", "", toReads,
                  bench::MedianMs(applies));
  bench::PrintRow("wizard apply, 3,000 games", "same, inputs read and parsed", "", toParses,
                  bench::MedianMs(applies));
  PrintRatios("wizard apply / the tabs' saves of the same systems (reference)", toSaves);
  graveyard.BuryContents(drives.root());
  return 0;
}
