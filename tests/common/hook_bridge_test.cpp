#include "common/hook_bridge.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scripted_message_boxes.h"

namespace stickwell {
namespace {

class FakeSource : public KeySource {
 public:
  explicit FakeSource(bool loads) : loads_(loads) {}
  bool Load() override { return loads_; }
  void Start(Sink sink) override { sink_ = std::move(sink); }
  void Stop() override { sink_ = nullptr; }
  bool Press(int code, bool down) { return sink_ ? sink_(code, down) : false; }
  bool started() const { return static_cast<bool>(sink_); }

 private:
  bool loads_;
  Sink sink_;
};

class HookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto src = std::make_unique<FakeSource>(true);
    source_ = src.get();
    std::vector<std::unique_ptr<KeySource>> v;
    v.push_back(std::move(src));
    bridge_.LoadHook(std::move(v), boxes_);
    bridge_.OnHookKeyDown = [this](int code) {
      downs_.push_back(code);
      return code == 65;
    };
    bridge_.OnHookKeyUp = [this](int code) {
      ups_.push_back(code);
      return false;
    };
  }
  int Message(std::uintptr_t id, const char* text, size_t len) {
    return bridge_.HandleHookMessage(id, text, len);
  }
  int Message(const char* text) { return Message(0, text, std::strlen(text)); }

  HookBridge bridge_;
  FakeSource* source_ = nullptr;
  testing::ScriptedMessageBoxes boxes_;
  std::vector<int> downs_, ups_;
};

TEST_F(HookTest, Messages) {
  EXPECT_TRUE(bridge_.HookEventsEnabled);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(Message("65;1"), 1);            // handled press
  EXPECT_EQ(Message("66;1"), 0);            // press not handled
  EXPECT_EQ(Message("65;0"), 0);            // release, handler says no
  EXPECT_EQ(Message(0, "67;1junk", 4), 0);  // cut at its length: "67;1"
  EXPECT_EQ(Message(7, "65;1", 4), 0);      // another identifier: ignored
  EXPECT_EQ(Message("x;1"), 0);             // code that is no number: 0
  EXPECT_EQ(Message("68"), 0);              // no ";": state 0, a release
  EXPECT_EQ(Message(""), 0);                // empty: code 0, a release
  EXPECT_EQ(Message("69;2"), 0);            // neither press nor release
  EXPECT_EQ(downs_, (std::vector<int>{65, 66, 67, 0}));
  EXPECT_EQ(ups_, (std::vector<int>{65, 68, 0}));
}

TEST_F(HookTest, SourcesReportOnlyWhileActiveAndNotMuted) {
  EXPECT_FALSE(source_->started());
  bridge_.SetHookActive(true);
  EXPECT_TRUE(source_->Press(65, true));
  {
    HookMute mute(bridge_);
    EXPECT_FALSE(source_->Press(65, true));  // muted: nothing reaches the handler
    EXPECT_EQ(Message("65;1"), 0);
  }
  EXPECT_TRUE(source_->Press(65, true));
  bridge_.SetHookActive(false);
  EXPECT_FALSE(source_->started());
  EXPECT_EQ(downs_, (std::vector<int>{65, 65}));
}

TEST_F(HookTest, NoHandlerRepliesZero) {
  bridge_.OnHookKeyDown = nullptr;
  EXPECT_EQ(Message("65;1"), 0);
}

TEST(HookLoad, NoSourceShowsTheErrorAndGoesOnWithoutKeys) {
  HookBridge bridge;
  testing::ScriptedMessageBoxes boxes;
  std::vector<std::unique_ptr<KeySource>> v;
  v.push_back(std::make_unique<FakeSource>(false));
  bridge.LoadHook(std::move(v), boxes);
  EXPECT_FALSE(bridge.Loaded());
  EXPECT_FALSE(bridge.HookEventsEnabled);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(boxes.shown[0].text, "Impossible de charger la DLL hook.dll");
  bridge.OnHookKeyDown = [](int) { return true; };
  EXPECT_EQ(bridge.HandleHookMessage(0, "65;1", 4), 0);
  bridge.SetHookActive(true);  // nothing to start: no crash
  bridge.UnloadHook();
}

}  // namespace
}  // namespace stickwell
