// The X11 window service on private X servers, with and without a window manager: which window
// is the frontend's, which is in front, which key a virtual key is typed with.
#include "platform/x11/x11_window_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "common/keyboard_layout.h"
#include "mapper_harness.h"

namespace stickwell::testing {
namespace {

using namespace std::chrono_literals;

class X11ServiceTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "no Xvfb (or no icewm)";
    const char* old = std::getenv("DISPLAY");
    if (old) oldDisplay_ = old;
    setenv("DISPLAY", x_.display().c_str(), 1);
    service_ = std::make_unique<X11WindowService>(layouts_);
    ASSERT_TRUE(service_->Open());
  }
  void TearDown() override {
    service_.reset();
    if (oldDisplay_.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
  }

  XServer x_{GetParam()};
  ShippedLayouts layouts_{LayoutId::US};
  std::unique_ptr<X11WindowService> service_;
  std::string oldDisplay_;
};

TEST_P(X11ServiceTest, FindsTheFrontendByItsClassAndFollowsTheFocus) {
  EXPECT_EQ(service_->FindFrontendWindow(), 0u);
  StandIn other(x_, "OtherProgram");
  ASSERT_TRUE(other.Ready());
  EXPECT_EQ(service_->FindFrontendWindow(), 0u);
  ASSERT_TRUE(other.Focus());
  EXPECT_TRUE(WaitUntil([&] { return service_->ForegroundWindow() == other.window(); }, 3000));

  // Wine names the class after the program file, in its own case.
  for (const char* cls : {"ThunderRT6FormDC", "hyperspin.exe", "HYPERSPIN.EXE"}) {
    SCOPED_TRACE(cls);
    StandIn front(x_, cls);
    ASSERT_TRUE(front.Ready());
    EXPECT_TRUE(WaitUntil([&] { return service_->FindFrontendWindow() == front.window(); }, 3000));
    // A window manager may give a new window the focus: take it back first.
    ASSERT_TRUE(other.Focus());
    EXPECT_TRUE(WaitUntil([&] { return service_->ForegroundWindow() == other.window(); }, 3000));
    ASSERT_TRUE(front.Focus());
    EXPECT_TRUE(WaitUntil([&] { return service_->ForegroundWindow() == front.window(); }, 3000));
    front.Quit();
    EXPECT_TRUE(WaitUntil([&] { return service_->FindFrontendWindow() == 0; }, 3000));
  }
}

// Wine gives its hidden "Default IME" window the program's class too.
TEST_P(X11ServiceTest, TheShownWindowOfTheClassIsTheFrontends) {
  StandIn front(x_, "hyperspin.exe", true);
  ASSERT_TRUE(front.Ready());
  EXPECT_TRUE(WaitUntil([&] { return service_->FindFrontendWindow() == front.window(); }, 3000));
}

// A frontend that hides its window (withdrawn, not minimised) still runs: FindWindow finds
// hidden windows, and so must this, with a window manager (which stops listing it) or without.
TEST_P(X11ServiceTest, AWithdrawnFrontendWindowIsStillFound) {
  StandIn other(x_, "OtherProgram");
  StandIn front(x_, "hyperspin.exe");
  ASSERT_TRUE(other.Ready() && front.Ready());
  ASSERT_TRUE(WaitUntil([&] { return service_->FindFrontendWindow() == front.window(); }, 3000));
  ASSERT_TRUE(front.Hide());
  std::this_thread::sleep_for(300ms);  // the window manager lets go of it meanwhile
  EXPECT_EQ(service_->FindFrontendWindow(), front.window());
  ASSERT_TRUE(front.Show());
  EXPECT_TRUE(WaitUntil([&] { return service_->FindFrontendWindow() == front.window(); }, 3000));
  front.Quit();
  EXPECT_TRUE(WaitUntil([&] { return service_->FindFrontendWindow() == 0; }, 3000));
}

// The check made before every key: the window in front, as ForegroundWindow tells it.
TEST_P(X11ServiceTest, IsForegroundFollowsTheFocus) {
  StandIn other(x_, "OtherProgram");
  StandIn front(x_, "hyperspin.exe");
  ASSERT_TRUE(other.Ready() && front.Ready());
  ASSERT_TRUE(front.Focus());
  ASSERT_TRUE(WaitUntil([&] { return service_->ForegroundWindow() == front.window(); }, 3000));
  EXPECT_TRUE(service_->IsForeground(front.window()));
  ASSERT_TRUE(other.Focus());
  EXPECT_TRUE(WaitUntil([&] { return !service_->IsForeground(front.window()); }, 3000));
  EXPECT_TRUE(service_->IsForeground(other.window()));
}

TEST_P(X11ServiceTest, KeysAreTypedOnTheKeysOfTheLayout) {
  StandIn front(x_, "ThunderRT6FormDC");
  ASSERT_TRUE(front.Ready());
  ASSERT_TRUE(front.Focus());
  // Prepared keys are there before any is sent.
  service_->PrepareKeys({126, 40});
  EXPECT_TRUE(x_.HasKeysym("F15"));
  // The symbol is what the window (and Wine's virtual key) goes by. X keymaps have no F13 to
  // F24: spare keys are given them.
  const std::pair<int, const char*> keys[] = {{124, "F13"}, {125, "F14"}, {135, "F24"},
                                              {40, "Down"}, {65, "a"},    {13, "Return"}};
  for (auto [vk, keysym] : keys) {
    SCOPED_TRACE(vk);
    front.Clear();
    service_->SendKey(vk, false);
    service_->SendKey(vk, true);
    EXPECT_TRUE(WaitUntil(
        [&] {
          front.Read();
          return front.keys.size() >= 2;
        },
        3000));
    ASSERT_EQ(front.keys.size(), 2u);
    EXPECT_TRUE(front.keys[0].press);
    EXPECT_EQ(front.keys[0].keysym, keysym);
    EXPECT_FALSE(front.keys[1].press);
    EXPECT_EQ(front.keys[1].keysym, keysym);
  }
  EXPECT_EQ(service_->KeycodeOf(125), service_->KeycodeOf(125));  // given once
  // Some of the second player's fixed codes belong to no key: nothing can be typed for them.
  layouts_.SetCurrent(LayoutId::French);
  EXPECT_EQ(service_->KeycodeOf(65), 24);  // A sits where US Q does
  for (int vk : {59, 64, 136, 139}) EXPECT_EQ(service_->KeycodeOf(vk), 0) << vk;
  front.Clear();
  service_->SendKey(59, false);
  service_->SendKey(59, true);
  std::this_thread::sleep_for(200ms);
  front.Read();
  EXPECT_TRUE(front.keys.empty());

  // The mapper gone, the keymap is as it was.
  service_.reset();
  EXPECT_TRUE(WaitUntil([&] { return !x_.HasKeysym("F13") && !x_.HasKeysym("F24"); }, 3000));
}

TEST_P(X11ServiceTest, OneMapperPerDisplay) {
  X11WindowService second(layouts_);
  ASSERT_TRUE(second.Open());
  EXPECT_TRUE(service_->ClaimMapperInstance());
  EXPECT_TRUE(service_->ClaimMapperInstance());  // asking again changes nothing
  EXPECT_FALSE(second.ClaimMapperInstance());
  service_.reset();  // the first mapper ends, however it ends: the server frees its claim
  EXPECT_TRUE(WaitUntil([&] { return second.ClaimMapperInstance(); }, 3000));
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11ServiceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Icewm" : "NoWm");
                         });

}  // namespace
}  // namespace stickwell::testing
