// The SDL backend driven by SDL's virtual joysticks: the real code path with no device.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "common/ansi.h"
#include "common/joystick.h"
#include "platform/sdl/sdl_joysticks.h"
#include "scripted_joysticks.h"

namespace stickwell {
namespace {

using Ev = testing::JoyEvent;

class SdlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
  void TearDown() override {
    list_.CloseJoysticks();
    for (SDL_Joystick* js : handles_) SDL_JoystickClose(js);
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  // Attaches a virtual pad; returns our handle on it, to move its controls.
  SDL_Joystick* Attach(const char* name, Uint16 vendor, Uint16 product, int axes, int buttons,
                       int hats) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* js = SDL_JoystickOpen(index);
    EXPECT_NE(js, nullptr) << SDL_GetError();
    handles_.push_back(js);
    return js;
  }
  void Open() { recorder_.Open(list_, backend_, registry_, true); }
  std::vector<Ev> Poll() { return recorder_.Poll(); }

  SdlJoystickBackend backend_;
  testing::MemoryRegistry registry_;
  JoystickList list_;
  testing::JoystickRecorder recorder_;
  std::vector<SDL_Joystick*> handles_;
};

TEST_F(SdlTest, VirtualPadsThroughTheRealBackend) {
  SDL_Joystick* pad = Attach("Virtual Pad", 0x045E, 0x028E, 6, 12, 1);
  Attach("Second Pad", 0x0079, 0x0006, 2, 4, 0);
  WriteRegistryByte(registry_, CalibrationKeyPath("VID_0079&PID_0006"), "Joystick Id", 1);
  Open();
  ASSERT_EQ(list_.Count(), 2);
  const JoystickDevice& dev = *list_.Records()[0].Device;
  EXPECT_EQ(dev.Name(), "Virtual Pad");
  EXPECT_EQ(dev.VendorId(), "045E");
  EXPECT_EQ(dev.ProductId(), "028E");
  EXPECT_EQ(dev.AxisIndexes(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(dev.ButtonCount(), 12);
  EXPECT_EQ(dev.HatCount(), 1);
  EXPECT_EQ(list_.Records()[1].JoystickId, 1);
  EXPECT_EQ(RegistryValueAsText(registry_.Read(OemKeyPath() + "\\VID_045E&PID_028E", "OEMName")),
            "Virtual Pad");

  SDL_JoystickSetVirtualButton(pad, 3, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(pad, 1, -32768);
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHTUP);
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, testing::kAxis, 1, 1, testing::kPress},
                                     {0, testing::kButton, 3, 0, testing::kPress},
                                     {0, testing::kHat, 0, 0, testing::kPress},
                                     {0, testing::kHat, 2, 0, testing::kPress}}));
  SDL_JoystickSetVirtualButton(pad, 3, SDL_RELEASED);
  SDL_JoystickSetVirtualAxis(pad, 1, 24576);
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, testing::kAxis, 1, 1, testing::kRelease},
                                     {0, testing::kButton, 3, 0, testing::kRelease},
                                     {0, testing::kHat, 0, 0, testing::kRelease},
                                     {0, testing::kHat, 2, 0, testing::kRelease}}));

  // Triggers rest at one end: pulled, they push their axis forward; let go, they release it.
  SDL_JoystickSetVirtualAxis(pad, 4, 32767);
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, testing::kAxis, 4, 0, testing::kPress}}));
  SDL_JoystickSetVirtualAxis(pad, 4, -32768);
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, testing::kAxis, 4, 0, testing::kRelease}}));

  // Unplugged while a button is held: the list keeps the device and releases the button, once.
  SDL_JoystickSetVirtualButton(pad, 5, SDL_PRESSED);
  Poll();
  SDL_JoystickClose(handles_[0]);
  handles_.erase(handles_.begin());
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
  EXPECT_EQ(list_.Count(), 2);
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, testing::kButton, 5, 0, testing::kRelease}}));
  EXPECT_EQ(Poll(), std::vector<Ev>{});
}

// A pad unplugged and plugged back is read again under its joystick number; a pad of
// another model plugged meanwhile does not take its place, nor does the other pad of its model.
TEST_F(SdlTest, APadPluggedBackIsReadAgainUnderItsNumber) {
  Attach("Virtual Pad", 0x045E, 0x028E, 2, 4, 1);
  SDL_Joystick* second = Attach("Virtual Pad", 0x045E, 0x028E, 2, 4, 1);
  Open();
  ASSERT_EQ(list_.Count(), 2);
  SDL_JoystickClose(handles_[0]);
  handles_.erase(handles_.begin());
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
  EXPECT_EQ(Poll(), std::vector<Ev>{});
  SDL_Joystick* other = Attach("Other Pad", 0x0079, 0x0006, 2, 4, 1);
  SDL_JoystickSetVirtualButton(other, 1, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(second, 2, SDL_PRESSED);
  EXPECT_EQ(Poll(), (std::vector<Ev>{{1, testing::kButton, 2, 0, testing::kPress}}));

  SDL_Joystick* back = Attach("Virtual Pad", 0x045E, 0x028E, 2, 4, 1);
  SDL_JoystickSetVirtualButton(back, 3, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(second, 2, SDL_RELEASED);
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, testing::kButton, 3, 0, testing::kPress},
                                     {1, testing::kButton, 2, 0, testing::kRelease}}));
  SDL_JoystickSetVirtualButton(back, 3, SDL_RELEASED);
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, testing::kButton, 3, 0, testing::kRelease}}));
  EXPECT_EQ(list_.Count(), 2);
}

TEST_F(SdlTest, AccentedNamesAreKeptInTheProgramsCodePage) {
  Attach("Manette é", 0x0079, 0x0006, 2, 4, 0);  // SDL names devices in UTF-8
  Open();
  ASSERT_EQ(list_.Count(), 1);
  EXPECT_EQ(list_.Records()[0].Device->Name(), Ansi("Manette é"));
  EXPECT_EQ(RegistryValueAsText(registry_.Read(OemKeyPath() + "\\VID_0079&PID_0006", "OEMName")),
            Ansi("Manette é"));
}

TEST_F(SdlTest, PollingQueuesNoEvents) {
  // Nothing reads SDL's event queue; once it held 65,535 events SDL refused any more.
  SDL_Joystick* pad = Attach("Pad", 0x045E, 0x028E, 2, 4, 1);
  Open();
  SDL_ClearError();
  size_t reported = 0;
  for (int i = 0; i < 100000; ++i) {
    SDL_JoystickSetVirtualAxis(pad, 0, i % 2 ? 30000 : 0);
    SDL_JoystickSetVirtualButton(pad, 1, i % 2 ? SDL_PRESSED : SDL_RELEASED);
    reported += Poll().size();
  }
  // Both controls change at every poll but the first.
  EXPECT_EQ(reported, 2u * 100000 - 2);
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
  EXPECT_EQ(std::string(SDL_GetError()).find("queue"), std::string::npos) << SDL_GetError();

  SDL_JoystickSetVirtualAxis(pad, 0, 0);
  SDL_JoystickSetVirtualButton(pad, 1, SDL_RELEASED);
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_LEFT);
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, testing::kAxis, 0, 0, testing::kRelease},
                                     {0, testing::kButton, 1, 0, testing::kRelease},
                                     {0, testing::kHat, 6, 0, testing::kPress}}));
}

TEST(SdlBackend, LeavesTheTerminationSignalsToTheSystem) {
  // With SDL's own handlers, SIGTERM became an event nobody reads and the program lived on.
  SdlJoystickBackend backend;
  backend.Enumerate();  // SDL starts here
  for (int sig : {SIGTERM, SIGINT}) {
    struct sigaction sa {};
    sigaction(sig, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, SIG_DFL) << sig;
  }
}

TEST_F(SdlTest, NoControllerGivesAnEmptyList) {
  Open();
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_TRUE(Poll().empty());
}

}  // namespace
}  // namespace stickwell
