// pugixml's output appended to a string: no stream, no locale, thousands of documents a run.
#pragma once

#include <cstddef>
#include <pugixml.hpp>
#include <string>

namespace stickwell {

class XmlStringWriter : public pugi::xml_writer {
 public:
  explicit XmlStringWriter(std::string& out) : out_(out) {}
  void write(const void* data, std::size_t size) override {
    out_.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& out_;
};

}  // namespace stickwell
