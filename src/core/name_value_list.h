// An ordered name=value list whose names compare without regard to case: the binding tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/text.h"

namespace stickwell {

class NameValueList {
 public:
  using Entry = std::pair<std::string, std::string>;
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
    if (indexed_) index_.try_emplace(AnsiUpperCase(entries_.back().first), entries_.size() - 1);
  }
  void Clear() {
    entries_.clear();
    Unindex();
  }
  const std::vector<Entry>& entries() const { return entries_; }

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
    if (!indexed_) {
      // Names equal without regard to case are equal in upper case; the first one keeps its place.
      for (std::size_t i = 0; i < entries_.size(); ++i)
        index_.try_emplace(AnsiUpperCase(entries_[i].first), i);
      indexed_ = true;
    }
    auto it = index_.find(AnsiUpperCase(name));
    return it == index_.end() ? kNone : it->second;
  }
  void Unindex() {
    index_.clear();
    indexed_ = false;
  }

  std::vector<Entry> entries_;
  mutable std::unordered_map<std::string, std::size_t> index_;
  mutable bool indexed_ = false;
};

}  // namespace stickwell
