#include "app/startup.h"

#include <gtest/gtest.h>

#include "temp_drives.h"

namespace stickwell {
namespace {

TEST(Startup, OnlyAnExactFirstDashRemapChoosesTheKeyMapper) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    StartWindow window;
  } cases[] = {
      {{}, StartWindow::Main},
      {{"-remap"}, StartWindow::KeyMapper},
      {{"-remap", "extra"}, StartWindow::KeyMapper},
      {{"-REMAP"}, StartWindow::Main},
      {{"/remap"}, StartWindow::Main},
      {{"remap"}, StartWindow::Main},
      {{"", "-remap"}, StartWindow::Main},
      {{"-x", "-remap"}, StartWindow::Main},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseStartWindow(c.args), c.window) << c.args.size();
}

TEST(Startup, DialogOnlyWhenTheSettingsAreNotValid) {
  testing::TempDrives drives;
  drives.CopySampleBox('d');
  std::string prog = drives.MapDrive('c');
  ProgramPaths paths = ProgramPaths::FromProgramFile("C:\\S\\Stickwell.exe");
  int shown = 0;
  auto dialog = [&](bool answer) {
    return [&shown, answer] {
      ++shown;
      return answer;
    };
  };
  // No settings at all: the dialog decides.
  EXPECT_FALSE(EnsureSettings(paths, dialog(false)));
  EXPECT_TRUE(EnsureSettings(paths, dialog(true)));
  EXPECT_EQ(shown, 2);

  testing::TempDrives::WriteHostFile(prog + "/S/StickwellSettings/Stickwell.ini",
                                     "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\n");
  EXPECT_TRUE(EnsureSettings(paths, dialog(false)));
  EXPECT_EQ(shown, 2);

  // Remap left at 2 brings the dialog back at every start, even with a valid folder.
  testing::TempDrives::WriteHostFile(prog + "/S/StickwellSettings/Stickwell.ini",
                                     "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=2\r\n");
  EXPECT_TRUE(EnsureSettings(paths, dialog(true)));
  EXPECT_TRUE(EnsureSettings(paths, dialog(true)));
  EXPECT_EQ(shown, 4);
}

}  // namespace
}  // namespace stickwell
