// Real X key events under Xvfb: the key pressed on the server's layout becomes the virtual key
// of that layout, and the RetroArch name of the key at that place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <cstdlib>

// Xlib after Qt: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef KeyPress
#undef KeyRelease

#include "common/files.h"
#include "common/key_name_table.h"
#include "common/winpath.h"
#include "platform/qt/key_event.h"
#include "platform/qt/qt_key_source.h"
#include "platform/x11/x11_key_source.h"
#include "platform/x11/x11_keyboard_layouts.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

class KeyProbe : public QWidget {
 public:
  explicit KeyProbe(KeyboardLayouts& layouts) : layouts_(layouts) { resize(100, 100); }
  std::vector<int> pressed;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    pressed.push_back(VirtualKeyFromKeyEvent(*e, layouts_));
  }

 private:
  KeyboardLayouts& layouts_;
};

class X11KeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "needs an X server (the test command starts Xvfb)";
    probe_ = std::make_unique<KeyProbe>(layouts_);
    probe_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(probe_.get()));
  }
  void TearDown() override {
    probe_.reset();
    if (display_) {
      std::system("setxkbmap us");
      XCloseDisplay(display_);
    }
  }
  void SetLayout(const char* layout) {
    ASSERT_EQ(std::system((std::string("setxkbmap ") + layout).c_str()), 0);
    QTest::qWait(100);
  }
  // Presses and releases the key with this X key code; the virtual key the window saw.
  int Press(int keycode) {
    probe_->pressed.clear();
    XSetInputFocus(display_, static_cast<Window>(probe_->winId()), RevertToParent, CurrentTime);
    XTestFakeKeyEvent(display_, static_cast<unsigned>(keycode), True, 0);
    XTestFakeKeyEvent(display_, static_cast<unsigned>(keycode), False, 0);
    XSync(display_, False);
    if (!QTest::qWaitFor([&] { return !probe_->pressed.empty(); }, 2000)) return -1;
    return probe_->pressed.front();
  }

  Display* display_ = nullptr;
  X11KeyboardLayouts layouts_;
  std::unique_ptr<KeyProbe> probe_;
};

// X key codes on evdev: the Linux key code plus 8.
constexpr int kKeyAtUsQ = 16 + 8;  // labelled A on a French keyboard
constexpr int kKeyAtUsA = 30 + 8;  // labelled Q on a French keyboard
constexpr int kRightCtrl = 97 + 8;
constexpr int kKeypad1 = 79 + 8;

TEST_F(X11KeyTest, KeysFollowTheServerLayoutAndKeepTheirPlace) {
  testing::TempDrives drives;
  KeyNameTables tables = LoadKeyNameTables(
      IncludeTrailingBackslash(WindowsPath(testing::SourceDir() + "/data/StickwellSettings")));

  SetLayout("fr");
  EXPECT_EQ(ReadXkbNames().layout, "fr");
  int a = Press(kKeyAtUsQ);
  EXPECT_EQ(a, 65);  // the French A key
  EXPECT_EQ(LookupKeyName(tables.retroArchKeys, CarryToReference(a, layouts_)), "\"q\"");
  EXPECT_EQ(LookupKeyName(tables.mameKeys, CarryToReference(a, layouts_)), "KEYCODE_Q");
  EXPECT_EQ(Press(kRightCtrl), 163);
  EXPECT_EQ(Press(kKeypad1), 97);

  SetLayout("us");
  EXPECT_EQ(ReadXkbNames().layout, "us");
  int q = Press(kKeyAtUsQ);
  EXPECT_EQ(q, 81);  // the same key reads Q on a US keyboard, and is still RetroArch's "q"
  EXPECT_EQ(LookupKeyName(tables.retroArchKeys, CarryToReference(q, layouts_)), "\"q\"");
  int usA = Press(kKeyAtUsA);
  EXPECT_EQ(usA, 65);
  EXPECT_EQ(LookupKeyName(tables.retroArchKeys, CarryToReference(usA, layouts_)), "\"a\"");
  // And back: RetroArch's "a" shows as the key of the user's layout at that place.
  EXPECT_EQ(CarryFromReference(LookupKeyCode(tables.retroArchKeys, "\"a\""), layouts_), 65);

  SetLayout("de");
  EXPECT_EQ(Press(21 + 8), 90);  // the German Z sits where US Y does
}

TEST_F(X11KeyTest, HandledKeysAreConsumedOthersReachTheFocusedWidget) {
  SetLayout("us");
  QLineEdit edit;
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  QtKeySource source(layouts_);
  ASSERT_TRUE(source.Load());
  std::vector<std::pair<int, bool>> seen;
  source.Start([&](int vk, bool down) {
    seen.push_back({vk, down});
    return vk == 65;  // A is ours
  });
  XSetInputFocus(display_, static_cast<Window>(edit.winId()), RevertToParent, CurrentTime);
  edit.setFocus();
  for (int keycode : {38, 56}) {  // A, then B on a US keyboard
    XTestFakeKeyEvent(display_, static_cast<unsigned>(keycode), True, 0);
    XTestFakeKeyEvent(display_, static_cast<unsigned>(keycode), False, 0);
  }
  XSync(display_, False);
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 4; }, 2000));
  EXPECT_EQ(seen,
            (std::vector<std::pair<int, bool>>{{65, true}, {65, false}, {66, true}, {66, false}}));
  EXPECT_EQ(edit.text(), "b");
  source.Stop();
}

TEST_F(X11KeyTest, SourceForOtherProgramsSeesHeldAndReleasedKeys) {
  SetLayout("fr");
  X11KeySource source(layouts_, 1000);  // polled by hand below
  ASSERT_TRUE(source.Load());
  std::vector<std::pair<int, bool>> seen;
  source.Start([&](int vk, bool down) {
    seen.push_back({vk, down});
    return false;
  });
  XTestFakeKeyEvent(display_, kKeyAtUsQ, True, 0);
  XSync(display_, False);
  source.Poll();
  source.Poll();  // still held: pressed again, as a hook repeats it
  XTestFakeKeyEvent(display_, kKeyAtUsQ, False, 0);
  XSync(display_, False);
  source.Poll();
  source.Poll();  // nothing held: nothing reported
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{65, true}, {65, true}, {65, false}}));
  source.Stop();
}

TEST(QtKeyFallback, SynthesisedEventsWithoutNativeCodes) {
  X11KeyboardLayouts layouts;
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(VirtualKeyFromKeyEvent(letter, layouts), 65);
  QKeyEvent keypad(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier);
  EXPECT_EQ(VirtualKeyFromKeyEvent(keypad, layouts), 103);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(VirtualKeyFromKeyEvent(esc, layouts), 27);
  QKeyEvent unknown(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier);
  EXPECT_EQ(VirtualKeyFromKeyEvent(unknown, layouts), 0);
}

}  // namespace
}  // namespace stickwell

int main(int argc, char** argv) {
  // Listing the tests happens at build time, where there may be no X server yet.
  setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
