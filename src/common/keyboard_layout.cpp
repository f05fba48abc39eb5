/*
 * Builds fixed tables from scan code to virtual key for the shipped layouts and translates keys
 * between layouts through scan codes. Each table is the US letter block with a layout's overrides
 * applied, then the keys shared by every layout, then four pairs found only by virtual key, and
 * every lookup takes the first pair that matches. A virtual key moves between two layouts by
 * finding its scan code on one and reading that scan code on the other. Linux input key codes are
 * turned into the same PC scan codes.
 */
#include "common/keyboard_layout.h"

namespace stickwell {

TableLayout::TableLayout(std::vector<std::pair<int, int>> scanToVk) : pairs_(std::move(scanToVk)) {}

// The first pair wins: a virtual key of 0x0D gives 0x1C, not 0xE01C, because the common block
// lists 0x1C first. Zero and any virtual key absent from the table give 0.
int TableLayout::VkToScan(int vk) const {
  if (vk == 0) return 0;
  for (auto [scan, v] : pairs_)
    if (v == vk) return scan;
  return 0;
}

// The first pair wins, so scan 0x2A always gives its common-block key and never the 0x10 pair
// added last. Those last four pairs are only ever reached through VkToScan.
int TableLayout::ScanToVk(int scan) const {
  if (scan == 0) return 0;
  for (auto [s, vk] : pairs_)
    if (s == scan) return vk;
  return 0;
}

namespace {

// Scan codes whose key is the same on every layout shipped here, then the US block that the
// other layouts change. Keypad keys give their Num Lock meaning: a key is named by its place.
std::vector<std::pair<int, int>> CommonKeys() {
  std::vector<std::pair<int, int>> k = {
      {0x01, 0x1B},   {0x0E, 0x08},   {0x0F, 0x09},   {0x1C, 0x0D},   {0x1D, 0xA2},
      {0x2A, 0xA0},   {0x36, 0xA1},   {0x37, 0x6A},   {0x38, 0xA4},   {0x39, 0x20},
      {0x3A, 0x14},   {0x45, 0x90},   {0x46, 0x91},   {0x47, 0x67},   {0x48, 0x68},
      {0x49, 0x69},   {0x4A, 0x6D},   {0x4B, 0x64},   {0x4C, 0x65},   {0x4D, 0x66},
      {0x4E, 0x6B},   {0x4F, 0x61},   {0x50, 0x62},   {0x51, 0x63},   {0x52, 0x60},
      {0x53, 0x6E},   {0x57, 0x7A},   {0x58, 0x7B},   {0x76, 0x87},   {0xE010, 0xB1},
      {0xE019, 0xB0}, {0xE01C, 0x0D}, {0xE01D, 0xA3}, {0xE020, 0xAD}, {0xE021, 0xB7},
      {0xE022, 0xB3}, {0xE024, 0xB2}, {0xE02E, 0xAE}, {0xE030, 0xAF}, {0xE032, 0xAC},
      {0xE035, 0x6F}, {0xE037, 0x2C}, {0xE038, 0xA5}, {0xE046, 0x03}, {0xE047, 0x24},
      {0xE048, 0x26}, {0xE049, 0x21}, {0xE04B, 0x25}, {0xE04D, 0x27}, {0xE04F, 0x23},
      {0xE050, 0x28}, {0xE051, 0x22}, {0xE052, 0x2D}, {0xE053, 0x2E}, {0xE05B, 0x5B},
      {0xE05C, 0x5C}, {0xE05D, 0x5D}, {0xE05F, 0x5F}, {0xE065, 0xAA}, {0xE066, 0xAB},
      {0xE067, 0xA8}, {0xE068, 0xA9}, {0xE069, 0xA7}, {0xE06A, 0xA6}, {0xE06B, 0xB6},
      {0xE06C, 0xB4}, {0xE06D, 0xB5}, {0xE11D, 0x13},
  };
  for (int i = 0; i < 9; ++i) k.push_back({0x02 + i, '1' + i});  // digit row
  k.push_back({0x0B, '0'});
  for (int i = 0; i < 10; ++i) k.push_back({0x3B + i, 0x70 + i});  // F1..F10
  for (int i = 0; i < 11; ++i) k.push_back({0x64 + i, 0x7C + i});  // F13..F23
  return k;
}

// The US letter and punctuation block, by scan code.
const std::vector<std::pair<int, int>> kUsBlock = {
    {0x0C, 0xBD}, {0x0D, 0xBB}, {0x10, 'Q'},  {0x11, 'W'}, {0x12, 'E'},  {0x13, 'R'},
    {0x14, 'T'},  {0x15, 'Y'},  {0x16, 'U'},  {0x17, 'I'}, {0x18, 'O'},  {0x19, 'P'},
    {0x1A, 0xDB}, {0x1B, 0xDD}, {0x1E, 'A'},  {0x1F, 'S'}, {0x20, 'D'},  {0x21, 'F'},
    {0x22, 'G'},  {0x23, 'H'},  {0x24, 'J'},  {0x25, 'K'}, {0x26, 'L'},  {0x27, 0xBA},
    {0x28, 0xDE}, {0x29, 0xC0}, {0x2B, 0xDC}, {0x2C, 'Z'}, {0x2D, 'X'},  {0x2E, 'C'},
    {0x2F, 'V'},  {0x30, 'B'},  {0x31, 'N'},  {0x32, 'M'}, {0x33, 0xBC}, {0x34, 0xBE},
    {0x35, 0xBF}, {0x56, 0xE2},
};

// Each US pair keeps its place, and its key is replaced by every matching override in turn, so the
// last match wins. An override for a scan code outside the US block is dropped. Example: Belgian
// lists 0x0D twice, and the later 0xBD wins over 0xBB.
TableLayout Make(std::vector<std::pair<int, int>> overrides) {
  std::vector<std::pair<int, int>> pairs;
  for (auto [scan, vk] : kUsBlock) {
    for (auto [s, v] : overrides)
      if (s == scan) vk = v;
    pairs.push_back({scan, vk});
  }
  for (auto p : CommonKeys()) pairs.push_back(p);
  // Keys with no scan code of their own, found only from the virtual key (as Windows does).
  for (auto p : std::initializer_list<std::pair<int, int>>{
           {0x2A, 0x10}, {0x1D, 0x11}, {0x38, 0x12}, {0x4C, 0x0C}})
    pairs.push_back(p);
  return TableLayout(std::move(pairs));
}

// What each layout changes in the US block. Belgian is AZERTY like French, two keys aside;
// Swiss is QWERTZ like German, with its own punctuation.
using Overrides = std::vector<std::pair<int, int>>;
// Appends rather than replaces, so choosing between duplicate scan codes is left to Make.
Overrides With(Overrides base, const Overrides& changes) {
  for (auto [scan, vk] : changes) base.push_back({scan, vk});  // later entries win in Make
  return base;
}
const Overrides kAzerty = {{0x0C, 0xDB}, {0x0D, 0xBB}, {0x10, 'A'},  {0x11, 'Z'},
                           {0x1A, 0xDD}, {0x1B, 0xBA}, {0x1E, 'Q'},  {0x27, 'M'},
                           {0x28, 0xC0}, {0x29, 0xDE}, {0x2B, 0xDC}, {0x2C, 'W'},
                           {0x32, 0xBC}, {0x33, 0xBE}, {0x34, 0xBF}, {0x35, 0xDF}};
const Overrides kQwertz = {{0x0C, 0xDB}, {0x0D, 0xDD}, {0x15, 'Z'},  {0x1A, 0xBA},
                           {0x1B, 0xBB}, {0x27, 0xC0}, {0x28, 0xDE}, {0x29, 0xDC},
                           {0x2B, 0xBF}, {0x2C, 'Y'},  {0x35, 0xBD}};

}  // namespace

// All seven tables are built together on the first call, as function-local statics, whichever id
// is asked for. An id outside the enum falls through to the US table.
const TableLayout& ShippedLayout(LayoutId id) {
  static const TableLayout french = Make(kAzerty);
  static const TableLayout us = Make({});
  static const TableLayout uk = Make({{0x28, 0xC0}, {0x29, 0xDF}, {0x2B, 0xDE}, {0x56, 0xDC}});
  static const TableLayout german = Make(kQwertz);
  static const TableLayout belgian = Make(With(kAzerty, {{0x0D, 0xBD}, {0x35, 0xBB}}));
  static const TableLayout swissFrench =
      Make(With(kQwertz, {{0x1B, 0xC0}, {0x27, 0xDE}, {0x28, 0xDC}, {0x29, 0xBF}, {0x2B, 0xDF}}));
  static const TableLayout spanish = Make({{0x0C, 0xDB},
                                           {0x0D, 0xDD},
                                           {0x1A, 0xBA},
                                           {0x1B, 0xBB},
                                           {0x27, 0xC0},
                                           {0x28, 0xDE},
                                           {0x29, 0xDC},
                                           {0x2B, 0xBF},
                                           {0x35, 0xBD}});
  switch (id) {
    case LayoutId::French:
      return french;
    case LayoutId::US:
      return us;
    case LayoutId::UK:
      return uk;
    case LayoutId::German:
      return german;
    case LayoutId::Belgian:
      return belgian;
    case LayoutId::SwissFrench:
      return swissFrench;
    case LayoutId::Spanish:
      return spanish;
  }
  return us;
}

// Names match exactly and with case. The variant plays no part, and any other layout gives
// nothing.
std::optional<LayoutId> LayoutFromXkbName(std::string_view layout, std::string_view variant) {
  if (layout == "fr") return LayoutId::French;
  if (layout == "us") return LayoutId::US;
  if (layout == "gb") return LayoutId::UK;
  if (layout == "de") return LayoutId::German;
  if (layout == "be") return LayoutId::Belgian;
  // Swiss German differs from Swiss French only in the letters its keys print.
  if (layout == "ch") return LayoutId::SwissFrench;
  if (layout == "es") return LayoutId::Spanish;
  (void)variant;
  return std::nullopt;
}

namespace {
bool IsKeypadDigit(int vk) {
  return vk >= 96 && vk <= 105;
}
}  // namespace

// The path is current key, then scan code, then reference key. Example with French as current and
// US as reference: 'A' sits at scan 0x10 on French, and US reads 0x10 as 'Q', so 'A' becomes 'Q'.
// On these tables, a key absent from the current layout ends as 0. Keypad digits return unchanged,
// skipping both lookups.
int CarryToReference(int vk, KeyboardLayouts& layouts) {
  if (IsKeypadDigit(vk)) return vk;
  return layouts.Reference().ScanToVk(layouts.Current().VkToScan(vk));
}

// This is the reverse path, reference key to scan code to current key. With the same two layouts,
// US 'Q' at scan 0x10 becomes French 'A'.
int CarryFromReference(int vk, KeyboardLayouts& layouts) {
  if (IsKeypadDigit(vk)) return vk;
  return layouts.Current().ScanToVk(layouts.Reference().VkToScan(vk));
}

namespace {
// Linux input key codes whose PC scan code is not the code itself.
constexpr std::pair<int, int> kLinuxExtended[] = {
    {86, 0x56},    {87, 0x57},    {88, 0x58},    {96, 0xE01C},  {97, 0xE01D},  {98, 0xE035},
    {99, 0xE037},  {100, 0xE038}, {102, 0xE047}, {103, 0xE048}, {104, 0xE049}, {105, 0xE04B},
    {106, 0xE04D}, {107, 0xE04F}, {108, 0xE050}, {109, 0xE051}, {110, 0xE052}, {111, 0xE053},
    {113, 0xE020}, {114, 0xE02E}, {115, 0xE030}, {119, 0xE11D}, {125, 0xE05B}, {126, 0xE05C},
    {127, 0xE05D}, {128, 0xE068}, {140, 0xE021}, {142, 0xE05F}, {155, 0xE06C}, {156, 0xE066},
    {157, 0xE06B}, {158, 0xE06A}, {159, 0xE069}, {163, 0xE019}, {164, 0xE022}, {165, 0xE010},
    {166, 0xE024}, {172, 0xE032}, {173, 0xE067}, {194, 0x76},   {217, 0xE065}, {226, 0xE06D},
};
}  // namespace

// Codes 1..83 already are PC scan codes. Codes 183..193 map onto 0x64..0x6E, so 190 gives 0x64 + 7
// = 0x6B. The rest come from the table, and any other code, 0 and negatives included, gives 0.
int ScanFromLinuxKeycode(int keycode) {
  if (keycode >= 1 && keycode <= 83) return keycode;  // the PC/AT block maps one to one
  if (keycode >= 183 && keycode <= 193) return 0x64 + (keycode - 183);  // F13..F23
  for (auto [code, scan] : kLinuxExtended)
    if (code == keycode) return scan;
  return 0;
}

}  // namespace stickwell
