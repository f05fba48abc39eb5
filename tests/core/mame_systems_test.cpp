/*
 * Tests adding and deleting user MAME systems, removing the game database and running MAME's XML
 * listing. The fixture puts a sample box and an installed program on temporary drives, reads the
 * built-in systems from the program's Mame.ini, and hands the same list, built-in count, system
 * files, scripted message boxes and backups to each call before reading the files back.
 * FakeLauncher replaces process starting: it records each request, writes its script's output and
 * error text into the request's files, and answers Finished, ExitCode and Crashed from that
 * script. The listing tests therefore end MAME by setting script.finished between TimerTick calls.
 * The launcher's running count shows whether a started process object still exists.
 */
#include "core/mame_systems.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <pugixml.hpp>

#include "common/ansi.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/program_settings.h"
#include "core/mame_tab.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// Windows-style paths that TempDrives maps onto host folders; the listing-command test rewrites or
// deletes kMameExe in each case, and deletes edit and back up kCtrlr.
const char kMameExe[] = "D:\\DEVUDED\\Emulators\\MAME\\Mame.exe";
const char kListing[] = "C:\\S\\StickwellSettings\\MameDB.xml";
const char kCtrlr[] = "D:\\DEVUDED\\Emulators\\MAME\\ctrlr\\Stickwell.cfg";

// Starts nothing: each start records its request and writes what the script says the program
// prints; the program ends when the test says so.
class FakeLauncher : public ProcessLauncher {
 public:
  // What every process started afterwards reports; Start writes output and errors into the
  // request's files at once, and finished stays false until a test sets it, so a started process
  // keeps running.
  struct Script {
    std::string output, errors;
    int exitCode = 0;
    bool crashed = false;
    bool finished = false;
  };
  class Process : public RunningProcess {
   public:
    // The counter goes up here and down in the destructor, so running returns to 0 only once every
    // returned process has been destroyed; the reference means the launcher must outlive each
    // Process.
    explicit Process(FakeLauncher& l) : l_(l) { ++l_.running; }
    ~Process() override { --l_.running; }
    // Each call reads the launcher's current script rather than one captured at start, so setting
    // script.finished, exitCode or crashed later changes a process that is already running.
    bool Finished() override { return l_.script.finished; }
    int ExitCode() const override { return l_.script.exitCode; }
    bool Crashed() const override { return l_.script.crashed; }

   private:
    FakeLauncher& l_;
  };

  std::unique_ptr<RunningProcess> Start(const ProcessRequest& request) override {
    // A set startError throws before the request is recorded or any file written, so requests
    // stays empty after a failed start.
    if (!startError.empty()) throw ProcessError(startError);
    requests.push_back(request);
    TempDrives::WriteHostFile(request.outputFile, script.output);
    TempDrives::WriteHostFile(request.errorFile, script.errors);
    return std::make_unique<Process>(*this);
  }
  std::string FindProgram(const std::string& name) override {
    // Only "wine" can be found, and only when the wine field is non-empty; any other name, or an
    // empty field, gives an empty result.
    return name == "wine" ? wine : std::string();
  }

  Script script;
  std::string wine;
  std::string startError;
  std::vector<ProcessRequest> requests;
  int running = 0;
};

class MameSystemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sample box goes to drive D and the program to C, with NovoPath naming the box root;
    // builtIn_ is the size of the list read from Mame.ini, so it is the index the first added
    // system gets (7 in the first test).
    box_ = drives_.CopySampleBox('d');
    paths_ = ProgramPaths::FromProgramFile(
        drives_.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\n"));
    files_ = MameSystemFiles::In(paths_, box_);
    systems_ = ReadSystemList(mameIni_);
    builtIn_ = static_cast<int>(systems_.size());
  }
  static std::string Host(const std::string& path) { return HostPath(path); }
  // Raw text, for comparing the whole profile byte for byte.
  std::string Perso() { return ReadWholeFile(files_.mamePerso); }
  std::string PersoValue(const std::string& section, const std::string& key) {
    ClearIniCache();
    return IniFile(files_.mamePerso).ReadString(section, key, "<none>");
  }
  std::vector<std::string> Sections() {
    std::vector<std::string> s;
    for (const SystemEntry& e : systems_) s.push_back(e.section);
    return s;
  }
  void Add(const std::string& driver) {
    // A failed add stops only this helper, as ASSERT returns from the function it is in; the
    // driver is printed with the failure.
    ASSERT_GE(AddMameSystem(systems_, builtIn_, driver, files_, boxes_), 0) << driver;
  }
  bool Delete(int index) {
    // The name is derived from the section with the box "DEVUDED", the form the controller file's
    // system elements use; index must be in range, since systems_ is indexed before the call.
    return DeleteMameSystem(
        systems_, builtIn_, index,
        MameSystemNameOf(systems_[static_cast<size_t>(index)].section, "DEVUDED"), files_, boxes_,
        backups_);
  }
  // The names of the controller file's system elements, in order.
  std::vector<std::string> CtrlrSystems() {
    pugi::xml_document doc;
    LoadMameCfgDocument(kCtrlr, doc);
    std::vector<std::string> names;
    for (pugi::xml_node s : doc.child("mameconfig").children("system"))
      names.push_back(s.attribute("name").value());
    return names;
  }
  void AddCtrlrSystems(const std::vector<std::string>& names) {
    std::string cfg = ReadWholeFile(kCtrlr);
    std::string add;
    // Elements are appended just before the closing mameconfig tag, so a name may appear more than
    // once; each KEYCODE suffix is the length add had before that element, 0 for the first, so
    // same-named elements differ in content.
    for (const std::string& n : names)
      add += "\t<system name=\"" + n + "\"><input><port type=\"P1_BUTTON1\"><newseq " +
             "type=\"standard\">KEYCODE_" + std::to_string(add.size()) +
             "</newseq></port></input></system>\n";
    // The file must hold "</mameconfig>": find would otherwise give npos and insert would throw
    // std::out_of_range.
    cfg.insert(cfg.find("</mameconfig>"), add);
    WriteWholeFile(kCtrlr, cfg);
  }

  TempDrives drives_;
  std::string box_;
  ProgramPaths paths_;
  MameSystemFiles files_;
  ScriptedMessageBoxes boxes_;
  // Backups copy files from under the box root into the save folder with the same relative path,
  // as the deletion test checks with the controller file's copy.
  Backups backups_{"D:\\DEVUDED\\", "C:\\S\\StickwellSettings\\save\\", boxes_};
  // The program's system profile; ReadSystemList takes the built-in systems from it.
  TargetProfile mameIni_{"C:\\S\\StickwellSettings\\Mame.ini"};
  std::vector<SystemEntry> systems_;
  int builtIn_ = 0;
};

TEST_F(MameSystemsTest, AnAddedDriverTakesACopyOfTheDefaultSystem) {
  // Added systems take the indices right after the built-ins, and the perso list counts them from
  // system1, not from their index.
  ASSERT_EQ(builtIn_, 7);
  EXPECT_EQ(AddMameSystem(systems_, builtIn_, "cps1", files_, boxes_), 7);
  EXPECT_EQ(AddMameSystem(systems_, builtIn_, "pacman", files_, boxes_), 8);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(systems_.back().section, "pacman");
  EXPECT_EQ(systems_.back().libelle, "pacman");
  EXPECT_EQ(PersoValue("systemlist", "nbSystem"), "2");
  EXPECT_EQ(PersoValue("systemlist", "system1"), "cps1");
  EXPECT_EQ(PersoValue("systemlist", "system2"), "pacman");
  IniFile mameIni(files_.mameIni);
  IniFile perso(files_.mamePerso);
  // Every key of the default section is copied to the new section in the same order, with
  // system_libelle set to the driver name instead; the default's own label is left as it was.
  std::vector<std::string> keys = mameIni.ReadSection("default");
  ASSERT_GT(keys.size(), 10u);
  EXPECT_EQ(perso.ReadSection("pacman"), keys);
  for (const std::string& key : keys)
    EXPECT_EQ(perso.ReadString("pacman", key, "?"),
              key == "system_libelle" ? "pacman" : mameIni.ReadString("default", key, "!"))
        << key;
  EXPECT_EQ(mameIni.ReadString("default", "system_libelle", ""), Ansi("Défaut (tous les jeux)"));
}

TEST_F(MameSystemsTest, InstalledTheShippedFilesStayReadOnlyAndTheAddedSystemsAreTheUsers) {
  // The data folder of an install cannot be written; the systems go to the user's own copy.
  const std::string data = drives_.root() + "/drive_c/S/StickwellSettings";
  ProgramPaths installed =
      ProgramPaths::WithFolders("C:\\S\\stickwell", "C:\\S\\StickwellSettings\\", "C:\\home\\");
  SeedSettingsDir(installed);
  const std::string shippedPerso = ReadWholeFile("C:\\S\\StickwellSettings\\MamePerso.ini");
  // Both the shipped MamePerso.ini and its folder are made read-only, so any write there would
  // fail; write permission on the folder comes back right after the add.
  chmod((data + "/MamePerso.ini").c_str(), 0444);
  chmod(data.c_str(), 0555);
  files_ = MameSystemFiles::In(installed, box_);
  EXPECT_EQ(AddMameSystem(systems_, builtIn_, "pacman", files_, boxes_), builtIn_);
  chmod(data.c_str(), 0755);
  EXPECT_TRUE(boxes_.shown.empty());
  // The perso file moves to the home folder passed to WithFolders, while the shipped file keeps
  // its bytes.
  EXPECT_EQ(files_.mamePerso, "C:\\home\\MamePerso.ini");
  EXPECT_EQ(PersoValue("systemlist", "system1"), "pacman");
  EXPECT_EQ(PersoValue("pacman", "system_libelle"), "pacman");
  EXPECT_EQ(PersoValue("pacman", "img_file"), mameIni_.ImageFile("default"));
  EXPECT_EQ(ReadWholeFile("C:\\S\\StickwellSettings\\MamePerso.ini"), shippedPerso);
}

TEST_F(MameSystemsTest, ADriverAlreadyThereIsSelectedAndNothingWritten) {
  Add("cps1");
  const std::string before = Perso();
  struct Case {
    const char* driver;
    int index;
  } cases[] = {{"neogeo", 6}, {"CPS1", 7}, {"Default", 0}};
  // Matching ignores case and covers built-ins too: "CPS1" finds the added cps1 at 7, and
  // "Default" finds the first built-in at 0.
  for (const Case& c : cases) {
    // Fresh boxes each case, so Texts holds only this call's error box.
    boxes_ = ScriptedMessageBoxes();
    EXPECT_EQ(AddMameSystem(systems_, builtIn_, c.driver, files_, boxes_), c.index) << c.driver;
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{Ansi("Système déjà présent")});
    EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
  }
  EXPECT_EQ(systems_.size(), 8u);
  EXPECT_EQ(Perso(), before);
}

TEST_F(MameSystemsTest, DeletingMovesTheFollowingSystemsUpAndDropsTheBindings) {
  Add("cps1");
  Add("cps2");
  Add("pacman");
  // Two cps2.cpp elements, so the test can tell how many of them a delete removes.
  AddCtrlrSystems({"cps2.cpp", "cps1.cpp", "cps2.cpp"});
  const std::string cfgBefore = ReadWholeFile(kCtrlr);
  // Answering No makes the delete return false and leaves the profile and the controller file
  // untouched.
  boxes_.Queue(MsgAnswer::No);
  EXPECT_FALSE(Delete(8));
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Warning);
  EXPECT_EQ(boxes_.shown[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(boxes_.shown[0].text, Ansi("Ceci supprimera toute la configuration faite pour ce "
                                       "driver.\rEtes vous sûr de vouloir continuer ?"));
  EXPECT_EQ(PersoValue("systemlist", "system2"), "cps2");
  EXPECT_EQ(ReadWholeFile(kCtrlr), cfgBefore);

  boxes_.Queue(MsgAnswer::Yes);
  EXPECT_TRUE(Delete(8));
  // A confirmed delete shows only its question, no further box.
  EXPECT_EQ(boxes_.shown.size(), 2u);
  std::vector<std::string> sections = Sections();
  EXPECT_EQ(std::vector<std::string>(sections.begin() + 7, sections.end()),
            (std::vector<std::string>{"cps1", "pacman"}));
  // The perso list is renumbered: pacman moves from system3 to system2, system3 no longer exists,
  // and cps2's section is removed.
  EXPECT_EQ(PersoValue("systemlist", "nbSystem"), "2");
  EXPECT_EQ(PersoValue("systemlist", "system1"), "cps1");
  EXPECT_EQ(PersoValue("systemlist", "system2"), "pacman");
  EXPECT_EQ(PersoValue("systemlist", "system3"), "<none>");
  EXPECT_EQ(PersoValue("cps2", "system_libelle"), "<none>");
  EXPECT_EQ(PersoValue("pacman", "system_libelle"), "pacman");
  // Only the first element of that name goes; the file was backed up first.
  EXPECT_EQ(CtrlrSystems(),
            (std::vector<std::string>{"default", "neogeo.cpp", "cps1.cpp", "cps2.cpp"}));
  EXPECT_EQ(ReadWholeFile("C:\\S\\StickwellSettings\\save\\Emulators\\MAME\\ctrlr\\Stickwell.cfg"),
            cfgBefore);
}

TEST_F(MameSystemsTest, DeletingTheOnlyAddedSystemLeavesAnEmptyList) {
  Add("cps1");
  boxes_.Queue(MsgAnswer::Yes);
  // With no added system left, nbSystem is 0 and cps1's section is gone with all its keys.
  EXPECT_TRUE(Delete(7));
  EXPECT_EQ(systems_.size(), 7u);
  EXPECT_EQ(PersoValue("systemlist", "nbSystem"), "0");
  EXPECT_EQ(PersoValue("systemlist", "system1"), "<none>");
  EXPECT_EQ(PersoValue("cps1", "img_file"), "<none>");
  // A built-in system cannot be deleted.
  EXPECT_FALSE(Delete(6));
  // The refused built-in delete shows no box at all: the count stays at the one question.
  EXPECT_EQ(boxes_.shown.size(), 1u);
}

TEST_F(MameSystemsTest, ReadOnlyFilesLoseNothing) {
  Add("cps1");
  const std::string perso = Perso();
  // With the perso file read-only, the add returns -1, and the delete shows its question at index
  // 1 between two write errors; each error must begin with the message and the file's path, rfind
  // at 0 being a prefix test.
  chmod(Host(files_.mamePerso).c_str(), 0444);
  EXPECT_EQ(AddMameSystem(systems_, builtIn_, "pacman", files_, boxes_), -1);
  boxes_.Queue(MsgAnswer::Yes);
  EXPECT_FALSE(Delete(7));
  ASSERT_EQ(boxes_.shown.size(), 3u);
  for (size_t i : {0u, 2u})
    EXPECT_EQ(
        boxes_.shown[i].text.rfind(Ansi("Impossible d'écrire le fichier ") + files_.mamePerso, 0),
        0u)
        << boxes_.shown[i].text;
  // Neither failed call changes the list in memory.
  EXPECT_EQ(systems_.size(), 8u);
  EXPECT_EQ(Perso(), perso);

  // The controller file refuses: the profile is changed all the same.
  chmod(Host(files_.mamePerso).c_str(), 0644);
  AddCtrlrSystems({"cps1.cpp"});
  chmod(Host(kCtrlr).c_str(), 0444);
  boxes_ = ScriptedMessageBoxes();
  boxes_.Queue(MsgAnswer::Yes);
  EXPECT_TRUE(Delete(7));
  // Only this box reports the controller file; the perso change is kept and the cps1.cpp element
  // stays last.
  EXPECT_EQ(boxes_.shown.back().text, "Impossible de modifier Stickwell.cfg");
  EXPECT_EQ(PersoValue("systemlist", "nbSystem"), "0");
  EXPECT_EQ(CtrlrSystems().back(), "cps1.cpp");
  chmod(Host(kCtrlr).c_str(), 0644);
}

TEST_F(MameSystemsTest, TheRebuildDeletesTheDatabase) {
  const std::string db = paths_.settingsDir + "Mame.db";
  // DeleteMameDb returns true both when it removes the file and when no file is there, without
  // showing a box.
  WriteWholeFile(db, "<mame/>");
  EXPECT_TRUE(DeleteMameDb(db, boxes_));
  EXPECT_FALSE(FileExists(db));
  EXPECT_TRUE(DeleteMameDb(db, boxes_));
  EXPECT_TRUE(boxes_.shown.empty());
}

// --- MAME's listing -------------------------------------------------------------------------

TEST_F(MameSystemsTest, TheListingCommandStartsMameItselfOrThroughWine) {
  FakeLauncher launcher;
  const std::string host = Host(kMameExe);
  // The native case splits its bytes into two literals because a hex escape would take the E and F
  // that follow as digits; an empty exe means the file is deleted first.
  struct Case {
    const char* what;
    std::string exe;  // the file's bytes; empty: no file
    std::string wine;
    bool windowsHost;
    ListingCommand expected;
    std::string error;
  } cases[] = {
      {"a script", "#!/bin/sh\n", "", false, {host, {"-listxml"}}, ""},
      {"a native MAME",
       "\x7f"
       "ELF",
       "/usr/bin/wine",
       false,
       {host, {"-listxml"}},
       ""},
      {"a Windows MAME",
       "MZ\x90",
       "/usr/bin/wine",
       false,
       {"/usr/bin/wine", {host, "-listxml"}},
       ""},
      {"a Windows MAME without wine", "MZ\x90", "", false, {}, "wine n'est pas install"},
      {"a Windows MAME on Windows", "MZ\x90", "", true, {host, {"-listxml"}}, ""},
      {"no MAME", "", "", false, {}, "fichier introuvable"},
  };
  for (const Case& c : cases) {
    if (c.exe.empty())
      DeleteFileAt(kMameExe);
    else
      WriteWholeFile(kMameExe, c.exe);
    // The launcher only tells whether wine can be found; MameListingCommand chooses from the
    // file's bytes, that answer and windowsHost, and a Windows MAME goes through wine, with its
    // host path first among the arguments, only on a host that is not Windows.
    launcher.wine = c.wine;
    try {
      ListingCommand command = MameListingCommand(kMameExe, launcher, c.windowsHost);
      // A case that returns must have no expected error, and one that throws must have one, so a
      // missing or unexpected ProcessError fails either way.
      EXPECT_TRUE(c.error.empty()) << c.what;
      EXPECT_EQ(command.program, c.expected.program) << c.what;
      EXPECT_EQ(command.arguments, c.expected.arguments) << c.what;
    } catch (const ProcessError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what << e.what();
      EXPECT_FALSE(c.error.empty()) << c.what;
    }
  }
}

class MameListingTest : public MameSystemsTest {
 protected:
  // Declared before listing_, the launcher is built first and destroyed last, which each Process's
  // reference to it needs; listing_ is a pointer so a test can destroy it while MAME runs.
  FakeLauncher launcher_;
  std::unique_ptr<MameListing> listing_ =
      std::make_unique<MameListing>(kMameExe, kListing, launcher_, boxes_);
};

TEST_F(MameListingTest, TheListingIsKeptOnlyOnceMameHasEndedWell) {
  launcher_.script.output = "<mame/>\n";
  // The first activation starts MAME and returns false, as no listing exists yet; the output goes
  // to PartPath, not to kListing.
  EXPECT_FALSE(listing_->TabActivated());
  ASSERT_EQ(launcher_.requests.size(), 1u);
  const ProcessRequest& r = launcher_.requests[0];
  EXPECT_EQ(r.program, Host(kMameExe));
  EXPECT_EQ(r.arguments, std::vector<std::string>{"-listxml"});
  EXPECT_EQ(r.workingDir, Host("D:\\DEVUDED\\Emulators\\MAME\\"));
  EXPECT_EQ(r.outputFile, Host(listing_->PartPath()));
  EXPECT_EQ(r.errorFile, Host(listing_->ErrorPath()));
  EXPECT_TRUE(listing_->Running());

  // Running: a written but unfinished listing is not the listing yet, and MAME runs once.
  EXPECT_FALSE(listing_->TimerTick());
  EXPECT_FALSE(listing_->TabActivated());
  EXPECT_EQ(launcher_.requests.size(), 1u);
  EXPECT_FALSE(FileExists(kListing));

  // Once the process reports it finished with exit code 0, the next tick keeps the part file's
  // text as the listing, removes the part and error files, destroys the process and returns true;
  // later activations find the listing and start nothing.
  launcher_.script.finished = true;
  EXPECT_TRUE(listing_->TimerTick());
  EXPECT_FALSE(listing_->Running());
  EXPECT_EQ(launcher_.running, 0);
  EXPECT_EQ(ReadWholeFile(kListing), "<mame/>\n");
  EXPECT_FALSE(FileExists(listing_->PartPath()));
  EXPECT_FALSE(FileExists(listing_->ErrorPath()));
  EXPECT_TRUE(listing_->TabActivated());
  EXPECT_EQ(launcher_.requests.size(), 1u);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MameListingTest, AFailedListingIsDroppedAndSaysWhy) {
  std::string errors;
  for (int i = 1; i <= 9; ++i) errors += "line " + std::to_string(i) + "\n";
  const std::string head = Ansi("La liste des jeux de MAME a échoué :\r") + kMameExe + "\r";
  struct Case {
    const char* what;
    FakeLauncher::Script script;
    std::string message;
  } cases[] = {
      {"an exit code",
       {"<mame>\n<machi", errors + "\n  \n", 3, false, true},
       head + "Code de sortie : 3\rline 4\rline 5\rline 6\rline 7\rline 8\rline 9"},
      {"a crash", {"<mame>", "", 0, true, true}, head + Ansi("MAME s'est arrêté anormalement.")},
      {"nothing written", {"", "", 0, false, true}, head + Ansi("MAME n'a rien écrit.")},
      // A MAME stopped by a full disk, or killed in a way its exit code does not tell.
      {"cut short, yet ended well",
       {"<mame build=\"0.251\">\n\t<machine name=\"sf2\">\n", "disk full\n", 0, false, true},
       head + Ansi("liste incomplète : l'élément racine <mame> n'est pas fermé\rdisk full")},
      {"cut in a tag",
       {"<mame>\n\t<machine name=\"sf", "", 0, false, true},
       head + Ansi("ligne 2 : liste incomplète : balise coupée")},
  };
  for (const Case& c : cases) {
    boxes_ = ScriptedMessageBoxes();
    launcher_.requests.clear();
    launcher_.script = c.script;
    // Every script is finished from the start, so one tick ends the run with a single box and
    // leaves none of the three files; a further tick shows nothing.
    EXPECT_FALSE(listing_->TabActivated()) << c.what;
    EXPECT_FALSE(listing_->TimerTick()) << c.what;
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_FALSE(listing_->Running());
    EXPECT_FALSE(FileExists(kListing)) << c.what;
    EXPECT_FALSE(FileExists(listing_->PartPath())) << c.what;
    EXPECT_FALSE(FileExists(listing_->ErrorPath())) << c.what;
    EXPECT_FALSE(listing_->TimerTick());
    EXPECT_EQ(boxes_.shown.size(), 1u);
  }
  // The next activation of the tab tries again.
  launcher_.requests.clear();
  launcher_.script = {"<mame/>", "", 0, false, true};
  EXPECT_FALSE(listing_->TabActivated());
  EXPECT_EQ(launcher_.requests.size(), 1u);
  EXPECT_TRUE(listing_->TimerTick());
}

TEST_F(MameListingTest, AMameThatCannotStartIsNamed) {
  launcher_.startError = "Permission denied";
  // The failed start returns false, and the box gives the MAME path and then the launcher's error
  // text.
  EXPECT_FALSE(listing_->TabActivated());
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{Ansi("Impossible de lancer la liste des jeux "
                                                          "de MAME :\r") +
                                                     kMameExe + "\rPermission denied"});
  EXPECT_FALSE(listing_->Running());
  EXPECT_FALSE(listing_->TimerTick());
}

TEST_F(MameListingTest, ClosingWhileMameRunsStopsItAndLeavesNothing) {
  launcher_.script.output = "<mame>";
  listing_->TabActivated();
  EXPECT_EQ(launcher_.running, 1);
  EXPECT_TRUE(FileExists(listing_->PartPath()));
  // Destroying the listing while MAME runs destroys the process and removes its part file, leaving
  // no listing.
  listing_.reset();
  EXPECT_EQ(launcher_.running, 0);
  EXPECT_FALSE(FileExists(kListing));
  EXPECT_FALSE(FileExists(std::string(kListing) + ".part"));
}

}  // namespace
}  // namespace stickwell
