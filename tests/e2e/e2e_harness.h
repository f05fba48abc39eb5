// End-to-end harness: the real main window on a copy of the sample box, with the real SDL
// backend (driven by SDL virtual pads), the real key source (fed with key events sent to the
// window), clicks on labels and buttons, and the files it writes compared byte for byte with
// expected files kept beside the tests. The RetroArch, MAME and wizard tests reuse it.
#pragma once

#include <SDL.h>

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/keyboard_layout.h"
#include "forms/dialogs/uadvancedconfig.h"
#include "forms/main/umain.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell::testing {

// A Mame.db of a one-player and a two-player three-button game (their fields as MAME 0.251
// defines them), a six-button game whose bits are unknown, and a
// three-button game of a driver added as a system of its own (galaga): the layout systems'
// end-to-end tests write it.
extern const char kLayoutGamesMameDb[];

class E2eBox {
 public:
  // iniText: the ProgramIni the program starts with.
  explicit E2eBox(const std::string& iniText);
  ~E2eBox();

  // The Linux store under a private XDG_CONFIG_HOME instead of the memory registry, with the
  // attached models recorded as the program does on Linux (call before AttachPad and Open).
  void UseFileRegistry();
  Registry& registry() { return fileRegistry_ ? *fileRegistry_ : registry_; }
  // Host path of that store.
  std::string StoreHostPath() const;
  // A virtual pad (attach before Open); its identifier goes into the registry when given.
  SDL_Joystick* AttachPad(Uint16 vendor, Uint16 product, int buttons, int joystickId = -1,
                          const char* name = "Virtual Pad");
  void Open();
  TFMain& window() { return *window_; }

  // Selects a tab, a system, a player; clicks the label of a function of that player.
  void SelectTab(int index);
  void SelectSystem(int index);
  void SelectPlayer(int player);
  void ClickLabel(int labelIndex);
  // A key pressed and released in the window, as the user would.
  void PressKey(int qtKey);
  // A button of a virtual pad pressed and released while the joystick timer runs.
  void PressPadButton(SDL_Joystick* pad, int button);
  // An axis pushed to value and back to rest; a hat pushed (SDL_HAT_UP, ...) and centred.
  void MovePadAxis(SDL_Joystick* pad, int axis, Sint16 value);
  void PushPadHat(SDL_Joystick* pad, int hat, Uint8 value);
  void ClickSave();
  // "Config Avancée": body acts on the dialog while it is up; then "Ok" closes it.
  void WithAdvancedDialog(const std::function<void(TFAdvancedConfig&)>& body);
  // A double-click on a row of the advanced dialog's grid (0 is the first function).
  static void DoubleClickRow(TFAdvancedConfig& dialog, int row);
  void DeleteFile(const std::string& windowsPath);

  // A file of the box (or ProgramIni), byte for byte; and whether its backup exists.
  std::string Read(const std::string& windowsPath) const;
  bool HasBackup(const std::string& boxRelativePath) const;
  // Compares with tests/e2e/expected/<name>; with STICKWELL_UPDATE_EXPECTED set, writes it.
  void ExpectFile(const std::string& windowsPath, const std::string& expectedName) const;

  ProgramPaths paths;
  ScriptedMessageBoxes boxes;

 private:
  TempDrives drives_;
  MemoryRegistry registry_;
  std::unique_ptr<Registry> fileRegistry_;
  std::string xdgHome_, oldXdg_;
  bool hadXdg_ = false;
  ShippedLayouts layouts_{LayoutId::French};
  std::unique_ptr<JoystickBackend> sdl_;
  std::unique_ptr<TFMain> window_;
  std::vector<SDL_Joystick*> pads_;
};

}  // namespace stickwell::testing
