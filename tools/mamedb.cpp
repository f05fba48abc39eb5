// Builds Mame.db from MAME's listing without a window, with the program's own code, so that
// the build can be measured and scripted:
//   mamedb LISTING ROMS_FOLDER BITLIST OUT
// The paths are the host's. Messages go to standard error and nothing waits for an answer;
// the exit status is 0 when OUT was written.
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/text.h"
#include "core/mame_db.h"

using namespace stickwell;

namespace {

class StandardErrorBoxes : public MessageBoxes {
 public:
  MsgAnswer Show(MsgKind, const std::string& text, MsgButtons buttons) override {
    std::string line = Cp1252ToUtf8(text);
    for (char& c : line)
      if (c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
  }
};

class NoProgress : public MameDbProgress {
 public:
  void Advance(std::int64_t, std::int64_t, const std::vector<std::string>&) override {}
};

std::string WindowsPathOf(const char* host) {
  return WindowsPath(std::filesystem::absolute(host).lexically_normal().string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: mamedb LISTING ROMS_FOLDER BITLIST OUT\n");
    return 2;
  }
  MameDbFiles files{WindowsPathOf(argv[1]), WindowsPathOf(argv[4]), WindowsPathOf(argv[3]),
                    WindowsPathOf(argv[2])};
  StandardErrorBoxes boxes;
  NoProgress progress;
  return BuildMameDb(files, boxes, progress) ? 0 : 1;
}
