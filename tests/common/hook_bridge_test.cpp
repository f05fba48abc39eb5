#include "common/hook_bridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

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

// Answers at once and queues the key to the event loop, as the Windows hook does: Press is the
// hook's callback, Flush the event loop.
class DeferredSource : public KeySource {
 public:
  bool Load() override { return true; }
  void Start(Sink sink) override { sink_ = std::move(sink); }
  void Stop() override { sink_ = nullptr; }
  bool Press(int code, bool down) {
    if (!sink_) return false;
    bool handled = sink_.Decide(code, down);
    queued_.push_back({code, down});
    return handled;
  }
  void Flush() {
    std::vector<std::pair<int, bool>> queued = std::move(queued_);
    queued_.clear();
    for (auto [code, down] : queued) {
      Sink sink = sink_;
      if (sink) sink(code, down);
    }
  }

 private:
  Sink sink_;
  std::vector<std::pair<int, bool>> queued_;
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

TEST_F(HookTest, AHandlerMayReplaceItselfWhileItRuns) {
  std::vector<std::string> seen;
  // Its captured name lives in the handler: replacing the slot in place freed it under the call.
  bridge_.OnHookKeyUp = [this, &seen, name = std::string(64, 'u')](int) {
    bridge_.OnHookKeyUp = [&seen](int) {
      seen.push_back("second");
      return false;
    };
    seen.push_back(name);
    return true;
  };
  bridge_.OnHookKeyDecide = [this, &seen, name = std::string(64, 'd')](int, bool) {
    bridge_.OnHookKeyDecide = nullptr;
    seen.push_back(name);
    return true;
  };
  EXPECT_EQ(Message("65;0"), 1);
  EXPECT_EQ(Message("65;0"), 0);
  EXPECT_TRUE(bridge_.Decide(65, true));
  EXPECT_FALSE(bridge_.Decide(65, true));
  EXPECT_EQ(seen, (std::vector<std::string>{std::string(64, 'u'), "second", std::string(64, 'd')}));
}

class DeferredHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto src = std::make_unique<DeferredSource>();
    source_ = src.get();
    std::vector<std::unique_ptr<KeySource>> v;
    v.push_back(std::move(src));
    bridge_.LoadHook(std::move(v), boxes_);
    // What a capture would take: every press, and the release of a key pressed during it.
    bridge_.OnHookKeyDecide = [this](int code, bool pressed) {
      return code == 65 && (pressed || held_);
    };
    bridge_.OnHookKeyDown = [this](int code) {
      log_.push_back("down " + std::to_string(code));
      held_ = held_ || code == 65;
      return code == 65;
    };
    bridge_.OnHookKeyUp = [this](int code) {
      // A refusal opens a modal box here, which the hook's time-out does not allow for.
      log_.push_back("up " + std::to_string(code));
      bool was = held_ && code == 65;
      if (code == 65) held_ = false;
      return was;
    };
    bridge_.SetHookActive(true);
  }

  HookBridge bridge_;
  DeferredSource* source_ = nullptr;
  testing::ScriptedMessageBoxes boxes_;
  std::vector<std::string> log_;
  bool held_ = false;
};

TEST_F(DeferredHookTest, TheHookAnswersAtOnceAndTheHandlersRunFromTheEventLoop) {
  EXPECT_TRUE(source_->Press(65, true));   // taken: kept from the focused program
  EXPECT_FALSE(source_->Press(66, true));  // not taken: goes on
  EXPECT_TRUE(log_.empty());               // nothing ran inside the hook
  source_->Flush();
  EXPECT_TRUE(source_->Press(65, false));
  EXPECT_FALSE(source_->Press(66, false));
  source_->Flush();
  // Every key reaches the handlers, taken or not, in the order it came.
  EXPECT_EQ(log_, (std::vector<std::string>{"down 65", "down 66", "up 65", "up 66"}));
}

TEST_F(DeferredHookTest, MutedOrWithoutADecideNothingIsKeptFromTheFocusedProgram) {
  {
    // A message box is open: its keys must reach it, and bind nothing.
    HookMute mute(bridge_);
    EXPECT_FALSE(source_->Press(65, true));
    source_->Flush();
    EXPECT_TRUE(log_.empty());
  }
  bridge_.OnHookKeyDecide = nullptr;
  EXPECT_FALSE(source_->Press(65, true));
  source_->Flush();
  EXPECT_EQ(log_, (std::vector<std::string>{"down 65"}));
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
