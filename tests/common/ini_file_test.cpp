/*
 * Tests IniFile, which reads and writes at once, and IniUpdate, which keeps changes pending until
 * Commit, against files on a temporary mapped drive, checking the exact bytes on disk. IniTest
 * maps drive D to a host folder, so "D:\\t.ini" names host_/t.ini, and Put and Get reach that file
 * directly, not through the classes under test. Apply and Contents let one list of Ops drive both
 * classes and compare what each reads back. ClearIniCache between steps forces a fresh parse, so
 * comparisons reflect the file and not earlier cached state. RenameCounter counts atomic writes
 * through inotify.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "common/ansi.h"
#include "common/files.h"
#include "ini_cases.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::TempDrives;

class IniTest : public ::testing::Test {
 protected:
  // host_ is the host folder behind drive D; every Put and Get goes through it.
  void SetUp() override { host_ = drives_.MapDrive('d'); }
  void Put(const std::string& bytes) { TempDrives::WriteHostFile(host_ + "/t.ini", bytes); }
  std::string Get() { return TempDrives::ReadHostFile(host_ + "/t.ini"); }
  IniFile ini_{"D:\\t.ini"};
  TempDrives drives_;
  std::string host_;
};

TEST_F(IniTest, Reads) {
  // The fixture text and the expected reads are kept in ini_cases.h; the file copy is kept for the
  // final byte comparison.
  const std::string file = testing::kIniReadFile;
  Put(file);
  for (const testing::IniReadCase& c : testing::kIniReadCases)
    EXPECT_EQ(ini_.ReadString(c.section, c.key, "<default>"), c.expected)
        << c.section << "/" << c.key;

  EXPECT_EQ(ini_.ReadInteger("Main", "Num", 7), 42);
  EXPECT_EQ(ini_.ReadInteger("Main", "Neg", 7), -3);
  // A word, an empty value and a missing key all give the default, 7 here.
  EXPECT_EQ(ini_.ReadInteger("Main", "Word", 7), 7);
  EXPECT_EQ(ini_.ReadInteger("Main", "Empty", 7), 7);
  EXPECT_EQ(ini_.ReadInteger("Main", "Nothing", 7), 7);
  // Num holds 42 and reads as true; Word is no number and keeps the given default, true.
  EXPECT_TRUE(ini_.ReadBool("Main", "Num", false));
  EXPECT_FALSE(ini_.ReadBool("Last", "Nothing", false));
  EXPECT_TRUE(ini_.ReadBool("Main", "Word", true));

  EXPECT_EQ(ini_.ReadSections(), (std::vector<std::string>{"Main", "Last"}));
  // Section and key lookups ignore case: "main" finds Main, as "LAST" and "empty" do below.
  EXPECT_EQ(ini_.ReadSection("main"),
            (std::vector<std::string>{"Name", "Quoted", "Single", "Half", "Dup", "Num", "Neg",
                                      "Word", "Empty", "Cur"}));
  EXPECT_TRUE(ini_.SectionExists("LAST"));
  EXPECT_TRUE(ini_.ValueExists("Main", "empty"));
  EXPECT_FALSE(ini_.ValueExists("Main", "Later"));
  // Nothing was changed by reading.
  EXPECT_EQ(Get(), file);
}

TEST_F(IniTest, WritesChangeOnlyWhatTheyMust) {
  for (const testing::IniWriteCase& c : testing::IniWriteCases()) {
    std::string host = host_ + "/t.ini";
    // Removed first so that a case without c.before starts with no file at all.
    std::remove(host.c_str());
    if (c.before) Put(*c.before);
    IniFile ini("D:\\t.ini");
    c.op(ini);
    EXPECT_EQ(Get(), c.after) << c.what;
  }
}

TEST_F(IniTest, MissingFileReadsAsDefaults) {
  EXPECT_EQ(ini_.ReadString("A", "k", "d"), "d");
  // Reading a missing file gives defaults and creates nothing, as FileExists confirms.
  EXPECT_TRUE(ini_.ReadSections().empty());
  EXPECT_FALSE(FileExists("D:\\t.ini"));
}

TEST_F(IniTest, ReadOnlyFileIsAClearErrorAndStaysAsItWas) {
  Put("[A]\r\nk=1\r\n");
  // With mode 0444 the write must throw a FileError naming the drive path, not the host path, and
  // the cached value must stay 1.
  chmod((host_ + "/t.ini").c_str(), 0444);
  try {
    ini_.WriteString("A", "k", "2");
    FAIL() << "wrote a read-only file";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), "D:\\t.ini");
  }
  EXPECT_EQ(Get(), "[A]\r\nk=1\r\n");
  EXPECT_EQ(ini_.ReadString("A", "k", ""), "1");
}

TEST_F(IniTest, SeesChangesMadeByOthers) {
  Put("[A]\r\nk=1\r\n");
  EXPECT_EQ(ini_.ReadString("A", "k", ""), "1");
  Put("[A]\r\nk=22\r\n");  // another program rewrites the file
  EXPECT_EQ(ini_.ReadString("A", "k", ""), "22");
  // Drive letter and file name differ only in case, yet a write through other is seen by ini_.
  IniFile other("d:\\T.INI");  // the same file by another spelling
  other.WriteString("A", "k", "3");
  EXPECT_EQ(ini_.ReadString("A", "k", ""), "3");
}

TEST_F(IniTest, IntegersFollowTheNumberRules) {
  Put("[A]\r\nblanks= 12 \r\nplus=+5\r\nminus=-5\r\nsigns=+-5\r\nsigns2=-+5\r\ntwice=--5\r\n"
      "tail=5x\r\nempty=\r\nbig=2147483648\r\nhex=0x10\r\n");
  struct Case {
    const char* key;
    int value;
  } cases[] = {{"blanks", 12}, {"plus", 5}, {"minus", -5}, {"signs", 7}, {"signs2", 7},
               {"twice", 7},   {"tail", 7}, {"empty", 7},  {"big", 7},   {"hex", 7}};
  for (const Case& c : cases) EXPECT_EQ(ini_.ReadInteger("A", c.key, 7), c.value) << c.key;
}

// One change, written the same way to an IniFile and to an IniUpdate.
struct Op {
  enum Kind { Write, WriteInt, WriteBool, Delete, Erase } kind;
  std::string section, key, value;
};

template <typename Writer>
void Apply(Writer& w, const Op& op) {
  switch (op.kind) {
    case Op::Write:
      w.WriteString(op.section, op.key, op.value);
      break;
    case Op::WriteInt:
      // The value string is parsed with std::stoi, so "-38" becomes -38.
      w.WriteInteger(op.section, op.key, std::stoi(op.value));
      break;
    case Op::WriteBool:
      // Only "1" writes true; any other value writes false.
      w.WriteBool(op.section, op.key, op.value == "1");
      break;
    case Op::Delete:
      w.DeleteKey(op.section, op.key);
      break;
    case Op::Erase:
      w.EraseSection(op.section);
      break;
  }
}

// Everything a reader can see: each section's keys and values.
template <typename Reader>
std::vector<std::string> Contents(const Reader& r) {
  std::vector<std::string> out;
  for (const std::string& s : r.ReadSections()) {
    out.push_back("[" + s + "]");
    // Each key is looked up again by name, so with duplicate names both entries show the first
    // one's value.
    for (const std::string& k : r.ReadSection(s)) out.push_back(k + "=" + r.ReadString(s, k, "?"));
  }
  return out;
}

// Holds the awkward layouts: a comment, blanks and quotes around a value, Dup and dup, Main and
// main as two sections, blank separators and a last line without its line end.
const char kFixture[] =
    "; Stickwell test file\r\n"
    "[Main]\r\n"
    "  Name = \"quoted value\" \r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "\r\n"
    "[Keys]\r\n"
    "; a comment inside\r\n"
    "Exit=27\r\n"
    "\r\n"
    "[main]\r\n"
    "Later=unreachable\r\n"
    "[Last]\r\n"
    "Tail='single'";

TEST_F(IniTest, AnUpdateWritesWhatSingleWritesWrite) {
  std::vector<Op> many;
  for (int i = 0; i < 35; ++i)
    many.push_back({Op::WriteInt, "P" + std::to_string(i % 3 + 1) + " Controls",
                    "F" + std::to_string(i), std::to_string(100 + i)});
  struct Case {
    const char* what;
    std::vector<Op> ops;
    std::string before = kFixture;
  } cases[] = {
      {"replace in place keeps the stored name",
       {{Op::Write, "MAIN", "name", "new"}, {Op::Write, "keys", "EXIT", "\"9\""}}},
      {"new key before the blank separator, new section at the end",
       {{Op::Write, "Keys", "Start", "13"}, {Op::Write, "New", "k", "v"}}},
      {"duplicates: the first key, the first section",
       {{Op::Write, "main", "DUP", "third"}, {Op::Write, "Main", "Later", "x"}}},
      {"last line without its end",
       {{Op::Write, "Last", "Tail", "x"}, {Op::Write, "Last", "Add", "y"}}},
      {"delete, then write back",
       {{Op::Delete, "Keys", "Exit", ""}, {Op::Write, "Keys", "Exit", "9"}}},
      {"erase every section of a name, then write it again",
       {{Op::Erase, "main", "", ""}, {Op::Write, "Main", "Name", "v"}}},
      {"a write into a section erased before",
       {{Op::Erase, "Last", "", ""}, {Op::Write, "Last", "k", "1"}}},
      {"integers and booleans",
       {{Op::WriteInt, "Keys", "Up", "-38"},
        {Op::WriteBool, "Keys", "On", "1"},
        {Op::WriteBool, "Keys", "Off", "0"}}},
      {"quotes and blanks in values",
       {{Op::Write, "Main", "Q", "'x'"}, {Op::Write, "Main", "B", "  spaced  "}}},
      {"nothing to delete", {{Op::Delete, "Keys", "None", ""}, {Op::Erase, "None", "", ""}}},
      {"35 keys as a save writes them", many},
      {"line ends follow the file as it is after an erase",
       {{Op::Erase, "A", "", ""}, {Op::Write, "B", "x", "1"}},
       "[A]\nk=1\n[B]"},
  };
  for (const Case& c : cases) {
    // Both files start from the same bytes; single writes t.ini at each step while update keeps
    // its changes for u.ini.
    Put(c.before);
    TempDrives::WriteHostFile(host_ + "/u.ini", c.before);
    ClearIniCache();
    IniFile single("D:\\t.ini");
    IniUpdate update("D:\\u.ini");
    for (const Op& op : c.ops) {
      Apply(single, op);
      Apply(update, op);
      // The pending changes read as the written file does, freshly parsed.
      ClearIniCache();
      EXPECT_EQ(Contents(update), Contents(single)) << c.what << " / " << op.key;
    }
    EXPECT_EQ(TempDrives::ReadHostFile(host_ + "/u.ini"), c.before) << c.what;  // not yet
    // Changed must be true just when the single writes altered the bytes; "nothing to delete"
    // leaves t.ini as it was, so Changed stays false.
    EXPECT_EQ(update.Changed(), Get() != c.before) << c.what;
    update.Commit();
    EXPECT_FALSE(update.Changed()) << c.what;
    EXPECT_EQ(TempDrives::ReadHostFile(host_ + "/u.ini"), Get()) << c.what;
    // The cache holds what a fresh parse of the committed file gives.
    std::vector<std::string> cached = Contents(IniFile("D:\\u.ini"));
    ClearIniCache();
    EXPECT_EQ(cached, Contents(IniFile("D:\\u.ini"))) << c.what;
    EXPECT_EQ(cached, Contents(single)) << c.what;
  }
}

TEST_F(IniTest, AValueWrittenAgainIsNoChange) {
  Put(kFixture);
  IniUpdate update("D:\\t.ini");
  update.WriteString("Keys", "Exit", "27");
  update.DeleteKey("Keys", "Missing");
  // Writing the stored value again and deleting an absent key leave nothing pending.
  EXPECT_FALSE(update.Changed());
  update.WriteString("Keys", "Exit", "28");
  EXPECT_TRUE(update.Changed());
  // The update reads its own pending 28 while ini_, reading the file, still sees 27.
  EXPECT_EQ(update.ReadInteger("keys", "exit", 0), 28);
  EXPECT_EQ(ini_.ReadInteger("keys", "exit", 0), 27);
}

TEST_F(IniTest, LineBreaksAndNamesThatWouldNotReadBackAreRefused) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    std::string reason;
  } cases[] = {
      {"A", "k", "v\r\n[B]\r\nx=evil", Ansi("la valeur de la clé k contient un saut de ligne")},
      {"A", "k", "v\nx=evil", Ansi("la valeur de la clé k contient un saut de ligne")},
      {"A", "k", "v\rx", Ansi("la valeur de la clé k contient un saut de ligne")},
      {"A", "k\r\n[B]", "v", Ansi("le nom de la clé k\r\n[B] contient un saut de ligne")},
      {"A\n[B]", "k", "v", Ansi("le nom de la section A\n[B] contient un saut de ligne")},
      {"A]B", "k", "v", Ansi("le nom de la section A]B contient un crochet fermant")},
      {"A", "[B]", "v", Ansi("le nom de la clé \"[B]\" n'est pas un nom de clé valable")},
      {"A", " ;k", "v", Ansi("le nom de la clé \";k\" n'est pas un nom de clé valable")},
      {"A", "k=x", "v", Ansi("le nom de la clé \"k=x\" n'est pas un nom de clé valable")},
      {"A", "  ", "v", Ansi("le nom de la clé \"\" n'est pas un nom de clé valable")},
  };
  const std::string before = "[A]\r\nk=1\r\n[B]\r\nx=good\r\n";
  // Each case restores the file; a refused write must leave its bytes and section B untouched.
  for (const Case& c : cases) {
    Put(before);
    try {
      ini_.WriteString(c.section, c.key, c.value);
      ADD_FAILURE() << "wrote " << c.reason;
    } catch (const FileError& e) {
      EXPECT_EQ(e.path(), "D:\\t.ini");
      EXPECT_EQ(e.reason(), c.reason);
    }
    EXPECT_EQ(Get(), before) << c.reason;
    EXPECT_EQ(ini_.ReadString("B", "x", ""), "good") << c.reason;

    // Within an update the write throws and what was pending stays as it was.
    IniUpdate update("D:\\t.ini");
    update.WriteString("A", "k", "2");
    EXPECT_THROW(update.WriteString(c.section, c.key, c.value), FileError) << c.reason;
    EXPECT_EQ(Contents(update), (std::vector<std::string>{"[A]", "k=2", "[B]", "x=good"}))
        << c.reason;
    update.Commit();
    EXPECT_EQ(Get(), "[A]\r\nk=2\r\n[B]\r\nx=good\r\n") << c.reason;
  }
}

TEST_F(IniTest, AFailedCommitLeavesTheFileAndThePendingChanges) {
  const std::string before = "[A]\r\nk=1\r\n";
  Put(before);
  IniUpdate update("D:\\t.ini");
  update.WriteString("A", "k", "2");
  update.WriteString("B", "n", "3");
  chmod((host_ + "/t.ini").c_str(), 0444);
  try {
    update.Commit();
    FAIL() << "committed to a read-only file";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), "D:\\t.ini");
  }
  // The failed commit leaves the file and ini_'s view at k=1 while the update keeps both pending
  // changes.
  EXPECT_EQ(Get(), before);
  EXPECT_EQ(ini_.ReadString("A", "k", ""), "1");
  EXPECT_TRUE(update.Changed());
  EXPECT_EQ(update.ReadString("B", "n", ""), "3");
  chmod((host_ + "/t.ini").c_str(), 0644);  // put right: the same changes go through
  update.Commit();
  EXPECT_EQ(Get(), "[A]\r\nk=2\r\n[B]\r\nn=3\r\n");
  EXPECT_EQ(ini_.ReadString("B", "n", ""), "3");
}

TEST_F(IniTest, ACommitIntoAReadOnlyFolderFailsAndChangesNothing) {
  // Root ignores folder permissions, so the commit would succeed and the check would mean nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string before = "[A]\r\nk=1\r\n";
  TempDrives::WriteHostFile(host_ + "/ro/t.ini", before);
  IniUpdate update("D:\\ro\\t.ini");
  update.WriteString("A", "k", "2");
  // Only the folder becomes read-only, the file stays writable, so the failure shows that a commit
  // needs to create a file in the folder.
  chmod((host_ + "/ro").c_str(), 0555);
  EXPECT_THROW(update.Commit(), FileError);
  chmod((host_ + "/ro").c_str(), 0755);
  EXPECT_EQ(TempDrives::ReadHostFile(host_ + "/ro/t.ini"), before);
  EXPECT_EQ(IniFile("D:\\ro\\t.ini").ReadString("A", "k", ""), "1");
}

// Counts the files renamed into a folder (each atomic write ends in one such rename).
class RenameCounter {
 public:
  // A non-blocking descriptor lets Take's read loop end once the queue is empty; if inotify_init1
  // fails, fd_ stays negative and ok() reports it.
  explicit RenameCounter(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK)) {
    // The creations of the temporary files keep the kernel from folding repeated renames.
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~RenameCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // Drains every queued event and counts only renames into the folder under the given name; each
  // record is the header plus e->len bytes of name, which is how at moves to the next one.
  int Take(const std::string& name) {
    int n = 0;
    // Aligned so that casting into the buffer yields properly aligned inotify_event records.
    alignas(inotify_event) char buf[4096];
    for (ssize_t len; (len = read(fd_, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < len;) {
        auto* e = reinterpret_cast<inotify_event*>(buf + at);
        if ((e->mask & IN_MOVED_TO) && e->len && name == e->name) ++n;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    return n;
  }

 private:
  int fd_;
};

// The same 35 writes through IniFile take 35 renames, through IniUpdate none until Commit and then
// one, and both must leave identical bytes.
TEST(IniSave, ThirtyFiveKeysAreOneWrite) {
  TempDrives drives;
  std::string box = drives.CopySampleBox('d');
  const std::string path = box + "\\Settings\\Settings.ini";
  RenameCounter renames(drives.root() + "/drive_d/DEVUDED/Settings");
  ASSERT_TRUE(renames.ok());
  auto save = [](auto& ini) {
    for (int i = 0; i < 35; ++i)
      ini.WriteInteger("P" + std::to_string(i % 2 + 1) + " Controls", "Key" + std::to_string(i),
                       i + 1);
  };

  IniFile single(path);
  save(single);
  std::string bySingleWrites = ReadWholeFile(path);
  EXPECT_EQ(renames.Take("Settings.ini"), 35);

  // Restores the sample settings so the second save starts from the same bytes as the first.
  TempDrives::WriteHostFile(
      drives.root() + "/drive_d/DEVUDED/Settings/Settings.ini",
      TempDrives::ReadHostFile(testing::SourceDir() +
                               "/examples/box/DEVUDED/Settings/Settings.ini"));
  ClearIniCache();
  // Discards the events caused by the restore so that only the update's renames are counted.
  renames.Take("Settings.ini");
  IniUpdate update(path);
  save(update);
  EXPECT_EQ(renames.Take("Settings.ini"), 0);
  update.Commit();
  EXPECT_EQ(renames.Take("Settings.ini"), 1);
  EXPECT_EQ(ReadWholeFile(path), bySingleWrites);
}

}  // namespace
}  // namespace stickwell
