/*
 * Converts text between Windows-1252 and UTF-8, maps the case of Windows-1252 bytes, and builds
 * comparison, search, trimming and integer parsing on that. Cp1252ToUtf8 goes from byte to code
 * point through ToUnicode and AppendUtf8; Utf8ToCp1252 goes back through DecodeUtf8 and
 * FromUnicode, which share kHigh. Both copy ASCII runs whole and return all-ASCII input unchanged.
 * The case tables are built at compile time from UpperOf and LowerOf, and CompareText, SameText
 * and FindText compare through the upper-case one.
 */
#include "common/text.h"

#include <charconv>
#include <cstdint>

namespace stickwell {
namespace {

// Unicode of the bytes 0x80..0x9F; 0 marks the five Windows leaves undefined.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t ToUnicode(unsigned char b) {
  // Bytes below 0x80 and from 0xA0 up are their own code point; an undefined byte in 0x80..0x9F
  // becomes U+FFFD.
  if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD;
  return b;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two bytes carry up to 11 bits: 0xE9 gives 0xC3 (0xC0|3), then 0xA9 (0x80|0x29).
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char FromUnicode(char32_t cp) {
  // Code points 0x80..0x9F are not passed through; no kHigh entry holds one, so they end as '?'.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

// Length of the well-formed sequence at text[i] and its code point, or 0. Only the shortest
// form counts: an overlong form could smuggle in a '/' or a '.' that a check on the decoded
// text never sees.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
  // Needs i < text.size().
  auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t len;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;  // a continuation byte, C0/C1 (always overlong) or F5..FF
  }
  // A sequence cut off by the end of the text is malformed.
  if (text.size() - i < len) return 0;
  // The lead byte keeps 7-len bits. For "C3 A9" that gives 0x03, then (0x03<<6)|0x29 = 0xE9.
  char32_t v = b & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    v = (v << 6) | (c & 0x3F);
  }
  // "E0 80 AF" decodes to 0x2F, below 0x800, so it is refused; F4 sequences above U+10FFFF are
  // refused too.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  cp = v;
  return len;
}

}  // namespace

namespace {

// Length of the run of ASCII bytes at text[i]: the same in both code pages, copied whole.
size_t AsciiRun(std::string_view text, size_t i) {
  size_t j = i;
  while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80) ++j;
  return j - i;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  // All-ASCII text, the empty text included, is copied with no conversion.
  size_t run = AsciiRun(text, 0);
  if (run == text.size()) return std::string(text);
  std::string out;
  // Each non-ASCII byte grows to two or three bytes, so this is only a starting size.
  out.reserve(text.size() + 8);
  out.append(text.data(), run);
  for (size_t i = run; i < text.size();) {
    // Exactly one non-ASCII byte per turn, then the ASCII run after it.
    AppendUtf8(out, ToUnicode(static_cast<unsigned char>(text[i])));
    ++i;
    run = AsciiRun(text, i);
    out.append(text.data() + i, run);
    i += run;
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  size_t i = AsciiRun(text, 0);
  if (i == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  out.append(text.data(), i);
  while (i < text.size()) {
    char32_t cp = 0;
    size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) {  // a malformed byte: one replacement, then resynchronise
      out += '?';
      ++i;
    } else {
      out += FromUnicode(cp);
      i += n;
    }
    size_t run = AsciiRun(text, i);
    out.append(text.data() + i, run);
    i += run;
  }
  return out;
}

void Utf8ToCp1252(std::string_view text, std::string& out) {
  // All-ASCII text is assigned into the caller's string, which can keep its existing capacity.
  if (AsciiRun(text, 0) == text.size())
    out.assign(text);
  else
    out = Utf8ToCp1252(text);
}

bool IsValidUtf8(std::string_view text) {
  char32_t cp = 0;
  // The empty text is valid; the first malformed sequence ends the scan.
  for (size_t i = 0; i < text.size();) {
    size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

namespace {

// The case rules, byte by byte; the tables below are made from them once.
constexpr unsigned char UpperOf(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 32);
  // 0xF7 has no case pair and stays, like 0xD7 in LowerOf; 0xDF lies outside both ranges and keeps
  // its case both ways.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<unsigned char>(b - 32);
  switch (b) {
    case 0x9A:
      return 0x8A;  // š
    case 0x9C:
      return 0x8C;  // œ
    case 0x9E:
      return 0x8E;  // ž
    case 0xFF:
      return 0x9F;  // ÿ
    default:
      return b;
  }
}

constexpr unsigned char LowerOf(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 32);
  switch (b) {
    case 0x8A:
      return 0x9A;
    case 0x8C:
      return 0x9C;
    case 0x8E:
      return 0x9E;
    case 0x9F:
      return 0xFF;
    default:
      return b;
  }
}

struct CaseTable {
  unsigned char map[256];
};

template <unsigned char (*Rule)(unsigned char)>
constexpr CaseTable MakeCaseTable() {
  CaseTable t{};
  // Every one of the 256 bytes gets an entry, so a look-up by any char stays in range.
  for (int b = 0; b < 256; ++b) t.map[b] = Rule(static_cast<unsigned char>(b));
  return t;
}

// Names are compared by the thousand in an apply: one look-up per byte, no branches.
constexpr CaseTable kUpper = MakeCaseTable<UpperOf>();
constexpr CaseTable kLower = MakeCaseTable<LowerOf>();

unsigned char Up(char c) {
  return kUpper.map[static_cast<unsigned char>(c)];
}

}  // namespace

char UpperChar(char c) {
  return static_cast<char>(Up(c));
}

char LowerChar(char c) {
  return static_cast<char>(kLower.map[static_cast<unsigned char>(c)]);
}

std::string AnsiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

std::string AnsiLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar(c);
  return out;
}

int CompareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Equal bytes skip the table look-up.
    if (a[i] == b[i]) continue;
    unsigned char x = Up(a[i]), y = Up(b[i]);
    // The order follows upper-cased byte values, not a locale: '_' (0x5F) sorts after 'a', whose
    // upper case is 0x41.
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // When one text is a prefix of the other, the shorter comes first: "ab" before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
  // Different lengths can never match, so no byte is looked at.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && Up(a[i]) != Up(b[i])) return false;
  return true;
}

size_t FindText(std::string_view haystack, std::string_view needle, size_t from) {
  if (needle.size() > haystack.size()) return std::string_view::npos;
  // An empty needle matches at from when from is at most the haystack size: FindText("abc", "", 1)
  // is 1; a from past the last fit gives npos.
  for (size_t i = from; i + needle.size() <= haystack.size(); ++i)
    if (SameText(haystack.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

namespace {
bool IsBlank(char c) {
  // Every control byte and the space count as blank; bytes from 0x80 up, 0xA0 included, never do.
  return static_cast<unsigned char>(c) <= ' ';
}
}  // namespace

std::string TrimLeft(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(0, e));
}

std::string_view TrimView(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  // The view points into text, which must outlive it.
  return text.substr(b, e - b);
}

std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}

bool TryParseInt(std::string_view text, int& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a "-" but no "+": one sign at most, so "+-5" is no number.
  if (*first == '+' && ++first != last && *first == '-') return false;
  // A lone "+" is no number.
  if (first == last) return false;
  int v = 0;
  // from_chars skips no spaces and takes no base prefix, so " 5" and "0x1" fail; a value beyond
  // int fails with result_out_of_range.
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last) return false;
  // value is changed only on success.
  value = v;
  return true;
}

int StrToIntDef(std::string_view text, int fallback) {
  int v = 0;
  // Text that is not a whole number in int range gives fallback: StrToIntDef("12a", 0) is 0.
  return TryParseInt(text, v) ? v : fallback;
}

}  // namespace stickwell
