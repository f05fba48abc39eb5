// The INI engine's tables of cases, run on Linux through the drive map and on Windows on its
// own file system: the same bytes must come out on both.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ini_file.h"

namespace stickwell::testing {

// A file, and what each section and key reads from it.
inline const char kIniReadFile[] =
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

struct IniReadCase {
  const char* section;
  const char* key;
  const char* expected;  // "<default>": nothing there
};
inline const IniReadCase kIniReadCases[] = {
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

// A file as it was (or none), one change, and the whole file after it.
struct IniWriteCase {
  const char* what;
  std::optional<std::string> before;  // nothing: the file does not exist
  std::function<void(IniFile&)> op;
  std::string after;
};
inline std::vector<IniWriteCase> IniWriteCases() {
  return {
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
      // A last line cut after its CR is a CRLF line cut short: it gets its LF, no second CR.
      {"new section after a last line cut after its CR", "[A]\na=1\nb=2\r",
       [](IniFile& i) { i.WriteString("New", "k", "v"); },
       "[A]\na=1\nb=2\r\n[New]\nk=v\n"},
      {"new key after a last line cut after its CR", "[A]\r\na=1\r",
       [](IniFile& i) { i.WriteString("A", "n", "x"); }, "[A]\r\na=1\r\nn=x\r\n"},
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
}

}  // namespace stickwell::testing
