#include "common/text.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(Text, MalformedUtf8IsRejectedByteByByte) {
  struct Case {
    std::string utf8;
    bool valid;
    std::string cp1252;
  } cases[] = {
      {"\xC0\xAF", false, "??"},                         // "/" in an overlong form
      {"\xC1\xBF", false, "??"},                         // overlong DEL
      {"\xE0\x80\xAE", false, "???"},                    // "." in three bytes
      {"\xF0\x80\x80\xAF", false, "????"},               // "/" in four bytes
      {"\xED\xA0\x80", false, "???"},                    // a surrogate
      {"\xF4\x90\x80\x80", false, "????"},               // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", false, "?????"},          // five-byte form
      {"\xE2\x82", false, "??"},                         // cut before its end
      {"\xE2\x82x", false, "??x"},                       // cut by a plain byte
      {"\xC2\xA0", true, "\xA0"},                        // smallest two-byte form
      {"\xE0\xA0\x80", true, "?"},                       // smallest three-byte form
      {"\xED\x9F\xBF\xEE\x80\x80", true, "??"},          // either side of the surrogates
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true, "??"},  // four-byte range, both ends
      {"caf\xC3\xA9", true, "caf\xE9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.utf8), c.valid) << ::testing::PrintToString(c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << ::testing::PrintToString(c.utf8);
  }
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

TEST(Text, OneSignAtMostAndDecimalOnly) {
  constexpr int kDefault = 99;
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {" 12 ", kDefault},  // blanks are the caller's to trim
      {"+5", 5},
      {"-5", -5},
      {"+-5", kDefault},
      {"-+5", kDefault},
      {"--5", kDefault},
      {"++5", kDefault},
      {"+", kDefault},
      {"-", kDefault},
      {"5x", kDefault},
      {"", kDefault},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", kDefault},
      {"0x10", kDefault},
      {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, kDefault), c.value) << c.text;
}

// The case tables and the byte-wise compares against the rule they stand for: a byte's upper
// case is its own unless it is an a-z letter, a-grave to thorn (not the division sign), or one
// of the four pairs of 0x80-0x9F; the lower case is its inverse.
TEST(Text, EveryByteHasWindowsCaseForTheCodePage) {
  auto upper = [](int b) {
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) return b - 32;
    if (b == 0x9A || b == 0x9C || b == 0x9E) return b - 0x10;
    return b == 0xFF ? 0x9F : b;
  };
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const int u = upper(b);
    EXPECT_EQ(static_cast<unsigned char>(UpperChar(c)), u) << b;
    if (u != b)
      EXPECT_EQ(static_cast<unsigned char>(LowerChar(static_cast<char>(u))), b) << b;
    else if (upper(static_cast<unsigned char>(LowerChar(c))) != b)
      ADD_FAILURE() << "lower case of " << b << " has another upper case";
  }
}

// SameText and CompareText against the same texts put in upper case and compared as bytes.
TEST(Text, CompareWithoutCaseAgreesWithUpperCaseCompare) {
  const std::string texts[] = {"",
                               "a",
                               "A",
                               "P1_BUTTON1",
                               "p1_button1",
                               "P1_Button2",
                               "input_player1_a",
                               "INPUT_PLAYER1_A_btn",
                               "contr\xF4les",
                               "CONTR\xD4LES",
                               "Contr\xD4lez",
                               "\x9C\x9A\x9E\xFF",  // œšžÿ
                               "\x8C\x8A\x8E\x9F",  // ŒŠŽŸ
                               "\xF7",              // ÷, no case
                               "\xD7",              // ×, no case
                               "\xDF",              // ß, no upper case here
                               "@",
                               "`",
                               "[",
                               "{",
                               "\xE9t\xE9",
                               "\xC9T\xC9",
                               "\xC9t\xE9 ",
                               "\x80"};
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const std::string& a : texts)
    for (const std::string& b : texts) {
      const std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
      const int bytes = std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end(),
                                                     [](char x, char y) {
                                                       return static_cast<unsigned char>(x) <
                                                              static_cast<unsigned char>(y);
                                                     })
                            ? -1
                            : (ua == ub ? 0 : 1);
      EXPECT_EQ(sign(CompareText(a, b)), bytes) << a << " / " << b;
      EXPECT_EQ(SameText(a, b), ua == ub) << a << " / " << b;
    }
}

// Runs of plain ASCII are copied whole: the result must be what each character gives alone.
TEST(Text, AsciiRunsConvertAsEachCharacterAlone) {
  const std::string cp1252[] = {"",
                                "abc",
                                "\xE9",
                                "\xE9t\xE9",
                                "D\xE9velopp\xE9",
                                "abc\x80",
                                "\x80"
                                "abc",
                                "a\x81z",  // undefined in the code page
                                "Street Fighter II' \x96 Champion Edition",
                                "\x9C\x8C\xFF\xA4 <P1_BUTTON1>"};
  for (const std::string& text : cp1252) {
    std::string utf8;
    for (char c : text) utf8 += Cp1252ToUtf8(std::string(1, c));
    EXPECT_EQ(Cp1252ToUtf8(text), utf8) << text;
    EXPECT_EQ(Utf8ToCp1252(utf8),
              text.find('\x81') == std::string::npos ? text : std::string("a?z"))
        << text;
  }
  // Broken sequences between ASCII runs: each bad byte one '?', the runs around kept.
  EXPECT_EQ(Utf8ToCp1252("ab\xC3(cd\xE4\xB8\xAD"
                         "ef\xBFgh"),
            "ab?(cd?ef?gh");
}

}  // namespace
}  // namespace stickwell
