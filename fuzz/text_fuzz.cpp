// Windows-1252 text and Windows path helpers against the rules they state.
#include <string>

#include "common/text.h"
#include "common/winpath.h"
#include "fuzz_support.h"

using namespace stickwell;

namespace {

// The round trip below expects '?' back for exactly these bytes, and the byte itself for every
// other.
bool Undefined(unsigned char b) {
  return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// The number rule spelled out: one optional sign, decimal digits, nothing else, in range.
bool ReferenceInt(const std::string& s, int& value) {
  size_t i = 0;
  bool negative = false;
  // A sign is taken only at position 0; an empty string or a lone sign then fails the size test on
  // the next line.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Stopping past 2147483648 keeps v from overflowing on long digit strings. That bound, rather
    // than 2147483647, lets "-2147483648" through, while "+2147483648" is caught by the range test
    // after the sign.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  // For size 5 the halves are bytes 0-1 and bytes 2-4; they feed the two-string checks below.
  const std::string half1 = s.substr(0, size / 2), half2 = s.substr(size / 2);

  // Code page round trip: every byte comes back but the five Windows leaves undefined.
  std::string utf8 = Cp1252ToUtf8(s);
  FUZZ_CHECK(IsValidUtf8(utf8));
  std::string back = Utf8ToCp1252(utf8);
  FUZZ_CHECK(back.size() == s.size());
  for (size_t i = 0; i < s.size(); ++i)
    FUZZ_CHECK(back[i] == (Undefined(static_cast<unsigned char>(s[i])) ? '?' : s[i]));
  // Any bytes as UTF-8: one byte out at most per byte in; well-formed text round-trips.
  std::string cp = Utf8ToCp1252(s);
  FUZZ_CHECK(cp.size() <= s.size());
  // Only for well-formed input: cp must come through a further trip via UTF-8 unchanged.
  if (IsValidUtf8(s)) FUZZ_CHECK(Utf8ToCp1252(Cp1252ToUtf8(cp)) == cp);

  // Case rules.
  std::string upper = AnsiUpperCase(s), lower = AnsiLowerCase(s);
  FUZZ_CHECK(upper.size() == s.size() && lower.size() == s.size());
  FUZZ_CHECK(SameText(s, upper) && SameText(lower, upper));
  FUZZ_CHECK(AnsiUpperCase(upper) == upper && AnsiLowerCase(lower) == lower);
  FUZZ_CHECK(CompareText(half1, half2) == -CompareText(half2, half1));
  FUZZ_CHECK((CompareText(half1, half2) == 0) == SameText(half1, half2));
  size_t at = FindText(half1, half2);
  if (at != std::string::npos) FUZZ_CHECK(SameText(half1.substr(at, half2.size()), half2));
  if (SameText(half1, half2)) FUZZ_CHECK(half2.empty() || FindText(half1, half2) == 0);

  // Trimming.
  std::string t = Trim(s);
  // Trim must give the same result when applied again, and whichever side is trimmed first.
  FUZZ_CHECK(Trim(t) == t && TrimLeft(TrimRight(s)) == t && TrimRight(TrimLeft(s)) == t);
  FUZZ_CHECK(t.empty() || (static_cast<unsigned char>(t.front()) > ' ' &&
                           static_cast<unsigned char>(t.back()) > ' '));
  // The trimmed text must be one contiguous piece of the input.
  FUZZ_CHECK(s.find(t) != std::string::npos);

  // Numbers.
  int v = 12345, ref = 0;
  // v starts at 12345 so that a failed parse can be checked to leave it untouched.
  bool ok = TryParseInt(s, v);
  FUZZ_CHECK(ok == ReferenceInt(s, ref));
  // ~v always differs from v, so a StrToIntDef that answered its default would fail the check.
  if (ok) FUZZ_CHECK(v == ref && StrToIntDef(std::to_string(v), ~v) == v);
  if (!ok) FUZZ_CHECK(v == 12345 && StrToIntDef(s, 7) == 7);

  // Paths.
  FUZZ_CHECK(ExtractFilePath(s) + ExtractFileName(s) == s);
  FUZZ_CHECK(ExtractFileBaseName(s) + ExtractFileExt(s) == ExtractFileName(s));
  std::string ext = ExtractFileExt(s);
  FUZZ_CHECK(ext.empty() || (ext[0] == '.' && ext.find_first_of("\\/:") == std::string::npos));
  std::string with = IncludeTrailingBackslash(s);
  FUZZ_CHECK(!with.empty() && IsPathDelimiter(with.back()));
  bool ends = !s.empty() && IsPathDelimiter(s.back());
  // Adding and then removing a delimiter gives s back, unless s already ended in one; then both
  // calls must agree.
  FUZZ_CHECK(ExcludeTrailingBackslash(with) == (ends ? ExcludeTrailingBackslash(s) : s));
  FUZZ_CHECK(ExtractFileName(with).empty());
  size_t sub = FindSubPath(half1, half2);
  std::string removed = RemoveSubPath(half1, half2);
  if (sub == std::string::npos) {
    FUZZ_CHECK(removed == half1);
  } else {
    // When half2 is found, exactly its bytes at position sub are cut out and nothing else.
    FUZZ_CHECK(removed.size() + half2.size() == half1.size());
    FUZZ_CHECK(removed == half1.substr(0, sub) + half1.substr(sub + half2.size()));
  }
  return 0;
}
