#include "common/ini_file.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "common/files.h"
#include "common/text.h"

namespace stickwell {
namespace {

enum class LineKind { Other, Section, Key };

struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\r\n", "\n" or "" for a last line without one
  LineKind kind = LineKind::Other;
  std::string name;   // trimmed section or key name
  std::string value;  // trimmed value, quotes kept (keys only)
};

struct Parsed {
  std::vector<Line> lines;
  bool crlf = true;  // line end for new lines
  // Upper-cased "section" and "section\nkey" to the line of their first occurrence.
  std::unordered_map<std::string, size_t> index;
};

std::string KeyOf(std::string_view section, std::string_view key) {
  return AnsiUpperCase(Trim(section)) + '\n' + AnsiUpperCase(Trim(key));
}

void BuildIndex(Parsed& p) {
  p.index.clear();
  std::string section;
  bool inSection = false;
  for (size_t i = 0; i < p.lines.size(); ++i) {
    const Line& l = p.lines[i];
    if (l.kind == LineKind::Section) {
      section = AnsiUpperCase(l.name);
      inSection = p.index.emplace(section, i).second;  // later duplicates are not reachable
    } else if (l.kind == LineKind::Key && inSection) {
      p.index.emplace(section + '\n' + AnsiUpperCase(l.name), i);
    }
  }
}

Line ParseLine(std::string text, std::string eol) {
  Line l;
  l.text = std::move(text);
  l.eol = std::move(eol);
  std::string t = Trim(l.text);
  if (!t.empty() && t[0] == '[') {
    size_t close = t.find(']');
    l.kind = LineKind::Section;
    l.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return l;
  }
  if (t.empty() || t[0] == ';') return l;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return l;
  std::string name = Trim(t.substr(0, eq));
  if (name.empty()) return l;
  l.kind = LineKind::Key;
  l.name = std::move(name);
  l.value = Trim(t.substr(eq + 1));
  return l;
}

Parsed Parse(const std::string& data) {
  Parsed p;
  size_t crlf = 0, lf = 0, pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) {
      p.lines.push_back(ParseLine(data.substr(pos), ""));
      break;
    }
    bool cr = nl > pos && data[nl - 1] == '\r';
    (cr ? crlf : lf)++;
    size_t end = cr ? nl - 1 : nl;
    p.lines.push_back(ParseLine(data.substr(pos, end - pos), cr ? "\r\n" : "\n"));
    pos = nl + 1;
  }
  p.crlf = crlf >= lf;
  BuildIndex(p);
  return p;
}

std::string Serialize(const Parsed& p) {
  std::string out;
  for (const Line& l : p.lines) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

// The section's range: [header, end) where end is the next section header or the file's end.
struct Range {
  size_t header = std::string::npos;
  size_t end = 0;
  bool found() const { return header != std::string::npos; }
};

Range FindSection(const Parsed& p, std::string_view section, size_t from = 0) {
  Range r;
  for (size_t i = from; i < p.lines.size(); ++i) {
    if (p.lines[i].kind != LineKind::Section) continue;
    if (r.found()) {
      r.end = i;
      return r;
    }
    if (SameText(p.lines[i].name, Trim(section))) r.header = i;
  }
  if (r.found()) r.end = p.lines.size();
  return r;
}

size_t FindKey(const Parsed& p, const Range& r, std::string_view key) {
  std::string k = Trim(key);
  for (size_t i = r.header + 1; i < r.end; ++i)
    if (p.lines[i].kind == LineKind::Key && SameText(p.lines[i].name, k)) return i;
  return std::string::npos;
}

// The cache: parsed files by host path, checked against the file's stamp on every use.
struct CacheEntry {
  FileStamp stamp;
  std::shared_ptr<const Parsed> parsed;
};
std::mutex g_mutex;
std::unordered_map<std::string, CacheEntry> g_cache;

// Host paths of the Windows paths already opened, so a cached read costs one stat.
std::unordered_map<std::string, std::string> g_hosts;

std::shared_ptr<const Parsed> Load(const std::string& windowsPath, std::string* hostOut = nullptr) {
  std::string host;
  FileStamp stamp;
  {
    std::lock_guard lock(g_mutex);
    auto known = g_hosts.find(windowsPath);
    if (known != g_hosts.end()) host = known->second;
  }
  if (!host.empty()) stamp = StampOfHost(host);
  if (!stamp.exists) {  // first use, or the file went away: resolve the path again
    host = HostPath(windowsPath);
    stamp = StampOfHost(host);
  }
  if (hostOut) *hostOut = host;
  std::lock_guard lock(g_mutex);
  if (stamp.exists) g_hosts[windowsPath] = host;
  auto it = g_cache.find(host);
  if (it != g_cache.end() && it->second.stamp == stamp) return it->second.parsed;
  auto parsed = std::make_shared<Parsed>();
  if (stamp.exists) {
    try {
      *parsed = Parse(ReadWholeFile(windowsPath));
    } catch (const FileError&) {
      // unreadable reads as empty, as the profile functions do
    }
  }
  g_cache[host] = {stamp, parsed};
  return parsed;
}

void Store(const std::string& windowsPath, const std::string& host, Parsed parsed) {
  BuildIndex(parsed);
  WriteWholeFile(windowsPath, Serialize(parsed));
  FileStamp stamp = StampOfHost(host);
  std::lock_guard lock(g_mutex);
  g_cache[host] = {stamp, std::make_shared<const Parsed>(std::move(parsed))};
}

std::string NewLineEnd(const Parsed& p) {
  return p.crlf ? "\r\n" : "\n";
}

// A line inserted after the file's last line needs that line to end first.
void EnsureLastLineEnds(Parsed& p) {
  if (!p.lines.empty() && p.lines.back().eol.empty()) p.lines.back().eol = NewLineEnd(p);
}

}  // namespace

void ClearIniCache() {
  std::lock_guard lock(g_mutex);
  g_cache.clear();
  g_hosts.clear();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  auto p = Load(path_);
  auto it = p->index.find(KeyOf(section, key));
  if (it == p->index.end()) return std::string(fallback);
  return Unquote(p->lines[it->second].value);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  return StrToIntDef(ReadString(section, key, ""), fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const {
  return FindSection(*Load(path_), section).found();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  auto p = Load(path_);
  return p->index.count(KeyOf(section, key)) != 0;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  auto p = Load(path_);
  Range r = FindSection(*p, section);
  std::vector<std::string> keys;
  if (!r.found()) return keys;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    const Line& l = p->lines[i];
    if (l.kind != LineKind::Key) continue;
    bool dup = false;
    for (const std::string& k : keys) dup = dup || SameText(k, l.name);
    if (!dup) keys.push_back(l.name);
  }
  return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
  auto p = Load(path_);
  std::vector<std::string> names;
  for (const Line& l : p->lines) {
    if (l.kind != LineKind::Section) continue;
    bool dup = false;
    for (const std::string& n : names) dup = dup || SameText(n, l.name);
    if (!dup) names.push_back(l.name);
  }
  return names;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string host;
  Parsed p = *Load(path_, &host);
  std::string sec = Trim(section), k = Trim(key);
  Range r = FindSection(p, sec);
  if (!r.found()) {
    EnsureLastLineEnds(p);
    std::string eol = NewLineEnd(p);
    p.lines.push_back(ParseLine("[" + sec + "]", eol));
    p.lines.push_back(ParseLine(k + "=" + std::string(value), eol));
  } else if (size_t at = FindKey(p, r, k); at != std::string::npos) {
    Line& l = p.lines[at];
    l = ParseLine(l.name + "=" + std::string(value), l.eol);
  } else {
    // After the section's last non-blank line, so blank separators stay before the next one.
    size_t insert = r.header + 1;
    for (size_t i = r.header + 1; i < r.end; ++i)
      if (!Trim(p.lines[i].text).empty()) insert = i + 1;
    if (insert == p.lines.size()) EnsureLastLineEnds(p);
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(insert),
                   ParseLine(k + "=" + std::string(value), NewLineEnd(p)));
  }
  Store(path_, host, std::move(p));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  std::string host;
  Parsed p = *Load(path_, &host);
  Range r = FindSection(p, section);
  if (!r.found()) return;
  size_t at = FindKey(p, r, key);
  if (at == std::string::npos) return;
  p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(at));
  Store(path_, host, std::move(p));
}

void IniFile::EraseSection(std::string_view section) {
  std::string host;
  Parsed p = *Load(path_, &host);
  bool changed = false;
  for (Range r = FindSection(p, section); r.found(); r = FindSection(p, section, r.header)) {
    p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                  p.lines.begin() + static_cast<std::ptrdiff_t>(r.end));
    changed = true;
  }
  if (changed) Store(path_, host, std::move(p));
}

}  // namespace stickwell
