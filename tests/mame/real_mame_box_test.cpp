// The real MAME on a copy of the sample box after a save of the MAME tab, started the way the
// box starts it: its own mame.ini says which controller file to load. What counts is the
// sequence MAME then uses for each field we bound. The machine is "genesis" (a joystick, three
// buttons and start per pad, no ROM needed).
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "common/files.h"
#include "common/hook_bridge.h"
#include "common/joystick.h"
#include "common/keyboard_layout.h"
#include "common/program_settings.h"
#include "core/capture.h"
#include "core/mame_tab.h"
#include "fake_capture_host.h"
#include "mame_runner.h"
#include "scripted_message_boxes.h"
#include "tab_fixture.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::MameRun;
using testing::TempDrives;

const char kCtrlr[] = "D:\\DEVUDED\\Emulators\\MAME\\ctrlr\\Stickwell.cfg";

std::string Said(const MameRun& run) {
  return "exit " + std::to_string(run.exitStatus) + (run.timedOut ? " (timed out)" : "") + "\n" +
         run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
}

class RealMameOnTheBox : public ::testing::Test, protected testing::TabFixture {
 protected:
  void SetUp() override {
    if (testing::FindMame().empty()) GTEST_SKIP() << "no mame binary (Debian package mame)";
    drives_.CopySampleBox('d');
    LoadProgram(drives_.InstallProgram(
        'c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\nnbPlayers=2\r\n"));
  }
  void Open() {
    tab_ = std::make_unique<MameTab>(ctx_, mameIni_, mamePerso_, tokens_);
    tab_->FillSystemList();
  }
  bool Key(int label, int code) { return CaptureKey(*tab_, label, code); }
  MameRun Run() {
    const std::string mame = HostPath("D:\\DEVUDED\\Emulators\\MAME");
    testing::BoxRun options;
    options.iniFolder = mame + "/ini";
    return testing::RunMameOnBox(mame, "genesis", options);
  }

  TargetProfile mameIni_{"C:\\S\\StickwellSettings\\Mame.ini"};
  TargetProfile mamePerso_{"C:\\S\\StickwellSettings\\MamePerso.ini"};
  MameTokens tokens_{tables_.mameKeys, layouts_, boxes_};
  std::unique_ptr<MameTab> tab_;
};

TEST_F(RealMameOnTheBox, TheDefaultSystemSavedOnTheSampleBoxIsWhatMameUses) {
  Open();
  // Both players' stick, buttons and start on keys, and player 1's coin.
  const int keys[2][12] = {{'E', 'D', 'S', 'F', 'G', 'H', 'J', 'K', 'L', 'B', 'N', 'V'},
                           {'I', 'C', 'X', 'O', 'P', 'T', 'Y', 'U', 'R', 'W', 'Z', 0}};
  for (int p = 0; p < 2; ++p)
    for (int n = 0; n < 12; ++n) {
      if (keys[p][n]) {
        ASSERT_TRUE(Key(p * 12 + n, keys[p][n])) << p << " " << n;
      }
    }
  ASSERT_TRUE(tab_->Save(true));
  ASSERT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();

  MameRun run = Run();
  ASSERT_TRUE(run.completed) << Said(run);
  EXPECT_EQ(run.dropped, std::vector<std::string>{});
  ASSERT_FALSE(run.keyboardItems.empty()) << Said(run);
  std::set<std::string> checked;  // MAME lists some fields under two names
  for (const MameRun::Field& f : run.inputs) {
    const std::string bound = tab_->MameBindings.Get(f.type);
    if (bound.empty() || bound == "NONE") continue;
    ASSERT_TRUE(run.keyboardItems.count(bound)) << bound;
    EXPECT_EQ(f.sequence, bound) << f.tag << " " << f.type << " " << f.mask;
    checked.insert(f.tag + " " + f.type + " " + f.mask + " " + f.defvalue);
  }
  // Two pads of four directions, three buttons and start.
  EXPECT_EQ(checked.size(), 16u) << Said(run);
  EXPECT_EQ(run.sequences["COIN1"], tab_->MameBindings.Get("COIN1"));
}

TEST_F(RealMameOnTheBox, AFirstLayoutSaveWithoutAControllerFileLeavesAMameThatStarts) {
  DeleteFileAt(kCtrlr);
  // Mame.db without games: the copy into the games' files has nothing to do here.
  WriteWholeFile(paths_.settingsDir + "Mame.db",
                 "<?xml version=\"1.0\"?>\n<mame build=\"0.251\">\n</mame>\n");
  Open();
  ASSERT_TRUE(tab_->SystemPicked(4));  // default_3
  ASSERT_TRUE(Key(4, 'G'));
  ASSERT_TRUE(tab_->Save(true));
  ASSERT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  ASSERT_TRUE(FileExists(tab_->LayoutFilePath()));

  MameRun run = Run();
  EXPECT_TRUE(run.completed) << Said(run);
  EXPECT_FALSE(run.inputs.empty()) << Said(run);
}

}  // namespace
}  // namespace stickwell
