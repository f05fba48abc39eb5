// The registry backend against the system's real registry (Wine's, under Wine), in a key of
// the test's own under HKEY_CURRENT_USER\Software, removed at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/ansi.h"
#include "common/joystick.h"
#include "common/registry.h"
#include "common/win32_text.h"
#include "platform/win32/win32_registry.h"
#include "scripted_joysticks.h"

namespace stickwell {
namespace {

// Each test works under its own key, named from the process id and tick count, so parallel runs
// and leftovers from earlier runs do not collide.
class Win32RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // RegDeleteTreeW removes the test's key with everything below it; RegDeleteKeyW then fails on
    // a parent that still has subkeys, which leaves other runs' keys alone.
    RegDeleteTreeW(HKEY_CURRENT_USER, Cp1252ToWide(base_).c_str());
    // The parent goes too, unless another run's key is still in it.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Stickwell Tests");
  }

  // Writes a value with the system's own API, as Windows or another program would have.
  void PutRaw(const std::string& keyPath, const wchar_t* name, DWORD type,
              const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    // The whole key path is created if it is missing, and it is opened in the 64-bit view of the
    // registry.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Cp1252ToWide(base_ + keyPath).c_str(), 0, nullptr,
                              0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Reads a value back with the system's own API.
  bool GetRaw(const std::string& keyPath, const wchar_t* name, DWORD& type,
              std::vector<BYTE>& data) {
    // Values larger than 256 bytes do not fit the buffer; RegGetValueW then fails and GetRaw
    // returns false.
    BYTE buf[256];
    DWORD size = sizeof buf;
    // RRF_RT_ANY accepts every value type, and RRF_NOEXPAND returns REG_EXPAND_SZ text with its
    // %...% parts left as stored.
    if (RegGetValueW(HKEY_CURRENT_USER, Cp1252ToWide(base_ + keyPath).c_str(), name,
                     RRF_RT_ANY | RRF_NOEXPAND, &type, buf, &size) != ERROR_SUCCESS)
      return false;
    // size now holds the number of bytes actually read, including the terminating null for string
    // types.
    data.assign(buf, buf + size);
    return true;
  }

  // base_ is declared before registry_, which is initialized from it.
  const std::string base_ = "Software\\Stickwell Tests\\" + std::to_string(GetCurrentProcessId()) +
                            "-" + std::to_string(GetTickCount());
  Win32Registry registry_{base_};
};

// Returns the UTF-16 bytes together with the terminating null, the form that REG_SZ data takes;
// for example, L"12" gives 6 bytes.
std::vector<BYTE> Wide(const std::wstring& s) {
  const BYTE* p = reinterpret_cast<const BYTE*>(s.c_str());
  return std::vector<BYTE>(p, p + (s.size() + 1) * sizeof(wchar_t));
}

TEST_F(Win32RegistryTest, AJoystickIdIsWrittenAsFourBinaryBytesAndReadBackAsText) {
  const std::string key = CalibrationKeyPath("VID_045E&PID_028E");
  // The byte is stored as four little-endian binary bytes, so 7 becomes 7, 0, 0, 0.
  WriteRegistryByte(registry_, key, "Joystick Id", 7);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(GetRaw(key, L"Joystick Id", type, data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(data, (std::vector<BYTE>{7, 0, 0, 0}));
  EXPECT_EQ(ReadRegistryText(registry_, key, "Joystick Id"), "7");
  EXPECT_EQ(ReadRegistryText(registry_, key, "JOYSTICK ID"), "7");  // names without case

  // Values other programs wrote, of every type, read as RegistryValueAsText reads them.
  struct Case {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> data;
    std::string text;
  } cases[] = {
      {L"Binary", REG_BINARY, {1, 2, 0, 0, 9}, "513"},  // the first four bytes, little-endian
      {L"Short", REG_BINARY, {5}, "5"},
      {L"Dword", REG_DWORD, {42, 1, 0, 0}, "298"},
      {L"Text", REG_SZ, Wide(L"12"), "12"},
      {L"Expand", REG_EXPAND_SZ, Wide(L"%TEMP%"), "%TEMP%"},  // as it is, not expanded
      {L"Accents", REG_SZ, Wide(L"Manette \u00E9t\u00E9"), "Manette \xE9t\xE9"},
      {L"Qword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, ""},  // no type it knows
      {L"Multi", REG_MULTI_SZ, Wide(std::wstring(L"a\0b\0", 4)), ""},
  };
  // Each value is written raw and read back through the backend; for example, the DWORD bytes 42,
  // 1, 0, 0 read little-endian give 42 + 1*256 = 298, and the binary value 1, 2, 0, 0, 9 gives 1 +
  // 2*256 = 513.
  for (const Case& c : cases) {
    PutRaw(key, c.name, c.type, c.data);
    EXPECT_EQ(ReadRegistryText(registry_, key, WideToCp1252(c.name)), c.text)
        << WideToCp1252(c.name);
  }
  // A missing value and a missing key both read as empty text rather than as an error.
  EXPECT_EQ(ReadRegistryText(registry_, key, "Missing"), "");
  EXPECT_EQ(ReadRegistryText(registry_, CalibrationKeyPath("VID_0000&PID_0000"), "Joystick Id"),
            "");
}

TEST_F(Win32RegistryTest, TheModelsListedUnderTheOemKey) {
  // Before anything is written, the OEM key does not exist, and listing it gives an empty result
  // instead of failing.
  EXPECT_TRUE(registry_.SubKeys(OemKeyPath()).empty());
  EXPECT_FALSE(registry_.KeyExists(OemKeyPath()));
  // Writing under a key path that does not exist yet creates the keys along the way.
  registry_.Write(OemKeyPath() + "\\VID_0079&PID_0006", "OEMName", RegValue::Text("Generic"));
  registry_.Write(OemKeyPath() + "\\VID_045E&PID_028E", "OEMName",
                  RegValue::Text(Ansi("Manette Xbox 360 (été)")));
  std::vector<std::string> models = registry_.SubKeys(OemKeyPath());
  // The names are sorted before comparing, so the test does not depend on the order of
  // enumeration.
  std::sort(models.begin(), models.end());
  EXPECT_EQ(models, (std::vector<std::string>{"VID_0079&PID_0006", "VID_045E&PID_028E"}));
  EXPECT_TRUE(registry_.KeyExists(AnsiUpperCase(OemKeyPath())));  // paths without case
  // A lower-case spelling of the model key must still find the value.
  EXPECT_EQ(ReadRegistryText(registry_, OemKeyPath() + "\\vid_045e&pid_028e", "OEMName"),
            Ansi("Manette Xbox 360 (été)"));
  DWORD type = 0;
  std::vector<BYTE> data;
  // The value is stored as REG_SZ in UTF-16, so the Ansi "é" arrives as U+00E9.
  ASSERT_TRUE(GetRaw(OemKeyPath() + "\\VID_045E&PID_028E", L"OEMName", type, data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(data, Wide(L"Manette Xbox 360 (\u00E9t\u00E9)"));  // the accents as Windows has them
}

TEST_F(Win32RegistryTest, TheJoystickListTakesItsIdentifiersFromTheRegistry) {
  // Only the Xbox model is given an identifier, 3; the generic model has none.
  WriteRegistryByte(registry_, CalibrationKeyPath("VID_045E&PID_028E"), "Joystick Id", 3);
  testing::ScriptedBackend backend;
  backend.Add(std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 4, 1, "045E",
                                                        "028E", "Xbox"));
  backend.Add(std::make_unique<testing::ScriptedDevice>(std::vector<int>{0, 1}, 4, 1, "0079",
                                                        "0006", "Generic"));
  JoystickList list;
  list.OpenJoysticks(backend, registry_, true);
  ASSERT_EQ(list.Count(), 2);
  // Records follow the order in which devices were added to the backend, and a model with no
  // Joystick Id value gets 0.
  EXPECT_EQ(list.Records()[0].JoystickId, 3);
  EXPECT_EQ(list.Records()[1].JoystickId, 0);  // no identifier yet
  // Nothing in this test wrote this value before opening, so it was stored by the OpenJoysticks
  // call.
  EXPECT_EQ(ReadRegistryText(registry_, OemKeyPath() + "\\VID_0079&PID_0006", "OEMName"),
            "Generic");
  // The devices are closed before the fixture deletes the key.
  list.CloseJoysticks();
}

}  // namespace
}  // namespace stickwell
