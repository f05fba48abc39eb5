// Preloaded into the real program (LD_PRELOAD) by the key mapper's end-to-end tests: when the
// program starts SDL's joysticks, an SDL virtual pad is attached, so the program finds it as it
// would find a real one. The test drives it through the FIFO named by $STICKWELL_TEST_PAD, one
// command a line: "button <i> <0|1>", "axis <i> <value>", "hat <i> <value>", and "unplug 0 0" /
// "plug 0 0" to take the pad away and attach it again, as a hand pulls the cable out and back.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::mutex g_lock;
SDL_Joystick* g_pad = nullptr;
bool g_started = false;

void AttachPad();

void Unplug() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_pad) return;
  SDL_JoystickID id = SDL_JoystickInstanceID(g_pad);
  SDL_JoystickClose(g_pad);
  g_pad = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
}

void ReadCommands(std::string fifo) {
  std::ifstream in(fifo);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what;
    int index = 0, value = 0;
    if (!(words >> what >> index >> value)) continue;
    if (what == "unplug") {
      Unplug();
      continue;
    }
    if (what == "plug") {
      AttachPad();
      continue;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_pad) continue;
    if (what == "button")
      SDL_JoystickSetVirtualButton(g_pad, index, static_cast<Uint8>(value));
    else if (what == "axis")
      SDL_JoystickSetVirtualAxis(g_pad, index, static_cast<Sint16>(value));
    else if (what == "hat")
      SDL_JoystickSetVirtualHat(g_pad, index, static_cast<Uint8>(value));
  }
}

void AttachPad() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = 2;
  desc.nbuttons = 10;
  desc.nhats = 1;
  desc.vendor_id = 0x045E;
  desc.product_id = 0x028E;
  desc.name = "Virtual Pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
    return;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  g_pad = SDL_JoystickOpen(index);
  const char* fifo = std::getenv("STICKWELL_TEST_PAD");
  if (g_pad && fifo && !g_started) {
    g_started = true;
    std::thread(ReadCommands, std::string(fifo)).detach();
  }
}

}  // namespace

extern "C" int SDL_InitSubSystem(Uint32 flags) {
  using Fn = int (*)(Uint32);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
  int result = real(flags);
  if (result == 0 && (flags & SDL_INIT_JOYSTICK)) {
    bool attached;
    {
      std::lock_guard<std::mutex> hold(g_lock);
      attached = g_pad != nullptr;
    }
    if (!attached) AttachPad();
  }
  return result;
}

extern "C" void SDL_QuitSubSystem(Uint32 flags) {
  using Fn = void (*)(Uint32);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_QuitSubSystem"));
  if (flags & SDL_INIT_JOYSTICK) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_pad) SDL_JoystickClose(g_pad);
    g_pad = nullptr;
  }
  real(flags);
}
