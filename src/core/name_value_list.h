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
  NameValueList() = default;
  // The index is made again for a copy's own names at its first look-up.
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
    const std::size_t capacity = entries_.capacity();
    entries_.emplace_back(std::move(name), std::move(value));
    // The index holds views of the names: a move of the entries (short names live inside
    // them) drops it.
    if (entries_.capacity() != capacity)
      Unindex();
    else if (indexed_)
      index_.try_emplace(entries_.back().first, entries_.size() - 1);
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
    if (!indexed_) {
      // The first entry of a name keeps its place.
      index_.reserve(entries_.size());
      for (std::size_t i = 0; i < entries_.size(); ++i) index_.try_emplace(entries_[i].first, i);
      indexed_ = true;
    }
    auto it = index_.find(name);
    return it == index_.end() ? kNone : it->second;
  }
  // Names equal without regard to case hash alike: each byte is hashed in upper case.
  struct CaseHash {
    std::size_t operator()(std::string_view text) const {
      std::size_t h = 14695981039346656037ull;
      for (char c : text) h = (h ^ static_cast<unsigned char>(UpperChar(c))) * 1099511628211ull;
      return h;
    }
  };
  struct CaseEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
  };
  void Unindex() {
    index_.clear();
    indexed_ = false;
  }

  std::vector<Entry> entries_;
  mutable std::unordered_map<std::string_view, std::size_t, CaseHash, CaseEqual> index_;
  mutable bool indexed_ = false;
};

}  // namespace stickwell
