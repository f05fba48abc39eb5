/*
 * Checks that an InputRoute built over a HookBridge, a JoystickList and a listener passes keys
 * from its key sources, and pad events from the list, to that listener. It also checks that the
 * route undoes all of this when it goes out of scope. A key sink returns the listener's answer,
 * and its Decide asks WouldTakeKey without delivering the key. After the route ends, no pads
 * remain open, the hook is unloaded and every handler slot is empty.
 */
#include "common/input_route.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"

namespace stickwell {
namespace {

using testing::MemoryRegistry;
using testing::ScriptedBackend;
using testing::ScriptedDevice;
using testing::ScriptedMessageBoxes;

// Records what reaches it; takes every key but 'Z'.
class RecordingListener : public InputListener {
 public:
  bool KeyDown(int code) override { return Take("down", code); }
  bool KeyUp(int code) override { return Take("up", code); }
  // Questions go into their own list, so the test can tell a Decide apart from a delivered key.
  bool WouldTakeKey(int code, bool pressed) override {
    asked.push_back(std::string(pressed ? "down " : "up ") + std::to_string(code));
    return code != 'Z';
  }
  bool Joystick(const JoystickEvent& event) override {
    joystick.push_back(event);
    return true;
  }
  std::vector<std::string> keys, asked;
  std::vector<JoystickEvent> joystick;

 private:
  bool Take(const char* what, int code) {
    keys.push_back(std::string(what) + " " + std::to_string(code));
    return code != 'Z';
  }
};

// A key source that always loads and keeps the sink it is started with, so the test can play keys
// into the route through sink_.
class EverKeySource : public KeySource {
 public:
  bool Load() override { return true; }
  void Start(Sink sink) override { sink_ = std::move(sink); }
  void Stop() override { sink_ = nullptr; }
  Sink sink_;
};

TEST(InputRoute, BringsKeysAndPadsToItsListenerAndTakesEverythingBackWhenItEnds) {
  HookBridge hook;
  JoystickList joysticks;
  ScriptedMessageBoxes boxes;
  ScriptedBackend backend;
  MemoryRegistry registry;
  ScriptedDevice* pad = backend.Add(std::make_unique<ScriptedDevice>(std::vector<int>{0, 1}, 4, 0));
  RecordingListener listener;
  auto source = std::make_unique<EverKeySource>();
  EverKeySource* keys = source.get();
  {
    InputRoute route(hook, joysticks, listener);
    std::vector<std::unique_ptr<KeySource>> sources;
    sources.push_back(std::move(source));
    route.OpenKeys(std::move(sources), boxes, true);
    route.OpenJoysticks(backend, registry, false);
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_TRUE(keys->sink_);
    // 'A' is taken, so the sink returns true. 'Z' is refused by the listener, so the sink returns
    // false, but both still reach listener.keys.
    EXPECT_TRUE(keys->sink_('A', true));
    EXPECT_FALSE(keys->sink_('Z', false));
    // Decide only asks: keys stays at two entries, while asked gains "down 66".
    EXPECT_TRUE(keys->sink_.Decide('B', true));
    EXPECT_EQ(listener.keys, (std::vector<std::string>{"down 65", "up 90"}));
    EXPECT_EQ(listener.asked, (std::vector<std::string>{"down 66"}));

    ASSERT_EQ(joysticks.Count(), 1);
    pad->next.buttons[2] = 1;
    joysticks.PollJoysticks();
    ASSERT_EQ(listener.joystick.size(), 1u);
    // Button 2 of pad 0 is a JoystickControl with sub 0 and index 2, reported as a press (released
    // false).
    EXPECT_EQ(listener.joystick[0], (JoystickEvent{{0, JoystickControlKind::Button, 0, 2}, false}));
  }
  // Ended: the pads closed, the key source stopped, no handler left to call the listener.
  EXPECT_EQ(joysticks.Count(), 0);
  EXPECT_FALSE(hook.Loaded());
  EXPECT_FALSE(hook.OnHookKeyDown || hook.OnHookKeyUp || hook.OnHookKeyDecide);
  EXPECT_FALSE(joysticks.OnJoystickEvent);
  // With every handler cleared, a dispatch reaches nobody and returns false, so the listener's key
  // count stays at two.
  EXPECT_FALSE(hook.Dispatch('A', true));
  EXPECT_EQ(listener.keys.size(), 2u);
}

}  // namespace
}  // namespace stickwell
