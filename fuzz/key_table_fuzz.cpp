// Key tables: any bytes load without a line break, blank line or comment left in a line; the
// player split only moves lines; every name found answers a code whose name is found again.
#include <string>

#include "common/key_name_table.h"
#include "common/text.h"
#include "fuzz_support.h"

using namespace stickwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string& d = fuzz::DriveD();
  fuzz::PutHostFile(d + "/table.txt", bytes);

  LoadedTable plain = LoadKeyNameTable("D:\\table.txt", false);
  LoadedTable split = LoadKeyNameTable("D:\\table.txt", true);
  FUZZ_CHECK(plain.playerLines.empty());
  FUZZ_CHECK(split.lines.size() + split.playerLines.size() == plain.lines.size());

  size_t kept = 0, players = 0;
  for (const std::string& line : plain.lines) {
    std::string t = Trim(line);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(!t.empty() && t[0] != '#');
    if (t.find('\xA4') == std::string::npos) {
      // The other lines stay as they stand, in file order.
      FUZZ_CHECK(kept < split.lines.size() && split.lines[kept] == line);
      ++kept;
    } else {
      FUZZ_CHECK(players < split.playerLines.size());
      const std::string& p = split.playerLines[players++];
      FUZZ_CHECK(p == Trim(p) && p.find('\xA4') != std::string::npos);
      FUZZ_CHECK(p.find("\xC2\xA4") == std::string::npos);
    }
  }
  FUZZ_CHECK(kept == split.lines.size() && players == split.playerLines.size());
  // A leading byte-order mark is no part of the first line (a mark further on is text).
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    size_t end = bytes.find_first_of("\r\n", 3);
    std::string first = bytes.substr(3, end == std::string::npos ? std::string::npos : end - 3);
    std::string t = Trim(first);
    if (!t.empty() && t[0] != '#') FUZZ_CHECK(!plain.lines.empty() && plain.lines[0] == first);
  }

  for (const std::string& line : plain.lines) {
    std::string name = line.substr(0, line.find('='));
    int code = LookupKeyCode(plain.lines, name);
    FUZZ_CHECK(LookupKeyName(plain.lines, code).has_value());
  }
  return 0;
}
