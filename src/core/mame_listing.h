// MAME's listing (MameDB.xml, its whole catalogue: some 270 MB) read in one pass, a piece at a
// time, jumping from the start of one machine ("<machine") to the next; only the machines the
// reader wants are checked (UTF-8, references, attributes, depth) and handed over whole;
// nothing else of it is kept. The listing must end with its document element closed.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace stickwell {

// What is wrong with the listing, and where: a byte offset of the file (-1: not one place).
class ListingError : public std::runtime_error {
 public:
  explicit ListingError(const std::string& what, std::int64_t at = -1)
      : std::runtime_error(what), at(at) {}
  std::int64_t at;
};

// What a scan hands over. An error thrown by onRoot or onChild as ListingError is moved to the
// element's place in the file.
struct MameListingVisitor {
  std::function<void(std::string_view startTag)> onRoot;
  // Given a child's start tag: whether to hand over the whole child.
  std::function<bool(std::string_view startTag)> wantChild;
  std::function<void(std::string_view element)> onChild;
  // After each child: bytes of the file walked so far, of its size.
  std::function<void(std::int64_t done, std::int64_t size)> afterChild;
};

// Walks the listing by Windows path, chunkSize bytes read at once; answers the file's size.
// Throws ListingError for a listing that is not well-formed or cut short, FileError when it
// cannot be read.
std::int64_t ScanMameListing(const std::string& path, std::size_t chunkSize,
                             const MameListingVisitor& visitor);

// What is wrong, after the line where it is (as an editor counts them) when it is in one place.
std::string ListingFault(const std::string& path, const ListingError& e);

// The value of an attribute in a start tag's text, references replaced; false when it has none.
bool RawAttribute(std::string_view tag, std::string_view name, std::string& value);

// Whether MAME's listing is whole: its document element closed at the end of the file, as the
// build checks it. False, with why (and the line where it is in one place), when it is not.
bool MameListingComplete(const std::string& listing, std::string& why);

}  // namespace stickwell
