// The real program with -remap under Xvfb, with and without a window manager: a virtual pad's
// button, a stick direction and a keyboard key reach a stand-in frontend window as the
// frontend's keys, only while that window is in front.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <thread>

#include "mapper_harness.h"

namespace stickwell::testing {
namespace {

using namespace std::chrono_literals;

// The user's bindings, as the Frontend tab's remap save writes them: P1 Start on the pad's
// first button, P1 Up on the stick pushed up, P1 Down on the Down key. The frontend listens to
// F14, F15 and F16 for them.
const char kProgramIni[] =
    "[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=1\r\nDelXpadder=1\r\n"
    "[P1 Controls]\r\nExit=0\r\nStart=10000000\r\nUp=10010101\r\nDown=40\r\n";

bool Exited(Child& c, int& status, int timeoutMs) {
  status = c.Wait(timeoutMs);
  return status != -1;
}

void PressUntilReceived(MapperRun& run, StandIn& front, const std::string& keysym) {
  front.Clear();
  run.Pad("button 0 1");
  ASSERT_TRUE(WaitUntil(
      [&] {
        front.Read();
        return front.Count(keysym, true) > 0;
      },
      10000))
      << "the mapper never sent the key";
  run.Pad("button 0 0");
  ASSERT_TRUE(WaitUntil(
      [&] {
        front.Read();
        return front.Count(keysym, false) > 0;
      },
      5000));
}

struct Desktop {
  bool windowManager;
  const char* frontendClass;
};

void PrintTo(const Desktop& d, std::ostream* os) {
  *os << (d.windowManager ? "icewm, " : "no window manager, ") << d.frontendClass;
}

class KeyMapperEndToEnd : public ::testing::TestWithParam<Desktop> {};

TEST_P(KeyMapperEndToEnd, PadStickAndKeyReachTheFrontendOnlyWhileItIsInFront) {
  XServer x(GetParam().windowManager);
  ASSERT_TRUE(x.ok()) << "no Xvfb (or no icewm)";
  StandIn front(x, GetParam().frontendClass);
  StandIn other(x, "OtherProgram");
  ASSERT_TRUE(front.Ready() && other.Ready());
  ASSERT_TRUE(front.Focus());
  MapperRun run(x, kProgramIni);
  run.Start();
  ASSERT_TRUE(WaitUntil([&] { return x.MapperRunning(); }, 20000)) << run.ErrorOutput();
  PressUntilReceived(run, front, "F14");

  // The button held one second: about ten presses and one release. The mapper sends a press at
  // every poll; X refuses a second press of a key that is down, so the presses after the first
  // are the server's own auto-repeat of the held key, at the server's rate.
  unsigned delay = 0, interval = 0;
  ASSERT_TRUE(x.RepeatRate(delay, interval));
  front.Clear();
  run.Pad("button 0 1");
  std::this_thread::sleep_for(1000ms);
  run.Pad("button 0 0");
  ASSERT_TRUE(WaitUntil(
      [&] {
        front.Read();
        return front.Count("F14", false) > 0;
      },
      5000));
  std::this_thread::sleep_for(200ms);
  front.Read();
  ASSERT_FALSE(front.keys.empty());
  for (const StandIn::Key& k : front.keys) EXPECT_EQ(k.keysym, "F14");
  EXPECT_TRUE(front.keys.front().press);
  EXPECT_FALSE(front.keys.back().press);
  EXPECT_EQ(front.Count("F14", false), 1);
  long long heldMs = (front.keys.back().micros - front.keys.front().micros) / 1000;
  int presses = front.Count("F14", true);
  int repeats = heldMs < delay ? 0 : static_cast<int>((heldMs - delay) / interval) + 1;
  std::printf("held %lld ms: %d presses (X repeats after %u ms, every %u ms)\n", heldMs, presses,
              delay, interval);
  EXPECT_NEAR(presses, 10, 3);
  // Stamped on receipt by a window on a loaded machine: a little room either way.
  EXPECT_NEAR(presses, 1 + repeats, 2);

  // The stick pushed up, and let go.
  front.Clear();
  run.Pad("axis 1 -32768");
  EXPECT_TRUE(WaitUntil(
      [&] {
        front.Read();
        return front.Count("F15", true) > 0;
      },
      5000));
  run.Pad("axis 1 0");
  EXPECT_TRUE(WaitUntil(
      [&] {
        front.Read();
        return front.Count("F15", false) == 1;
      },
      5000));

  // A key: its function's key follows it (X cannot keep the key itself from the frontend).
  front.Clear();
  x.Key(kXDown, true);
  EXPECT_TRUE(WaitUntil(
      [&] {
        front.Read();
        return front.Count("F16", true) > 0;
      },
      5000));
  x.Key(kXDown, false);
  EXPECT_TRUE(WaitUntil(
      [&] {
        front.Read();
        return front.Count("F16", false) == 1;
      },
      5000));
  EXPECT_EQ(front.Count("Down", true), 1);

  // A key held one second: its function's key is held as long, repeated by X like the key.
  front.Clear();
  x.Key(kXDown, true);
  std::this_thread::sleep_for(1000ms);
  x.Key(kXDown, false);
  EXPECT_TRUE(WaitUntil(
      [&] {
        front.Read();
        return front.Count("F16", false) == 1;
      },
      5000));
  // X repeats the key pressed last: the function's key, not the key itself.
  long long keyHeldMs = (front.keys.back().micros - front.keys.front().micros) / 1000;
  int keyRepeats = keyHeldMs < delay ? 0 : static_cast<int>((keyHeldMs - delay) / interval) + 1;
  EXPECT_NEAR(front.Count("F16", true), 1 + keyRepeats, 2);
  EXPECT_EQ(front.Count("Down", true), 1);

  // Another window in front: nothing is sent, the key reaches it unchanged.
  ASSERT_TRUE(other.Focus());
  std::this_thread::sleep_for(800ms);  // the mapper looks every 500 ms
  front.Clear();
  other.Clear();
  run.Pad("button 0 1");
  x.Key(kXDown, true);
  std::this_thread::sleep_for(400ms);
  run.Pad("button 0 0");
  x.Key(kXDown, false);
  std::this_thread::sleep_for(400ms);
  front.Read();
  other.Read();
  EXPECT_TRUE(front.keys.empty());
  for (const char* key : {"F14", "F15", "F16"}) EXPECT_EQ(other.Count(key, true), 0) << key;
  EXPECT_EQ(other.Count("Down", true), 1);

  // The frontend's window closes: the mapper ends.
  auto closed = Clock::now();
  front.Quit();
  int status = 0;
  ASSERT_TRUE(Exited(run.process(), status, 5000));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed);
  std::printf("mapper ended %lld ms after the frontend's window closed\n",
              static_cast<long long>(took.count()));
  EXPECT_LT(took, 2000ms);  // within 500 ms of the next look, with room for a loaded machine
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.ErrorOutput();
  EXPECT_EQ(run.ProgramIniText(), kProgramIni);
}

INSTANTIATE_TEST_SUITE_P(Desktops, KeyMapperEndToEnd,
                         ::testing::Values(Desktop{false, "ThunderRT6FormDC"},
                                           Desktop{true, "ThunderRT6FormDC"},
                                           Desktop{false, "hyperspin.exe"},
                                           Desktop{true, "hyperspin.exe"}),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                           std::string name = info.param.windowManager ? "Icewm" : "NoWm";
                           return name + (info.param.frontendClass[0] == 'T' ? "Native" : "Wine");
                         });

// The frontend hides its window (withdrawn, not minimised) and shows it again; the pad is
// unplugged and plugged back. The mapper stays for as long as the frontend runs, and the pad
// drives it again under its joystick number.
class KeyMapperComebacks : public ::testing::TestWithParam<bool> {};

TEST_P(KeyMapperComebacks, AHiddenFrontendAndAPadPluggedBack) {
  XServer x(GetParam());
  ASSERT_TRUE(x.ok()) << "no Xvfb (or no icewm)";
  StandIn front(x, "hyperspin.exe");
  StandIn other(x, "OtherProgram");  // the window manager lists some window all along
  ASSERT_TRUE(front.Ready() && other.Ready());
  ASSERT_TRUE(front.Focus());
  MapperRun run(x, kProgramIni);
  run.Start();
  ASSERT_TRUE(WaitUntil([&] { return x.MapperRunning(); }, 20000)) << run.ErrorOutput();
  PressUntilReceived(run, front, "F14");

  ASSERT_TRUE(front.Hide());
  std::this_thread::sleep_for(1500ms);  // three looks of the mapper
  EXPECT_TRUE(run.process().Running()) << "the mapper ended with the frontend hidden";
  ASSERT_TRUE(front.Show());
  ASSERT_TRUE(front.Focus());
  PressUntilReceived(run, front, "F14");

  run.Pad("unplug 0 0");
  std::this_thread::sleep_for(500ms);
  run.Pad("plug 0 0");
  PressUntilReceived(run, front, "F14");

  front.Quit();
  int status = 0;
  EXPECT_TRUE(Exited(run.process(), status, 5000));
}

INSTANTIATE_TEST_SUITE_P(Desktops, KeyMapperComebacks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Icewm" : "NoWm");
                         });

TEST(KeyMapperLifecycle, AMapperStartedBeforeTheFrontendWaitsForIt) {
  XServer x(false);
  ASSERT_TRUE(x.ok());
  MapperRun run(x, kProgramIni);
  run.Start();
  ASSERT_TRUE(WaitUntil([&] { return x.MapperRunning(); }, 20000)) << run.ErrorOutput();
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(run.process().Running());
  StandIn front(x, "HyperSpin.exe");
  ASSERT_TRUE(front.Ready());
  ASSERT_TRUE(front.Focus());
  PressUntilReceived(run, front, "F14");
  front.Quit();
  int status = 0;
  EXPECT_TRUE(Exited(run.process(), status, 5000));
}

// The tray icon's menu entry "Fermer" ends the mapper; a window manager with a notification
// area shows the icon.
TEST(KeyMapperLifecycle, FermerInTheTrayMenuEndsIt) {
  XServer x(true);
  ASSERT_TRUE(x.ok()) << "no Xvfb or no icewm";
  StandIn front(x, "ThunderRT6FormDC");
  ASSERT_TRUE(front.Ready());
  MapperRun run(x, kProgramIni);
  run.Start();
  ASSERT_TRUE(WaitUntil([&] { return x.MapperRunning(); }, 20000)) << run.ErrorOutput();
  std::vector<XServer::Box> icons;
  ASSERT_TRUE(WaitUntil(
      [&] {
        icons = x.WindowsOfClass("Stickwell");
        return !icons.empty();
      },
      10000))
      << "no tray icon";
  XServer::Box icon = icons.front();
  x.Click(icon.x + icon.width / 2, icon.y + icon.height / 2, 3);
  std::vector<XServer::Box> menu;
  ASSERT_TRUE(WaitUntil(
      [&] {
        menu.clear();
        for (const XServer::Box& b : x.WindowsOfClass("Stickwell"))
          if (b.window != icon.window) menu.push_back(b);
        return !menu.empty();
      },
      5000))
      << "no menu";
  if (const char* shot = std::getenv("STICKWELL_MAPPER_SCREENSHOT")) {
    std::this_thread::sleep_for(300ms);
    x.Screenshot(shot);
  }
  // One entry: "Fermer".
  x.Click(menu.front().x + menu.front().width / 2, menu.front().y + menu.front().height / 2, 1);
  int status = 0;
  ASSERT_TRUE(Exited(run.process(), status, 5000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(front.child().Running());
}

// Answers the message box of this title with Return; whether one showed.
bool AnswerBox(XServer& x, const std::string& title) {
  std::vector<unsigned long> boxes;
  if (!WaitUntil(
          [&] {
            boxes = x.WindowsNamed(title);
            return !boxes.empty();
          },
          20000))
    return false;
  std::this_thread::sleep_for(300ms);
  x.FocusWindow(boxes.front());
  x.Key(kXReturn, true);
  x.Key(kXReturn, false);
  return true;
}

TEST(KeyMapperLifecycle, RemapOffShowsTheMessageAndEnds) {
  XServer x(false);
  ASSERT_TRUE(x.ok());
  const std::string ini = "[Config]\r\nNovoPath=D:\\DEVUDED\r\nnbPlayers=2\r\nRemap=0\r\n";
  MapperRun run(x, ini);
  run.Start();
  ASSERT_TRUE(AnswerBox(x, "Erreur")) << run.ErrorOutput();
  int status = 0;
  ASSERT_TRUE(Exited(run.process(), status, 5000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(run.ProgramIniText(), ini);
}

TEST(KeyMapperLifecycle, ASecondMapperSaysSoAndEnds) {
  XServer x(false);
  ASSERT_TRUE(x.ok());
  MapperRun run(x, kProgramIni);
  run.Start();
  ASSERT_TRUE(WaitUntil([&] { return x.MapperRunning(); }, 20000)) << run.ErrorOutput();
  run.Start();
  ASSERT_TRUE(AnswerBox(x, "Information")) << run.ErrorOutput(1);
  int status = 0;
  ASSERT_TRUE(Exited(run.process(1), status, 5000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(run.process(0).Running());
}

TEST(KeyMapperLifecycle, NoDisplayEndsWithoutACrash) {
  XServer x(false);  // only for the fixture; the program is not given it
  ASSERT_TRUE(x.ok());
  MapperRun run(x, kProgramIni);
  run.Start(false);
  int status = 0;
  ASSERT_TRUE(Exited(run.process(), status, 20000));
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(run.ErrorOutput().find("DISPLAY"), std::string::npos) << run.ErrorOutput();
  EXPECT_EQ(run.ProgramIniText(), kProgramIni);
}

}  // namespace
}  // namespace stickwell::testing
