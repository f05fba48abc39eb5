#include "platform/win32/dinput_joysticks.h"

#include <windows.h>
// windows.h first: dinput.h needs its types.
#include <dinput.h>

#include <algorithm>
#include <cstdio>

#include "common/win32_text.h"

namespace stickwell {

struct DirectInputJoystickBackend::Context {
  IDirectInput8W* directInput = nullptr;
  ~Context() {
    if (directInput) directInput->Release();
  }
};

namespace {

using Context = DirectInputJoystickBackend::Context;

// The state value one axis object reads.
enum class AxisSource { X, Y, Z, Rx, Ry, Rz, Slider0, Slider1, None };

struct AxisObject {
  AxisSource source;
  int index;  // the axis index of the InputCode
};

// The axis index of the InputCode from an object's HID usage: X to Wheel (0x30 to 0x39) give 0
// to 9, Throttle (0xBA) gives 10, anything else 11.
int AxisIndexOfUsage(WORD usage) {
  if (usage >= 0x30 && usage <= 0x39) return usage - 0x30;
  if (usage == 0xBA) return 10;
  return 11;
}

std::string Hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
  return buf;
}

class DirectInputDevice : public JoystickDevice {
 public:
  DirectInputDevice(IDirectInputDevice8W* device, std::shared_ptr<Context> context,
                    std::string name, std::string vendor, std::string product,
                    std::vector<AxisObject> axes, int buttons, int hats)
      : device_(device), context_(std::move(context)), axes_(std::move(axes)) {
    JoystickInfo info{std::move(name),
                      std::move(vendor),
                      std::move(product),
                      {},
                      std::min(buttons, kMaxButtons),
                      hats};
    for (const AxisObject& a : axes_) info.axisIndexes.push_back(a.index);
    Describe(std::move(info));
  }
  ~DirectInputDevice() override {
    device_->Unacquire();
    device_->Release();
  }
  DirectInputDevice(const DirectInputDevice&) = delete;
  DirectInputDevice& operator=(const DirectInputDevice&) = delete;

  bool Read() override {
    // Polling is for devices that need it; the others answer that it changed nothing.
    if (FAILED(Retried([this] { return device_->Poll(); }))) return false;
    DIJOYSTATE2 raw{};
    if (FAILED(Retried([&] { return device_->GetDeviceState(sizeof raw, &raw); }))) return false;
    Map(raw);
    return true;
  }

 private:
  // A step that finds the device lost (unplugged for a moment, taken by another program) or not
  // yet acquired acquires it and tries once more.
  template <typename Step>
  HRESULT Retried(Step step) {
    HRESULT hr = step();
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
      device_->Acquire();
      hr = step();
    }
    return hr;
  }

  void Map(const DIJOYSTATE2& raw) {
    for (size_t a = 0; a < axes_.size(); ++a) {
      LONG v = 0;
      switch (axes_[a].source) {
        case AxisSource::X:
          v = raw.lX;
          break;
        case AxisSource::Y:
          v = raw.lY;
          break;
        case AxisSource::Z:
          v = raw.lZ;
          break;
        case AxisSource::Rx:
          v = raw.lRx;
          break;
        case AxisSource::Ry:
          v = raw.lRy;
          break;
        case AxisSource::Rz:
          v = raw.lRz;
          break;
        case AxisSource::Slider0:
          v = raw.rglSlider[0];
          break;
        case AxisSource::Slider1:
          v = raw.rglSlider[1];
          break;
        case AxisSource::None:
          break;
      }
      state_.axes[a] = static_cast<int>(v);
    }
    for (size_t b = 0; b < state_.buttons.size(); ++b) state_.buttons[b] = raw.rgbButtons[b];
    for (size_t h = 0; h < state_.hats.size(); ++h) {
      // Centred is 0xFFFF in the low word; some drivers fill the whole value.
      DWORD pov = raw.rgdwPOV[h];
      state_.hats[h] = LOWORD(pov) == 0xFFFF ? kHatCentred : static_cast<int>(pov);
    }
  }

  IDirectInputDevice8W* device_;
  std::shared_ptr<Context> context_;  // released after the device
  std::vector<AxisObject> axes_;
};

// Releases a device that failed its set-up.
struct DeviceRef {
  IDirectInputDevice8W* device = nullptr;
  ~DeviceRef() {
    if (device) device->Release();
  }
};

struct ObjectList {
  std::vector<DIDEVICEOBJECTINSTANCEW> objects;
  static BOOL CALLBACK Add(LPCDIDEVICEOBJECTINSTANCEW object, LPVOID self) {
    static_cast<ObjectList*>(self)->objects.push_back(*object);
    return DIENUM_CONTINUE;
  }
};

bool EnumObjects(IDirectInputDevice8W* device, DWORD kinds, ObjectList& list) {
  return SUCCEEDED(device->EnumObjects(&ObjectList::Add, &list, kinds));
}

AxisSource SourceOf(const GUID& type, int& sliders) {
  if (type == GUID_XAxis) return AxisSource::X;
  if (type == GUID_YAxis) return AxisSource::Y;
  if (type == GUID_ZAxis) return AxisSource::Z;
  if (type == GUID_RxAxis) return AxisSource::Rx;
  if (type == GUID_RyAxis) return AxisSource::Ry;
  if (type == GUID_RzAxis) return AxisSource::Rz;
  // The state has two slider values: the first slider reads the first, every later one the
  // second.
  if (type == GUID_Slider) return sliders++ == 0 ? AxisSource::Slider0 : AxisSource::Slider1;
  return AxisSource::None;
}

// Sets one device up for reading; nothing when any step fails.
std::unique_ptr<JoystickDevice> SetUp(const DIDEVICEINSTANCEW& instance,
                                      const std::shared_ptr<Context>& context) {
  DeviceRef ref;
  if (FAILED(context->directInput->CreateDevice(instance.guidInstance, &ref.device, nullptr)))
    return nullptr;
  IDirectInputDevice8W* device = ref.device;
  if (FAILED(device->SetDataFormat(&c_dfDIJoystick2))) return nullptr;
  // In the background and shared: input is read while another program, the emulator itself,
  // has the focus and the device. Such a device is bound to no window of ours.
  if (FAILED(device->SetCooperativeLevel(nullptr, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE)))
    return nullptr;
  ObjectList axes;
  if (!EnumObjects(device, DIDFT_AXIS, axes)) return nullptr;
  for (const DIDEVICEOBJECTINSTANCEW& axis : axes.objects) {
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwObj = axis.dwType;
    range.diph.dwHow = DIPH_BYID;
    range.lMin = -32768;
    range.lMax = 32767;
    if (FAILED(device->SetProperty(DIPROP_RANGE, &range.diph))) return nullptr;
  }
  DIDEVCAPS caps{};
  caps.dwSize = sizeof caps;
  if (FAILED(device->GetCapabilities(&caps))) return nullptr;
  ObjectList buttons, hats;
  if (!EnumObjects(device, DIDFT_BUTTON, buttons) || !EnumObjects(device, DIDFT_POV, hats))
    return nullptr;

  std::vector<AxisObject> axisObjects;
  int sliders = 0;
  for (const DIDEVICEOBJECTINSTANCEW& axis : axes.objects)
    axisObjects.push_back({SourceOf(axis.guidType, sliders), AxisIndexOfUsage(axis.wUsage)});
  // The product GUID's first field holds the vendor in its low word, the product in its high.
  DWORD ids = instance.guidProduct.Data1;
  ref.device = nullptr;  // the device object owns it from here
  return std::make_unique<DirectInputDevice>(
      device, context, WideToCp1252(instance.tszProductName), Hex4(LOWORD(ids)), Hex4(HIWORD(ids)),
      std::move(axisObjects), static_cast<int>(buttons.objects.size()),
      static_cast<int>(hats.objects.size()));
}

struct InstanceList {
  std::vector<DIDEVICEINSTANCEW> instances;
  static BOOL CALLBACK Add(LPCDIDEVICEINSTANCEW instance, LPVOID self) {
    static_cast<InstanceList*>(self)->instances.push_back(*instance);
    return DIENUM_CONTINUE;
  }
};

}  // namespace

DirectInputJoystickBackend::DirectInputJoystickBackend() {
  IDirectInput8W* directInput = nullptr;
  if (FAILED(DirectInput8Create(GetModuleHandleW(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8W,
                                reinterpret_cast<void**>(&directInput), nullptr)))
    return;
  context_ = std::make_shared<Context>();
  context_->directInput = directInput;
}

DirectInputJoystickBackend::DirectInputJoystickBackend(IDirectInput8W* directInput) {
  if (!directInput) return;
  directInput->AddRef();
  context_ = std::make_shared<Context>();
  context_->directInput = directInput;
}

DirectInputJoystickBackend::~DirectInputJoystickBackend() = default;

std::vector<std::unique_ptr<JoystickDevice>> DirectInputJoystickBackend::Enumerate() {
  std::vector<std::unique_ptr<JoystickDevice>> devices;
  if (!context_) return devices;
  InstanceList found;
  if (FAILED(context_->directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &InstanceList::Add, &found,
                                                DIEDFL_ATTACHEDONLY)))
    return devices;
  for (const DIDEVICEINSTANCEW& instance : found.instances) {
    std::unique_ptr<JoystickDevice> device = SetUp(instance, context_);
    if (!device) return {};  // one device that cannot be set up: no joysticks at all
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace stickwell
