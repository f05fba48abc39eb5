// The DirectInput 8 backend: its enumeration and set-up against a scripted DirectInput, the
// mapping of the extended joystick state to axes, buttons and hat directions, re-acquisition;
// and the real DirectInput of the system, which lists no device under Wine.
#include <gtest/gtest.h>

#include "common/joystick.h"
#include "platform/win32/dinput_joysticks.h"
#include "scripted_dinput.h"
#include "scripted_joysticks.h"

namespace stickwell {
namespace {

using testing::JoyEvent;
using testing::kAxis;
using testing::kButton;
using testing::kHat;
using testing::kPress;
using testing::kRelease;
using testing::ScriptedDiDevice;
using testing::ScriptedDirectInput;

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A pad as DirectInput sees one: X and Y, a twist on Rz, two sliders, an axis of no known usage,
// ten buttons and two hats.
void MakePad(ScriptedDiDevice& pad) {
  pad.AddObject(DIDFT_ABSAXIS, GUID_XAxis, 0x30);
  pad.AddObject(DIDFT_ABSAXIS, GUID_YAxis, 0x31);
  pad.AddObject(DIDFT_ABSAXIS, GUID_RzAxis, 0x35);
  pad.AddObject(DIDFT_ABSAXIS, GUID_Slider, 0x36);
  pad.AddObject(DIDFT_ABSAXIS, GUID_Slider, 0x36);
  pad.AddObject(DIDFT_ABSAXIS, GUID_ZAxis, 0xBB);  // rudder: past the table
  for (int b = 0; b < 10; ++b)
    pad.AddObject(DIDFT_PSHBUTTON, GUID_Button, static_cast<WORD>(b + 1));
  pad.AddObject(DIDFT_POV, GUID_POV, 0x39);
  pad.AddObject(DIDFT_POV, GUID_POV, 0x39);
  for (DWORD& pov : pad.next.rgdwPOV) pov = 0xFFFFFFFF;  // centred
}

class DirectInputTest : public ::testing::Test {
 protected:
  ScriptedDiDevice pad_, stick_;
  ScriptedDirectInput di_;
  testing::MemoryRegistry registry_;
  JoystickList list_;
  testing::JoystickRecorder recorder_;
};

TEST_F(DirectInputTest, EnumeratesAttachedControllersInOrderAndSetsEachUp) {
  MakePad(pad_);
  stick_.AddObject(DIDFT_ABSAXIS, GUID_XAxis, 0x30);
  stick_.AddObject(DIDFT_PSHBUTTON, GUID_Button, 1);
  di_.Attach(pad_, L"Manette \u00E9t\u00E9", 0x045E, 0x028E);
  di_.Attach(stick_, L"Stick", 0x0079, 0x0006);
  {
    DirectInputJoystickBackend backend(&di_);
    ASSERT_TRUE(backend.Available());
    std::vector<std::unique_ptr<JoystickDevice>> devices = backend.Enumerate();
    EXPECT_EQ(di_.enumType, static_cast<DWORD>(DI8DEVCLASS_GAMECTRL));
    EXPECT_EQ(di_.enumFlags, static_cast<DWORD>(DIEDFL_ATTACHEDONLY));
    ASSERT_EQ(devices.size(), 2u);
    const JoystickDevice& pad = *devices[0];
    EXPECT_EQ(pad.Name(), "Manette \xE9t\xE9");  // in the program's code page
    EXPECT_EQ(pad.VendorId(), "045E");
    EXPECT_EQ(pad.ProductId(), "028E");
    EXPECT_EQ(ModelKeyName(pad), "VID_045E&PID_028E");
    EXPECT_EQ(pad.AxisIndexes(), (std::vector<int>{0, 1, 5, 6, 6, 11}));
    EXPECT_EQ(pad.ButtonCount(), 10);
    EXPECT_EQ(pad.HatCount(), 2);
    EXPECT_EQ(devices[1]->Name(), "Stick");
    EXPECT_EQ(ModelKeyName(*devices[1]), "VID_0079&PID_0006");

    // The set-up, in order: the extended state, background and shared, every axis's range set
    // by its object id, the capabilities, then the axis, button and hat objects.
    EXPECT_EQ(pad_.calls[0], "SetDataFormat");
    EXPECT_EQ(pad_.dataFormat, &c_dfDIJoystick2);
    EXPECT_EQ(pad_.calls[1], "SetCooperativeLevel");
    EXPECT_EQ(pad_.cooperation, static_cast<DWORD>(DISCL_BACKGROUND | DISCL_NONEXCLUSIVE));
    EXPECT_EQ(pad_.window, nullptr);  // a shared background device needs no window
    EXPECT_EQ(pad_.calls[2], "EnumObjects " + std::to_string(DIDFT_AXIS));
    std::vector<ScriptedDiDevice::Range> ranges;
    for (int a = 0; a < 6; ++a)
      ranges.push_back({pad_.objects[static_cast<size_t>(a)].dwType, -32768, 32767});
    EXPECT_EQ(pad_.ranges, ranges);
    EXPECT_EQ(pad_.calls[9], "GetCapabilities");
    EXPECT_EQ(stick_.ranges.size(), 1u);
  }
  // Closed devices are released, and so is DirectInput once the last device goes.
  EXPECT_EQ(pad_.refs, 1);
  EXPECT_EQ(stick_.refs, 1);
  EXPECT_EQ(di_.refs, 1);
}

TEST_F(DirectInputTest, NoControllerOrOneThatCannotBeSetUpGivesAnEmptyList) {
  {
    DirectInputJoystickBackend backend(&di_);
    EXPECT_TRUE(backend.Enumerate().empty());
  }
  MakePad(pad_);
  stick_.AddObject(DIDFT_ABSAXIS, GUID_XAxis, 0x30);
  di_.Attach(pad_, L"Pad", 1, 2);
  di_.Attach(stick_, L"Stick", 3, 4);
  for (const char* step :
       {"SetDataFormat", "SetCooperativeLevel", "EnumObjects", "SetProperty", "GetCapabilities"}) {
    stick_.failStep = step;
    DirectInputJoystickBackend backend(&di_);
    EXPECT_TRUE(backend.Enumerate().empty()) << step;
    EXPECT_EQ(pad_.refs, 1) << step;  // the pad set up before it is let go too
    EXPECT_EQ(stick_.refs, 1) << step;
  }
}

TEST_F(DirectInputTest, TheExtendedStateMapsToAxesButtonsAndHatDirections) {
  MakePad(pad_);
  di_.Attach(pad_, L"Pad", 0x045E, 0x028E);
  DirectInputJoystickBackend backend(&di_);
  recorder_.Open(list_, backend, registry_, false);
  ASSERT_EQ(list_.Count(), 1);
  EXPECT_TRUE(pad_.acquired);  // the first reading acquired it
  EXPECT_TRUE(recorder_.Poll().empty());

  DIJOYSTATE2& s = pad_.next;
  s.lX = 24577;            // pushed right
  s.lY = -24576;           // at rest
  s.lRz = -32768;          // twisted
  s.rglSlider[0] = 32767;  // the first slider reads the first value
  s.rglSlider[1] = 0;      // the second slider reads the second
  s.lZ = 30000;            // no known usage: axis 11
  s.rgbButtons[2] = 0x80;
  s.rgbButtons[11] = 0x80;  // past the device's ten buttons: not one of its controls
  s.rgdwPOV[0] = 4500;      // north-east: north and east held
  s.rgdwPOV[1] = 27000;     // west
  EXPECT_EQ(recorder_.Poll(), (std::vector<JoyEvent>{{0, kAxis, 0, 0, kPress},
                                                     {0, kAxis, 5, 1, kPress},
                                                     {0, kAxis, 6, 0, kPress},
                                                     {0, kAxis, 11, 0, kPress},
                                                     {0, kButton, 2, 0, kPress},
                                                     {0, kHat, 0, 0, kPress},
                                                     {0, kHat, 2, 0, kPress},
                                                     {0, kHat, 6, 1, kPress}}));

  s.lX = 24576;
  s.lRz = 0;
  s.rglSlider[0] = 0;
  s.rglSlider[1] = -32768;  // now the second slider
  s.lZ = 0;
  s.rgbButtons[2] = 0;
  s.rgdwPOV[0] = 4499;        // between directions: none
  s.rgdwPOV[1] = 0x0000FFFF;  // centred, in the low word only
  EXPECT_EQ(recorder_.Poll(), (std::vector<JoyEvent>{{0, kAxis, 0, 0, kRelease},
                                                     {0, kAxis, 5, 1, kRelease},
                                                     {0, kAxis, 6, 0, kRelease},
                                                     {0, kAxis, 6, 1, kPress},
                                                     {0, kAxis, 11, 0, kRelease},
                                                     {0, kButton, 2, 0, kRelease},
                                                     {0, kHat, 0, 0, kRelease},
                                                     {0, kHat, 2, 0, kRelease},
                                                     {0, kHat, 6, 1, kRelease}}));
  s.rglSlider[1] = 0;
  // The eight directions, a hundredth of a degree each, clockwise from north.
  struct Case {
    DWORD pov;
    std::vector<int> held;  // of north 0, east 2, south 4, west 6
  } cases[] = {{0, {0}},        {4500, {0, 2}}, {9000, {2}},     {13500, {2, 4}}, {18000, {4}},
               {22500, {4, 6}}, {27000, {6}},   {31500, {0, 6}}, {36000, {}},     {0xFFFFFFFF, {}}};
  for (const Case& c : cases) {
    s.rgdwPOV[0] = c.pov;
    std::vector<int> held;
    for (const JoyEvent& e : recorder_.Poll())
      if (e.kind == kHat && e.state == kPress) held.push_back(e.index);
    EXPECT_EQ(held, c.held) << c.pov;
  }
}

TEST_F(DirectInputTest, ALostDeviceIsAcquiredAgainAndAnUnpluggedOneLetsGoOfItsControls) {
  MakePad(pad_);
  di_.Attach(pad_, L"Pad", 1, 2);
  DirectInputJoystickBackend backend(&di_);
  recorder_.Open(list_, backend, registry_, false);
  pad_.next.rgbButtons[0] = 0x80;
  EXPECT_EQ(recorder_.Poll(), (std::vector<JoyEvent>{{0, kButton, 0, 0, kPress}}));

  // Another program took it for a moment: the next read acquires it and goes on.
  pad_.acquired = false;
  int acquires = pad_.acquires;
  EXPECT_EQ(recorder_.Poll(), (std::vector<JoyEvent>{{0, kButton, 0, 0, kPress}}));
  EXPECT_EQ(pad_.acquires, acquires + 1);

  // Pulled out: what it held is released once, and nothing more comes.
  pad_.unplugged = true;
  EXPECT_EQ(recorder_.Poll(), (std::vector<JoyEvent>{{0, kButton, 0, 0, kRelease}}));
  EXPECT_TRUE(recorder_.Poll().empty());
  // Back in: read again.
  pad_.unplugged = false;
  EXPECT_EQ(recorder_.Poll(), (std::vector<JoyEvent>{{0, kButton, 0, 0, kPress}}));
}

TEST(DirectInputSystem, TheSystemsDirectInputStartsAndListsWhatIsAttached) {
  DirectInputJoystickBackend backend;
  ASSERT_TRUE(backend.Available());
  std::vector<std::unique_ptr<JoystickDevice>> devices = backend.Enumerate();
  for (const auto& d : devices) {
    EXPECT_EQ(d->VendorId().size(), 4u);
    EXPECT_EQ(d->ProductId().size(), 4u);
    EXPECT_TRUE(d->Read());
  }
  if (!UnderWine()) return;
  // Wine lists no game controller here; a list over none polls without a word.
  EXPECT_TRUE(devices.empty());
  testing::MemoryRegistry registry;
  JoystickList list;
  testing::JoystickRecorder recorder;
  recorder.Open(list, backend, registry, true);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(recorder.Poll().empty());
  EXPECT_TRUE(registry.values.empty());  // no model to record
}

}  // namespace
}  // namespace stickwell
