/*
 * Tests the mapper window TFMap, which MapTest::Open builds hidden with scripted windows, a
 * scripted pad and a TypedSource the test types keys into. Settings.ini on D gives P1 Start and Up
 * as 125 and 126, and the program's ini binds them to its own codes. Through these, key 38 comes
 * out as 126 and pad button 2 as 125. The tests check that presses are sent only while
 * ScriptedWindows reports the frontend in front, and that ending the mapper releases the joysticks
 * and the hook and emits closed.
 */
#include "forms/mapper/umap.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "common/files.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "scripted_windows.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::ScriptedWindows;
using testing::TempDrives;

// A key source the test types into; it remembers whether it runs.
class TypedSource : public KeySource {
 public:
  // Writes itself into the fixture's source_ so the test can reach the source the mapper owns.
  // source_ stays null when the mapper never makes one.
  explicit TypedSource(TypedSource** self) { *self = this; }
  bool Load() override { return true; }
  void Start(Sink sink) override { sink_ = std::move(sink); }
  void Stop() override { sink_ = nullptr; }
  // Returns the sink's answer, which is true when the mapper takes the key, and false while the
  // source is stopped.
  bool Type(int code, bool down) { return sink_ ? sink_(code, down) : false; }
  bool running() const { return static_cast<bool>(sink_); }

 private:
  Sink sink_;
};

// The handle the scripted windows report for the frontend. Setting it as both frontend and
// foreground puts the mapper into action.
constexpr WindowHandle kFrontend = 0x400001;

class MapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.MapDrive('d');
    TempDrives::WriteHostFile(HostPath("D:\\DEVUDED\\Settings\\Settings.ini"),
                              "[P1 Controls]\r\nStart=125\r\nUp=126\r\n");
    pad_ = backend_.Add(std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 4, 0));
  }
  // remap is written into the program's ini as Remap. keysOnlyWhileActive_ must be set before this
  // call, because it is copied into the environment here.
  std::unique_ptr<TFMap> Open(const std::string& remap = "1", bool keys = true) {
    std::string program =
        drives_.InstallProgram('c', "S",
                               "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=" + remap +
                                   "\r\n[P1 Controls]\r\nStart=10000002\r\nUp=38\r\n");
    MapperEnvironment env;
    env.paths = ProgramPaths::FromProgramFile(program);
    env.boxes = &boxes_;
    env.joystickBackend = &backend_;
    env.registry = &registry_;
    env.windows = &windows_;
    env.keysOnlyWhileActive = keysOnlyWhileActive_;
    if (keys)
      env.keySources = [this] {
        std::vector<std::unique_ptr<KeySource>> v;
        v.push_back(std::make_unique<TypedSource>(&source_));
        return v;
      };
    return std::make_unique<TFMap>(env);
  }

  TempDrives drives_;
  ScriptedMessageBoxes boxes_;
  testing::ScriptedBackend backend_;
  testing::MemoryRegistry registry_;
  testing::ScriptedDevice* pad_ = nullptr;
  ScriptedWindows windows_;
  TypedSource* source_ = nullptr;
  bool keysOnlyWhileActive_ = false;
};

TEST_F(MapTest, AHiddenWindowWithItsTimersAndTrayMenu) {
  auto map = Open();
  EXPECT_FALSE(map->Ending());
  EXPECT_EQ(map->windowTitle(), "Stickwell 0.8.2");
  EXPECT_FALSE(map->isVisible());
  EXPECT_TRUE(map->windowFlags().testFlag(Qt::Tool));  // never in the taskbar
  EXPECT_TRUE(map->windowState().testFlag(Qt::WindowMinimized));
  EXPECT_EQ(map->TimerProcess->interval(), 500);
  EXPECT_TRUE(map->TimerProcess->isActive());
  EXPECT_EQ(map->TimerJoy->interval(), 100);
  EXPECT_FALSE(map->TimerJoy->isActive());
  EXPECT_TRUE(map->TrayIcon->isVisible());
  ASSERT_EQ(map->TrayIcon->contextMenu(), map->PopupMenu1);
  ASSERT_EQ(map->PopupMenu1->actions().size(), 1);
  EXPECT_EQ(map->PopupMenu1->actions()[0]->text(), "Fermer");
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MapTest, MapsPadAndKeysWhileTheFrontendIsInFrontAndEndsWithIt) {
  auto map = Open();
  ASSERT_NE(source_, nullptr);
  EXPECT_TRUE(source_->running());
  // False here: nothing is mapped before the frontend is found in front.
  EXPECT_FALSE(source_->Type(38, true));  // nothing is mapped while waiting

  windows_.frontend = windows_.foreground = kFrontend;
  // Polls for up to 2 s while TimerProcess, every 500 ms, finds the frontend in front and starts
  // TimerJoy.
  EXPECT_TRUE(QTest::qWaitFor([&] { return map->TimerJoy->isActive(); }, 2000));
  EXPECT_EQ(windows_.activations.front(), kFrontend);

  // A key the hook reports, and a pad button read by TimerJoy.
  EXPECT_TRUE(source_->Type(38, true));
  EXPECT_TRUE(source_->Type(38, false));
  pad_->next.buttons[2] = 1;
  map->TimerJoyTimer();
  pad_->next.buttons[2] = 0;
  map->TimerJoyTimer();
  // Pairs as the scripted windows record them. The press and release of key 38 give 126 twice,
  // then the button's press and release, read on two TimerJoy ticks, give 125 twice.
  EXPECT_EQ(windows_.sent, (std::vector<std::pair<int, bool>>{
                               {126, false}, {126, true}, {125, false}, {125, true}}));

  // Another window in front: the joysticks are no longer read.
  windows_.foreground = 0x500001;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !map->TimerJoy->isActive(); }, 2000));

  QSignalSpy closed(map.get(), &TFMap::closed);
  // With the frontend gone, the mapper ends on its own, emits closed once, stops its timer and
  // hides the tray icon.
  windows_.frontend = 0;
  EXPECT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 2000));
  EXPECT_FALSE(map->TimerProcess->isActive());
  EXPECT_FALSE(map->TrayIcon->isVisible());
  // Joysticks and the hook are given back.
  EXPECT_EQ(Joysticks().Count(), 0);
  EXPECT_FALSE(Hook().Loaded());
  EXPECT_FALSE(Hook().OnHookKeyDown);
  EXPECT_FALSE(Joysticks().OnJoystickEvent);
}

// X11's source reads the key state 100 times a second: it runs only while keys are mapped.
TEST_F(MapTest, ACostlyKeySourceRunsOnlyWhileTheFrontendIsInFront) {
  // Set before Open so the source is not started until the frontend is in front.
  keysOnlyWhileActive_ = true;
  auto map = Open();
  ASSERT_NE(source_, nullptr);
  EXPECT_FALSE(source_->running());
  windows_.frontend = windows_.foreground = kFrontend;
  ASSERT_TRUE(QTest::qWaitFor([&] { return map->TimerJoy->isActive(); }, 2000));
  EXPECT_TRUE(source_->running());
  EXPECT_TRUE(source_->Type(38, true));
  windows_.foreground = 0x500001;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !map->TimerJoy->isActive(); }, 2000));
  EXPECT_FALSE(source_->running());
  // Only the key typed while the frontend was in front was sent.
  EXPECT_EQ(windows_.sent, (std::vector<std::pair<int, bool>>{{126, false}, {126, true}}));
}

TEST_F(MapTest, FermerEndsTheMapperAndLetsGoOfAHeldKey) {
  auto map = Open();
  windows_.frontend = windows_.foreground = kFrontend;
  ASSERT_TRUE(QTest::qWaitFor([&] { return map->TimerJoy->isActive(); }, 2000));
  // The button is still held when Fermer is triggered. Ending the mapper sends its release, 125
  // true, after the press.
  pad_->next.buttons[2] = 1;
  map->TimerJoyTimer();
  QSignalSpy closed(map.get(), &TFMap::closed);
  map->Fermer1->trigger();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(map->TimerProcess->isActive());
  EXPECT_FALSE(map->TimerJoy->isActive());
  EXPECT_EQ(windows_.sent, (std::vector<std::pair<int, bool>>{{125, false}, {125, true}}));
  EXPECT_EQ(Joysticks().Count(), 0);
  EXPECT_FALSE(Hook().Loaded());
}

TEST_F(MapTest, RemapOffSaysSoAndEndsAtOnce) {
  // With Remap=0 the mapper ends during construction, after one box, without making a key source
  // or opening joysticks.
  auto map = Open("0");
  EXPECT_TRUE(map->Ending());
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Il est inutile de lancer Stickwell -remap si "
                                                     "vous ne remappez pas les touches"});
  EXPECT_FALSE(map->TimerProcess->isActive());
  EXPECT_EQ(source_, nullptr);  // no key source was even made
  EXPECT_EQ(Joysticks().Count(), 0);
}

TEST_F(MapTest, WithoutAKeySourceJoysticksAreStillMapped) {
  // Without a key source only the hook message is shown. The mapper runs on, and the pad button
  // still gives 125.
  auto map = Open("1", false);
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Impossible de charger la DLL hook.dll"});
  EXPECT_FALSE(map->Ending());
  windows_.frontend = windows_.foreground = kFrontend;
  ASSERT_TRUE(QTest::qWaitFor([&] { return map->TimerJoy->isActive(); }, 2000));
  pad_->next.buttons[2] = 1;
  map->TimerJoyTimer();
  EXPECT_EQ(windows_.sent, (std::vector<std::pair<int, bool>>{{125, false}}));
}

}  // namespace
}  // namespace stickwell
