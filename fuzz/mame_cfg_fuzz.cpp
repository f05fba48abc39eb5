// A game's cfg file edited in one pass: whenever the editor takes a file, its bytes are the XML
// library's document's, byte for byte. The input is the file, then "\x01\x02", then the ports'
// texts (tag, type, mask, defvalue, sequence, ...) separated by "\x02".
#include <string>
#include <vector>

#include "core/mame_cfg_file.h"
#include "fuzz_support.h"

using namespace stickwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\x01\x02");
  const std::string bytes = input.substr(0, split);
  std::vector<std::string> texts;
  if (split != std::string::npos) {
    size_t start = split + 2;
    for (;;) {
      const size_t end = input.find('\x02', start);
      texts.push_back(input.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  // A few ports: more add nothing but time.
  std::vector<MameCfgPort> ports;
  for (size_t i = 0; i + 5 <= texts.size() && ports.size() < 6; i += 5)
    ports.push_back({texts[i], texts[i + 1], texts[i + 2], texts[i + 3], texts[i + 4]});

  std::string edited;
  if (!EditMameCfgWithPorts(bytes, ports, edited)) return 0;
  std::string document;
  try {
    document = MameCfgWithPortsByDocument("x.cfg", bytes, ports);
  } catch (const FileError&) {
    FUZZ_CHECK(!"the editor took a file the document refuses");
  }
  FUZZ_CHECK(edited == document);
  return 0;
}
