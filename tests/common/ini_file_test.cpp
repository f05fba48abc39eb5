#include "common/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>

#include "common/files.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::TempDrives;

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override { host_ = drives_.MapDrive('d'); }
  void Put(const std::string& bytes) { TempDrives::WriteHostFile(host_ + "/t.ini", bytes); }
  std::string Get() { return TempDrives::ReadHostFile(host_ + "/t.ini"); }
  IniFile ini_{"D:\\t.ini"};
  TempDrives drives_;
  std::string host_;
};

TEST_F(IniTest, Reads) {
  const std::string file =
      "top=outside\r\n"
      "[Main]\r\n"
      "  Name  =  spaced value  \r\n"
      "Quoted=\"with quotes\"\r\n"
      "Single='single'\r\n"
      "Half=\"half\r\n"
      "; Commented=1\r\n"
      "no equals sign\r\n"
      "Dup=first\r\n"
      "dup=second\r\n"
      "Num=42\r\n"
      "Neg=-3\r\n"
      "Word=abc\r\n"
      "Empty=\r\n"
      "Cur=P\xA4_BUTTON1\r\n"
      "[ main ]\r\n"
      "Later=from the duplicate section\r\n"
      "[Last]\n"
      "NoEol=end";
  Put(file);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Main", "Name", "spaced value"},
      {"MAIN", "name", "spaced value"},
      {" Main ", " Name ", "spaced value"},
      {"Main", "Quoted", "with quotes"},
      {"Main", "Single", "single"},
      {"Main", "Half", "\"half"},
      {"Main", "; Commented", "<default>"},
      {"Main", "no equals sign", "<default>"},
      {"Main", "Dup", "first"},
      {"Main", "Empty", ""},
      {"Main", "Cur", "P\xA4_BUTTON1"},
      {"Main", "Later", "<default>"},  // the first of duplicate sections wins
      {"Main", "top", "<default>"},
      {"Last", "NoEol", "end"},
      {"Missing", "Name", "<default>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini_.ReadString(c.section, c.key, "<default>"), c.expected)
        << c.section << "/" << c.key;

  EXPECT_EQ(ini_.ReadInteger("Main", "Num", 7), 42);
  EXPECT_EQ(ini_.ReadInteger("Main", "Neg", 7), -3);
  EXPECT_EQ(ini_.ReadInteger("Main", "Word", 7), 7);
  EXPECT_EQ(ini_.ReadInteger("Main", "Empty", 7), 7);
  EXPECT_EQ(ini_.ReadInteger("Main", "Nothing", 7), 7);
  EXPECT_TRUE(ini_.ReadBool("Main", "Num", false));
  EXPECT_FALSE(ini_.ReadBool("Last", "Nothing", false));
  EXPECT_TRUE(ini_.ReadBool("Main", "Word", true));

  EXPECT_EQ(ini_.ReadSections(), (std::vector<std::string>{"Main", "Last"}));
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
  using Op = std::function<void(IniFile&)>;
  struct Case {
    const char* what;
    std::optional<std::string> before;  // nothing: the file does not exist
    Op op;
    std::string after;
  } cases[] = {
      {"replace in place, CRLF", "[A]\r\nk=1\r\nz=2\r\n",
       [](IniFile& i) { i.WriteString("a", "K", "9"); }, "[A]\r\nk=9\r\nz=2\r\n"},
      {"replace keeps the stored name, drops blanks", "[A]\r\n  Key  = old \r\n",
       [](IniFile& i) { i.WriteString("A", "key", "new"); }, "[A]\r\nKey=new\r\n"},
      {"replace in an LF file", "[A]\nk=1\n", [](IniFile& i) { i.WriteString("A", "k", "2"); },
       "[A]\nk=2\n"},
      {"replace the first duplicate key", "[A]\r\nk=1\r\nk=2\r\n",
       [](IniFile& i) { i.WriteString("A", "k", "3"); }, "[A]\r\nk=3\r\nk=2\r\n"},
      {"new key in a middle section, before the blank separator",
       "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n", [](IniFile& i) { i.WriteString("A", "n", "x"); },
       "[A]\r\na=1\r\nn=x\r\n\r\n[B]\r\nb=2\r\n"},
      {"new key in the last section without a last line end", "[A]\r\na=1",
       [](IniFile& i) { i.WriteString("A", "n", "x"); }, "[A]\r\na=1\r\nn=x\r\n"},
      {"new key in an LF file", "[A]\na=1\n", [](IniFile& i) { i.WriteString("A", "n", "x"); },
       "[A]\na=1\nn=x\n"},
      {"new key goes to the first of duplicate sections", "[A]\r\n[B]\r\n[a]\r\n",
       [](IniFile& i) { i.WriteString("A", "n", "x"); }, "[A]\r\nn=x\r\n[B]\r\n[a]\r\n"},
      {"comments and odd lines stay", "; c\r\n[A]\r\n# hash\r\nodd line\r\na=1\r\n",
       [](IniFile& i) { i.WriteString("A", "a", "2"); },
       "; c\r\n[A]\r\n# hash\r\nodd line\r\na=2\r\n"},
      {"new section at the end", "[A]\r\na=1\r\n",
       [](IniFile& i) { i.WriteString("New", "k", "v"); }, "[A]\r\na=1\r\n[New]\r\nk=v\r\n"},
      {"new section after a last line without end", "[A]\r\na=1",
       [](IniFile& i) { i.WriteString("New", "k", "v"); }, "[A]\r\na=1\r\n[New]\r\nk=v\r\n"},
      {"first write creates the file", std::nullopt,
       [](IniFile& i) { i.WriteString("Config", "NovoPath", "D:\\DEVUDED"); },
       "[Config]\r\nNovoPath=D:\\DEVUDED\r\n"},
      {"empty value", "[A]\r\nk=1\r\n", [](IniFile& i) { i.WriteString("A", "k", ""); },
       "[A]\r\nk=\r\n"},
      {"currency sign passes as a byte", "[A]\r\n",
       [](IniFile& i) { i.WriteString("A", "P\xA4", "J\xA4"); }, "[A]\r\nP\xA4=J\xA4\r\n"},
      {"integers and booleans", "",
       [](IniFile& i) {
         i.WriteInteger("A", "n", -5);
         i.WriteBool("A", "b", true);
         i.WriteBool("A", "c", false);
       },
       "[A]\r\nn=-5\r\nb=1\r\nc=0\r\n"},
      {"delete a key", "[A]\r\na=1\r\nb=2\r\n", [](IniFile& i) { i.DeleteKey("a", "A"); },
       "[A]\r\nb=2\r\n"},
      {"delete a missing key changes nothing", "[A]\r\na=1",
       [](IniFile& i) { i.DeleteKey("A", "x"); }, "[A]\r\na=1"},
      {"erase a section and its duplicates", "[A]\r\na=1\r\n[B]\r\nb=2\r\n[a]\r\nc=3\r\n",
       [](IniFile& i) { i.EraseSection("A"); }, "[B]\r\nb=2\r\n"},
  };
  for (const Case& c : cases) {
    std::string host = host_ + "/t.ini";
    std::remove(host.c_str());
    if (c.before) Put(*c.before);
    IniFile ini("D:\\t.ini");
    c.op(ini);
    EXPECT_EQ(Get(), c.after) << c.what;
  }
}

TEST_F(IniTest, MissingFileReadsAsDefaults) {
  EXPECT_EQ(ini_.ReadString("A", "k", "d"), "d");
  EXPECT_TRUE(ini_.ReadSections().empty());
  EXPECT_FALSE(FileExists("D:\\t.ini"));
}

TEST_F(IniTest, ReadOnlyFileIsAClearErrorAndStaysAsItWas) {
  Put("[A]\r\nk=1\r\n");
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
  IniFile other("d:\\T.INI");  // the same file by another spelling
  other.WriteString("A", "k", "3");
  EXPECT_EQ(ini_.ReadString("A", "k", ""), "3");
}

}  // namespace
}  // namespace stickwell
