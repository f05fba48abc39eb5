// Keyboard layouts through the system's MapVirtualKeyEx: a key typed on a US keyboard carries
// to the French (France) reference by its place; keypad digits stay as they are.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "common/keyboard_layout.h"
#include "platform/win32/win32_keyboard_layouts.h"

namespace stickwell {
namespace {

// The handle is cast through UINT_PTR to unsigned long long so that %llX fits it on both 32- and
// 64-bit builds; the result is padded to at least 8 upper-case hex digits for the skip messages.
std::string Hex(HKL hkl) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08llX",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hkl)));
  return buf;
}

// The reference of the program, and a user's layout chosen by the test.
class ChosenLayouts : public KeyboardLayouts {
 public:
  // Holds references and owns nothing, so both layouts must outlive it; in the tests they are
  // locals of the same scope.
  ChosenLayouts(const KeyboardLayout& reference, const KeyboardLayout& current)
      : reference_(reference), current_(current) {}
  const KeyboardLayout& Reference() override { return reference_; }
  const KeyboardLayout& Current() override { return current_; }

 private:
  const KeyboardLayout& reference_;
  const KeyboardLayout& current_;
};

TEST(Win32Layouts, AKeyTypedOnAUsKeyboardCarriesToTheFrenchReferenceByItsPlace) {
  std::unique_ptr<KeyboardLayout> us = SystemKeyboardLayout("00000409");
  // A system without this layout skips the test instead of failing it, and the message shows what
  // LoadKeyboardLayoutW returns for the same identifier.
  if (!us)
    GTEST_SKIP() << "the system gives no US layout: LoadKeyboardLayout(00000409) answers "
                 << Hex(LoadKeyboardLayoutW(L"00000409", KLF_NOTELLSHELL));
  // On the US layout, Q is at scan code 0x10 and A at 0x1E.
  EXPECT_EQ(us->VkToScan('Q'), 0x10);
  EXPECT_EQ(us->ScanToVk(0x1E), 'A');

  Win32KeyboardLayouts system;
  ChosenLayouts layouts(system.Reference(), *us);
  struct Case {
    int typed, reference;
  } cases[] = {
      {'Q', 'A'},  // "q" at the place of the French "a": 65
      {'A', 'Q'},
      {'W', 'Z'},
      {'Z', 'W'},
      {VK_OEM_1, 'M'},  // US ";" is the French "m"
      {'1', '1'},
      {VK_RETURN, VK_RETURN},
      {VK_NUMPAD1, VK_NUMPAD1},  // keypad digits are never carried
      {VK_NUMPAD0, VK_NUMPAD0},
      {VK_NUMPAD9, VK_NUMPAD9},
  };
  // Each pair is checked in both directions; for example, US Q is at 0x10, and the French
  // reference has A there, so Q is expected to carry to A and A back to Q.
  for (const Case& c : cases) {
    EXPECT_EQ(CarryToReference(c.typed, layouts), c.reference) << c.typed;
    EXPECT_EQ(CarryFromReference(c.reference, layouts), c.typed) << c.reference;
  }
}

TEST(Win32Layouts, ExtendedKeysKeepTheirPlace) {
  std::unique_ptr<KeyboardLayout> us = SystemKeyboardLayout("00000409");
  if (!us) GTEST_SKIP() << "the system gives no US layout";
  // An answer of 0x4B for the left arrow means the E0 prefix was dropped, and the expectations
  // below could not hold.
  if (us->VkToScan(VK_LEFT) == 0x4B)
    GTEST_SKIP() << "MapVirtualKeyEx gives the extended keys without their E0 prefix (Wine "
                    "does), so the arrows would read as keypad keys";
  Win32KeyboardLayouts system;
  ChosenLayouts layouts(system.Reference(), *us);
  struct Case {
    int vk, scan;
  } cases[] = {{VK_LEFT, 0xE04B},   {VK_UP, 0xE048},       {VK_HOME, 0xE047},
               {VK_DELETE, 0xE053}, {VK_RCONTROL, 0xE01D}, {VK_DIVIDE, 0xE035}};
  for (const Case& c : cases) {
    EXPECT_EQ(us->VkToScan(c.vk), c.scan) << c.vk;
    EXPECT_EQ(us->ScanToVk(c.scan), c.vk) << c.vk;
    // Extended keys are expected to come through the carry unchanged.
    EXPECT_EQ(CarryToReference(c.vk, layouts), c.vk) << c.vk;
  }
}

TEST(Win32Layouts, TheSystemsFrenchLayoutPutsTheKeysWhereTheShippedTableDoes) {
  std::unique_ptr<KeyboardLayout> french = SystemKeyboardLayout("0000040C");
  Win32KeyboardLayouts system;
  // SystemReference must be true exactly when the system supplies the French layout; otherwise the
  // shipped table serves as the reference.
  EXPECT_EQ(system.SystemReference(), french != nullptr);
  if (!french)
    GTEST_SKIP() << "the system gives no French (France) layout, so the shipped table is the "
                    "reference: LoadKeyboardLayout(0000040C) answers "
                 << Hex(LoadKeyboardLayoutW(L"0000040C", KLF_NOTELLSHELL));
  const TableLayout& shipped = ShippedLayout(LayoutId::French);
  // The system's French layout and the shipped table must give the same scan code for every letter
  // and digit.
  for (int vk = 'A'; vk <= 'Z'; ++vk) EXPECT_EQ(french->VkToScan(vk), shipped.VkToScan(vk)) << vk;
  for (int vk = '0'; vk <= '9'; ++vk) EXPECT_EQ(french->VkToScan(vk), shipped.VkToScan(vk)) << vk;
  EXPECT_EQ(french->ScanToVk(0x10), 'A');
}

}  // namespace
}  // namespace stickwell
