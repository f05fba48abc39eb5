// Keyboard layouts: virtual-key code <-> scan code, the way MapVirtualKeyEx does it with the
// extended mappings (scan codes of E0-prefixed keys are 0xE0xx; Pause is 0xE11D).
// RetroArch and MAME name keys by their place on the keyboard; their tables hold virtual-key
// codes of the reference layout, French (France), and codes are carried between it and the
// user's layout through the scan code.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace stickwell {

class KeyboardLayout {
 public:
  virtual ~KeyboardLayout() = default;
  virtual int VkToScan(int vk) const = 0;    // 0 when the layout has no such key
  virtual int ScanToVk(int scan) const = 0;  // 0 when the layout has no such key
};

// A layout from a table of (scan code, virtual key) pairs.
class TableLayout : public KeyboardLayout {
 public:
  explicit TableLayout(std::vector<std::pair<int, int>> scanToVk);
  int VkToScan(int vk) const override;
  int ScanToVk(int scan) const override;
  const std::vector<std::pair<int, int>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<int, int>> pairs_;
};

enum class LayoutId { French, US, UK, German, Belgian, SwissFrench, Spanish };

// The layouts shipped for systems without their own mapping service.
const TableLayout& ShippedLayout(LayoutId id);
// The shipped layout for an X keyboard layout name and variant ("fr", "us", "ch"+"fr", ...);
// nothing when none fits.
std::optional<LayoutId> LayoutFromXkbName(std::string_view layout, std::string_view variant);

// The reference layout and the user's current one.
class KeyboardLayouts {
 public:
  virtual ~KeyboardLayouts() = default;
  virtual const KeyboardLayout& Reference() = 0;
  virtual const KeyboardLayout& Current() = 0;
};

// Shipped tables on both sides: the reference is French, the current one is given.
class ShippedLayouts : public KeyboardLayouts {
 public:
  explicit ShippedLayouts(LayoutId current) : current_(current) {}
  const KeyboardLayout& Reference() override { return ShippedLayout(LayoutId::French); }
  const KeyboardLayout& Current() override { return ShippedLayout(current_); }
  void SetCurrent(LayoutId id) { current_ = id; }

 private:
  LayoutId current_;
};

// Numeric-keypad digits (96..105) are never carried.
int CarryToReference(int vk, KeyboardLayouts& layouts);
int CarryFromReference(int vk, KeyboardLayouts& layouts);

// Scan code of a Linux input key code (an X key code on evdev is this plus 8); 0 when unknown.
int ScanFromLinuxKeycode(int keycode);

}  // namespace stickwell
