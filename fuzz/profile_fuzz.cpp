// Profiles and label rectangles: any profile gives a bounded system list (or refuses it with a
// message), every label count is bounded, and a rectangle that parses prints and parses back
// to itself.
#include <string>

#include "common/message_boxes.h"
#include "core/target_profile.h"
#include "fuzz_support.h"

using namespace stickwell;

namespace {

class CountingBoxes : public MessageBoxes {
 public:
  MsgAnswer Show(MsgKind, const std::string& text, MsgButtons) override {
    FUZZ_CHECK(!text.empty());
    ++shown;
    return MsgAnswer::Ok;
  }
  int shown = 0;
};

void CheckRect(const std::string& text) {
  LabelRect r;
  try {
    r = ParseLabelRect(text);
  } catch (const InvalidInteger&) {
    return;
  }
  std::string printed = std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.width) + "," + std::to_string(r.height);
  FUZZ_CHECK(ParseLabelRect(printed) == r);
  if (text.empty()) FUZZ_CHECK(r == LabelRect{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckRect(bytes);

  const std::string& d = fuzz::DriveD();
  fuzz::PutHostFile(d + "/profile.ini", bytes);
  ClearIniCache();
  TargetProfile profile("D:\\profile.ini");
  CountingBoxes boxes;
  std::vector<SystemEntry> systems = ReadSystemList(profile, boxes);
  FUZZ_CHECK(systems.size() <= static_cast<size_t>(kMaxSystems));
  FUZZ_CHECK(boxes.shown == 0 || systems.empty());

  // The first systems as a load reads them; a huge list adds nothing but time.
  for (size_t i = 0; i < systems.size() && i < 16; ++i) {
    const std::string& section = systems[i].section;
    profile.ImageFile(section);
    profile.TransparentImage(section);
    int players = 0;
    try {
      players = profile.MaxPlayers(section);
    } catch (const ProfileError& e) {
      FUZZ_CHECK(std::string(e.what()).find("max_players") != std::string::npos);
      continue;
    }
    FUZZ_CHECK(players >= 0 && players <= kMaxPlayers);
    int labels = 0;
    try {
      labels = profile.ButtonCount(section);
    } catch (const ProfileError& e) {
      FUZZ_CHECK(std::string(e.what()).find("controler_btn_count") != std::string::npos);
      continue;
    }
    FUZZ_CHECK(labels >= 0 && labels <= kMaxLabels);
    for (int k = 1; k <= labels && k <= 64; ++k) {
      CheckRect(profile.PosBtn(section, k));
      std::string name = profile.MapBtn(section, k);
      std::string put = PutPlayer(name, players);
      if (name.find('\xA4') == std::string::npos) FUZZ_CHECK(put == name);
      profile.Caption(section, k);
    }
    profile.CoreConfigFile(section);
    profile.UseAsLayout(section);
  }
  return 0;
}
