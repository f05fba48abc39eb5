#include "core/key_map.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "common/hook_bridge.h"
#include "common/ini_file.h"
#include "common/input_code.h"
#include "common/joystick.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "scripted_windows.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::ScriptedWindows;
using testing::TempDrives;

class RecordingHost : public KeyMapperHost {
 public:
  void SetPolling(bool on) override { polling.push_back(on); }
  void CloseMapper() override { ++closes; }
  std::vector<bool> polling;
  int closes = 0;
};

constexpr int kPad0Button2 = 10000002;   // J1 Btn 3
constexpr int kPad0AxisLeft = 10010100;  // axis 0 pushed negative
constexpr int kPad1HatUp = 11020000;

class KeyMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.MapDrive('d');
    paths_ = ProgramPaths::FromProgramFile(
        drives_.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\n"));
  }
  void WriteProgramIni(const std::string& text) {
    TempDrives::WriteHostFile(HostPath(paths_.programIni), text);
    ClearIniCache();
  }
  void WriteFrontendIni(const std::string& text) {
    TempDrives::WriteHostFile(HostPath("D:\\DEVUDED\\Settings\\Settings.ini"), text);
    ClearIniCache();
  }
  // A key map of the given (code, key) lines, player 1's first; the rest unbound.
  void LoadLines(const std::vector<std::pair<const char*, std::pair<int, int>>>& p1) {
    std::string program = "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\n[P1 Controls]\r\n";
    std::string frontend = "[P1 Controls]\r\n";
    for (auto& [function, line] : p1) {
      program += std::string(function) + "=" + std::to_string(line.first) + "\r\n";
      frontend += std::string(function) + "=" + std::to_string(line.second) + "\r\n";
    }
    WriteProgramIni(program);
    WriteFrontendIni(frontend);
    ASSERT_TRUE(mapper_.LoadMapping(paths_));
  }
  void Activate() {
    windows_.frontend = windows_.foreground = 0x400001;
    mapper_.TimerProcessTimer();
    ASSERT_EQ(mapper_.state(), KeyMapper::State::Active);
  }

  TempDrives drives_;
  ProgramPaths paths_;
  ScriptedMessageBoxes boxes_;
  ScriptedWindows windows_;
  RecordingHost host_;
  KeyMapper mapper_{host_, windows_, boxes_};
};

TEST_F(KeyMapTest, MapHoldsTwoPlayersInFunctionOrderWithZeroForWhatIsMissing) {
  WriteProgramIni(
      "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\n"
      "[P1 Controls]\r\nFavorites=70\r\nExit=10000002\r\nUp=38\r\nDown=abc\r\n"
      "[P2 Controls]\r\nExit=11020000\r\nGenre=71\r\n"
      "[P3 Controls]\r\nExit=65\r\n");
  WriteFrontendIni(
      "[P1 Controls]\r\nExit=124\r\nStart=125\r\nUp=126\r\nDown=127\r\nFavorites=134\r\n"
      "[P2 Controls]\r\nExit=59\r\n"
      "[P3 Controls]\r\nExit=140\r\n");
  EXPECT_TRUE(mapper_.LoadMapping(paths_));
  std::vector<KeyMapLine> expected(kKeyMapLines);
  expected[0] = {kPad0Button2, 124};  // P1 Exit
  expected[1] = {0, 125};             // P1 Start: not bound by the user
  expected[2] = {38, 126};            // P1 Up
  expected[3] = {0, 127};             // P1 Down: not a number
  expected[10] = {70, 134};           // P1 Favorites, whatever its place in the file
  expected[11] = {kPad1HatUp, 59};    // P2 Exit
  expected[20] = {71, 0};             // P2 Genre: the frontend has no key for it
  EXPECT_EQ(mapper_.KeyMap(), expected);
  EXPECT_TRUE(boxes_.shown.empty());
  // The keys it may send, told before any is sent.
  EXPECT_EQ(windows_.prepared, (std::vector<int>{124, 126, 134, 59}));
}

// What the Frontend tab's remap save leaves behind: the user's bindings in ProgramIni, the
// fixed codes in HyperSpin's file.
TEST_F(KeyMapTest, ReadsWhatTheRemapSaveWrote) {
  const std::string expected = testing::SourceDir() + "/tests/e2e/expected/remap/";
  WriteProgramIni(TempDrives::ReadHostFile(expected + "Stickwell.ini"));
  WriteFrontendIni(TempDrives::ReadHostFile(expected + "Settings.ini"));
  ASSERT_TRUE(mapper_.LoadMapping(paths_));
  const std::vector<KeyMapLine>& map = mapper_.KeyMap();
  ASSERT_EQ(map.size(), 22u);
  EXPECT_EQ(map[0], (KeyMapLine{27, 124}));            // P1 Exit: Escape
  EXPECT_EQ(map[1], (KeyMapLine{kPad0Button2, 125}));  // P1 Start: a pad button
  EXPECT_EQ(map[2], (KeyMapLine{38, 126}));            // P1 Up
  EXPECT_EQ(map[11], (KeyMapLine{8, 59}));             // P2 Exit
  EXPECT_EQ(map[21], (KeyMapLine{0, 139}));            // P2 Favorites, unbound
}

TEST_F(KeyMapTest, OnlyRemapOneRuns) {
  const std::string message =
      "Il est inutile de lancer Stickwell -remap si vous ne remappez pas les touches";
  for (const char* remap : {"Remap=0\r\n", "Remap=2\r\n", "", "Remap=oui\r\n"}) {
    SCOPED_TRACE(remap);
    boxes_.shown.clear();
    WriteProgramIni(std::string("[Config]\r\nNovoPath=D:\\DEVUDED\r\n") + remap);
    EXPECT_FALSE(mapper_.LoadMapping(paths_));
    ASSERT_EQ(boxes_.Texts(), std::vector<std::string>{message});
    EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(mapper_.KeyMap().size(), 22u);
  }
}

TEST_F(KeyMapTest, MissingFilesMapNothingSayNothingWriteNothing) {
  // ProgramIni without sections, no Settings.ini at all (its folder is not even there).
  WriteProgramIni("[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\n");
  std::string box = HostPath("D:\\DEVUDED");
  ASSERT_FALSE(std::filesystem::exists(box));
  ASSERT_TRUE(mapper_.LoadMapping(paths_));
  EXPECT_EQ(mapper_.KeyMap(), std::vector<KeyMapLine>(kKeyMapLines));
  Activate();
  for (int code : {0, 27, kPad0Button2}) EXPECT_FALSE(mapper_.SendMappedKey(code, false));
  EXPECT_TRUE(windows_.sent.empty());
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_FALSE(std::filesystem::exists(box));
  EXPECT_EQ(TempDrives::ReadHostFile(HostPath(paths_.programIni)),
            "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\n");
}

TEST_F(KeyMapTest, WaitingWatchingActiveFollowTheFrontendWindow) {
  LoadLines({{"Exit", {kPad0Button2, 124}}});
  using S = KeyMapper::State;
  // Started before the frontend: it waits, however long.
  for (int i = 0; i < 20; ++i) mapper_.TimerProcessTimer();
  EXPECT_EQ(mapper_.state(), S::Waiting);
  EXPECT_EQ(host_.closes, 0);

  windows_.frontend = 0x400001;
  windows_.foreground = 0x500001;
  mapper_.TimerProcessTimer();
  EXPECT_EQ(mapper_.state(), S::Watching);
  EXPECT_FALSE(mapper_.SendMappedKey(kPad0Button2, false));
  EXPECT_TRUE(host_.polling.empty());

  windows_.foreground = 0x400001;
  mapper_.TimerProcessTimer();
  mapper_.TimerProcessTimer();
  EXPECT_EQ(mapper_.state(), S::Active);
  EXPECT_EQ(host_.polling, std::vector<bool>{true});  // started once
  // The activation messages go every tick while the frontend is in front, and only then.
  EXPECT_EQ(windows_.activations, (std::vector<WindowHandle>{0x400001, 0x400001}));

  // The frontend made a new window: it is the one followed now.
  windows_.frontend = windows_.foreground = 0x400002;
  mapper_.TimerProcessTimer();
  EXPECT_EQ(mapper_.FrontendWindow(), 0x400002u);
  EXPECT_EQ(mapper_.state(), S::Active);

  windows_.foreground = 0;
  mapper_.TimerProcessTimer();
  EXPECT_EQ(mapper_.state(), S::Watching);
  EXPECT_EQ(host_.polling, (std::vector<bool>{true, false}));
  EXPECT_EQ(windows_.activations.size(), 3u);

  windows_.frontend = 0;
  mapper_.TimerProcessTimer();
  EXPECT_EQ(host_.closes, 1);
  EXPECT_EQ(mapper_.state(), S::Waiting);
}

TEST_F(KeyMapTest, TheFrontendClosingWhileActiveEndsTheMapperAndLetsGoOfItsKey) {
  LoadLines({{"Exit", {kPad0Button2, 124}}});
  Activate();
  EXPECT_TRUE(mapper_.SendMappedKey(kPad0Button2, false));
  windows_.frontend = windows_.foreground = 0;
  mapper_.TimerProcessTimer();
  EXPECT_EQ(host_.closes, 1);
  EXPECT_EQ(host_.polling, (std::vector<bool>{true, false}));
  EXPECT_EQ(windows_.sent, (std::vector<std::pair<int, bool>>{{124, false}, {124, true}}));
}

TEST_F(KeyMapTest, SendMappedKeyRules) {
  LoadLines({{"Exit", {27, 124}},
             {"Start", {kPad0Button2, 125}},
             {"Up", {kPad0Button2, 126}},   // the same input twice: the first line wins
             {"Down", {kPad0AxisLeft, 0}},  // the frontend has no key for it
             {"SkipUp", {0, 128}}});        // unbound
  struct Case {
    int code;
    bool release;
    bool handled;
    int sent;  // 0: nothing sent
  };
  const Case cases[] = {
      {27, false, true, 124},
      {27, true, true, 124},
      {kPad0Button2, false, true, 125},
      {kPad0Button2, true, true, 125},
      {kPad0AxisLeft, false, false, 0},
      {0, false, false, 0},
      {65, false, false, 0},
      {kPad1HatUp, false, false, 0},
  };
  // Not active: nothing is mapped.
  windows_.frontend = 0x400001;
  mapper_.TimerProcessTimer();
  for (const Case& c : cases) EXPECT_FALSE(mapper_.SendMappedKey(c.code, c.release));
  EXPECT_TRUE(windows_.sent.empty());

  Activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    windows_.sent.clear();
    EXPECT_EQ(mapper_.WouldSendKey(c.code), c.handled);
    EXPECT_EQ(mapper_.SendMappedKey(c.code, c.release), c.handled);
    if (c.sent == 0) {
      EXPECT_TRUE(windows_.sent.empty());
    } else {
      EXPECT_EQ(windows_.sent, (std::vector<std::pair<int, bool>>{{c.sent, c.release}}));
      EXPECT_EQ(mapper_.LastSentKey(), c.sent);
    }
  }
}

// Another window comes in front between two watches while a control is held: the next key
// the mapper would send is not sent there, the held one is let go, and polling stops.
TEST_F(KeyMapTest, EveryKeyIsSentOnlyWhileTheFrontendIsInFront) {
  LoadLines({{"Start", {kPad0Button2, 125}}, {"Exit", {27, 124}}});
  Activate();
  EXPECT_TRUE(mapper_.SendMappedKey(kPad0Button2, false));
  windows_.foreground = 0x500001;  // no watch since
  EXPECT_FALSE(mapper_.SendMappedKey(kPad0Button2, false));
  EXPECT_FALSE(mapper_.SendMappedKey(27, false));
  EXPECT_EQ(windows_.sent, (std::vector<std::pair<int, bool>>{{125, false}, {125, true}}));
  EXPECT_EQ(host_.polling.back(), false);
  EXPECT_EQ(mapper_.state(), KeyMapper::State::Watching);
  // Back in front: the watch makes it active again.
  windows_.foreground = windows_.frontend;
  mapper_.TimerProcessTimer();
  EXPECT_TRUE(mapper_.SendMappedKey(27, false));
}

// The hook reports the keys the mapper sends: a replacement is not mapped again, even when the
// user bound that very key to another function.
TEST_F(KeyMapTest, TheSentKeyComingBackThroughTheHookPassesUnchanged) {
  LoadLines({{"Exit", {38, 124}}, {"Start", {124, 125}}});
  HookBridge hook;
  hook.HookEventsEnabled = true;
  std::vector<std::pair<int, bool>> passed;  // keys the hook let through to the frontend
  hook.OnHookKeyDown = [&](int code) {
    bool handled = mapper_.SendMappedKey(code, false);
    if (!handled) passed.push_back({code, false});
    return handled;
  };
  hook.OnHookKeyUp = [&](int code) {
    bool handled = mapper_.SendMappedKey(code, true);
    if (!handled) passed.push_back({code, true});
    return handled;
  };
  windows_.echo = &hook;
  Activate();
  EXPECT_TRUE(hook.Dispatch(38, true));
  EXPECT_TRUE(hook.Dispatch(38, false));
  EXPECT_EQ(windows_.sent, (std::vector<std::pair<int, bool>>{{124, false}, {124, true}}));
  EXPECT_EQ(passed, (std::vector<std::pair<int, bool>>{{124, false}, {124, true}}));
}

// A held pad button through the joystick layer: a press at every poll, one release.
TEST_F(KeyMapTest, AHeldButtonSendsAPressEveryPollAndOneRelease) {
  LoadLines({{"Start", {kPad0Button2, 125}}, {"Up", {kPad0AxisLeft, 126}}});
  testing::ScriptedBackend backend;
  testing::MemoryRegistry registry;
  testing::ScriptedDevice* pad =
      backend.Add(std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 4, 0));
  JoystickList joysticks;
  joysticks.OpenJoysticks(backend, registry, false);
  joysticks.OnJoystickEvent = [this](const JoystickEvent& e) {
    return mapper_.JoystickEventReceived(e);
  };
  Activate();
  pad->next.buttons[2] = 1;
  for (int poll = 0; poll < 10; ++poll) joysticks.PollJoysticks();
  pad->next.buttons[2] = 0;
  joysticks.PollJoysticks();
  joysticks.PollJoysticks();
  std::vector<std::pair<int, bool>> expected(10, {125, false});
  expected.push_back({125, true});
  EXPECT_EQ(windows_.sent, expected);

  // The stick pushed left, then the frontend loses the focus with the stick still held: its
  // key is let go at once, and polling stops.
  windows_.sent.clear();
  pad->next.axes[0] = -32768;
  joysticks.PollJoysticks();
  windows_.foreground = 0x500001;
  mapper_.TimerProcessTimer();
  EXPECT_EQ(windows_.sent, (std::vector<std::pair<int, bool>>{{126, false}, {126, true}}));
  EXPECT_EQ(host_.polling.back(), false);
  joysticks.CloseJoysticks();
}

}  // namespace
}  // namespace stickwell
