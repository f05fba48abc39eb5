/*
 * Tests JoystickList against scripted devices. It covers how each poll turns axis, button and hat
 * readings into press and release events, the order of those events, and the registry values that
 * opening the list reads and writes. PollTest adds pads, opens the list through a JoystickRecorder
 * and collects each poll's events as (joystick, kind, index, sub, press or release). A held
 * control reports a press on every poll and a single release when it is let go, and a failed read
 * releases whatever was held. Further tests cover deferred opening, the limits of ten pads and a
 * hundred buttons, joystick ids from the registry, registry value text and hat angles.
 */
#include "common/joystick.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/input_code.h"
#include "scripted_joysticks.h"

namespace stickwell {
namespace {

using testing::MemoryRegistry;
using testing::ScriptedBackend;
using testing::ScriptedDevice;

using Ev = testing::JoyEvent;

// Pads must be added to the backend before Open, which takes one first reading of each pad. Poll
// then returns the events of a single poll.
class PollTest : public ::testing::Test {
 protected:
  // The axes vector gives the axis index that each device axis reports. So {3} reports as axis 3,
  // and {6, 6} gives two axes that are both numbered 6.
  ScriptedDevice* AddPad(std::vector<int> axes = {0, 1}, int buttons = 4, int hats = 1) {
    return backend_.Add(std::make_unique<ScriptedDevice>(std::move(axes), buttons, hats));
  }
  void Open() { recorder_.Open(list_, backend_, registry_, false); }
  std::vector<Ev> Poll() { return recorder_.Poll(); }
  ScriptedBackend backend_;
  MemoryRegistry registry_;
  JoystickList list_;
  testing::JoystickRecorder recorder_;
};

// Short names for the kind and press/release constants used in the expected Ev tuples.
constexpr int P = testing::kPress, R = testing::kRelease, A = testing::kAxis, B = testing::kButton,
              H = testing::kHat;

// Axis 0 presses its positive side (sub 0) only above 24576 and its negative side (sub 1) only
// below -24576. Anything in between is at rest and releases the side that was held.
TEST_F(PollTest, AxisThresholdsAndCrossings) {
  ScriptedDevice* pad = AddPad({0, 1}, 0, 0);
  Open();
  struct Step {
    int x;
    std::vector<Ev> expected;
  } steps[] = {
      {24576, {}},                                   // at rest
      {24577, {{0, A, 0, 0, P}}},                    // pushed
      {32767, {{0, A, 0, 0, P}}},                    // still pushed: pressed again
      {-32768, {{0, A, 0, 0, R}, {0, A, 0, 1, P}}},  // across in one poll: release first
      {-24576, {{0, A, 0, 1, R}}},                   // back at rest
      {-24577, {{0, A, 0, 1, P}}},
      {0, {{0, A, 0, 1, R}}},
      {0, {}},
  };
  // Each step sets axis 0 and polls once. Its expected list is everything that single poll
  // reported, in order.
  for (const Step& s : steps) {
    pad->next.axes[0] = s.x;
    EXPECT_EQ(Poll(), s.expected) << "x=" << s.x;
  }
}

// Button 2 held over three polls gives three presses. Letting go gives one release, and the next
// poll is silent.
TEST_F(PollTest, ButtonsRepeatWhileHeldAndReleaseOnce) {
  ScriptedDevice* pad = AddPad({}, 3, 0);
  Open();
  pad->next.buttons[2] = 1;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Poll(), (std::vector<Ev>{{0, B, 2, 0, P}}));
  pad->next.buttons[2] = 0;
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, B, 2, 0, R}}));
  EXPECT_EQ(Poll(), std::vector<Ev>{});
}

// Directions are numbered 0 north, 2 east, 4 south and 6 west. A diagonal presses both
// neighbouring directions. Within one poll, releases come before presses, and a direction that is
// still held is pressed again. Sub is the hat number, so 1 is the second hat.
TEST_F(PollTest, HatDirections) {
  ScriptedDevice* pad = AddPad({}, 0, 2);
  Open();
  struct Step {
    int angle;
    std::vector<Ev> expected;
  } steps[] = {
      {0, {{0, H, 0, 1, P}}},                                        // north (hat 2: sub 1)
      {4500, {{0, H, 0, 1, P}, {0, H, 2, 1, P}}},                    // north-east: no release
      {9000, {{0, H, 0, 1, R}, {0, H, 2, 1, P}}},                    // east
      {22500, {{0, H, 2, 1, R}, {0, H, 4, 1, P}, {0, H, 6, 1, P}}},  // south-west
      {31500, {{0, H, 4, 1, R}, {0, H, 0, 1, P}, {0, H, 6, 1, P}}},  // north-west
      {4499, {{0, H, 0, 1, R}, {0, H, 6, 1, R}}},                    // between: centred
      {13500, {{0, H, 2, 1, P}, {0, H, 4, 1, P}}},
      {kHatCentred, {{0, H, 2, 1, R}, {0, H, 4, 1, R}}},  // releases north, east, south, west
  };
  // Only the second hat moves. The first hat reports nothing in any step.
  for (const Step& s : steps) {
    pad->next.hats[1] = s.angle;
    EXPECT_EQ(Poll(), s.expected) << "angle=" << s.angle;
  }
}

// Each hat holds a diagonal, so centring them all gives two releases per hat. Hat 0 at 4500
// releases north (0) and then east (2) before hat 1 starts.
TEST_F(PollTest, AllHeldDirectionsReleaseInOrderNorthEastSouthWest) {
  ScriptedDevice* pad = AddPad({}, 0, 4);
  Open();
  pad->next.hats = {4500, 13500, 22500, 31500};
  Poll();
  pad->next.hats = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, H, 0, 0, R},
                                     {0, H, 2, 0, R},
                                     {0, H, 2, 1, R},
                                     {0, H, 4, 1, R},
                                     {0, H, 4, 2, R},
                                     {0, H, 6, 2, R},
                                     {0, H, 0, 3, R},
                                     {0, H, 6, 3, R}}));
}

// Pad 0's axis, button and hat all report before pad 1's. An angle of 18000 presses south, index
// 4.
TEST_F(PollTest, OrderIsAxesButtonsHatsPerJoystickInListOrder) {
  ScriptedDevice* a = AddPad({0}, 1, 1);
  ScriptedDevice* b = AddPad({3}, 1, 1);
  Open();
  for (ScriptedDevice* d : {a, b}) {
    d->next.axes[0] = 30000;
    d->next.buttons[0] = 1;
    d->next.hats[0] = 18000;
  }
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, A, 0, 0, P},
                                     {0, B, 0, 0, P},
                                     {0, H, 4, 0, P},
                                     {1, A, 3, 0, P},
                                     {1, B, 0, 0, P},
                                     {1, H, 4, 0, P}}));
}

// Both axes report under index 6. The first, at 30000, presses the positive side (sub 0), and the
// second, at -30000, presses the negative side (sub 1).
TEST_F(PollTest, SlidersShareTheirAxisIndexEachWithItsValue) {
  ScriptedDevice* pad = AddPad({6, 6}, 0, 0);
  Open();
  pad->next.axes = {30000, -30000};
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, A, 6, 0, P}, {0, A, 6, 1, P}}));
}

// With no OnJoystickEvent handler the poll still reads the pad, but it stores none of the held
// axis, button or hat states.
TEST_F(PollTest, NoHandlerReadsButChangesNothing) {
  ScriptedDevice* pad = AddPad({0}, 1, 1);
  Open();
  list_.OnJoystickEvent = nullptr;
  pad->next.axes[0] = 30000;
  pad->next.buttons[0] = 1;
  pad->next.hats[0] = 0;
  list_.PollJoysticks();
  EXPECT_EQ(pad->reads, 2);  // the first reading at open, then this poll
  const TJoystickInfo& rec = list_.Records()[0];
  EXPECT_FALSE(rec.AxisStates[0].positive);
  EXPECT_FALSE(rec.ButtonStates[0]);
  EXPECT_FALSE(rec.PovStates[0].north);
}

// The filter is asked once per joystick index. Pad 0 is refused, so after its opening read it is
// never read again, and only pad 1's button is reported.
TEST_F(PollTest, FilterSkipsAJoystickEntirely) {
  ScriptedDevice* a = AddPad({}, 1, 0);
  ScriptedDevice* b = AddPad({}, 1, 0);
  Open();
  list_.OnJoystickFilter = [](int j) { return j == 1; };
  a->next.buttons[0] = b->next.buttons[0] = 1;
  EXPECT_EQ(Poll(), (std::vector<Ev>{{1, B, 0, 0, P}}));
  EXPECT_EQ(a->reads, 1);
}

TEST_F(PollTest, AnUnpluggedPadReleasesWhatItHeldOnce) {
  // A held control of a pad that went away was a key held down forever in the key mapper.
  ScriptedDevice* pad = AddPad({0, 3}, 2, 1);
  ScriptedDevice* other = AddPad({}, 1, 0);
  Open();
  pad->next.axes = {-30000, 0};
  pad->next.buttons = {0, 1};
  pad->next.hats[0] = 13500;
  other->next.buttons[0] = 1;
  Poll();
  pad->failing = true;  // unplugged while held: the state it last read says held
  // The failed pad releases, once, what it last held: axis 0 negative, button 1, and east and
  // south of its hat at 13500. Pad 1 keeps reporting its held button in the same poll.
  EXPECT_EQ(
      Poll(),
      (std::vector<Ev>{
          {0, A, 0, 1, R}, {0, B, 1, 0, R}, {0, H, 2, 0, R}, {0, H, 4, 0, R}, {1, B, 0, 0, P}}));
  // Nothing more from the lost pad.
  EXPECT_EQ(Poll(), (std::vector<Ev>{{1, B, 0, 0, P}}));
  // Back, with only its second button held.
  pad->failing = false;
  // Its held states were already released, so on its return button 1 reports a fresh press.
  pad->next.axes = {0, 0};
  pad->next.hats[0] = kHatCentred;
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, B, 1, 0, P}, {1, B, 0, 0, P}}));
}

TEST_F(PollTest, AHandlerMayReplaceItselfWhileItRuns) {
  ScriptedDevice* pad = AddPad({}, 2, 0);
  Open();
  std::vector<std::string> seen;
  // Its captured name lives in the handler: replacing the slot in place freed it under the call.
  list_.OnJoystickEvent = [this, &seen, name = std::string(64, 'a')](const JoystickEvent&) {
    list_.OnJoystickEvent = [&seen](const JoystickEvent&) {
      seen.push_back("second");
      return true;
    };
    seen.push_back(name);
    return true;
  };
  // Button 0 goes to the first handler, which replaces itself while it runs, and button 1 goes to
  // the replacement. The poll must keep the running handler alive until it returns.
  pad->next.buttons = {1, 1};
  list_.PollJoysticks();
  EXPECT_EQ(seen, (std::vector<std::string>{std::string(64, 'a'), "second"}));
}

TEST_F(PollTest, AFilterMayReplaceItselfWhileItRuns) {
  AddPad({}, 1, 0);
  AddPad({}, 1, 0);
  Open();
  std::vector<std::string> seen;
  list_.OnJoystickFilter = [this, &seen, name = std::string(64, 'f')](int) {
    list_.OnJoystickFilter = [&seen](int) {
      seen.push_back("second");
      return true;
    };
    seen.push_back(name);
    return true;
  };
  // Pad 0 is asked of the first filter, which replaces itself, and pad 1 is asked of the
  // replacement.
  list_.PollJoysticks();
  EXPECT_EQ(seen, (std::vector<std::string>{std::string(64, 'f'), "second"}));
}

TEST_F(PollTest, ManyButtonsAndHatsAreReadAsTheStateHoldsThem) {
  // 128 buttons, of which the InputCode numbers 100; six hats: four have a value, the others
  // stay centred.
  ScriptedDevice* pad = backend_.Add(std::make_unique<ScriptedDevice>(std::vector<int>{}, 128, 6));
  Open();
  pad->next.buttons[99] = pad->next.buttons[100] = pad->next.buttons[127] = 1;
  pad->next.hats = {kHatCentred, kHatCentred, kHatCentred, 9000};
  // Button 99 is the last one reported, so 100 and 127 give nothing. Hat 3 at 9000 presses east,
  // index 2, with sub 3.
  EXPECT_EQ(Poll(), (std::vector<Ev>{{0, B, 99, 0, P}, {0, H, 2, 3, P}}));
}

// A list opened later sets its pads up at its first use, whichever it is, and then reports as
// one opened at once; closed before any use, it never touches them.
TEST(JoystickOpenLater, TheFirstUseOpensTheList) {
  const std::vector<std::pair<const char*, std::function<void(JoystickList&)>>> uses = {
      {"count", [](JoystickList& l) { EXPECT_EQ(l.Count(), 1); }},
      {"records", [](JoystickList& l) { EXPECT_EQ(l.Records().size(), 1u); }},
      {"poll", [](JoystickList& l) { l.PollJoysticks(); }},
      {"pending", [](JoystickList& l) { l.OpenPending(); }},
  };
  // Each use runs on its own backend, registry and list, so every use is the very first one.
  for (const auto& [name, use] : uses) {
    SCOPED_TRACE(name);
    ScriptedBackend backend;
    MemoryRegistry registry;
    ScriptedDevice* pad = backend.Add(std::make_unique<ScriptedDevice>(std::vector<int>{}, 3, 0));
    JoystickList list;
    std::vector<Ev> events;
    list.OnJoystickEvent = [&events](const JoystickEvent& e) {
      events.push_back({e.control.joystick, static_cast<int>(e.control.kind), e.control.index,
                        e.control.sub, e.released ? testing::kRelease : testing::kPress});
      return true;
    };
    // After a deferred open nothing has been read yet and nothing has been written to the
    // registry.
    list.OpenJoysticksLater(backend, registry, true);
    EXPECT_EQ(pad->reads, 0);
    EXPECT_TRUE(registry.values.empty());
    pad->next.buttons[1] = 1;
    use(list);
    EXPECT_GT(pad->reads, 0);
    EXPECT_FALSE(registry.values.empty());  // the model recorded, as at an open
    // Events from the opening use are dropped, so the next poll is checked on its own.
    events.clear();
    list.PollJoysticks();
    EXPECT_EQ(events, (std::vector<Ev>{{0, B, 1, 0, P}}));
    EXPECT_EQ(list.Count(), 1);
  }
  // The list is closed before any use: later polls and OpenPending leave the pad unread.
  ScriptedBackend backend;
  MemoryRegistry registry;
  ScriptedDevice* pad = backend.Add(std::make_unique<ScriptedDevice>(std::vector<int>{}, 3, 0));
  JoystickList list;
  list.OpenJoysticksLater(backend, registry, false);
  list.CloseJoysticks();
  EXPECT_EQ(list.Count(), 0);
  list.PollJoysticks();
  list.OpenPending();
  EXPECT_EQ(pad->reads, 0);
}

TEST(JoystickLimits, EveryReportedControlHasItsOwnInputCode) {
  // An eleventh pad's code read as a key, button 101 as button 1: the list keeps ten pads and
  // reports no control whose number does not fit its digits.
  ScriptedBackend backend;
  std::vector<ScriptedDevice*> pads;
  // Eleven pads share a vendor id. Only the eleventh has product 0011, so its model's registry
  // entry can be checked on its own.
  for (int i = 0; i < 11; ++i) {
    std::string product = i == 10 ? "0011" : "0001";
    // The axis indexes are 0, 99, 100 and -1. Only 0 and 99 fit a code, so the other two are never
    // reported. The pads have 128 buttons and 4 hats.
    pads.push_back(backend.Add(std::make_unique<ScriptedDevice>(std::vector<int>{0, 99, 100, -1},
                                                                128, 4, "045E", product)));
  }
  MemoryRegistry reg;
  JoystickList list;
  testing::JoystickRecorder recorder;
  recorder.Open(list, backend, reg, true);
  EXPECT_EQ(list.Count(), 10);
  // The eleventh model is still one this machine saw.
  EXPECT_EQ(RegistryValueAsText(reg.Read(OemKeyPath() + "\\VID_045E&PID_0011", "OEMName")), "Pad");

  pads.pop_back();  // the eleventh was closed
  for (ScriptedDevice* pad : pads) {
    pad->next.axes.assign(4, 30000);
    pad->next.buttons.assign(128, 1);
    pad->next.hats.assign(4, 4500);
  }
  // Each pad reports 2 axes, 100 buttons and 4 hats with north and east held at 4500: 2 + 100 + 8
  // = 110 events, or 1100 for ten pads.
  std::vector<Ev> events = recorder.Poll();
  // Every reported event must pack into a joystick code and unpack to the same control.
  for (const Ev& e : events) {
    JoystickControl c{e.j, static_cast<JoystickControlKind>(e.kind), e.sub, e.index};
    int code = PackJoystickCode(c);
    EXPECT_TRUE(IsJoystickCode(code)) << e;
    EXPECT_EQ(UnpackJoystickCode(code), c) << e;
  }
  // All that fits is there: axes 0 and 99, buttons 0 to 99, north and east of four hats.
  EXPECT_EQ(events.size(), 10u * (2 + 100 + 4 * 2));
}

// JoystickId comes from each model's calibration key. A byte value of 3 gives 3, while a missing
// value or text that is no number gives 0. Opening also writes each device name as OEMName under
// the model's OEM key.
TEST(JoystickIds, ReadFromTheRegistryAndModelsRecorded) {
  ScriptedBackend backend;
  backend.Add(std::make_unique<ScriptedDevice>(std::vector<int>{}, 1, 0, "045E", "028E", "Xbox"));
  backend.Add(std::make_unique<ScriptedDevice>(std::vector<int>{}, 1, 0, "0079", "0006", "Gen"));
  backend.Add(std::make_unique<ScriptedDevice>(std::vector<int>{}, 1, 0, "1234", "ABCD", "Bad"));
  MemoryRegistry reg;
  WriteRegistryByte(reg, CalibrationKeyPath("VID_045E&PID_028E"), "Joystick Id", 3);
  reg.Write(CalibrationKeyPath("VID_1234&PID_ABCD"), "Joystick Id", RegValue::Text("two"));
  JoystickList list;
  list.OpenJoysticks(backend, reg, true);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Records()[0].JoystickId, 3);
  EXPECT_EQ(list.Records()[1].JoystickId, 0);  // missing
  EXPECT_EQ(list.Records()[2].JoystickId, 0);  // not a number
  EXPECT_EQ(RegistryValueAsText(reg.Read(OemKeyPath() + "\\VID_0079&PID_0006", "OEMName")), "Gen");
  list.CloseJoysticks();
  EXPECT_EQ(list.Count(), 0);
}

// Binary data is read as a little-endian integer from at most its first four bytes. So {0x10,
// 0x27, 0, 0, 9} is 0x2710 = 10000, with the fifth byte ignored, and {5} is 5. An empty value, or
// no value at all, gives empty text.
TEST(Registry, ValueAsText) {
  struct Case {
    std::optional<RegValue> value;
    const char* text;
  } cases[] = {
      {RegValue::Text("12"), "12"},
      {RegValue::Dword(7), "7"},
      {RegValue::Binary({1, 0, 0, 0}), "1"},
      {RegValue::Binary({0x10, 0x27, 0, 0, 9}), "10000"},
      {RegValue::Binary({5}), "5"},
      {RegValue{}, ""},
      {std::nullopt, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RegistryValueAsText(c.value), c.text);
  MemoryRegistry reg;
  EXPECT_EQ(ReadRegistryText(reg, "\\No\\Such", "X"), "");
  // Written under "\A" and "V", the value is found again as "A" and "v". WriteRegistryByte stores
  // 200 as four little-endian bytes.
  WriteRegistryByte(reg, "\\A", "V", 200);
  ASSERT_TRUE(reg.Read("A", "v"));
  EXPECT_EQ(reg.Read("A", "v")->bytes, (std::vector<std::uint8_t>{200, 0, 0, 0}));
}

// The direction is the angle divided by 4500, so 31500 gives 7. This holds only for exact
// multiples from 0 to 31500; anything else gives -1.
TEST(HatDirection, OnlyTheEightAngles) {
  EXPECT_EQ(HatDirection(0), 0);
  EXPECT_EQ(HatDirection(31500), 7);
  EXPECT_EQ(HatDirection(4499), -1);
  EXPECT_EQ(HatDirection(36000), -1);
  EXPECT_EQ(HatDirection(kHatCentred), -1);
  EXPECT_EQ(HatDirection(65535), -1);
}

}  // namespace
}  // namespace stickwell
