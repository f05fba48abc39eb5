// Windows-1252 text: every file the program touches is in this code page, and
// core keeps its text as these bytes.
#pragma once

#include <string>
#include <string_view>

namespace stickwell {

// Windows-1252 bytes to UTF-8 (bytes Windows leaves undefined map to U+FFFD).
std::string Cp1252ToUtf8(std::string_view text);
// UTF-8 to Windows-1252; characters the code page lacks become '?', and so does each byte of
// a malformed sequence (overlong form, surrogate, cut sequence, past U+10FFFF).
std::string Utf8ToCp1252(std::string_view text);
// The same into out, in place: a text of plain ASCII (nearly all) is copied as it stands,
// without a string in between.
void Utf8ToCp1252(std::string_view text, std::string& out);
// True when text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Upper and lower case as Windows maps them for this code page (accents included).
char UpperChar(char c);
char LowerChar(char c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// Equality and ordering without regard to case.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
// Position of needle in haystack without regard to case, or npos.
size_t FindText(std::string_view haystack, std::string_view needle, size_t from = 0);

// Blanks and control characters (every byte up to the space) off both ends.
std::string Trim(std::string_view text);
// The same text without its ends, as a view into it.
std::string_view TrimView(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Whole text as a decimal integer (optional sign, nothing else); false when it is not one.
bool TryParseInt(std::string_view text, int& value);
int StrToIntDef(std::string_view text, int fallback);

}  // namespace stickwell
