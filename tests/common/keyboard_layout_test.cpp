/*
 * Tests the shipped keyboard layouts, which map scan codes to virtual keys and back. It also tests
 * carrying a virtual key between the current layout and the French reference through the scan code
 * the key sits on, and translating Linux keycodes into scan codes. The shipped key-name tables for
 * RetroArch, MAME and the launcher are loaded from the data folder and checked against the
 * layouts. UsPlaces gives the US-keyboard scan code for each RetroArch or MAME key name, and each
 * name's code in the tables must be the French virtual key at that scan code.
 */
#include "common/keyboard_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/files.h"
#include "common/key_name_table.h"
#include "common/winpath.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

// The seven layouts that the round-trip test walks through.
const LayoutId kAll[] = {LayoutId::French, LayoutId::US,      LayoutId::UK,
                         LayoutId::German, LayoutId::Belgian, LayoutId::SwissFrench,
                         LayoutId::Spanish};

// In each layout, every two-way pair must survive vk → scan → vk, and no two scan codes may share
// a vk except 13. Each layout must give more than 100 such vks.
TEST(Layouts, EachKeyHasOneVirtualKeyAndBack) {
  for (LayoutId id : kAll) {
    const TableLayout& l = ShippedLayout(id);
    std::map<int, int> scanOfVk;
    for (auto [scan, vk] : l.pairs()) {
      if (l.ScanToVk(scan) != vk) continue;  // a virtual key found from its key only
      // Two keys with one code could not be told apart; only Enter has two (main, keypad).
      if (scanOfVk.count(vk)) {
        EXPECT_EQ(vk, 13) << static_cast<int>(id) << " vk " << vk;
      }
      scanOfVk.emplace(vk, scan);
      EXPECT_EQ(l.ScanToVk(l.VkToScan(vk)), vk) << static_cast<int>(id) << " vk " << vk;
    }
    EXPECT_GT(scanOfVk.size(), 100u);
  }
}

// Scan 0x10 is 'A' in French and 'Q' in US, and German has 'Z' at 0x15 and 'Y' at 0x2C. Extended
// keys carry 0xE0 above the scan byte, as 0xE01D does. An unknown vk or scan code gives 0.
TEST(Layouts, KnownKeys) {
  const KeyboardLayout& fr = ShippedLayout(LayoutId::French);
  const KeyboardLayout& us = ShippedLayout(LayoutId::US);
  const KeyboardLayout& de = ShippedLayout(LayoutId::German);
  EXPECT_EQ(fr.ScanToVk(0x10), 'A');
  EXPECT_EQ(us.ScanToVk(0x10), 'Q');
  EXPECT_EQ(fr.ScanToVk(0x27), 'M');
  EXPECT_EQ(us.ScanToVk(0x27), 0xBA);
  EXPECT_EQ(de.ScanToVk(0x15), 'Z');
  EXPECT_EQ(de.ScanToVk(0x2C), 'Y');
  EXPECT_EQ(fr.VkToScan(0xA3), 0xE01D);  // right Ctrl is extended
  EXPECT_EQ(fr.ScanToVk(0x36), 0xA1);    // right Shift is not
  EXPECT_EQ(fr.VkToScan(13), 0x1C);
  EXPECT_EQ(fr.VkToScan(0x7FF), 0);
  EXPECT_EQ(fr.ScanToVk(0x7F), 0);
  // An XKB layout name and variant select a layout, and a layout with no table gives nullopt.
  EXPECT_EQ(LayoutFromXkbName("fr", ""), LayoutId::French);
  EXPECT_EQ(LayoutFromXkbName("ch", "fr"), LayoutId::SwissFrench);
  EXPECT_EQ(LayoutFromXkbName("ru", ""), std::nullopt);
}

// Carrying goes through the scan code. US 0xBA sits at 0x27, where French has 'M', so it carries
// to 'M', while Escape (27) stays 27. Keypad digits 96 to 105 come back unchanged in both
// directions.
TEST(Layouts, CarriesGoThroughTheScanCodeExceptKeypadDigits) {
  ShippedLayouts layouts(LayoutId::US);
  EXPECT_EQ(CarryToReference('Q', layouts), 'A');  // US Q sits where French A does
  EXPECT_EQ(CarryFromReference('A', layouts), 'Q');
  EXPECT_EQ(CarryToReference(0xBA, layouts), 'M');
  EXPECT_EQ(CarryToReference(27, layouts), 27);
  for (int vk = 96; vk <= 105; ++vk) {
    EXPECT_EQ(CarryToReference(vk, layouts), vk);
    EXPECT_EQ(CarryFromReference(vk, layouts), vk);
  }
  EXPECT_EQ(CarryToReference(0, layouts), 0);
  EXPECT_EQ(CarryToReference(0x3FF, layouts), 0);  // no such key: nothing to carry
  layouts.SetCurrent(LayoutId::French);
  // With French both current and reference, every vk that carries to a nonzero value must come
  // back from the reference unchanged.
  for (int vk = 1; vk < 255; ++vk) {
    int carried = CarryToReference(vk, layouts);
    if (carried) {
      EXPECT_EQ(CarryFromReference(carried, layouts), carried) << vk;
    }
  }
}

// Linux input keycodes map to the scan codes the layouts use, and extended keys get the 0xE0
// prefix. Keycode 0 and codes past the table give 0.
TEST(Layouts, LinuxKeyCodes) {
  EXPECT_EQ(ScanFromLinuxKeycode(16), 0x10);    // KEY_Q
  EXPECT_EQ(ScanFromLinuxKeycode(97), 0xE01D);  // KEY_RIGHTCTRL
  EXPECT_EQ(ScanFromLinuxKeycode(103), 0xE048);
  EXPECT_EQ(ScanFromLinuxKeycode(183), 0x64);  // F13
  EXPECT_EQ(ScanFromLinuxKeycode(194), 0x76);  // F24
  EXPECT_EQ(ScanFromLinuxKeycode(0), 0);
  EXPECT_EQ(ScanFromLinuxKeycode(500), 0);
}

// Where each RetroArch and MAME key name sits on a US keyboard, as scan codes. The shipped
// tables must give each name the French virtual key of that same place.
std::map<std::string, int> UsPlaces(bool mame) {
  std::map<std::string, int> m;
  // The letter rows start at 0x10, 0x1E and 0x2C and follow key order, so 'w' is 0x11 and 'm' is
  // 0x2C + 6 = 0x32.
  const char* row1 = "qwertyuiop";
  const char* row2 = "asdfghjkl";
  const char* row3 = "zxcvbnm";
  auto letter = [&](char c, int scan) {
    // A MAME name is KEYCODE_ plus the upper-case letter. A RetroArch name is the lower-case
    // letter in double quotes.
    std::string n = mame ? std::string("KEYCODE_") + static_cast<char>(std::toupper(c))
                         : std::string("\"") + c + "\"";
    m[n] = scan;
  };
  for (int i = 0; row1[i]; ++i) letter(row1[i], 0x10 + i);
  for (int i = 0; row2[i]; ++i) letter(row2[i], 0x1E + i);
  for (int i = 0; row3[i]; ++i) letter(row3[i], 0x2C + i);
  // Keypad scan codes, indexed by digit, so kp[7] = 0x47.
  const int kp[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  for (int d = 0; d < 10; ++d) {
    // On the top row, 1 to 9 are 0x02 to 0x0A and 0 follows them at 0x0B.
    int top = d == 0 ? 0x0B : 0x01 + d;
    if (mame) {
      m["KEYCODE_" + std::to_string(d)] = top;
      m["KEYCODE_" + std::to_string(d) + "PAD"] = kp[d];
    } else {
      m["\"num" + std::to_string(d) + "\""] = top;
      m["\"keypad" + std::to_string(d) + "\""] = kp[d];
    }
  }
  for (int f = 1; f <= 20; ++f) {
    // F1 to F10 are 0x3B to 0x44, F11 and F12 are 0x57 and 0x58, and F13 onward starts at 0x64, so
    // F20 is 0x6B. RetroArch names only F1 to F15.
    int scan = f <= 10 ? 0x3A + f : f == 11 ? 0x57 : f == 12 ? 0x58 : 0x64 + f - 13;
    if (mame) {
      m["KEYCODE_F" + std::to_string(f)] = scan;
    } else if (f <= 15) {
      m["\"f" + std::to_string(f) + "\""] = scan;
    }
  }
  // RetroArch names before quoting. Some pairs share one place, such as add and kp_plus at 0x4E,
  // or tilde and backquote at 0x29.
  const std::map<std::string, int> ra = {
      {"left", 0xE04B},       {"right", 0xE04D},     {"up", 0xE048},
      {"down", 0xE050},       {"enter", 0x1C},       {"kp_enter", 0xE01C},
      {"tab", 0x0F},          {"insert", 0xE052},    {"del", 0xE053},
      {"end", 0xE04F},        {"home", 0xE047},      {"rshift", 0x36},
      {"shift", 0x2A},        {"ctrl", 0x1D},        {"alt", 0x38},
      {"space", 0x39},        {"escape", 0x01},      {"add", 0x4E},
      {"subtract", 0x4A},     {"kp_plus", 0x4E},     {"kp_minus", 0x4A},
      {"pageup", 0xE049},     {"pagedown", 0xE051},  {"period", 0x34},
      {"capslock", 0x3A},     {"numlock", 0x45},     {"backspace", 0x0E},
      {"multiply", 0x37},     {"divide", 0xE035},    {"print_screen", 0xE037},
      {"scroll_lock", 0x46},  {"tilde", 0x29},       {"backquote", 0x29},
      {"pause", 0xE11D},      {"quote", 0x28},       {"comma", 0x33},
      {"minus", 0x0C},        {"slash", 0x35},       {"semicolon", 0x27},
      {"equals", 0x0D},       {"leftbracket", 0x1A}, {"backslash", 0x2B},
      {"rightbracket", 0x1B}, {"kp_period", 0x53},   {"rctrl", 0xE01D},
      {"ralt", 0xE038},       {"lsuper", 0xE05B},    {"rsuper", 0xE05C},
      {"menu", 0xE05D},       {"oem102", 0x56}};
  // MAME names before the KEYCODE_ prefix is added.
  const std::map<std::string, int> mm = {
      {"ESC", 0x01},        {"TILDE", 0x29},    {"MINUS", 0x0C},     {"EQUALS", 0x0D},
      {"BACKSPACE", 0x0E},  {"TAB", 0x0F},      {"OPENBRACE", 0x1A}, {"CLOSEBRACE", 0x1B},
      {"ENTER", 0x1C},      {"COLON", 0x27},    {"QUOTE", 0x28},     {"BACKSLASH", 0x2B},
      {"BACKSLASH2", 0x56}, {"COMMA", 0x33},    {"STOP", 0x34},      {"SLASH", 0x35},
      {"SPACE", 0x39},      {"INSERT", 0xE052}, {"DEL", 0xE053},     {"HOME", 0xE047},
      {"END", 0xE04F},      {"PGUP", 0xE049},   {"PGDN", 0xE051},    {"LEFT", 0xE04B},
      {"RIGHT", 0xE04D},    {"UP", 0xE048},     {"DOWN", 0xE050},    {"SLASHPAD", 0xE035},
      {"ASTERISK", 0x37},   {"MINUSPAD", 0x4A}, {"PLUSPAD", 0x4E},   {"DELPAD", 0x53},
      {"ENTERPAD", 0xE01C}, {"PRTSCR", 0xE037}, {"PAUSE", 0xE11D},   {"CANCEL", 0xE046},
      {"LSHIFT", 0x2A},     {"RSHIFT", 0x36},   {"LCONTROL", 0x1D},  {"RCONTROL", 0xE01D},
      {"LALT", 0x38},       {"RALT", 0xE038},   {"SCRLOCK", 0x46},   {"NUMLOCK", 0x45},
      {"CAPSLOCK", 0x3A},   {"LWIN", 0xE05B},   {"RWIN", 0xE05C},    {"MENU", 0xE05D}};
  // Adds the prefix or quotes the name, depending on the table being built.
  for (auto& [n, s] : mame ? mm : ra) m[mame ? "KEYCODE_" + n : "\"" + n + "\""] = s;
  // Each table's no-key name sits at place 0, and the French vk there is expected to be 0 as well.
  m[mame ? "NONE" : "\"nul\""] = 0;
  return m;
}

// The shipped settings folder as a Windows path ending in a backslash, so table file names can be
// appended to it.
std::string ShippedDir() {
  return IncludeTrailingBackslash(WindowsPath(testing::SourceDir() + "/data/StickwellSettings"));
}

// The name of each table line, the text before '=', must be a known place and appear only once,
// and its code must be the French vk at that US place. Together the lines must cover every place.
TEST(ShippedTables, RetroArchAndMameCodesAreFrenchKeysAtTheNamedPlace) {
  testing::TempDrives drives;  // Z: is / here
  KeyNameTables t = LoadKeyNameTables(ShippedDir());
  const KeyboardLayout& fr = ShippedLayout(LayoutId::French);
  for (bool mame : {false, true}) {
    const KeyNameTable& table = mame ? t.mameKeys : t.retroArchKeys;
    std::map<std::string, int> places = UsPlaces(mame);
    std::set<std::string> seen;
    for (const std::string& line : table) {
      std::string name = line.substr(0, line.find('='));
      ASSERT_TRUE(places.count(name)) << "unexpected entry " << line;
      EXPECT_EQ(LookupKeyCode(table, name), fr.ScanToVk(places[name])) << line;
      EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
    }
    EXPECT_EQ(seen.size(), places.size()) << (mame ? "MAME" : "RetroArch") << " names missing";
    // Code 0 saves quietly as the target's own "no key".
    EXPECT_EQ(LookupKeyName(table, 0), mame ? "NONE" : "\"nul\"");
    // Every key of a French keyboard has a name (the extra Windows keys aside).
    for (auto [scan, vk] : ShippedLayout(LayoutId::French).pairs()) {
      // Skipped as media keys: scans 0xE010 to 0xE032, 0xE05F and above, and for RetroArch also
      // 0x64 to 0x76.
      bool media = (scan >= 0xE010 && scan <= 0xE032) || scan >= 0xE05F ||
                   (scan >= 0x64 && scan <= 0x76 && !mame);
      if (media || scan == 0xE046 || vk == 0x10 || vk == 0x11 || vk == 0x12 || vk == 0x0C) continue;
      if (mame && scan > 0x68 && scan <= 0x76) continue;  // F21..F24: MAME has none
      EXPECT_TRUE(LookupKeyName(table, vk).has_value())
          << (mame ? "MAME" : "RetroArch") << " lacks vk " << vk << " scan " << std::hex << scan;
    }
  }
}

// The French 'A' (vk 65) sits on the US Q key, so both tables write that key's name.
TEST(ShippedTables, RetroArchWritesTheKeyOfAFrenchA) {
  testing::TempDrives drives;
  KeyNameTables t = LoadKeyNameTables(ShippedDir());
  EXPECT_EQ(LookupKeyName(t.retroArchKeys, 65), "\"q\"");
  EXPECT_EQ(LookupKeyName(t.mameKeys, 65), "KEYCODE_Q");
  EXPECT_EQ(LookupKeyName(t.retroArchKeys, 13), "\"enter\"");
  EXPECT_EQ(LookupKeyName(t.mameKeys, 13), "KEYCODE_ENTER");
}

TEST(ShippedTables, LauncherAndListTables) {
  testing::TempDrives drives;
  KeyNameTables t = LoadKeyNameTables(ShippedDir());
  EXPECT_EQ(LookupKeyName(t.launcherKeys, 0), "");  // no key: an empty value
  EXPECT_EQ(LookupKeyName(t.launcherKeys, 27), "Esc");
  EXPECT_EQ(LookupKeyName(t.launcherKeys, 65), "a");
  EXPECT_EQ(LookupKeyName(t.launcherKeys, 135), "F24");
  EXPECT_EQ(LookupKeyName(t.launcherKeys, 107), "NumpadAdd");
  EXPECT_EQ(LookupKeyName(t.launcherKeys, 186), "vkBA");
  std::set<int> codes;  // one name per code, so each key is written one way
  // The code of each line's name must be new to the set, so two lines that share one code fail.
  for (const std::string& line : t.launcherKeys)
    EXPECT_TRUE(codes.insert(LookupKeyCode(t.launcherKeys, line.substr(0, line.find('=')))).second)
        << line;
  // Every key code 1..254 that the display table names has a launcher name.
  for (int vk : {8,   9,   13,  19,  20,  27,  32,  33,  34,  35,  36,  37,  38,  39,  40,  44,
                 45,  46,  91,  92,  93,  106, 107, 109, 110, 111, 144, 145, 160, 161, 162, 163,
                 164, 165, 186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 223, 226})
    EXPECT_TRUE(LookupKeyName(t.launcherKeys, vk).has_value()) << vk;

  // The first RetroArch UI line must be the hotkey enable entry, and each listed action must
  // appear somewhere in the table.
  EXPECT_EQ(t.retroArchUi.front(), "input_enable_hotkey");
  for (const char* k :
       {"input_menu_toggle", "input_save_state", "input_load_state", "input_state_slot_increase",
        "input_toggle_fast_forward", "input_pause_toggle", "input_reset", "input_screenshot"})
    EXPECT_NE(std::find(t.retroArchUi.begin(), t.retroArchUi.end(), k), t.retroArchUi.end()) << k;

  // The MAME UI table must start with the on-screen display entry.
  EXPECT_EQ(t.mameUi.front(), "0 UI_ON_SCREEN_DISPLAY");
  // The MAME save sets these two itself: a row for them would be thrown away.
  for (const char* ui : {"0 UI_CONFIGURE", "0 UI_CANCEL"})
    EXPECT_EQ(std::find(t.mameUi.begin(), t.mameUi.end(), ui), t.mameUi.end()) << ui;
  EXPECT_EQ(t.mamePlayerUi.front(), "0 COIN\xA4");
  std::set<std::string> analog;
  for (const std::string& line : t.mamePlayerUi) {
    ASSERT_GE(line.size(), 3u);
    EXPECT_TRUE(line[0] == '0' || line[0] == '1') << line;
    if (line[0] == '1') analog.insert(line.substr(2));
  }
  for (const char* a : {"P\xA4_PADDLE", "P\xA4_PADDLE_V", "P\xA4_DIAL", "P\xA4_DIAL_V",
                        "P\xA4_TRACKBALL_X", "P\xA4_TRACKBALL_Y", "P\xA4_POSITIONAL",
                        "P\xA4_AD_STICK_X", "P\xA4_LIGHTGUN_X", "P\xA4_PEDAL", "P\xA4_MOUSE_X"})
    EXPECT_TRUE(analog.count(a)) << a;
  for (int b = 1; b <= 10; ++b)
    EXPECT_NE(std::find(t.mamePlayerUi.begin(), t.mamePlayerUi.end(),
                        "0 P\xA4_BUTTON" + std::to_string(b)),
              t.mamePlayerUi.end());
}

}  // namespace
}  // namespace stickwell
