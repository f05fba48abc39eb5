// An ordered name=value list whose names compare without regard to case: the binding tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"

namespace stickwell {

class NameValueList {
 public:
  using Entry = std::pair<std::string, std::string>;
  NameValueList() = default;
  // A copy makes its own index at its first look-up.
  NameValueList(const NameValueList& other) : entries_(other.entries_) {}
  NameValueList(NameValueList&& other) noexcept : entries_(std::move(other.entries_)) {
    other.Unindex();
  }
  NameValueList& operator=(const NameValueList& other) {
    entries_ = other.entries_;
    Unindex();
    return *this;
  }
  NameValueList& operator=(NameValueList&& other) noexcept {
    entries_ = std::move(other.entries_);
    Unindex();
    other.Unindex();
    return *this;
  }
  // The value of a name; empty when it is not in the list.
  std::string Get(std::string_view name) const {
    const std::size_t i = Find(name);
    return i == kNone ? std::string() : entries_[i].second;
  }
  // Replaces the value of the first entry of that name, or appends one.
  void Set(std::string_view name, std::string value) {
    const std::size_t i = Find(name);
    if (i != kNone)
      entries_[i].second = std::move(value);
    else
      Append(std::string(name), std::move(value));
  }
  // Removes the first entry of that name.
  void Remove(std::string_view name) {
    const std::size_t i = Find(name);
    if (i == kNone) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    Unindex();
  }
  void Append(std::string name, std::string value) {
    entries_.emplace_back(std::move(name), std::move(value));
    if (slots_.empty()) return;
    // Kept at most half full, so a search for an absent name stops soon.
    if (2 * entries_.size() > slots_.size())
      Unindex();
    else
      Insert(entries_.size() - 1);
  }
  void Clear() {
    entries_.clear();
    Unindex();
  }
  const std::vector<Entry>& entries() const { return entries_; }
  // Lets edit(name, value) change each entry's value in place; the names, and with them the
  // index, stay as they are.
  template <class Edit>
  void EditValues(Edit edit) {
    for (Entry& e : entries_) edit(std::string_view(e.first), e.second);
  }

  // Lists up to this size are searched entry by entry; longer ones (a RetroArch config holds
  // about a thousand lines, looked up by the thousand) through an index made at the first look-up.
  static constexpr std::size_t kIndexFrom = 32;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The first entry of that name, or kNone.
  std::size_t Find(std::string_view name) const {
    if (entries_.size() < kIndexFrom) {
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (SameText(entries_[i].first, name)) return i;
      return kNone;
    }
    if (slots_.empty()) Reindex();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = CaseHash(name) & mask;; s = (s + 1) & mask) {
      const std::uint32_t slot = slots_[s];
      if (slot == 0) return kNone;
      if (SameText(entries_[slot - 1].first, name)) return slot - 1;
    }
  }
  // Names equal without regard to case hash alike: letters lose their case bit, and every
  // byte past ASCII (whose case pairs are not one bit apart) counts as the same.
  static std::size_t CaseHash(std::string_view text) {
    std::size_t h = 14695981039346656037ull;
    for (char c : text) {
      const auto u = static_cast<unsigned char>(c);
      h = (h ^ (u < 0x80 ? u & 0xDFu : 0x80u)) * 1099511628211ull;
    }
    return h ^ (h >> 29);
  }
  // One slot per power of two, at least twice the entries: 0 is free, i + 1 names entry i.
  // Indices rather than names, so entries may move.
  void Reindex() const {
    std::size_t size = 64;
    while (size < 2 * entries_.size()) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) Insert(i);
  }
  // Entry i goes into the index unless an earlier entry has its name: the first one counts.
  void Insert(std::size_t i) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = CaseHash(entries_[i].first) & mask;; s = (s + 1) & mask) {
      if (slots_[s] == 0) {
        slots_[s] = static_cast<std::uint32_t>(i + 1);
        return;
      }
      if (SameText(entries_[slots_[s] - 1].first, entries_[i].first)) return;
    }
  }
  void Unindex() { slots_.clear(); }

  std::vector<Entry> entries_;
  mutable std::vector<std::uint32_t> slots_;  // empty until a look-up needs it
};

}  // namespace stickwell
