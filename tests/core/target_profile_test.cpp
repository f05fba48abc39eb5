/*
 * Checks how TargetProfile bounds the counts it reads (nbSystem, controler_btn_count, max_players)
 * and how a refused count reaches the user through the tabs. Each test writes an ini file under
 * the host directory mapped as drive C:, builds a TargetProfile on its C: path, and either calls
 * the count readers directly or lets a tab fill its list. A refused count throws ProfileError,
 * whose text TooMany rebuilds exactly. The tab tests check that the message appears once in the
 * scripted boxes and that only the list or system it belongs to comes out empty.
 */
#include "core/target_profile.h"

#include <gtest/gtest.h>

#include "common/ansi.h"
#include "common/hook_bridge.h"
#include "common/joystick.h"
#include "core/capture.h"
#include "core/frontend_tab.h"
#include "core/target_tab.h"
#include "fake_capture_host.h"
#include "profile_only_tab.h"
#include "scripted_message_boxes.h"
#include "tab_fixture.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ProfileOnlyTab;
using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// TabFixture supplies the context, drives, paths, settings and scripted boxes the tabs use; each
// test starts from a fresh C: drive.
class ProfileTest : public ::testing::Test, protected testing::TabFixture {
 protected:
  void SetUp() override {
    // host_ is the host directory behind C:, so host_ + "/S/..." is the file the program sees as
    // C:\S\...
    host_ = drives_.MapDrive('c');
    paths_ = ProgramPaths::FromProgramFile("C:\\S\\Stickwell.exe");
    settings_.nbPlayers = 2;
    // Written so that img_file=pad.png in the later profiles names a picture that exists.
    TempDrives::WriteHostFile(host_ + "/S/StickwellSettings/img/pad.png", "png");
  }
  void Write(const std::string& name, const std::string& text) {
    TempDrives::WriteHostFile(host_ + "/S/StickwellSettings/" + name, text);
  }
  // Rebuilds the exact ProfileError text for a count above its bound, with the file named under
  // C:\S\StickwellSettings and the bound appended as a decimal number.
  static std::string TooMany(const std::string& file, const std::string& key,
                             const std::string& value, const std::string& section, int most) {
    return Ansi("Le fichier C:\\S\\StickwellSettings\\") + file + Ansi(" indique ") + key + "=" +
           value + Ansi(" dans la section [") + section + Ansi("], au-delà du maximum de ") +
           std::to_string(most) + ".";
  }

  std::string host_;
};

TEST_F(ProfileTest, CountsAreBounded) {
  // The rows show where each reader draws its line: nbSystem passes at 10000 and fails at 10001,
  // controler_btn_count passes at 1000 and fails at 1001, and max_players passes at 100 and fails
  // at 101.
  struct Case {
    const char* value;
    int systems;  // -1: refused
    int labels;
    int players;  // max_players, whose default is 2
  } cases[] = {
      {"", 0, 0, 2},
      {"-5", 0, 0, 0},  // the loops never ran for a negative count
      {"+-5", 0, 0, 2},
      {"3", 3, 3, 3},
      {"100", 100, 100, 100},
      {"101", 101, 101, -1},
      {"1000", 1000, 1000, -1},
      {"1001", 1001, -1, -1},
      {"10000", 10000, -1, -1},
      {"10001", -1, -1, -1},
      {"1000000", -1, -1, -1},
      {"2147483647", -1, -1, -1},
      {"2147483648", 0, 0, 2},  // no number: the default
  };
  for (const Case& c : cases) {
    std::string v = c.value;
    // The same text goes to all three keys, so one row checks the three readers against one value.
    Write("P.ini", "[systemlist]\r\nnbSystem=" + v + "\r\n[pad]\r\ncontroler_btn_count=" + v +
                       "\r\nmax_players=" + v + "\r\n");
    // A fresh profile each round, over the file just rewritten.
    TargetProfile profile("C:\\S\\StickwellSettings\\P.ini");
    if (c.systems >= 0) {
      EXPECT_EQ(profile.SystemCount(), c.systems) << v;
    } else {
      // A refused count throws from the reader itself, with a message naming the file, key, raw
      // value, section and bound.
      try {
        profile.SystemCount();
        ADD_FAILURE() << "took nbSystem=" << v;
      } catch (const ProfileError& e) {
        EXPECT_EQ(e.what(), TooMany("P.ini", "nbSystem", v, "systemlist", kMaxSystems));
      }
    }
    if (c.labels >= 0) {
      EXPECT_EQ(profile.ButtonCount("pad"), c.labels) << v;
    } else {
      try {
        profile.ButtonCount("pad");
        ADD_FAILURE() << "took controler_btn_count=" << v;
      } catch (const ProfileError& e) {
        EXPECT_EQ(e.what(), TooMany("P.ini", "controler_btn_count", v, "pad", kMaxLabels));
      }
    }
    if (c.players >= 0) {
      EXPECT_EQ(profile.MaxPlayers("pad"), c.players) << v;
    } else {
      // Only the exception type is checked for max_players.
      EXPECT_THROW(profile.MaxPlayers("pad"), ProfileError) << v;
    }
  }
}

TEST_F(ProfileTest, ACountPastTheBoundReachesTheUserAndStopsOnlyItsList) {
  // Two profiles in one list, as the MAME tab has: the refused one lists nothing.
  Write("Many.ini", "[systemlist]\r\nnbSystem=1000000\r\n");
  Write("Good.ini",
        "[systemlist]\r\nnbSystem=2\r\nsystem1=pad\r\nsystem2=huge\r\n"
        "[pad]\r\nsystem_libelle=Pad\r\nimg_file=pad.png\r\ncontroler_btn_count=1\r\n"
        "[huge]\r\nsystem_libelle=Huge\r\nimg_file=pad.png\r\ncontroler_btn_count=2147483647\r\n");
  // Many.ini refuses its whole list; Good.ini lists two systems whose second refuses only when it
  // is loaded.
  TargetProfile many("C:\\S\\StickwellSettings\\Many.ini");
  TargetProfile good("C:\\S\\StickwellSettings\\Good.ini");
  ProfileOnlyTab tab(ctx_, "M.A.M.E.", {&many, &good});
  tab.FillSystemList();
  // Exactly one box, for Many.ini: reading Good.ini's list does not read the button count of
  // "huge".
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{TooMany("Many.ini", "nbSystem", "1000000",
                                                              "systemlist", kMaxSystems)}));
  ASSERT_EQ(tab.systems.size(), 2u);
  EXPECT_EQ(tab.systems[0].libelle, "Pad");
  EXPECT_EQ(tab.labels.size(), 2u);  // the first system loaded, for two players

  boxes_.shown.clear();
  // Loading "huge" fails, shows its own message, and leaves no labels, no player choices and
  // saving disabled.
  EXPECT_FALSE(tab.LoadSystem(1));
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{TooMany("Good.ini", "controler_btn_count",
                                                              "2147483647", "huge", kMaxLabels)}));
  EXPECT_TRUE(tab.labels.empty());
  EXPECT_TRUE(tab.playerItems.empty());
  EXPECT_FALSE(tab.saveEnabled);

  // The frontend reads every player of its first system: a count past the bound stops there.
  boxes_.shown.clear();
  Write("Players.ini",
        "[systemlist]\r\nnbSystem=1\r\nsystem1=hs\r\n"
        "[hs]\r\nimg_file=pad.png\r\nmax_players=2147483647\r\ncontroler_btn_count=1\r\n");
  TargetProfile players("C:\\S\\StickwellSettings\\Players.ini");
  // Here the bad count is max_players, read while the first system loads, so the message is the
  // last box shown.
  FrontendTab hs(ctx_, players);
  hs.FillSystemList();
  ASSERT_FALSE(boxes_.shown.empty());
  EXPECT_EQ(boxes_.Texts().back(),
            TooMany("Players.ini", "max_players", "2147483647", "hs", kMaxPlayers));
  EXPECT_TRUE(hs.labels.empty());

  // The frontend tab fills its list through the same path.
  boxes_.shown.clear();
  FrontendTab frontend(ctx_, many);
  frontend.FillSystemList();
  EXPECT_TRUE(frontend.systems.empty());
  // -1 means no system is loaded after an empty list.
  EXPECT_EQ(frontend.loadedIndex, -1);
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{TooMany("Many.ini", "nbSystem", "1000000",
                                                              "systemlist", kMaxSystems)}));
}

}  // namespace
}  // namespace stickwell
