// An ordered name=value list whose names compare without regard to case: the binding tables.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"

namespace stickwell {

class NameValueList {
 public:
  using Entry = std::pair<std::string, std::string>;
  // The value of a name; empty when it is not in the list.
  std::string Get(std::string_view name) const {
    for (const Entry& e : entries_)
      if (SameText(e.first, name)) return e.second;
    return {};
  }
  // Replaces the value of the first entry of that name, or appends one.
  void Set(std::string_view name, std::string value) {
    for (Entry& e : entries_)
      if (SameText(e.first, name)) {
        e.second = std::move(value);
        return;
      }
    entries_.emplace_back(std::string(name), std::move(value));
  }
  // Removes the first entry of that name.
  void Remove(std::string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (SameText(it->first, name)) {
        entries_.erase(it);
        return;
      }
  }
  void Append(std::string name, std::string value) {
    entries_.emplace_back(std::move(name), std::move(value));
  }
  void Clear() { entries_.clear(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace stickwell
