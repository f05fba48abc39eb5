#include "common/key_name_table.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::TempDrives;

class KeyTableTest : public ::testing::Test {
 protected:
  void SetUp() override { host_ = drives_.MapDrive('c'); }
  LoadedTable Load(const std::string& bytes, bool split) {
    TempDrives::WriteHostFile(host_ + "/t.txt", bytes);
    return LoadKeyNameTable("C:\\t.txt", split);
  }
  TempDrives drives_;
  std::string host_;
};

TEST_F(KeyTableTest, LoadingDropsCommentsAndKeepsLinesAsTheyStand) {
  LoadedTable t = Load(
      "# comment\r\n"
      "\r\n"
      "   \t \r\n"
      "  # indented comment\r\n"
      "\"q\"=65\r\n"
      "  spaced = 1  \r\n"
      "no equals\n"
      "last=2",
      false);
  EXPECT_EQ(t.lines, (KeyNameTable{"\"q\"=65", "  spaced = 1  ", "no equals", "last=2"}));
  EXPECT_TRUE(t.playerLines.empty());
}

TEST_F(KeyTableTest, PlayerLinesMoveOutInFileOrderTrimmed) {
  LoadedTable t = Load(
      "# \xA4 in a comment stays a comment\r\n"
      "0 UI_CONFIGURE\r\n"
      "0 P\xA4_BUTTON1  \r\n"
      "0 SERVICE\r\n"
      "  1 P\xA4_PADDLE\r\n"
      "0 P\xC2\xA4_BUTTON2\r\n",  // saved as UTF-8 by mistake
      true);
  EXPECT_EQ(t.lines, (KeyNameTable{"0 UI_CONFIGURE", "0 SERVICE"}));
  EXPECT_EQ(t.playerLines, (KeyNameTable{"0 P\xA4_BUTTON1", "1 P\xA4_PADDLE", "0 P\xA4_BUTTON2"}));
  // Without the split, the same lines stay where they are.
  EXPECT_EQ(Load("0 P\xA4_BUTTON1\r\n", false).lines, (KeyNameTable{"0 P\xA4_BUTTON1"}));
}

TEST_F(KeyTableTest, AnyLineEndAndNoByteOrderMark) {
  struct Case {
    const char* what;
    std::string bytes;
    KeyNameTable lines;
  } cases[] = {
      {"CR only", "a=1\rb=2\r\rc=3\r", {"a=1", "b=2", "c=3"}},
      {"LF only", "a=1\nb=2\n", {"a=1", "b=2"}},
      {"CRLF", "a=1\r\nb=2", {"a=1", "b=2"}},
      {"mixed", "a=1\rb=2\nc=3\r\nd=4", {"a=1", "b=2", "c=3", "d=4"}},
      {"CR then a comment", "# head\rA=65\r", {"A=65"}},
      {"UTF-8 mark", "\xEF\xBB\xBFnul=0\r\nA=65\r\n", {"nul=0", "A=65"}},
      {"UTF-8 mark before a comment", "\xEF\xBB\xBF# c\nA=65\n", {"A=65"}},
      {"a mark past the start is text", "A=65\n\xEF\xBB\xBFx=1\n", {"A=65", "\xEF\xBB\xBFx=1"}},
      {"a mark alone", "\xEF\xBB\xBF", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes, false).lines, c.lines) << c.what;
  // The first name is found by its bare text, as RetroArch's file will need it.
  EXPECT_EQ(LookupKeyName(Load("\xEF\xBB\xBFnul=0\rA=65\r", false).lines, 0), "nul");
  EXPECT_EQ(LookupKeyCode(Load("\xEF\xBB\xBFnul=0\rA=65\r", false).lines, "A"), 65);
  // Player lines split on CR too.
  LoadedTable mame = Load("0 UI_UP\r0 P\xA4_BUTTON1\r", true);
  EXPECT_EQ(mame.lines, (KeyNameTable{"0 UI_UP"}));
  EXPECT_EQ(mame.playerLines, (KeyNameTable{"0 P\xA4_BUTTON1"}));
}

TEST_F(KeyTableTest, MissingFileIsAnErrorNamingIt) {
  try {
    LoadKeyNameTable("C:\\nope\\RKey2Vkey.txt", false);
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), "C:\\nope\\RKey2Vkey.txt");
  }
}

TEST(KeyLookup, NamesAndCodes) {
  const KeyNameTable t = {"\"nul\"=0",  "first=65", "second=65", "spaced =66", "word=abc",
                          "blank=67  ", "far=300",  "neg=-4",    "a=b=68",     "noequals"};
  struct NameCase {
    int code;
    std::optional<std::string> name;
  } names[] = {
      {0, "\"nul\""},      {65, "first"},                      // the first of two wins
      {66, "spaced "},     {67, "blank"},                      // the name keeps its blanks
      {300, "far"},        {-4, "neg"},   {68, std::nullopt},  // "b=68" is no integer
      {999, std::nullopt},
  };
  for (const NameCase& c : names) EXPECT_EQ(LookupKeyName(t, c.code), c.name) << c.code;

  struct CodeCase {
    const char* name;
    int code;
  } codes[] = {
      {"FIRST", 65},   {"second", 65}, {"spaced", 0},  // the bare name is not found
      {"spaced ", 66}, {"word", 0},    {"a", 0},
      {"missing", 0},  {"\"NUL\"", 0}, {"noequals", 0},
  };
  for (const CodeCase& c : codes) EXPECT_EQ(LookupKeyCode(t, c.name), c.code) << c.name;
}

TEST(KeyLookup, AStrayLineWithoutCodeAnswersForZeroOnlyAfterTheRealEntry) {
  // Text that is no integer reads as 0, so a line with no code is found for code 0;
  // the shipped tables put their "no key" entry first so it is the one found.
  EXPECT_EQ(LookupKeyName({"junk", "\"nul\"=0"}, 0), "junk");
  EXPECT_EQ(LookupKeyName({"\"nul\"=0", "junk"}, 0), "\"nul\"");
}

}  // namespace
}  // namespace stickwell
