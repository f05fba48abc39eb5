#include "common/text.h"

#include <gtest/gtest.h>

namespace stickwell {
namespace {

TEST(Text, Cp1252RoundTripsThroughUtf8) {
  struct Case {
    std::string cp1252;
    std::string utf8;
  } cases[] = {
      {"abc", "abc"},
      {"\xA4", "\xC2\xA4"},                            // ¤, the player-number sign
      {"D\xE9velopp\xE9", "D\xC3\xA9velopp\xC3\xA9"},  // Développé
      {"\x80", "\xE2\x82\xAC"},                        // €
      {"\x9C\x8C", "\xC5\x93\xC5\x92"},                // œŒ
      {"\xFF", "\xC3\xBF"},                            // ÿ
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
}

TEST(Text, Utf8OutsideTheCodePageAndBrokenBytesBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");  // 中
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");        // cut sequence
  EXPECT_EQ(Utf8ToCp1252("\xBF"
                         "b"),
            "?b");                                  // stray continuation byte
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xEF\xBF\xBD");  // undefined in the code page
}

TEST(Text, CaseRulesAgreeWithWindowsForTheCodePage) {
  EXPECT_EQ(AnsiUpperCase("devuded"), "DEVUDED");
  EXPECT_EQ(AnsiUpperCase("\xE9t\xE9 \xE0 \xFF \x9C \xF7 \xDF \xB5"),
            "\xC9T\xC9 \xC0 \x9F \x8C \xF7 \xDF \xB5");  // été à ÿ œ, ÷ ß µ unchanged
  EXPECT_EQ(AnsiLowerCase("\xC9T\xC9 \x8A \xD7"), "\xE9t\xE9 \x9A \xD7");
  EXPECT_TRUE(SameText("RivIvavuv", "rivivavuv"));
  EXPECT_TRUE(SameText("Contr\xF4les", "CONTR\xD4LES"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_EQ(FindText("D:\\DevuDed\\Settings\\", "devuded\\"), 3u);
  EXPECT_EQ(FindText("abc", "x"), std::string::npos);
}

TEST(Text, TrimDropsBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(" \t a b \r\n\x01"), "a b");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x \x1f"), "  x");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // a no-break space is text, as on Windows
  EXPECT_EQ(Trim("   "), "");
}

TEST(Text, IntegersAreWholeTextOnly) {
  int v = 0;
  EXPECT_TRUE(TryParseInt("-12", v));
  EXPECT_EQ(v, -12);
  EXPECT_TRUE(TryParseInt("+7", v));
  EXPECT_EQ(v, 7);
  for (const char* bad : {"", "12a", " 12", "a", "+", "99999999999"})
    EXPECT_FALSE(TryParseInt(bad, v)) << bad;
  EXPECT_EQ(StrToIntDef("x", 5), 5);
}

}  // namespace
}  // namespace stickwell
