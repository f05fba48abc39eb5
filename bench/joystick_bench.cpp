// One poll of ten controllers (6 axes, 32 buttons, 4 hats) with nothing changing, through a
// scripted backend (the polling itself) and through SDL virtual joysticks (the whole road); the
// same scripted poll with every control held (an event for each, through the handler's slot);
// and opening the list with no controller attached.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "common/joystick.h"
#include "platform/sdl/sdl_joysticks.h"
#include "scripted_joysticks.h"

using namespace stickwell;

namespace {

// Both callbacks accept every call and do nothing else, so a poll pays only for calling them.
void Handler(JoystickList& list) {
  list.OnJoystickEvent = [](const JoystickEvent&) { return true; };
  list.OnJoystickFilter = [](int) { return true; };
}

void BM_PollTenScripted(benchmark::State& state) {
  // Ten scripted pads with six axes, 32 buttons and four hats each; their next state is left
  // unchanged, so polling finds nothing new.
  testing::ScriptedBackend backend;
  for (int i = 0; i < 10; ++i)
    backend.Add(
        std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1, 2, 3, 4, 5}, 32, 4));
  testing::MemoryRegistry reg;
  JoystickList list;
  list.OpenJoysticks(backend, reg, false);
  Handler(list);
  for (auto _ : state) list.PollJoysticks();
}
BENCHMARK(BM_PollTenScripted)->Unit(benchmark::kMicrosecond);

void BM_PollTenScriptedAllHeld(benchmark::State& state) {
  testing::ScriptedBackend backend;
  for (int i = 0; i < 10; ++i) {
    testing::ScriptedDevice* pad = backend.Add(
        std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1, 2, 3, 4, 5}, 32, 4));
    // Every axis, button and hat is given a held value, so each poll reports every control.
    pad->next.axes.assign(6, 32767);
    pad->next.buttons.assign(32, 1);
    pad->next.hats.assign(4, 4500);
  }
  testing::MemoryRegistry reg;
  JoystickList list;
  list.OpenJoysticks(backend, reg, false);
  Handler(list);
  for (auto _ : state) list.PollJoysticks();
}
BENCHMARK(BM_PollTenScriptedAllHeld)->Unit(benchmark::kMicrosecond);

void BM_PollTenSdlVirtual(benchmark::State& state) {
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  for (int i = 0; i < 10; ++i) {
    // Each virtual joystick is a game controller with the same counts as the scripted pads, so the
    // two polls compare like with like.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 32;
    desc.nhats = 4;
    SDL_JoystickAttachVirtualEx(&desc);
  }
  {
    SdlJoystickBackend backend;
    testing::MemoryRegistry reg;
    JoystickList list;
    list.OpenJoysticks(backend, reg, false);
    Handler(list);
    // The benchmark is skipped when the backend does not see all ten virtual devices.
    if (list.Count() != 10) state.SkipWithError("virtual joysticks missing");
    for (auto _ : state) list.PollJoysticks();
  }
  while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
BENCHMARK(BM_PollTenSdlVirtual)->Unit(benchmark::kMicrosecond);

void BM_OpenWithNoController(benchmark::State& state) {
  // The backend and list are built anew in each iteration, so the whole open is timed;
  // DoNotOptimize keeps the count from being discarded.
  for (auto _ : state) {
    SdlJoystickBackend backend;
    testing::MemoryRegistry reg;
    JoystickList list;
    list.OpenJoysticks(backend, reg, true);
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_OpenWithNoController)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
