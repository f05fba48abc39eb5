// A DirectInput whose devices a test scripts: what they enumerate, the state each read gives,
// acquisition lost and found, a set-up step that fails. It records what the backend asked.
#pragma once

#include <windows.h>
// windows.h first: dinput.h needs its types.
#include <dinput.h>

#include <cstring>
#include <string>
#include <vector>

namespace stickwell::testing {

// Every method the backend has no business calling answers E_NOTIMPL.
class ScriptedDiDevice : public IDirectInputDevice8W {
 public:
  // One object of the device: its kind (DIDFT_ABSAXIS, DIDFT_PSHBUTTON, DIDFT_POV), its type
  // GUID and HID usage.
  void AddObject(DWORD kind, const GUID& type, WORD usage) {
    DIDEVICEOBJECTINSTANCEW o{};
    o.dwSize = sizeof o;
    o.guidType = type;
    // The instance number is the object's position in objects, so the first object added is
    // instance 0 and the third is instance 2. SetProperty records this same dwType as the object
    // id, which is why a test can expect ranges built from objects[i].dwType.
    o.dwType = kind | DIDFT_MAKEINSTANCE(objects.size());
    // Every object reports usage page 1, so only wUsage tells two objects of one kind apart.
    o.wUsagePage = 1;
    o.wUsage = usage;
    objects.push_back(o);
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    // No other interface is offered; *out is cleared before the refusal is returned.
    return E_NOINTERFACE;
  }
  // The counts never free anything, since the test owns the device; refs starts at 1 for that
  // ownership, and a test expects it back at 1 once the backend has let go.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  // What the backend uses.
  HRESULT STDMETHODCALLTYPE GetCapabilities(LPDIDEVCAPS caps) override {
    calls.push_back("GetCapabilities");
    // The call is recorded in calls before failStep is checked, so a test sees that the failing
    // step was reached.
    if (failStep == "GetCapabilities") return DIERR_GENERIC;
    // Only dwFlags is written; every other field of caps keeps what the caller put there.
    caps->dwFlags = DIDC_ATTACHED;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, LPVOID ref,
                                        DWORD flags) override {
    // The filter is appended, so a test can expect "EnumObjects " followed by the number of
    // DIDFT_AXIS.
    calls.push_back("EnumObjects " + std::to_string(flags));
    if (failStep == "EnumObjects") return DIERR_GENERIC;
    for (const DIDEVICEOBJECTINSTANCEW& o : objects)
      if ((DIDFT_GETTYPE(o.dwType) & flags) != 0 && callback(&o, ref) == DIENUM_STOP) break;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE SetProperty(REFGUID property, LPCDIPROPHEADER header) override {
    calls.push_back("SetProperty");
    if (failStep == "SetProperty") return DIERR_GENERIC;
    // DIPROP_ constants are references made from small integers rather than real GUIDs, so the
    // property is recognised by address. Only ranges set by object id are recorded; every other
    // property is accepted and ignored.
    if (&property == &DIPROP_RANGE && header->dwHow == DIPH_BYID) {
      // The header is the first member of DIPROPRANGE, so the same pointer reaches lMin and lMax.
      const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
      ranges.push_back({header->dwObj, range->lMin, range->lMax});
    }
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE Acquire() override {
    // Counted even when it fails, so a test sees each attempt to acquire the device again.
    ++acquires;
    // An unplugged device refuses, and acquired keeps its earlier value.
    if (unplugged) return DIERR_UNPLUGGED;
    acquired = true;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE Unacquire() override {
    acquired = false;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceState(DWORD size, LPVOID data) override {
    ++stateReads;
    // The checks run in this order: unplugged, then not acquired, then size. A buffer of any size
    // other than DIJOYSTATE2 gets DIERR_INVALIDPARAM.
    if (unplugged) return DIERR_INPUTLOST;
    if (!acquired) return DIERR_NOTACQUIRED;
    if (size != sizeof next) return DIERR_INVALIDPARAM;
    // Each read copies next as it stands, so every read returns the same state until the test
    // changes next.
    std::memcpy(data, &next, sizeof next);
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDataFormat(LPCDIDATAFORMAT format) override {
    calls.push_back("SetDataFormat");
    if (failStep == "SetDataFormat") return DIERR_GENERIC;
    // Only the pointer is kept; a test compares it with &c_dfDIJoystick2.
    dataFormat = format;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD flags) override {
    calls.push_back("SetCooperativeLevel");
    if (failStep == "SetCooperativeLevel") return DIERR_GENERIC;
    window = hwnd;
    cooperation = flags;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE Poll() override {
    ++polls;
    if (unplugged) return DIERR_INPUTLOST;
    if (!acquired) return DIERR_NOTACQUIRED;
    // Poll never changes next or acquired.
    return DI_NOEFFECT;  // as a device that needs no polling answers
  }

  // The rest.
  HRESULT STDMETHODCALLTYPE GetProperty(REFGUID, LPDIPROPHEADER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeviceData(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetEventNotification(HANDLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetObjectInfo(LPDIDEVICEOBJECTINSTANCEW, DWORD, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceInfo(LPDIDEVICEINSTANCEW) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RunControlPanel(HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE, DWORD, REFGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateEffect(REFGUID, LPCDIEFFECT, LPDIRECTINPUTEFFECT*,
                                         LPUNKNOWN) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumEffects(LPDIENUMEFFECTSCALLBACKW, LPVOID, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetEffectInfo(LPDIEFFECTINFOW, REFGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetForceFeedbackState(LPDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SendForceFeedbackCommand(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID,
                                                     DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Escape(LPDIEFFESCAPE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SendDeviceData(DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumEffectsInFile(LPCWSTR, LPDIENUMEFFECTSINFILECALLBACK, LPVOID,
                                              DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WriteEffectToFile(LPCWSTR, DWORD, LPDIFILEEFFECT, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE BuildActionMap(LPDIACTIONFORMATW, LPCWSTR, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetActionMap(LPDIACTIONFORMATW, LPCWSTR, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetImageInfo(LPDIDEVICEIMAGEINFOHEADERW) override { return E_NOTIMPL; }

  // One DIPROP_RANGE set by id: object is the dwObj the backend passed. The defaulted == lets a
  // test compare whole vectors of ranges.
  struct Range {
    DWORD object;
    LONG min, max;
    bool operator==(const Range&) const = default;
  };

  std::vector<DIDEVICEOBJECTINSTANCEW> objects;
  // Starts all zero; a POV of zero reads as north, so MakePad sets each POV to 0xFFFFFFFF to
  // centre it.
  DIJOYSTATE2 next{};      // what the next read of an acquired device gives
  bool unplugged = false;  // reads and acquisitions fail as for a device pulled out
  // Matched against the names compared in the set-up calls; a value naming none of them fails
  // nothing.
  std::string failStep;    // a set-up call that fails
  // What the backend did.
  std::vector<std::string> calls;
  std::vector<Range> ranges;
  const DIDATAFORMAT* dataFormat = nullptr;
  HWND window = nullptr;
  DWORD cooperation = 0;
  // Set by Acquire and cleared by Unacquire; a test clears it directly to act as another program
  // taking the device.
  bool acquired = false;
  int acquires = 0, polls = 0, stateReads = 0;
  long refs = 1;  // the test's own
};

class ScriptedDirectInput : public IDirectInput8W {
 public:
  // A device attached as the n-th; vendor and product make its product GUID.
  void Attach(ScriptedDiDevice& device, const wchar_t* name, WORD vendor, WORD product) {
    DIDEVICEINSTANCEW i{};
    i.dwSize = sizeof i;
    // Data1 is 0x1000 plus the device's position, so the first device gets 0x1000 and the second
    // 0x1001. CreateDevice finds each device by this GUID.
    i.guidInstance = GUID{static_cast<unsigned long>(0x1000 + attached.size()), 0, 0, {}};
    // MAKELONG puts the vendor in the low word and the product in the high word: vendor 0x045E and
    // product 0x028E give Data1 0x028E045E.
    i.guidProduct = GUID{MAKELONG(vendor, product), 0, 0, {'P', 'I', 'D', 'V', 'I', 'D', 0, 0}};
    i.dwDevType = DI8DEVTYPE_GAMEPAD;
    // Copying at most MAX_PATH - 1 characters leaves the last zero from i{}, so a name stays
    // terminated even when cut short.
    wcsncpy(i.tszProductName, name, MAX_PATH - 1);
    wcsncpy(i.tszInstanceName, name, MAX_PATH - 1);
    // The device is held only by pointer, so it must outlive this object.
    attached.push_back({i, &device});
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8W* out,
                                         LPUNKNOWN) override {
    // A linear search over the attached devices by instance GUID. A match is AddRef'd before it is
    // handed out, so the backend's later Release brings refs back to 1.
    for (Attached& a : attached)
      if (a.instance.guidInstance == guid) {
        a.device->AddRef();
        *out = a.device;
        return DI_OK;
      }
    // Any GUID that was never attached is refused.
    return DIERR_DEVICENOTREG;
  }
  HRESULT STDMETHODCALLTYPE EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKW callback, LPVOID ref,
                                        DWORD flags) override {
    // The type and flags are only recorded and filter nothing: every attached device is listed, in
    // Attach order.
    enumType = type;
    enumFlags = flags;
    for (const Attached& a : attached)
      if (callback(&a.instance, ref) == DIENUM_STOP) break;
    return DI_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceStatus(REFGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RunControlPanel(HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindDevice(REFGUID, LPCWSTR, LPGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDevicesBySemantics(LPCWSTR, LPDIACTIONFORMATW,
                                                   LPDIENUMDEVICESBYSEMANTICSCBW, LPVOID,
                                                   DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ConfigureDevices(LPDICONFIGUREDEVICESCALLBACK,
                                             LPDICONFIGUREDEVICESPARAMSW, DWORD, LPVOID) override {
    return E_NOTIMPL;
  }

  struct Attached {
    DIDEVICEINSTANCEW instance;
    ScriptedDiDevice* device;
  };
  std::vector<Attached> attached;
  DWORD enumType = 0, enumFlags = 0;
  // As with the devices, a test expects refs back at 1 once the backend and all its devices are
  // gone.
  long refs = 1;
};

}  // namespace stickwell::testing
