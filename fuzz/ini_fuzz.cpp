// The INI engine against its own rules: a file, then a run of writes, deletes and erases, each
// made through IniFile and, on a twin file, through one IniUpdate committed at the end.
// After each change: a write reads back as written, every other key reads as before, a fresh
// parse of the file gives what the cache gives, the untouched lines stay, and the update sees
// the same content as the file. The input is the file's bytes, then optionally "\0OPS\0" and
// the bytes that pick the changes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/text.h"
#include "fuzz_support.h"

using namespace stickwell;

namespace {

using Contents = std::map<std::pair<std::string, std::string>, std::string>;

// Everything a reader can see, by upper-cased section and key.
template <typename Reader>
Contents Read(const Reader& r) {
  Contents c;
  for (const std::string& s : r.ReadSections()) {
    c[{AnsiUpperCase(s), ""}] = "";  // the section itself, keys or not
    for (const std::string& k : r.ReadSection(s))
      c[{AnsiUpperCase(s), AnsiUpperCase(k)}] = r.ReadString(s, k, "\x01missing");
  }
  return c;
}

// Drops a section's entries, or one key's and the section's own entry (a write may add it).
Contents Without(Contents c, const std::string& section, const std::optional<std::string>& key) {
  std::string s = AnsiUpperCase(Trim(section));
  for (auto it = c.begin(); it != c.end();) {
    const std::string& k = it->first.second;
    bool match = it->first.first == s && (!key || k.empty() || k == AnsiUpperCase(Trim(*key)));
    it = match ? c.erase(it) : std::next(it);
  }
  return c;
}

std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

bool HasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

// What the engine may refuse to write: names or values that would not read back.
bool Unwritable(const std::string& section, const std::string& key, const std::string& value) {
  std::string s = Trim(section), k = Trim(key);
  return HasLineBreak(s) || s.find(']') != std::string::npos || HasLineBreak(k) || k.empty() ||
         k[0] == '[' || k[0] == ';' || k.find('=') != std::string::npos || HasLineBreak(value);
}

// Lines without their ends; the ends are checked by whole bytes elsewhere.
std::vector<std::string> Lines(const std::string& data) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t end = nl == std::string::npos ? data.size() : nl;
    // A last line cut after its CR reads as the CRLF line the engine completes it into.
    bool crlf = end > pos && data[end - 1] == '\r';
    out.push_back(data.substr(pos, crlf ? end - 1 - pos : end - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return out;
}

// The lines that differ between two versions, once their common start and end are set aside.
std::pair<size_t, size_t> Middle(const std::vector<std::string>& a,
                                 const std::vector<std::string>& b) {
  size_t p = 0;
  while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
  size_t s = 0;
  while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
  return {a.size() - p - s, b.size() - p - s};
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t i = 0;
  for (size_t j = 0; i < part.size() && j < whole.size(); ++j)
    if (part[i] == whole[j]) ++i;
  return i == part.size();
}

size_t LineEnds(const std::string& data) {
  return static_cast<size_t>(std::count(data.begin(), data.end(), '\n'));
}

// A name from the file (so writes hit existing sections and keys) or a new one.
std::string PickName(FuzzedDataProvider& in, const std::vector<std::string>& known) {
  if (!known.empty() && in.ConsumeBool())
    return known[in.ConsumeIntegralInRange<size_t>(0, known.size() - 1)];
  return in.ConsumeRandomLengthString(12);
}

enum Kind { kWrite, kWriteInteger, kWriteBool, kDelete, kErase, kKinds };

// FUZZ_TRACE=1 prints each change and the file it gives (to read a reproduction).
void Trace(const char* what, const std::string& text) {
  static const bool on = std::getenv("FUZZ_TRACE") != nullptr;
  if (!on) return;
  std::string shown;
  for (unsigned char c : text) {
    char buf[8];
    std::snprintf(buf, sizeof buf, c >= 0x20 && c < 0x7F && c != '\\' ? "%c" : "\\x%02X", c);
    shown += buf;
  }
  std::fprintf(stderr, "%s: \"%s\"\n", what, shown.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  static const std::string kMark("\0OPS\0", 5);
  size_t mark = input.find(kMark);
  std::string file = input.substr(0, mark);
  std::string ops = mark == std::string::npos ? "" : input.substr(mark + kMark.size());
  FuzzedDataProvider in(reinterpret_cast<const uint8_t*>(ops.data()), ops.size());

  const std::string& d = fuzz::DriveD();
  fuzz::PutHostFile(d + "/single.ini", file);
  fuzz::PutHostFile(d + "/update.ini", file);
  ClearIniCache();
  IniFile single("D:\\single.ini");
  IniUpdate update("D:\\update.ini");

  Contents last = Read(single);  // what the file held before each change
  int count = in.ConsumeIntegralInRange(1, 8);
  for (int op = 0; op < count; ++op) {
    auto kind = static_cast<Kind>(in.ConsumeIntegralInRange<int>(0, kKinds - 1));
    std::string section = PickName(in, single.ReadSections());
    std::string key = PickName(in, single.ReadSection(section));
    std::string value = in.ConsumeRandomLengthString(24);
    int number = in.ConsumeIntegral<int>();
    if (kind == kWriteInteger) value = std::to_string(number);
    if (kind == kWriteBool) value = number & 1 ? "1" : "0";

    static const char* const kNames[] = {"write", "integer", "bool", "delete", "erase"};
    Trace(kNames[kind], section + "|" + key + "|" + value);
    const std::string before = fuzz::GetHostFile(d + "/single.ini");
    const Contents seen = std::move(last);
    bool refused = false;
    try {
      switch (kind) {
        case kWrite:
          single.WriteString(section, key, value);
          break;
        case kWriteInteger:
          single.WriteInteger(section, key, number);
          break;
        case kWriteBool:
          single.WriteBool(section, key, number & 1);
          break;
        case kDelete:
          single.DeleteKey(section, key);
          break;
        default:
          single.EraseSection(section);
          break;
      }
    } catch (const FileError&) {
      refused = true;
    }
    bool updateRefused = false;
    try {
      switch (kind) {
        case kWrite:
        case kWriteInteger:
        case kWriteBool:
          update.WriteString(section, key, value);
          break;
        case kDelete:
          update.DeleteKey(section, key);
          break;
        default:
          update.EraseSection(section);
          break;
      }
    } catch (const FileError&) {
      updateRefused = true;
    }
    FUZZ_CHECK(refused == updateRefused);

    const std::string after = fuzz::GetHostFile(d + "/single.ini");
    Trace(refused ? "refused, file" : "file", after);
    const Contents cached = Read(single);
    ClearIniCache();
    const Contents parsed = Read(single);
    last = parsed;
    FUZZ_CHECK(cached == parsed);        // the cache is what the file says
    FUZZ_CHECK(Read(update) == parsed);  // the pending changes read as the file does
    FUZZ_CHECK(fuzz::GetHostFile(d + "/update.ini") == file);  // nothing written before Commit

    std::vector<std::string> was = Lines(before), now = Lines(after);
    auto [removed, added] = Middle(was, now);
    if (refused) {
      FUZZ_CHECK(kind <= kWriteBool && Unwritable(section, key, value));
      FUZZ_CHECK(after == before);
      FUZZ_CHECK(parsed == seen);
      continue;
    }
    switch (kind) {
      case kWrite:
      case kWriteInteger:
      case kWriteBool:
        FUZZ_CHECK(!Unwritable(section, key, value));
        FUZZ_CHECK(single.ReadString(section, key, "\x01missing") == Unquote(Trim(value)));
        FUZZ_CHECK(Without(parsed, section, key) == Without(seen, section, key));
        // One line replaced, one key added, or a section and its key added at the end.
        FUZZ_CHECK((removed == 1 && added == 1) || (removed == 0 && added <= 2));
        FUZZ_CHECK(LineEnds(after) >= LineEnds(before));
        break;
      case kDelete:
        FUZZ_CHECK(Without(parsed, section, key) == Without(seen, section, key));
        FUZZ_CHECK(removed <= 1 && added == 0);
        break;
      default:
        FUZZ_CHECK(!single.SectionExists(section));
        FUZZ_CHECK(Without(parsed, section, std::nullopt) == Without(seen, section, std::nullopt));
        FUZZ_CHECK(IsSubsequence(now, was));
        break;
    }
  }
  update.Commit();
  Trace("update", fuzz::GetHostFile(d + "/update.ini"));
  FUZZ_CHECK(fuzz::GetHostFile(d + "/update.ini") == fuzz::GetHostFile(d + "/single.ini"));
  FUZZ_CHECK(!update.Changed());
  return 0;
}
