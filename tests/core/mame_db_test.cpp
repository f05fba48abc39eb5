/*
 * Tests the building of Mame.db from a MAME listing and a bit list, the reading of it back, and
 * the dialog built on it. BuildMameDb reads the listing and keeps only the machines with a rom
 * under the roms folder. It adds each one's bits from the bit list, writes the database and
 * reports to a message-box recorder and a progress recorder. LoadMameDb reads Mame.db into MameDb
 * games, and AddSystemMame loads, sorts, colours and selects from them. The fixture maps a
 * temporary C: drive and writes roms, listing and bit list in SetUp. Looping tests call SetUp
 * again or reset boxes_ so each case starts from those files and an empty record.
 */
#include "core/mame_db.h"
#include "core/mame_add_system.h"
#include "core/mame_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "common/ansi.h"
#include "common/files.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// A listing as current MAME writes it: drivers in folders, buttons on each control, devices
// and BIOS sets among the machines.
const char kListing[] = R"xml(<?xml version="1.0"?>
<!DOCTYPE mame [
<!ELEMENT mame (machine+)>
	<!ATTLIST mame build CDATA #IMPLIED>
	<!ELEMENT machine (description, year?, input?)>
		<!ATTLIST machine name CDATA #REQUIRED>
		<!ATTLIST machine isbios (yes|no) "no">
]>

<mame build="0.251 (unknown)" debug="no" mameconfig="10">
	<machine name="neogeo" sourcefile="neogeo/neogeo.cpp" isbios="yes">
		<description>Neo-Geo MV-6F</description>
		<input players="2" coins="2"><control type="joy" player="1" buttons="4" ways="8"/></input>
	</machine>
	<machine name="mslug" sourcefile="neogeo/neogeo.cpp" romof="neogeo">
		<description>Metal Slug - Super Vehicle-001</description>
		<year>1996</year>
		<rom name="201-p1.p1" size="2097152" crc="08d8daa5"/>
		<input players="2" coins="2" service="yes">
			<control type="joy" player="1" buttons="4" ways="8"/>
			<control type="joy" player="2" buttons="4" ways="8"/>
		</input>
		<dipswitch name="Cabinet" tag="DSW" mask="2"><dipvalue name="1" value="0"/></dipswitch>
	</machine>
	<machine name="z80" sourcefile="src/devices/cpu/z80/z80.cpp" isdevice="yes" runnable="no">
		<description>Zilog Z80</description>
	</machine>
	<machine name="pacman" sourcefile="pacman/pacman.cpp" cloneof="puckman" romof="puckman">
		<description>Pac-Man (Midway)</description>
		<input players="2" coins="2">
			<control type="joy" player="1" ways="4"/>
			<control type="joy" player="2" ways="4"/>
		</input>
	</machine>
	<machine name="galaxian" sourcefile="galaxian/galaxian.cpp">
		<description>Galaxian (Namco set 1)</description>
		<input players="2" coins="2"><control type="joy" player="1" buttons="1" ways="2"/></input>
	</machine>
	<machine name="sf2" sourcefile="capcom/cps1.cpp">
		<description>Street Fighter II: The World Warrior (World 910522)</description>
		<input players="2" coins="3">
			<control type="joy" player="1" buttons="6" ways="8"/>
			<control type="joy" player="2" buttons="6" ways="8"/>
		</input>
	</machine>
	<machine name="ffight" sourcefile="capcom/cps1.cpp">
		<description>Final Fight &amp; Co (World, set 1)</description>
		<input players="2" coins="2"><control type="joy" player="1" buttons="3" ways="8"/></input>
	</machine>
	<machine name="1942" sourcefile="capcom/1942.cpp">
		<description>1942 (Revision B)</description>
		<input players="2" coins="2"><control type="joy" player="1" buttons="2" ways="8"/></input>
	</machine>
	<machine name="pong" sourcefile="atari/pong.cpp">
		<description>Pong (Rev E)</description>
		<input players="2"><control type="paddle" player="1" minimum="0" maximum="255"/></input>
	</machine>
</mame>
)xml";

// Each driver maps its games to a named input set. sf2 names its own set. ffight names a set the
// driver lacks, so it takes the driver's own "cps1" set with no message. 1942 names "1942p", which
// does not exist, and its driver has no set of its own, so a message is shown. Driver pong lists
// only "pongd", so rom pong is reported. pacman's driver is absent and is reported last. mslug's
// element has an extra attribute and text: the database keeps the attribute and drops the text.
const char kBitList[] = R"xml(<?xml version="1.0"?>
<root>
	<driver name="cps1">
		<game name="sf2" input="sf2"/>
		<game name="ffight" input="ffight"/>
		<input name="cps1"><P1_BUTTON1 bit="16"/><P1_BUTTON2 bit="32"/></input>
		<input name="sf2">
			<P1_BUTTON1 bit="16"/><P1_BUTTON2 bit="32"/><P1_BUTTON3 bit="64"/>
			<P1_BUTTON4 bit="1"/><P1_BUTTON5 bit="2"/><P1_BUTTON6 bit="4"/>
		</input>
	</driver>
	<driver name="neogeo">
		<game name="mslug" input="neogeo"/>
		<input name="neogeo"><P1_BUTTON1 bit="16" extra="x">text</P1_BUTTON1></input>
	</driver>
	<driver name="1942"><game name="1942" input="1942p"/></driver>
	<driver name="pong"><game name="pongd" input="pongd"/><input name="pongd"/></driver>
</root>
)xml";

// What the listing above gives for the owned games (galaxian is not owned; neogeo is a BIOS
// set and z80 a device, owned or not).
const char kDatabase[] = R"xml(<?xml version="1.0"?>
<mame build="0.251 (unknown)" debug="no" mameconfig="10">
	<machine name="mslug" sourcefile="neogeo" romof="neogeo">
		<description>Metal Slug - Super Vehicle-001</description>
		<input players="2" coins="2" service="yes" buttons="4">
			<control type="joy" player="1" buttons="4" ways="8" />
			<bits>
				<P1_BUTTON1 bit="16" extra="x" />
			</bits>
		</input>
	</machine>
	<machine name="pacman" sourcefile="pacman" cloneof="puckman" romof="puckman">
		<description>Pac-Man (Midway)</description>
		<input players="2" coins="2">
			<control type="joy" player="1" ways="4" />
			<bits />
		</input>
	</machine>
	<machine name="sf2" sourcefile="cps1">
		<description>Street Fighter II: The World Warrior (World 910522)</description>
		<input players="2" coins="3" buttons="6">
			<control type="joy" player="1" buttons="6" ways="8" />
			<bits>
				<P1_BUTTON1 bit="16" />
				<P1_BUTTON2 bit="32" />
				<P1_BUTTON3 bit="64" />
				<P1_BUTTON4 bit="1" />
				<P1_BUTTON5 bit="2" />
				<P1_BUTTON6 bit="4" />
			</bits>
		</input>
	</machine>
	<machine name="ffight" sourcefile="cps1">
		<description>Final Fight &amp; Co (World, set 1)</description>
		<input players="2" coins="2" buttons="3">
			<control type="joy" player="1" buttons="3" ways="8" />
			<bits>
				<P1_BUTTON1 bit="16" />
				<P1_BUTTON2 bit="32" />
			</bits>
		</input>
	</machine>
	<machine name="1942" sourcefile="1942">
		<description>1942 (Revision B)</description>
		<input players="2" coins="2" buttons="2">
			<control type="joy" player="1" buttons="2" ways="8" />
			<bits />
		</input>
	</machine>
	<machine name="pong" sourcefile="pong">
		<description>Pong (Rev E)</description>
		<input players="2">
			<control type="paddle" player="1" minimum="0" maximum="255" />
			<bits />
		</input>
	</machine>
</mame>
)xml";

// Records what the build reports, on a clock of its own: each reading moves it on by step.
class RecordedProgress : public MameDbProgress {
 public:
  // One Advance report as received: done and total unchanged, added being the game names that call
  // carried.
  struct Call {
    std::int64_t done, total;
    std::vector<std::string> added;
  };
  // Appends every report in call order, so tests can count them, check that done never goes back
  // and that the last one is complete.
  void Advance(std::int64_t done, std::int64_t total,
               const std::vector<std::string>& added) override {
    calls.push_back({done, total, added});
  }
  // Counts resets; the first build test expects exactly one.
  void Reset() override { ++resets; }
  // Counts NormalCursor calls only; the tests check the count and nothing else.
  void NormalCursor() override { ++normalCursors; }
  // Concatenates the added names of all calls in call order. Comparing it with the database order
  // shows that no game is dropped or reported twice across reports.
  std::vector<std::string> AllAdded() const {
    std::vector<std::string> all;
    for (const Call& c : calls) all.insert(all.end(), c.added.begin(), c.added.end());
    return all;
  }
  // Returns a clock that moves now on by step at every reading and returns the new time, so the
  // pace seen by the build depends on readings, not on real time. With a 10 ms step the fifth
  // reading is the first at 50 ms. A zero step never moves it.
  ProgressClock Clock(std::chrono::milliseconds step) {
    return [this, step] { return now += step; };
  }

  std::vector<Call> calls;
  int resets = 0;
  int normalCursors = 0;
  // Default-constructed, so each new RecordedProgress starts its clock at the steady_clock epoch.
  std::chrono::steady_clock::time_point now;
};

class MameDbTest : public ::testing::Test {
 protected:
  // Restores the whole starting state; looping tests call it again per case to undo the previous
  // case's changes. The rom files are empty, because only their names count. They cover a nested
  // folder with an upper-case name, a .7z, a name with no extension and a non-rom. The expected
  // database shows sf2, ffight and pacman owned through these, while galaxian has no file and is
  // not owned.
  void SetUp() override {
    drives_.MapDrive('c');
    ForceDirectories("C:\\S");
    for (const char* rom : {"neogeo.zip", "mslug.zip", "z80.zip", "Arcade\\Capcom\\SF2.ZIP",
                            "ffight.7z", "1942.zip", "pacman", "pong.zip", "readme.txt"})
      Write(std::string(kRoms) + "\\" + rom, "");
    Write(files_.listing, kListing);
    Write(files_.bitList, kBitList);
  }
  // Creates the parent folders first, so rom paths with subfolders can be written where
  // WriteWholeFile alone would find no folder.
  static void Write(const std::string& path, const std::string& text) {
    ForceDirectories(ExtractDir(path));
    WriteWholeFile(path, text);
  }
  // Keeps everything before the last backslash. For example, "C:\box\roms\Arcade\Capcom\SF2.ZIP"
  // gives "C:\box\roms\Arcade\Capcom". With no backslash, rfind gives npos and the whole path is
  // returned.
  static std::string ExtractDir(const std::string& path) {
    return path.substr(0, path.rfind('\\'));
  }
  // Default options unless a test sets chunkSize or clock; the result is whether the build
  // succeeded and wrote Mame.db.
  bool Build(MameDbBuildOptions options = {}) {
    return BuildMameDb(files_, boxes_, progress_, options);
  }
  // Reads the written database back byte for byte, so comparisons with kDatabase also cover layout
  // and attribute order.
  std::string Database() { return ReadWholeFile(files_.database); }

  static constexpr const char* kRoms = "C:\\box\\roms";
  TempDrives drives_;
  // In order: the listing (MameDB.xml), the database written (Mame.db), the bit list and the roms
  // folder, as the paths in the expected messages confirm.
  MameDbFiles files_{"C:\\S\\MameDB.xml", "C:\\S\\Mame.db", "C:\\S\\bitlist.xml", kRoms};
  ScriptedMessageBoxes boxes_;
  RecordedProgress progress_;
};

// The driver is the last path segment without its extension. This holds for .c and .cpp, with or
// without folders, and a bare name comes back unchanged.
TEST(MameDriverOfSource, IsTheSourceFileNameWithoutExtension) {
  for (const char* source : {"galaxian.c", "galaxian.cpp", "galaxian/galaxian.cpp",
                             "src/mame/galaxian/galaxian.cpp", "galaxian"})
    EXPECT_EQ(MameDriverOfSource(source), "galaxian") << source;
}

// kDatabase pins the whole output. Machines are in listing order and sourcefile is cut to its
// driver. Only player 1's control is kept. The input gains that control's buttons when it has any
// (pacman gets none), then a bits element. Rom and dipswitch elements are dropped.
TEST_F(MameDbTest, KeepsTheOwnedGamesWithTheirDriverControlsAndBits) {
  ASSERT_TRUE(Build());
  EXPECT_EQ(Database(), kDatabase);
  // The gaps of the bit list, each said once, in listing order, the unknown drivers at the end;
  // the game whose input set the driver lacks takes the driver's own set without a word.
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{
                                "Input introuvable : \"1942p\" pour le driver \"1942\"",
                                "Rom introuvable : \"pong\" pour le driver \"pong\"",
                                "Driver introuvable : \"pacman\"",
                            }));
  EXPECT_EQ(progress_.normalCursors, 3);
  // The names reported as added follow the database order exactly: mslug, pacman, sf2, ffight,
  // 1942, pong.
  EXPECT_EQ(progress_.AllAdded(),
            (std::vector<std::string>{"mslug", "pacman", "sf2", "ffight", "1942", "pong"}));
  ASSERT_FALSE(progress_.calls.empty());
  // The final report is complete whatever the pace before it, so a progress bar ends full.
  EXPECT_EQ(progress_.calls.back().done, progress_.calls.back().total);
  EXPECT_EQ(progress_.resets, 1);
}

// MAME takes a game's cfg port only when its tag, type, mask and defvalue match a field: the
// database carries all four from the bit list, which names only the games whose set is not
// their driver's.
TEST_F(MameDbTest, EachGameGetsTheFieldsOfItsSetOrOfItsDriversSet) {
  // dkong is listed as no game, so it takes the set named after its driver. dkongjr names that set
  // explicitly. radarscp has its own set, in which P1_BUTTON1 appears twice with different tags.
  // Both are kept in file order, so bit names may repeat.
  WriteWholeFile(files_.bitList, R"xml(<root>
	<driver name="dkong">
		<game name="radarscp" input="radarscp"/>
		<game name="dkongjr" input="dkong"/>
		<input name="dkong"><P1_BUTTON1 tag=":IN0" bit="16" defvalue="0"/></input>
		<input name="radarscp">
			<P1_BUTTON1 tag=":IN0" bit="16" defvalue="16"/>
			<P1_BUTTON1 tag=":IN2" bit="1" defvalue="1"/>
			<P2_BUTTON1 tag=":IN1" bit="16" defvalue="16"/>
		</input>
	</driver>
</root>)xml");
  // All three machines share one source file, hence one driver, dkong; each gets a rom so all are
  // owned.
  std::string listing = "<mame>\n";
  for (const char* name : {"dkong", "radarscp", "dkongjr"}) {
    listing += std::string("<machine name=\"") + name +
               "\" sourcefile=\"nintendo/dkong.cpp\"><description>" + name +
               "</description><input players=\"2\"><control type=\"joy\" buttons=\"1\"/>"
               "</input></machine>\n";
    Write(std::string(kRoms) + "\\" + name + ".zip", "");
  }
  WriteWholeFile(files_.listing, listing + "</mame>\n");
  ASSERT_TRUE(Build());
  // gtest evaluates the streamed text only when the expectation fails, so front() is reached only
  // when a message was shown.
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  MameDb db;
  ASSERT_TRUE(LoadMameDb(files_.database, db, boxes_, progress_));
  std::map<std::string, std::vector<MameDbBit>> bits;
  for (const MameDbGame& g : db.games) bits[g.name] = g.bits;
  // MameDbBit holds name, tag, bit and defvalue in that order; defvalue "0" and "16" are kept as
  // the bit list wrote them.
  const std::vector<MameDbBit> dkong = {{"P1_BUTTON1", ":IN0", "16", "0"}};
  EXPECT_EQ(bits["dkong"], dkong);
  EXPECT_EQ(bits["dkongjr"], dkong);
  EXPECT_EQ(bits["radarscp"], (std::vector<MameDbBit>{{"P1_BUTTON1", ":IN0", "16", "16"},
                                                      {"P1_BUTTON1", ":IN2", "1", "1"},
                                                      {"P2_BUTTON1", ":IN1", "16", "16"}}));
}

// Mame.db is UTF-8; the games read from it are in the code page, plain ASCII and other text
// alike, in every field.
TEST_F(MameDbTest, TheFieldsReadFromMameDbAreInTheCodePage) {
  // Written by hand as UTF-8 so that the reader alone is tested. The name, sourcefile, description
  // and a bit's tag hold multi-byte sequences, and an empty defvalue checks that empty attributes
  // survive.
  WriteWholeFile(files_.database,
                 "<?xml version=\"1.0\"?>\n<mame>\n"
                 "\t<machine name=\"caf\xC3\xA9\" sourcefile=\"s\xC3\xA9ga.cpp\">"
                 "<description>Caf\xC3\xA9 \xE2\x82\xAC 1</description>"
                 "<input players=\"2\" buttons=\"1\"><control type=\"joy\" ways=\"8\"/><bits>"
                 "<P1_BUTTON1 tag=\":IN\xC3\xA0\" bit=\"16\" defvalue=\"\"/>"
                 "</bits></input></machine>\n"
                 "\t<machine name=\"plain\" sourcefile=\"p.cpp\"><description>Plain</description>"
                 "<input players=\"1\" buttons=\"2\"/></machine>\n</mame>\n");
  MameDb db;
  ASSERT_TRUE(LoadMameDb(files_.database, db, boxes_, progress_));
  ASSERT_EQ(db.games.size(), 2u);
  std::map<std::string, MameDbGame> games;
  for (const MameDbGame& g : db.games) games[g.name] = g;
  // Each multi-byte sequence comes back as one code-page byte, so the name key is four bytes long.
  const MameDbGame& cafe = games["caf\xE9"];
  EXPECT_EQ(cafe.description, "Caf\xE9 \x80 1");
  // The reader takes sourcefile as written, extension included; cutting it to the driver happens
  // only in the build.
  EXPECT_EQ(cafe.driver, "s\xE9ga.cpp");
  // The joystick text is the control's type followed by its ways count and the word "ways".
  EXPECT_EQ(cafe.joystick, "joy 8 ways");
  EXPECT_EQ(cafe.bits, (std::vector<MameDbBit>{{"P1_BUTTON1", ":IN\xE0", "16", ""}}));
  const MameDbGame& plain = games["plain"];
  EXPECT_EQ(plain.description, "Plain");
  EXPECT_EQ(plain.driver, "p.cpp");
  // A machine with no control still gives buttons and players from its input's attributes.
  EXPECT_EQ(plain.buttons, "2");
  EXPECT_EQ(plain.players, "1");
}

// A bit list that lacks thousands of owned games' drivers asks for no thousands of clicks.
TEST_F(MameDbTest, TheDriversTheBitListLacksAreSaidOnceInOneMessage) {
  // Number of missing drivers and the single message expected for them.
  struct Case {
    int drivers;
    std::string said;
  } cases[] = {
      {1, "Driver introuvable : \"d0\""},
      {3, "Drivers introuvables (3) : \"d0\", \"d1\", \"d2\""},
      {25,
       "Drivers introuvables (25) : \"d0\", \"d1\", \"d2\", \"d3\", \"d4\", \"d5\", \"d6\", "
       "\"d7\", \"d8\", \"d9\", \"d10\", \"d11\", \"d12\", \"d13\", \"d14\", \"d15\", \"d16\", "
       "\"d17\", \"d18\", \"d19\" et 5 autres"},
  };
  // SetUp rewrites the fixture files and boxes_ is emptied, so each case counts only its own
  // messages.
  for (const Case& c : cases) {
    SetUp();
    boxes_ = ScriptedMessageBoxes();
    // Two games of each driver, and one of a driver the list has.
    std::string listing = "<mame>\n";
    // 2*drivers+1 games: pairs share driver d0, d1 and so on, and the last game uses cps1. For 3
    // drivers: g0 and g1 use d0, g4 and g5 use d2, and g6 uses cps1.
    for (int g = 0; g < 2 * c.drivers + 1; ++g) {
      const std::string name = "g" + std::to_string(g);
      const std::string driver = g == 2 * c.drivers ? "cps1" : "d" + std::to_string(g / 2);
      listing += "<machine name=\"" + name + "\" sourcefile=\"x/" + driver +
                 ".cpp\"><description>" + name + "</description></machine>\n";
      Write(std::string(kRoms) + "\\" + name + ".zip", "");
    }
    WriteWholeFile(files_.listing, listing + "</mame>\n");
    ASSERT_TRUE(Build()) << c.drivers;
    // One message per build. One driver gives the singular form. More give the plural with the
    // count and at most twenty names, then "et N autres": for 25, d0 to d19 and 5 others.
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{c.said})) << c.drivers;
    // A game whose driver is missing is still written, only without bits.
    EXPECT_NE(Database().find("<machine name=\"g1\""), std::string::npos) << c.drivers;
  }
}

TEST_F(MameDbTest, AnOlderListingGivesTheSameGames) {
  // Before the folders: plain source file names, buttons on the input, none on the controls.
  std::string old = kListing;
  // The neogeo.c entry changes both neogeo and mslug. The coins="3" input and the player 1
  // six-button control are sf2's alone, so only sf2's buttons move from the control to the input.
  for (auto [from, to] : std::map<std::string, std::string>{
           {"neogeo/neogeo.cpp", "neogeo.c"},
           {"pacman/pacman.cpp", "pacman.c"},
           {"capcom/cps1.cpp", "cps1.c"},
           {"capcom/1942.cpp", "1942.c"},
           {"atari/pong.cpp", "pong.c"},
           {"src/devices/cpu/z80/z80.cpp", "z80.c"},
           {"players=\"2\" coins=\"3\">", "players=\"2\" buttons=\"6\" coins=\"3\">"},
           {"player=\"1\" buttons=\"6\"", "player=\"1\""}}) {
    // Replaces every occurrence, searching again from the start each time. No replacement text
    // contains its own search text, so the loop ends.
    for (size_t at; (at = old.find(from)) != std::string::npos;) old.replace(at, from.size(), to);
  }
  // Both builds go through LoadMameDb, so the games are compared in the form readers see rather
  // than as raw XML.
  WriteWholeFile(files_.listing, old);
  ASSERT_TRUE(Build());
  MameDb fromOld, fromCurrent;
  ASSERT_TRUE(LoadMameDb(files_.database, fromOld, boxes_, progress_));
  WriteWholeFile(files_.listing, kListing);
  ASSERT_TRUE(Build());
  ASSERT_TRUE(LoadMameDb(files_.database, fromCurrent, boxes_, progress_));
  ASSERT_EQ(fromOld.games.size(), 6u);
  for (size_t i = 0; i < fromOld.games.size(); ++i) {
    // Pairs are taken by index, so the two builds must also give the games in the same order.
    const MameDbGame &a = fromOld.games[i], &b = fromCurrent.games[i];
    EXPECT_EQ(std::tie(a.name, a.driver, a.description, a.buttons, a.joystick, a.bits),
              std::tie(b.name, b.driver, b.description, b.buttons, b.joystick, b.bits))
        << a.name;
  }
  // Index 2 is sf2 after mslug and pacman; its six buttons now come from the input element.
  EXPECT_EQ(fromOld.games[2].buttons, "6");  // sf2, from the input this time
}

TEST_F(MameDbTest, ReadsTheListingThroughAnyChunkSize) {
  ASSERT_TRUE(Build());
  const std::string whole = Database();
  // Small chunks split tags, attribute values, references and multi-byte text across reads; each
  // build must still write the same bytes as the default build.
  for (size_t chunk : {1, 2, 3, 7, 64, 1000}) {
    // The previous output is removed first, so a build that writes nothing cannot pass by leaving
    // the earlier file in place.
    DeleteFileAt(files_.database);
    MameDbBuildOptions options;
    options.chunkSize = chunk;
    ASSERT_TRUE(Build(options)) << chunk;
    EXPECT_EQ(Database(), whole) << chunk;
  }
}

TEST_F(MameDbTest, ReportsProgressAtItsOwnPaceWhateverTheNumberOfGames) {
  // Many owned games: each reading of the clock moves it on by `step`.
  std::string listing = "<mame>\n";
  // 400 owned games of one driver; with the bit list emptied just below, that driver is missing
  // and a single message is shown per build.
  for (int i = 0; i < 400; ++i) {
    std::string name = "g" + std::to_string(i);
    listing += "<machine name=\"" + name + "\" sourcefile=\"d/pong.cpp\"><description>" + name +
               "</description></machine>\n";
    Write(std::string(kRoms) + "\\" + name + ".zip", "");
  }
  WriteWholeFile(files_.listing, listing + "</mame>\n");
  WriteWholeFile(files_.bitList, "<root/>");
  // Pairs of clock step in ms and the most reports allowed. For example, if the clock were read
  // once per game, a 10 ms step would reach 50 ms every fifth game: 400/5 = 80 reports plus the
  // final one, 81. A zero step allows only the final report.
  for (auto [step, most] : std::vector<std::pair<int, size_t>>{{0, 1}, {10, 81}, {60, 401}}) {
    // A fresh recorder and message record per case; the clock is made after the reset, so each
    // case starts its time at the epoch.
    progress_ = RecordedProgress();
    boxes_ = ScriptedMessageBoxes();
    MameDbBuildOptions options;
    options.clock = progress_.Clock(std::chrono::milliseconds(step));
    ASSERT_TRUE(Build(options));
    // One report per 50 ms of the clock at most, the last one at the end, nothing lost.
    EXPECT_LE(progress_.calls.size(), most) << step;
    // Half the allowed count at least, so reports are not merged far beyond the pace; for step 0
    // the bound is 0.
    EXPECT_GE(progress_.calls.size(), most / 2) << step;
    EXPECT_EQ(progress_.AllAdded().size(), 400u) << step;
    // The last game reported is the last one in the listing, so the tail is not lost after the
    // final pace check.
    EXPECT_EQ(progress_.AllAdded().back(), "g399");
    EXPECT_TRUE(std::is_sorted(progress_.calls.begin(), progress_.calls.end(),
                               [](auto& a, auto& b) { return a.done < b.done; }));
    EXPECT_EQ(progress_.calls.back().done, progress_.calls.back().total);
    DeleteFileAt(files_.database);
  }
}

// The processing error, then the listing and what is wrong with it.
const char kListingError[] = "Erreur lors du traitement de \rC:\\S\\Mame.db\rC:\\S\\MameDB.xml";

TEST_F(MameDbTest, ABrokenListingWritesNoDatabase) {
  // Removing "]>" leaves the document type's internal subset open until the end of the file.
  std::string noDoctypeEnd = kListing;
  noDoctypeEnd.erase(noDoctypeEnd.find("]>"), 2);
  // The listing from its root element on, without XML declaration or document type; it is used at
  // the end as the accepted case.
  std::string body = std::string(kListing).substr(std::string(kListing).find("<mame "));
  struct Case {
    const char* what;
    // The binary case gives its length of 16 because the literal holds NUL bytes and would
    // otherwise stop at the first one. The last case is sf2, which is owned, with an unquoted
    // attribute value.
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not XML", "Ceci n'est pas une liste.\n"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"a document type without its end", noDoctypeEnd},
      {"text after the document", std::string(kListing) + "trailing text"},
      {"a second document element", std::string(kListing) + "<mame/>"},
      {"tags that do not nest", "<mame><machine name=\"sf2\"><input></machine></input></mame>"},
      {"an owned game that is no XML", "<mame><machine name=\"sf2\" a=1></machine></mame>"},
  };
  for (const Case& c : cases) {
    boxes_ = ScriptedMessageBoxes();
    WriteWholeFile(files_.listing, c.text);
    EXPECT_FALSE(Build()) << c.what;
    EXPECT_FALSE(FileExists(files_.database)) << c.what;
    ASSERT_FALSE(boxes_.shown.empty()) << c.what;
    // rfind at position 0 is a starts-with test: the message opens with the processing error
    // naming Mame.db and the listing.
    EXPECT_EQ(boxes_.shown.back().text.rfind(kListingError, 0), 0u) << c.what;
    // More than four characters must follow the prefix, so the message also says what is wrong.
    EXPECT_GT(boxes_.shown.back().text.size(), std::string(kListingError).size() + 4) << c.what;
    EXPECT_EQ(boxes_.shown.back().kind, MsgKind::Error);
  }
  // A listing without a document type declaration is fine.
  boxes_ = ScriptedMessageBoxes();
  WriteWholeFile(files_.listing, body);
  EXPECT_TRUE(Build());
  EXPECT_EQ(Database(), kDatabase);
}

TEST_F(MameDbTest, AListingCutAnywhereIsRefused) {
  const std::string listing = kListing;
  // The position just past "</mame>", which is seven characters long.
  const size_t end = listing.rfind("</mame>") + 7;
  // Every fifth byte count from 0 stays below end, so the closing tag is always incomplete. The
  // cuts land in the declaration, the document type, tags, attributes and text, and each must be
  // refused with no database.
  for (size_t length = 0; length < end; length += 5) {
    boxes_ = ScriptedMessageBoxes();
    WriteWholeFile(files_.listing, listing.substr(0, length));
    EXPECT_FALSE(Build()) << length;
    EXPECT_FALSE(FileExists(files_.database)) << length;
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown.back().text.rfind(kListingError, 0), 0u) << length;
  }
}

// Each case spoils one file after SetUp has restored all of them.
TEST_F(MameDbTest, MissingFilesSayWhichAndBuildNothing) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::string message;
  } cases[] = {
      {"no bit list", [&] { DeleteFileAt(files_.bitList); },
       "Impossible de charger le fichier \rC:\\S\\bitlist.xml"},
      {"no listing", [&] { DeleteFileAt(files_.listing); },
       "Impossible de charger le fichier \rC:\\S\\MameDB.xml"},
      {"a malformed bit list", [&] { WriteWholeFile(files_.bitList, "<root><driver></root>"); },
       "Impossible de charger le fichier \rC:\\S\\bitlist.xml"},
  };
  for (const Case& c : cases) {
    SetUp();
    boxes_ = ScriptedMessageBoxes();
    c.spoil();
    EXPECT_FALSE(Build()) << c.what;
    // Exactly one message, and it starts with the path of the file concerned. A malformed bit list
    // is reported like a missing one, and compared by prefix only.
    ASSERT_EQ(boxes_.shown.size(), 1u) << c.what;
    EXPECT_EQ(boxes_.shown[0].text.substr(0, c.message.size()), c.message) << c.what;
    EXPECT_FALSE(FileExists(files_.database)) << c.what;
  }
}

// Faults in a game the box owns stop the build, naming the listing's line and what is wrong;
// the games jumped over are not read.
TEST_F(MameDbTest, AMalformedOwnedGameSaysWhatAndWhereAndWritesNoDatabase) {
  // @G: in galaxian, which the box does not own; @D and @I: in sf2's description and input.
  const std::string listing =
      "<?xml version=\"1.0\"?>\n"
      "<mame build=\"0.251\">\n"
      "\t<machine name=\"galaxian\" sourcefile=\"galaxian/galaxian.cpp\">@G</machine>\n"
      "\t<machine name=\"sf2\" sourcefile=\"capcom/cps1.cpp\">\n"
      "\t\t<description>Street Fighter II@D</description>\n"
      "\t\t<input players=\"2\"@I><control type=\"joy\" buttons=\"6\" ways=\"8\"/></input>\n"
      "\t</machine>\n"
      "</mame>\n";
  // nested holds 17 a elements inside one another, one past the 16 levels the message names. deep
  // opens 100000 and closes none, so the depth error must come before the end of the file.
  std::string nested, deep;
  for (int i = 0; i < 17; ++i) nested = "<a>" + nested + "</a>";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  struct Case {
    const char* what;
    char where;
    std::string bytes;
    int line;  // 0: built
    std::string reason;
  } cases[] = {
      {"invalid UTF-8", 'D', "\xFF", 5, Ansi("caractère invalide")},
      {"a Latin-1 byte", 'D', " caf\xE9", 5, Ansi("caractère invalide")},
      {"an overlong form", 'D', "\xC0\xAF", 5, Ansi("caractère invalide")},
      {"a surrogate", 'D', "\xED\xA0\x80", 5, Ansi("caractère invalide")},
      {"a control character", 'D', "\x01", 5, Ansi("caractère invalide")},
      {"a reference to a control character", 'D', "&#1;", 5, Ansi("référence invalide « &#1; »")},
      {"in hexadecimal", 'D', "&#x1F;", 5, Ansi("référence invalide « &#x1F; »")},
      {"an entity XML does not know", 'D', "&eacute;", 5, Ansi("référence invalide")},
      {"a duplicate attribute", 'I', " players=\"3\"", 6, Ansi("attribut « players » en double")},
      {"a reference in a value", 'I', " coins=\"&#2;\"", 6, Ansi("référence invalide « &#2; »")},
      // Past whole runs of blanks and of accented letters, read many bytes at a time.
      {"a control character among blanks", 'D', std::string(20, '\t') + "\x0B", 5,
       Ansi("caractère invalide (octet 11)")},
      {"a lone continuation byte after accents", 'D',
       " \xC3\xA9t\xC3\xA9 \xC3\xA0 Caf\xC3\xA9s \x80", 5, Ansi("caractère invalide (octet 128)")},
      {"elements nested too deep", 'D', nested, 5, Ansi("imbriqués sur plus de 16 niveaux")},
      {"a hundred thousand open elements", 'D', deep, 5, Ansi("sur plus de 16 niveaux")},
      {"tags that do not nest", 'I', "><x", 6, Ansi("XML mal formé")},
      {"a game not owned is not read", 'G', "\xFF&#1;" + deep, 0, ""},
  };
  for (const Case& c : cases) {
    boxes_ = ScriptedMessageBoxes();
    std::string text = listing;
    // Each marker takes the case's bytes at its own place and nothing elsewhere, so every case
    // holds exactly one fault.
    for (char w : {'G', 'D', 'I'}) {
      size_t at = text.find(std::string("@") + w);
      text.replace(at, 2, w == c.where ? c.bytes : "");
    }
    WriteWholeFile(files_.listing, text);
    // Removes the previous case's output, so the file check reflects this build alone.
    if (FileExists(files_.database)) DeleteFileAt(files_.database);
    bool built = Build();
    EXPECT_EQ(built, c.line == 0) << c.what;
    EXPECT_EQ(FileExists(files_.database), c.line == 0) << c.what;
    // The galaxian case: bad bytes and deep nesting in a game the box does not own must go unread,
    // and the build must succeed silently.
    if (c.line == 0) {
      EXPECT_TRUE(boxes_.shown.empty()) << c.what << ": " << boxes_.Texts().front();
      continue;
    }
    ASSERT_EQ(boxes_.shown.size(), 1u) << c.what;
    const std::string& shown = boxes_.shown[0].text;
    // Expected start: the processing error, ", ligne " with the line, then " : " before the
    // reason.
    const std::string where = kListingError + std::string(", ligne ") + std::to_string(c.line);
    EXPECT_EQ(shown.rfind(where + " : ", 0), 0u) << c.what << ": " << shown;
    EXPECT_NE(shown.find(c.reason), std::string::npos) << c.what << ": " << shown;
  }
}

// A box without its roms folder owns nothing: its database is built, empty, without a word.
TEST_F(MameDbTest, NoRomsFolderGivesAnEmptyDatabase) {
  // With the roms folder gone on the host, no machine is owned; the listing is still read in full.
  std::filesystem::remove_all(HostPath(kRoms));
  ASSERT_TRUE(Build());
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().front();
  // The root keeps the listing's attributes and becomes an empty, self-closing element.
  EXPECT_EQ(Database(),
            "<?xml version=\"1.0\"?>\n<mame build=\"0.251 (unknown)\" debug=\"no\" "
            "mameconfig=\"10\" />\n");
}

// A Mame.db that cannot be written says why, as every other write does.
TEST_F(MameDbTest, AMameDbThatCannotBeWrittenSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::string reason;
  } cases[] = {
      {"a folder in the way", [&] { ForceDirectories(files_.database); }, Ansi("c'est un dossier")},
      {"a read-only file",
       [&] {
         WriteWholeFile(files_.database, "old");
         // Leaves Mame.db readable but not writable by its owner, so the write must fail.
         std::filesystem::permissions(HostPath(files_.database),
                                      std::filesystem::perms::owner_read);
       },
       Ansi("lecture seule")},
  };
  for (const Case& c : cases) {
    SetUp();
    boxes_ = ScriptedMessageBoxes();
    c.spoil();
    EXPECT_FALSE(Build()) << c.what;
    // The bit list's two gaps met on the way, then the error; the missing driver is said only
    // once a Mame.db is written.
    ASSERT_EQ(boxes_.Texts().size(), 3u) << c.what;
    for (const std::string& text : boxes_.Texts())
      EXPECT_EQ(text.find("Driver"), std::string::npos) << text;
    const std::string& shown = boxes_.shown.back().text;
    EXPECT_EQ(shown.rfind("Erreur lors du traitement de \rC:\\S\\Mame.db\r", 0), 0u) << shown;
    EXPECT_NE(shown.find(c.reason), std::string::npos) << c.what << ": " << shown;
    // Removes the folder or the read-only file, so the next case's SetUp starts with no Mame.db in
    // the way.
    std::filesystem::remove_all(HostPath(files_.database));
  }
}

TEST_F(MameDbTest, TheRomsListTakesEveryFileOfEveryFolder) {
  // A big collection, sorted into folders, files of any case and extension.
  std::filesystem::remove_all(HostPath(kRoms));
  // 100 folders of 100 files each, named GAME0 to GAME9999 with an upper-case ZIP extension.
  for (int d = 0; d < 100; ++d)
    for (int f = 0; f < 100; ++f)
      testing::TempDrives::WriteHostFile(HostPath("C:\\box") + "/roms/set" + std::to_string(d) +
                                             "/GAME" + std::to_string(d * 100 + f) + ".ZIP",
                                         "");
  // Names come back lower-case, without extension, and with folders flattened. 10000 entries means
  // no name was lost or merged.
  std::unordered_set<std::string> roms = MameRomsList(kRoms);
  EXPECT_EQ(roms.size(), 10000u);
  EXPECT_EQ(roms.count("game0"), 1u);
  EXPECT_EQ(roms.count("game9999"), 1u);
}

// --- Reading the database and the dialog ----------------------------------------------------

std::string Game(const std::string& name, const std::string& driver, const std::string& description,
                 const std::string& input, const std::string& control = "") {
  // One Mame.db machine with one control and one P1_BUTTON1 bit of 16. The input and control
  // attribute texts are spliced in as given, so an empty control gives a control element with no
  // attributes.
  return "<machine name=\"" + name + "\" sourcefile=\"" + driver + "\"><description>" +
         description + "</description><input " + input + "><control " + control +
         "/><bits><P1_BUTTON1 bit=\"16\"/></bits></input></machine>\n";
}

// dialog_ is built from files_ and boxes_, which belong to the base fixture and are therefore
// constructed first.
class MameDbDialogTest : public MameDbTest {
 protected:
  // 16 games for the dialog tests. dino's driver is upper-case "CPS1", its buttons are "x" and its
  // control a dial. kof98's control has no type and pacman has no buttons attribute. The ten
  // galaxian descriptions count down, so name order is the reverse of file order.
  void WriteDatabase() {
    std::string db = "<?xml version=\"1.0\"?>\n<mame>\n";
    db += Game("sf2", "cps1", "Street Fighter II", "buttons=\"6\"", "type=\"joy\" ways=\"8\"");
    db += Game("pacman", "pacman", "Pac-Man", "players=\"2\"", "type=\"joy\" ways=\"4\"");
    db += Game("ffight", "cps1", "final Fight", "buttons=\"3\"", "type=\"joy\"");
    db += Game("mslug", "neogeo", "Metal Slug", "buttons=\"10\"", "type=\"joy\" ways=\"8\"");
    db += Game("dino", "CPS1", "Cadillacs", "buttons=\"x\"", "type=\"dial\"");
    db += Game("kof98", "neogeo", "King of Fighters", "buttons=\"9\"", "");
    for (int i = 0; i < 10; ++i)
      db += Game("gal" + std::to_string(i), "galaxian", "Galaxian " + std::to_string(9 - i),
                 "buttons=\"1\"");
    WriteWholeFile(files_.database, db + "</mame>\n");
  }
  // rows() gives game indexes in display order; each is mapped to that column's text.
  std::vector<std::string> Column(GameColumn column) {
    std::vector<std::string> texts;
    for (int row : dialog_.rows())
      texts.push_back(GameColumnText(dialog_.db().games[static_cast<size_t>(row)], column));
    return texts;
  }
  std::vector<std::string> DriverNames() {
    std::vector<std::string> names;
    for (const MameDbDriver& d : dialog_.db().drivers) names.push_back(d.name);
    return names;
  }
  AddSystemMame dialog_{files_, boxes_};
};

// Drivers are ordered by game count, most first: galaxian has 10 and cps1 has 3, since dino's
// "CPS1" joins it. neogeo has 2 and pacman 1.
TEST_F(MameDbDialogTest, TheTreeHasTheDriversWithMostGamesFirstAndTheirGamesByName) {
  WriteDatabase();
  ASSERT_TRUE(dialog_.NeedsLoad());
  // False here because a load without a build does not close the dialog; after a closing build it
  // returns true.
  EXPECT_FALSE(dialog_.LoadTick());
  EXPECT_FALSE(dialog_.NeedsLoad());
  EXPECT_FALSE(dialog_.memoVisible());
  EXPECT_EQ(DriverNames(), (std::vector<std::string>{"galaxian", "cps1", "neogeo", "pacman"}));
  const MameDbDriver& cps1 = dialog_.db().drivers[1];
  std::vector<std::string> games;
  for (int g : cps1.games) games.push_back(dialog_.db().games[static_cast<size_t>(g)].description);
  // Case-insensitive order: by bytes, "final Fight" would come after "Street Fighter II" because
  // lower-case letters sort after upper-case ones.
  EXPECT_EQ(games, (std::vector<std::string>{"Cadillacs", "final Fight", "Street Fighter II"}));
  EXPECT_EQ(dialog_.db().drivers[0].games.size(), 10u);
  // The list as read, each with the game count of its driver and its colour.
  EXPECT_EQ(Column(GameColumn::Rom)[0], "sf2");
  // A joy control with no ways gives "joy 0 ways", a dial gives its type alone, and a control with
  // no type gives empty text.
  EXPECT_EQ(Column(GameColumn::Joystick),
            (std::vector<std::string>{"joy 8 ways", "joy 4 ways", "joy 0 ways", "joy 8 ways",
                                      "dial", "", "", "", "", "", "", "", "", "", "", ""}));
  // pacman, whose input has no buttons attribute, shows "0".
  EXPECT_EQ(Column(GameColumn::Buttons)[1], "0");
  EXPECT_EQ(dialog_.db().games[1].players, "2");
  // A bit with no tag or defvalue reads them as empty strings.
  EXPECT_EQ(dialog_.db().games[0].bits, (std::vector<MameDbBit>{{"P1_BUTTON1", "", "16", ""}}));
  std::vector<GameColor> colors;
  // Rows 0, 1, 3 and 6 are sf2, pacman, mslug and gal0. Here the three-game cps1 and two-game
  // neogeo are olive, the one-game pacman maroon, and the ten-game galaxian dark green.
  for (int row : {0, 1, 3, 6}) colors.push_back(dialog_.RowColor(row));
  EXPECT_EQ(colors, (std::vector<GameColor>{GameColor::Olive, GameColor::Maroon, GameColor::Olive,
                                            GameColor::DarkGreen}));
  EXPECT_EQ(RgbOf(GameColor::DarkGreen), 0x004F00u);
}

TEST_F(MameDbDialogTest, TheListSortsByTheColumnClickedButtonsAsNumbers) {
  WriteDatabase();
  dialog_.LoadTick();
  dialog_.ColumnClicked(GameColumn::Game);
  EXPECT_EQ(Column(GameColumn::Game)[0], "Cadillacs");
  // Buttons sort as numbers in a stable sort that starts from the description order just set.
  dialog_.ColumnClicked(GameColumn::Buttons);
  std::vector<std::string> buttons = Column(GameColumn::Buttons);
  // "x" counts as 0; 10 comes after 9; equal counts keep the order of the column before.
  EXPECT_EQ(std::vector<std::string>(buttons.begin(), buttons.begin() + 2),
            (std::vector<std::string>{"x", "0"}));
  EXPECT_EQ(std::vector<std::string>(buttons.end() - 4, buttons.end()),
            (std::vector<std::string>{"3", "6", "9", "10"}));
  std::vector<std::string> names = Column(GameColumn::Game);
  // The ten one-button galaxian games fill rows 2 to 11 in description order, Galaxian 0 first.
  EXPECT_EQ(names[2], "Galaxian 0");
  EXPECT_EQ(names[11], "Galaxian 9");
}

TEST_F(MameDbDialogTest, OnlyDriversAreSelectedAndOnlyInAddMode) {
  WriteDatabase();
  dialog_.Show(AddSystemMame::Mode::Add);
  dialog_.LoadTick();
  // With no selection nothing can be added, and the click asks nothing.
  EXPECT_FALSE(dialog_.CanAdd());
  EXPECT_FALSE(dialog_.AddClicked());
  EXPECT_TRUE(boxes_.shown.empty());
  // Selecting a game under neogeo selects its driver node.
  dialog_.NodeSelected(2, 1);  // a game of neogeo: neogeo
  EXPECT_EQ(dialog_.selectedDriver(), 2);
  dialog_.NodeExpanded(3, true);
  EXPECT_EQ(dialog_.selectedDriver(), 3);
  EXPECT_TRUE(dialog_.Expanded(3));
  dialog_.NodeExpanded(3, false);
  EXPECT_FALSE(dialog_.Expanded(3));
  // Row 4 is dino, whose driver "CPS1" matches node cps1 regardless of case; clicking it selects
  // and expands that node.
  dialog_.RowClicked(4);  // dino, of "CPS1": the node cps1
  EXPECT_EQ(dialog_.selectedDriver(), 1);
  EXPECT_TRUE(dialog_.Expanded(1));
  ASSERT_TRUE(dialog_.CanAdd());
  // The first confirmation is refused and the second accepted, in that order.
  boxes_.Queue(MsgAnswer::No);
  boxes_.Queue(MsgAnswer::Yes);
  EXPECT_FALSE(dialog_.AddClicked());
  EXPECT_EQ(dialog_.chosenDriver(), "");
  EXPECT_TRUE(dialog_.AddClicked());
  // The chosen name is the node's, "cps1", not dino's upper-case spelling.
  EXPECT_EQ(dialog_.chosenDriver(), "cps1");
  EXPECT_EQ(boxes_.shown[0].text, Ansi("Etes-vous sûr de vouloir ajouter \"cps1\" ?"));
  EXPECT_EQ(boxes_.shown[0].buttons, MsgButtons::YesNo);
  // Shown again to build, the same selection adds nothing.
  dialog_.Show(AddSystemMame::Mode::Build);
  EXPECT_FALSE(dialog_.CanAdd());
  EXPECT_EQ(dialog_.chosenDriver(), "");
}

TEST_F(MameDbDialogTest, ABuildThatClosesByItselfLeavesTheListsForTheNextShowing) {
  // With this rom, pacman is owned through both its bare name and its zip; six games are built.
  Write(std::string(kRoms) + "\\pacman.zip", "");
  dialog_.Show(AddSystemMame::Mode::BuildAndClose);
  EXPECT_EQ(dialog_.Caption(), Ansi("Construction de la base de donnée"));
  std::vector<std::string> memoSeen;
  // Keeps the last memo seen while it is visible, which here is the two waiting lines only.
  dialog_.changed = [&] {
    if (dialog_.memoVisible()) memoSeen = dialog_.memo();
  };
  int repaints = 0;
  dialog_.progressChanged = [&] { ++repaints; };
  ASSERT_TRUE(dialog_.NeedsLoad());
  EXPECT_TRUE(dialog_.LoadTick());  // built, then closes
  EXPECT_TRUE(FileExists(files_.database));
  EXPECT_EQ(memoSeen, (std::vector<std::string>{Ansi("Reconstruction de la base de donnée Mame."),
                                                "Merci de patienter"}));
  // After the build the memo also lists each added game prefixed with "+", the first being mslug.
  EXPECT_EQ(dialog_.memo()[2], "+mslug");
  EXPECT_FALSE(dialog_.memoVisible());
  EXPECT_GE(repaints, 2);
  EXPECT_EQ(dialog_.barPosition(), 0);
  // After a build that closes, the games are released and a load is needed again.
  EXPECT_TRUE(dialog_.NeedsLoad());
  EXPECT_TRUE(dialog_.db().games.empty());

  // The add button then shows the same dialog: it reads what was built, without a build.
  DeleteFileAt(files_.listing);
  dialog_.Show(AddSystemMame::Mode::Add);
  EXPECT_EQ(dialog_.Caption(), Ansi("Ajouter un système"));
  memoSeen.clear();
  EXPECT_FALSE(dialog_.LoadTick());
  EXPECT_TRUE(memoSeen.empty());
  EXPECT_EQ(dialog_.db().games.size(), 6u);
  EXPECT_FALSE(dialog_.NeedsLoad());
}

TEST_F(MameDbDialogTest, AFailedBuildOrLoadSaysWhyOnceAndLeavesTheListsEmpty) {
  // No Mame.db exists and the listing is gone, so the load fails on the listing.
  DeleteFileAt(files_.listing);
  EXPECT_FALSE(dialog_.LoadTick());
  EXPECT_EQ(boxes_.Texts(),
            (std::vector<std::string>{"Impossible de charger le fichier \rC:\\S\\MameDB.xml"}));
  // Still reports a load needed after the failure.
  EXPECT_TRUE(dialog_.NeedsLoad());

  boxes_ = ScriptedMessageBoxes();
  // A Mame.db with a machine left open: the reader fails with the processing error and no further
  // reason.
  WriteWholeFile(files_.database, "<mame><machine name=\"sf2\"></mame>");
  EXPECT_FALSE(dialog_.LoadTick());
  EXPECT_EQ(boxes_.Texts(),
            (std::vector<std::string>{"Erreur lors du traitement de \rC:\\S\\Mame.db"}));
  EXPECT_TRUE(dialog_.db().games.empty());
  EXPECT_TRUE(dialog_.NeedsLoad());

  boxes_ = ScriptedMessageBoxes();
  MameDb db;
  // A missing database file reports the load failure with its path.
  EXPECT_FALSE(LoadMameDb("C:\\S\\none.db", db, boxes_, progress_));
  EXPECT_EQ(boxes_.Texts(),
            (std::vector<std::string>{"Impossible de charger le fichier \rC:\\S\\none.db"}));
}

}  // namespace
}  // namespace stickwell
