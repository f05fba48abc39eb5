/*
 * Runs the real main window against a temporary copy of the sample box. The constructor installs
 * the program with the given ini and starts SDL joystick support. UseFileRegistry can then swap
 * the memory registry for a file store under a private XDG_CONFIG_HOME, and AttachPad adds virtual
 * pads. Open builds the SDL backend and the window from whichever registry is active at that
 * moment, so both of those calls must come before it. The remaining methods drive the window with
 * clicks, key events and pad input, and ExpectFile compares the written files with the expected
 * ones.
 */
#include "e2e_harness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "common/files.h"
#include "forms/main/target_tab_widget.h"
#include "platform/posix/file_registry.h"
#include "platform/sdl/sdl_joysticks.h"
#include "test_main_environment.h"

namespace stickwell::testing {

const char kLayoutGamesMameDb[] = R"xml(<?xml version="1.0"?>
<mame build="0.251 (unknown)" debug="no" mameconfig="10">
	<machine name="ffight" sourcefile="cps1">
		<description>Final Fight (World, set 1)</description>
		<input players="1" coins="2" buttons="3">
			<control type="joy" player="1" buttons="3" ways="8"/>
			<bits>
				<P1_BUTTON1 tag=":IN1" bit="16" defvalue="16"/>
				<P1_BUTTON2 tag=":IN1" bit="32" defvalue="32"/>
				<P1_BUTTON3 tag=":IN1" bit="64" defvalue="64"/>
				<P2_BUTTON1 tag=":IN1" bit="4096" defvalue="4096"/>
				<P2_BUTTON2 tag=":IN1" bit="8192" defvalue="8192"/>
				<P2_BUTTON3 tag=":IN1" bit="16384" defvalue="16384"/>
			</bits>
		</input>
	</machine>
	<machine name="1942" sourcefile="1942">
		<description>1942 (Revision B)</description>
		<input players="2" coins="2" buttons="3">
			<control type="joy" player="1" buttons="3" ways="8"/>
			<bits>
				<P1_BUTTON1 tag=":P1" bit="16" defvalue="16"/>
				<P1_BUTTON2 tag=":P1" bit="32" defvalue="32"/>
				<P2_BUTTON1 tag=":P2" bit="16" defvalue="16"/>
				<P2_BUTTON2 tag=":P2" bit="32" defvalue="32"/>
			</bits>
		</input>
	</machine>
	<machine name="sf2" sourcefile="cps1">
		<description>Street Fighter II: The World Warrior (World 910522)</description>
		<input players="2" coins="3" buttons="6">
			<control type="joy" player="1" buttons="6" ways="8"/>
			<bits/>
		</input>
	</machine>
	<machine name="galaga" sourcefile="galaga">
		<description>Galaga (Namco rev. B)</description>
		<input players="2" coins="2" buttons="3">
			<control type="joy" player="1" buttons="3" ways="2"/>
			<bits/>
		</input>
	</machine>
</mame>
)xml";

// The sample box is copied to drive d and the program is installed on c. SDL's joystick subsystem
// starts here so that AttachPad can create virtual devices before Open.
E2eBox::E2eBox(const std::string& iniText) {
  drives_.CopySampleBox('d');
  paths = ProgramPaths::FromProgramFile(drives_.InstallProgram('c', "Stickwell", iniText));
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
}

// The window is reset before sdl_ because the window's environment holds a reference to that
// backend.
E2eBox::~E2eBox() {
  window_.reset();
  sdl_.reset();
  // Handles are closed before the virtual devices are detached. The detach loop always removes
  // index 0 because the remaining devices shift down.
  for (SDL_Joystick* js : pads_) SDL_JoystickClose(js);
  while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  // XDG_CONFIG_HOME is restored only if UseFileRegistry ran. The earlier value is put back, or the
  // variable is removed if there was none.
  if (!xdgHome_.empty()) {
    if (hadXdg_)
      setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
}

void E2eBox::UseFileRegistry() {
  xdgHome_ = drives_.root() + "/xdg";
  std::filesystem::create_directories(xdgHome_);
  // The previous value is saved before the override so the destructor can restore it.
  if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
    hadXdg_ = true;
    oldXdg_ = old;
  }
  setenv("XDG_CONFIG_HOME", xdgHome_.c_str(), 1);
  // StoreHostPath expects this store at xdgHome_/stickwell/registry.ini.
  fileRegistry_ = std::make_unique<FileRegistry>(FileRegistry::DefaultStorePath());
}

std::string E2eBox::StoreHostPath() const {
  return xdgHome_ + "/stickwell/registry.ini";
}

SDL_Joystick* E2eBox::AttachPad(Uint16 vendor, Uint16 product, int buttons, int joystickId,
                                const char* name) {
  // Each pad is a game controller with 2 axes, 1 hat and the given number of buttons, which is
  // what MovePadAxis and PushPadHat drive.
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = 2;
  desc.nbuttons = static_cast<Uint16>(buttons);
  desc.nhats = 1;
  desc.vendor_id = vendor;
  desc.product_id = product;
  desc.name = name;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  EXPECT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* js = SDL_JoystickOpen(index);
  pads_.push_back(js);
  // For vendor 0x045E and product 0x028E the model is "VID_045E&PID_028E". The identifier is
  // stored as one byte under that model's calibration key in the active registry.
  if (joystickId >= 0) {
    char model[32];
    std::snprintf(model, sizeof model, "VID_%04X&PID_%04X", vendor, product);
    WriteRegistryByte(registry(), CalibrationKeyPath(model), "Joystick Id",
                      static_cast<std::uint8_t>(joystickId));
  }
  return js;
}

void E2eBox::Open() {
  sdl_ = std::make_unique<SdlJoystickBackend>();
  MainEnvironment env = TestMainEnvironment(paths, boxes, *sdl_, registry(), layouts_);
  // Joystick models are recorded only when the file store is in use.
  env.recordJoystickModels = fileRegistry_ != nullptr;
  window_ = std::make_unique<TFMain>(env);
  window_->show();
  // The first wait is for the window to be drawn, the second for its deferred pad opening to
  // finish.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Started: drawn, and its pads opened (and their models recorded) after the first paint.
  ASSERT_TRUE(QTest::qWaitFor([] { return !Joysticks().OpenIsPending(); }));
}

void E2eBox::SelectTab(int index) {
  window_->PageControl->setCurrentIndex(index);
}

namespace {
TargetTabWidget* Page(TFMain& w) {
  return w.tabWidget(w.PageControl->currentIndex());
}
}  // namespace

// setCurrentIndex does not emit activated, which Qt sends only on user interaction. The signal is
// emitted by hand so the window's handlers run.
void E2eBox::SelectSystem(int index) {
  QComboBox* box = Page(*window_)->cbSysteme;
  box->setCurrentIndex(index);
  emit box->activated(index);
}

void E2eBox::SelectPlayer(int player) {
  QComboBox* box = Page(*window_)->cbPlayer;
  box->setCurrentIndex(player);
  emit box->activated(player);
}

void E2eBox::ClickLabel(int labelIndex) {
  auto& widgets = Page(*window_)->picture->labelWidgets();
  // A bad index or a hidden label fails here instead of sending a click that a user could not
  // make.
  ASSERT_LT(static_cast<size_t>(labelIndex), widgets.size());
  ASSERT_TRUE(widgets[static_cast<size_t>(labelIndex)]->isVisible()) << "label " << labelIndex;
  QTest::mouseClick(widgets[static_cast<size_t>(labelIndex)], Qt::LeftButton);
}

void E2eBox::PressKey(int qtKey) {
  QTest::keyClick(window_->windowHandle(), static_cast<Qt::Key>(qtKey));
  // Pending events are processed so the capture finishes before the next step.
  QApplication::processEvents();
}

void E2eBox::PressPadButton(SDL_Joystick* pad, int button) {
  // Pad input is seen only while the joystick timer polls, so a capture must be open. The 60 ms
  // holds give several polls for the press and then for the release, leaving the pad at rest for
  // the next capture.
  ASSERT_TRUE(window_->TimerJoy->isActive()) << "no capture open";
  SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
  QTest::qWait(60);  // a few polls of the 20 ms timer
  SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
  QTest::qWait(60);
}

void E2eBox::MovePadAxis(SDL_Joystick* pad, int axis, Sint16 value) {
  ASSERT_TRUE(window_->TimerJoy->isActive()) << "no capture open";
  SDL_JoystickSetVirtualAxis(pad, axis, value);
  QTest::qWait(60);
  SDL_JoystickSetVirtualAxis(pad, axis, 0);
  QTest::qWait(60);
}

void E2eBox::PushPadHat(SDL_Joystick* pad, int hat, Uint8 value) {
  ASSERT_TRUE(window_->TimerJoy->isActive()) << "no capture open";
  SDL_JoystickSetVirtualHat(pad, hat, value);
  QTest::qWait(60);
  SDL_JoystickSetVirtualHat(pad, hat, SDL_HAT_CENTERED);
  QTest::qWait(60);
}

// HostPath maps the Windows-style box path to the file on the host.
void E2eBox::DeleteFile(const std::string& windowsPath) {
  std::filesystem::remove(HostPath(windowsPath));
}

void E2eBox::WithAdvancedDialog(const std::function<void(TFAdvancedConfig&)>& body) {
  bool shown = false;
  // The zero-delay timer is queued before the click, so it fires once the dialog is up. If no
  // dialog is found, shown stays false and the expectation below fails.
  QTimer::singleShot(0, window_.get(), [this, body, &shown] {
    auto* d = window_->findChild<TFAdvancedConfig*>();
    if (!d) return;
    shown = true;
    body(*d);
    // Ok is clicked only if body left the dialog open.
    if (d->isVisible()) QTest::mouseClick(d->BtnOk, Qt::LeftButton);
  });
  QTest::mouseClick(Page(*window_)->btnAdvanced, Qt::LeftButton);
  EXPECT_TRUE(shown) << "no advanced dialog";
}

void E2eBox::DoubleClickRow(TFAdvancedConfig& d, int row) {
  // The first click selects the row's first cell, and the double-click then lands at the same
  // centre point.
  QRect r = d.SG->visualItemRect(d.SG->item(row, 0));
  QTest::mouseClick(d.SG->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  QTest::mouseDClick(d.SG->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

void E2eBox::ClickSave() {
  QTest::mouseClick(Page(*window_)->btnApply, Qt::LeftButton);
}

std::string E2eBox::Read(const std::string& windowsPath) const {
  return ReadWholeFile(windowsPath);
}

bool E2eBox::HasBackup(const std::string& boxRelativePath) const {
  // A backup sits at the same relative path under paths.backupDir.
  return FileExists(paths.backupDir + boxRelativePath);
}

void E2eBox::ExpectFile(const std::string& windowsPath, const std::string& expectedName) const {
  std::string expectedPath = SourceDir() + "/tests/e2e/expected/" + expectedName;
  std::string actual = Read(windowsPath);
  // With the variable set, the expected file is overwritten with the actual output and nothing is
  // compared.
  if (std::getenv("STICKWELL_UPDATE_EXPECTED")) {
    TempDrives::WriteHostFile(expectedPath, actual);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(expectedPath)) << expectedPath;
  EXPECT_EQ(actual, TempDrives::ReadHostFile(expectedPath))
      << windowsPath << " vs " << expectedName;
}

}  // namespace stickwell::testing
