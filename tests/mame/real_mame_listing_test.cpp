// MAME's listing through the real start path (QProcess, no shell, the box's Mame.exe), then
// Mame.db built from it with the shipped bit list: first with the sample box's own Mame.exe,
// then with the real MAME behind a Mame.exe wrapper.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <thread>

#include "common/ansi.h"
#include "common/files.h"
#include "common/program_settings.h"
#include "core/mame_db.h"
#include "core/mame_systems.h"
#include "mame_runner.h"
#include "platform/qt/qt_process.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"
#include "unseen_progress.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

struct DbGame {
  std::string driver, buttons;
  std::map<std::string, std::string> bits;
};

class RealListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_ = drives_.CopySampleBox('d');
    paths_ = ProgramPaths::FromProgramFile(
        drives_.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\n"));
    files_ = MameDbFiles::In(paths_, box_);
  }
  // What the tab does: starts the listing, then its timer ticks until the listing is there
  // (bounded in time).
  bool RunListing() {
    MameListing listing(box_ + "\\Emulators\\MAME\\Mame.exe", files_.listing, launcher_, boxes_);
    if (listing.TabActivated()) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      if (listing.TimerTick()) return true;
      if (!listing.Running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::map<std::string, DbGame> Database() {
    pugi::xml_document doc;
    std::string text = ReadWholeFile(files_.database);
    EXPECT_TRUE(doc.load_buffer(text.data(), text.size()));
    std::map<std::string, DbGame> games;
    for (pugi::xml_node g : doc.child("mame").children()) {
      DbGame& d = games[g.attribute("name").value()];
      d.driver = g.attribute("sourcefile").value();
      d.buttons = g.child("input").attribute("buttons").value();
      for (pugi::xml_node b : g.child("input").child("bits").children())
        d.bits[b.name()] = b.attribute("bit").value();
    }
    return games;
  }
  // The shipped bit list's ports for a game.
  std::map<std::string, std::string> ShippedBits(const std::string& driver,
                                                 const std::string& game) {
    pugi::xml_document doc;
    doc.load_file(HostPath(files_.bitList).c_str());
    pugi::xml_node d = doc.child("root").find_child_by_attribute("driver", "name", driver.c_str());
    // A game without an entry of its own takes its driver's set.
    pugi::xml_node entry = d.find_child_by_attribute("game", "name", game.c_str());
    std::string set = entry ? entry.attribute("input").value() : driver;
    pugi::xml_node input = d.find_child_by_attribute("input", "name", set.c_str());
    std::map<std::string, std::string> bits;
    for (pugi::xml_node b : input.children()) bits[b.name()] = b.attribute("bit").value();
    return bits;
  }

  TempDrives drives_;
  std::string box_;
  ProgramPaths paths_;
  MameDbFiles files_;
  QtProcessLauncher launcher_;
  ScriptedMessageBoxes boxes_;
  testing::UnseenDbProgress progress_;
};

TEST_F(RealListingTest, TheSampleBoxListsItsGamesAndTheBitListCoversThem) {
  ASSERT_TRUE(RunListing()) << (boxes_.shown.empty() ? "" : boxes_.shown[0].text);
  ASSERT_TRUE(BuildMameDb(files_, boxes_, progress_));
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].text;
  std::map<std::string, DbGame> games = Database();
  std::vector<std::string> names;
  for (const auto& [name, game] : games) names.push_back(name);
  // Every rom of the sample box but the Neo-Geo BIOS.
  EXPECT_EQ(names, (std::vector<std::string>{"1942", "dino", "ffight", "kof98", "mslug", "pacman",
                                             "sf2"}));
  EXPECT_EQ(games["sf2"].driver, "cps1");
  EXPECT_EQ(games["kof98"].driver, "neogeo");
  EXPECT_EQ(games["sf2"].buttons, "6");
  EXPECT_EQ(games["pacman"].buttons, "");
  for (const auto& [name, game] : games)
    EXPECT_EQ(game.bits, ShippedBits(game.driver, name)) << name;
  EXPECT_EQ(games["sf2"].bits.size(), 12u);
}

TEST_F(RealListingTest, RealMameListsAHandfulOfGamesThroughAMameExeWrapper) {
  const std::string mame = testing::FindMame();
  if (mame.empty()) GTEST_SKIP() << "MAME is not installed";
  // The box's Mame.exe runs the real MAME, asking only for a few machines (and the devices
  // they hold): one not owned, one BIOS.
  const std::string exe = HostPath(box_ + "\\Emulators\\MAME\\Mame.exe");
  TempDrives::WriteHostFile(exe, "#!/bin/sh\nexec '" + mame +
                                     "' -noreadconfig \"$@\" 1942 mslug pacman sf2 galaxian "
                                     "neogeo\n");
  chmod(exe.c_str(), 0755);
  ASSERT_TRUE(RunListing()) << (boxes_.shown.empty() ? "" : boxes_.shown[0].text);
  EXPECT_NE(ReadWholeFile(files_.listing).find("<!DOCTYPE mame ["), std::string::npos);
  ASSERT_TRUE(BuildMameDb(files_, boxes_, progress_));
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].text;
  std::map<std::string, DbGame> games = Database();
  ASSERT_EQ(games.size(), 4u);
  EXPECT_EQ(games["1942"].driver, "1942");
  EXPECT_EQ(games["mslug"].driver, "neogeo");
  EXPECT_EQ(games["pacman"].driver, "pacman");
  EXPECT_EQ(games["sf2"].driver, "cps1");
  EXPECT_EQ(games["sf2"].buttons, "6");
  EXPECT_EQ(games["mslug"].buttons, "4");
  EXPECT_EQ(games["1942"].buttons, "2");
  for (const auto& [name, game] : games)
    EXPECT_EQ(game.bits, ShippedBits(game.driver, name)) << name;
  EXPECT_EQ(games["sf2"].bits.at("P1_BUTTON1"), "16");
  EXPECT_EQ(games["sf2"].bits.at("P2_BUTTON6"), "64");
}

TEST_F(RealListingTest, AMameExeThatFailsLeavesNoListing) {
  const std::string exe = HostPath(box_ + "\\Emulators\\MAME\\Mame.exe");
  TempDrives::WriteHostFile(exe, "#!/bin/sh\necho '<mame>'\necho 'no such machine' >&2\nexit 2\n");
  chmod(exe.c_str(), 0755);
  EXPECT_FALSE(RunListing());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].text.find("Code de sortie : 2\rno such machine"), std::string::npos)
      << boxes_.shown[0].text;
  EXPECT_FALSE(FileExists(files_.listing));

  // Not executable: the start fails and says so.
  boxes_ = ScriptedMessageBoxes();
  chmod(exe.c_str(), 0644);
  EXPECT_FALSE(RunListing());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text.rfind("Impossible de lancer la liste des jeux de MAME", 0), 0u);
}

// MAME's output and error files are new files of ours: a link planted at their names leads
// nowhere, whether its target exists or not, and the listing is a plain file in the end.
TEST_F(RealListingTest, LinksPlantedAtTheListingsNamesAreNotFollowed) {
  const std::string exe = HostPath(box_ + "\\Emulators\\MAME\\Mame.exe");
  TempDrives::WriteHostFile(exe, "#!/bin/sh\necho '<mame/>'\necho 'a warning' >&2\n");
  chmod(exe.c_str(), 0755);
  const std::string listing = HostPath(files_.listing);
  struct Case {
    const char* what;
    std::string name;  // where the link is planted
    bool targetExists;
  } cases[] = {
      {"output, to a file", listing + ".part", true},
      {"output, to no file", listing + ".part", false},
      {"errors, to a file", listing + ".err", true},
      {"errors, to no file", listing + ".err", false},
      {"the listing, to no file", listing, false},
  };
  for (const Case& c : cases) {
    boxes_ = ScriptedMessageBoxes();
    std::filesystem::remove(listing);
    const std::string target = drives_.root() + "/outside/precious.txt";
    std::filesystem::remove(target);
    if (c.targetExists) TempDrives::WriteHostFile(target, "precious");
    std::filesystem::create_directories(drives_.root() + "/outside");
    std::filesystem::create_symlink(target, c.name);
    ASSERT_TRUE(RunListing()) << c.what << ": "
                              << (boxes_.shown.empty() ? "" : boxes_.shown[0].text);
    EXPECT_TRUE(boxes_.shown.empty()) << c.what;
    EXPECT_EQ(std::filesystem::exists(target), c.targetExists) << c.what;
    if (c.targetExists) {
      EXPECT_EQ(TempDrives::ReadHostFile(target), "precious") << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(listing)))
        << c.what;
    EXPECT_EQ(TempDrives::ReadHostFile(listing), "<mame/>\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(listing + ".part")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(listing + ".err")));
  }
}

// A MAME that stops writing and still ends with 0 leaves no listing, and says why.
TEST_F(RealListingTest, AListingCutShortIsNotKept) {
  const std::string exe = HostPath(box_ + "\\Emulators\\MAME\\Mame.exe");
  TempDrives::WriteHostFile(exe, "#!/bin/sh\nprintf '<mame>\\n\\t<machine name=\"sf2\">'\n");
  chmod(exe.c_str(), 0755);
  EXPECT_FALSE(RunListing());
  EXPECT_FALSE(FileExists(files_.listing));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].text.find(Ansi("l'élément racine <mame> n'est pas fermé")),
            std::string::npos)
      << boxes_.shown[0].text;
}

}  // namespace
}  // namespace stickwell
