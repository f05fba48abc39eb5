// The wizard's apply on the sample box with 3,000 owned games (1,500 with three buttons, the
// others with 1, 2, 4 or 6; half the three-button ones with a cfg file), against the saves a user
// would do from the tabs for the same systems in the same run: each MAME, RetroArch and frontend
// system picked (loaded) and saved. The apply must not cost more than those saves.
// Workload: bench/mame_cfg_workload.cpp. Each run starts from a fresh copy of the box, an empty
// BackupDir and Mame.db not yet read.
//   build/bin/wizard_apply_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/hook_bridge.h"
#include "common/input_code.h"
#include "common/joystick.h"
#include "common/keyboard_layout.h"
#include "common/winpath.h"
#include "core/capture.h"
#include "core/wizard_apply.h"
#include "mame_cfg_workload.h"
#include "temp_drives.h"

using namespace stickwell;
namespace fs = std::filesystem;

namespace {

class NoBoxes : public MessageBoxes {
 public:
  MsgAnswer Show(MsgKind, const std::string& text, MsgButtons) override {
    std::fprintf(stderr, "box: %s\n", text.c_str());
    return MsgAnswer::Yes;
  }
};

struct Unseen : MameLayoutProgress {
  void ShowProgress(const std::string&) override {}
  void Busy(bool) override {}
};

struct NoHost : CaptureHost {
  void SetStatusText(const std::string&) override {}
  void SetPolling(bool) override {}
  bool Polling() const override { return false; }
};

// The main window's tabs without the window.
struct Tabs {
  explicit Tabs(const ProgramPaths& p) : paths(p) {
    settings = ProgramSettings::Load(paths);
    tables = LoadKeyNameTables(paths.settingsDir);
    mame.FillSystemList();
    retroArch.FillSystemList();
    frontend.FillSystemList();
  }
  ProgramPaths paths;
  ProgramSettings settings;
  KeyNameTables tables;
  NoBoxes boxes;
  NoHost host;
  HookBridge hook;
  JoystickList joysticks;
  ShippedLayouts layouts{LayoutId::French};
  CaptureController capture{host, settings.escKey};
  TabContext ctx{paths, settings, tables, boxes, capture, hook, joysticks};
  TargetProfile mameIni{paths.settingsDir + "Mame.ini"};
  TargetProfile mamePerso{paths.settingsDir + "MamePerso.ini"};
  TargetProfile retroArchIni{paths.settingsDir + "RetroArch.ini"};
  TargetProfile hyperSpinIni{paths.settingsDir + "HyperSpin.ini"};
  MameTokens tokens{tables.mameKeys, layouts, boxes};
  MameTab mame{ctx, mameIni, mamePerso, tokens};
  RetroArchTab retroArch{ctx, retroArchIni, layouts};
  FrontendTab frontend{ctx, hyperSpinIni};
  Unseen progress;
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

double Time(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  testing::TempDrives drives;
  const std::string program = drives.InstallProgram(
      'c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\nnbPlayers=2\r\n");
  const ProgramPaths paths = ProgramPaths::FromProgramFile(program);
  // A pristine box with the workload, copied afresh for every run.
  const std::string pristine = drives.root() + "/pristine";
  fs::copy(testing::SourceDir() + "/examples/box", pristine, fs::copy_options::recursive);
  bench::MakeLayoutWorkload(HostPath(paths.settingsDir + "Mame.db"),
                            pristine + "/DEVUDED/Emulators/MAME/cfg", 1500);
  const std::string settingsHost = HostPath(paths.settingsDir);
  const std::string ini = testing::TempDrives::ReadHostFile(HostPath(paths.programIni));
  auto reset = [&] {
    const std::string box = drives.MapDrive('d');
    fs::remove_all(box);
    fs::copy(pristine, box, fs::copy_options::recursive);
    fs::remove_all(settingsHost + "save");
    fs::remove(settingsHost + "MameButton.cfg");
    testing::TempDrives::WriteHostFile(HostPath(paths.programIni), ini);
  };

  std::vector<double> applies, saves;
  for (int r = 0; r < runs; ++r) {
    reset();
    {
      Tabs tabs(paths);
      const WizardPages pages = BoundPages(paths.settingsDir);
      WizardTargets targets{tabs.mame,   tabs.retroArch, tabs.frontend,
                            tabs.tokens, tabs.boxes,     tabs.progress};
      applies.push_back(Time(
          [&] { ApplyWizard(pages, WizardControl::Borne, WizardSpeed::Rapide, 2, 27, targets); }));
    }
    reset();
    {
      Tabs tabs(paths);
      tabs.mame.layoutProgress = &tabs.progress;
      saves.push_back(Time([&] {
        for (TargetTab* tab :
             {static_cast<TargetTab*>(&tabs.mame), static_cast<TargetTab*>(&tabs.retroArch),
              static_cast<TargetTab*>(&tabs.frontend)})
          for (int i = 0; i < static_cast<int>(tab->systems.size()); ++i)
            SetUpFromTab(*tab, tabs.capture, i);
      }));
    }
  }
  std::sort(applies.begin(), applies.end());
  std::sort(saves.begin(), saves.end());
  const double apply = applies[applies.size() / 2], sum = saves[saves.size() / 2];
  std::printf("apply (median of %d): %.3f s\n", runs, apply);
  std::printf("tab saves, summed (median of %d): %.3f s\n", runs, sum);
  std::printf("ratio apply / saves: %.2f\n", apply / sum);
  return 0;
}
