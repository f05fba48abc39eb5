// The real configuration window on a private X server: the identifier dialog and the wizard
// open over its centre, as the user sees the windows.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "mapper_harness.h"

namespace stickwell::testing {
namespace {

using namespace std::chrono_literals;

const char kProgramIni[] =
    "[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=1\r\nDelXpadder=1\r\n";
const char kMainTitle[] = "Stickwell 0.8.2 - DEVUDED";

// The window of that title, once shown; 0 when it did not show in time.
unsigned long WaitForWindow(XServer& x, const std::string& title) {
  unsigned long found = 0;
  WaitUntil(
      [&] {
        std::vector<unsigned long> w = x.WindowsNamed(title);
        found = w.empty() ? 0 : w.front();
        return found != 0;
      },
      20000);
  return found;
}

// Where the window's client area lies on the screen.
XServer::Box ClientOf(XServer& x, unsigned long window) {
  for (const XServer::Box& b : x.WindowsOfClass("Stickwell"))
    if (b.window == window) return b;
  return {};
}

struct Dialog {
  const char* menuTitle;  // in the menu bar
  int menuX;              // from the client area's left
  std::vector<int> keys;  // then typed into the open menu
  const char* title;
};

class DialogPlace : public ::testing::TestWithParam<bool> {};

TEST_P(DialogPlace, TheIdentifierDialogAndTheWizardOpenOverTheMainWindowsCentre) {
  const Dialog dialogs[] = {
      {"Menu", 15, {kXDown, kXReturn}, "Assistant"},
      {"Outils", 58, {kXDown, kXRight, kXReturn}, "ID des joysticks  "},
  };
  for (const Dialog& dialog : dialogs) {
    SCOPED_TRACE(dialog.title);
    XServer x(GetParam());
    ASSERT_TRUE(x.ok()) << "no Xvfb (or no icewm)";
    MapperRun run(x, kProgramIni);
    run.Start(true, false);
    unsigned long main = WaitForWindow(x, kMainTitle);
    ASSERT_NE(main, 0u) << run.ErrorOutput();
    std::this_thread::sleep_for(500ms);  // placed by the window manager
    const XServer::Box client = ClientOf(x, main);
    x.Click(client.x + dialog.menuX, client.y + 10, 1);
    std::this_thread::sleep_for(300ms);
    for (int key : dialog.keys) {
      x.Key(key, true);
      x.Key(key, false);
      std::this_thread::sleep_for(150ms);
    }
    unsigned long shown = WaitForWindow(x, dialog.title);
    ASSERT_NE(shown, 0u) << run.ErrorOutput();
    std::this_thread::sleep_for(500ms);
    const XServer::Box a = x.FrameOf(main), b = x.FrameOf(shown);
    const int dx = (b.x + b.width / 2) - (a.x + a.width / 2);
    const int dy = (b.y + b.height / 2) - (a.y + a.height / 2);
    EXPECT_LE(std::abs(dx), 2) << "main " << a.x << "," << a.y << " " << a.width << "x" << a.height
                               << "; dialog " << b.x << "," << b.y << " " << b.width << "x"
                               << b.height;
    EXPECT_LE(std::abs(dy), 2) << "main " << a.x << "," << a.y << " " << a.width << "x" << a.height
                               << "; dialog " << b.x << "," << b.y << " " << b.width << "x"
                               << b.height;
    x.Screenshot("/tmp/stickwell_place_" + std::string(GetParam() ? "wm_" : "nowm_") +
                 (dialog.title[0] == 'A' ? "wizard" : "joyid") + ".png");
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DialogPlace, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Icewm" : "NoWm");
                         });

}  // namespace
}  // namespace stickwell::testing
