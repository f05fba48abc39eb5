#include "common/ini_file.h"

#include <mutex>
#include <unordered_map>

#include "common/ansi.h"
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
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) {
      p.lines.push_back(ParseLine(data.substr(pos), ""));
      break;
    }
    bool cr = nl > pos && data[nl - 1] == '\r';
    size_t end = cr ? nl - 1 : nl;
    p.lines.push_back(ParseLine(data.substr(pos, end - pos), cr ? "\r\n" : "\n"));
    pos = nl + 1;
  }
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

// The readers, once for the cached file and for pending changes. The index must be current.

std::string ReadValue(const Parsed& p, std::string_view section, std::string_view key,
                      std::string_view fallback) {
  auto it = p.index.find(KeyOf(section, key));
  if (it == p.index.end()) return std::string(fallback);
  return Unquote(p.lines[it->second].value);
}

bool HasValue(const Parsed& p, std::string_view section, std::string_view key) {
  return p.index.count(KeyOf(section, key)) != 0;
}

std::vector<std::string> SectionKeys(const Parsed& p, std::string_view section) {
  Range r = FindSection(p, section);
  std::vector<std::string> keys;
  if (!r.found()) return keys;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    const Line& l = p.lines[i];
    if (l.kind != LineKind::Key) continue;
    bool dup = false;
    for (const std::string& k : keys) dup = dup || SameText(k, l.name);
    if (!dup) keys.push_back(l.name);
  }
  return keys;
}

std::vector<std::string> SectionNames(const Parsed& p) {
  std::vector<std::string> names;
  for (const Line& l : p.lines) {
    if (l.kind != LineKind::Section) continue;
    bool dup = false;
    for (const std::string& n : names) dup = dup || SameText(n, l.name);
    if (!dup) names.push_back(l.name);
  }
  return names;
}

// The writers, once for every way of writing. They leave the index stale and say whether
// a byte changed.

// New lines end as most lines of the file do now (CRLF on a tie or an empty file). Counted
// at each change: an update that erased the LF lines must choose as a fresh read would.
std::string NewLineEnd(const Parsed& p) {
  size_t crlf = 0, lf = 0;
  for (const Line& l : p.lines) {
    if (l.eol == "\r\n") ++crlf;
    if (l.eol == "\n") ++lf;
  }
  return crlf >= lf ? "\r\n" : "\n";
}

// A line inserted after the file's last line needs that line to end first. A last line cut
// after its CR gets the LF of its CRLF: a second CR would be a byte the file never had.
void EnsureLastLineEnds(Parsed& p) {
  if (p.lines.empty() || !p.lines.back().eol.empty()) return;
  Line& last = p.lines.back();
  if (!last.text.empty() && last.text.back() == '\r') {
    last.text.pop_back();
    last.eol = "\r\n";
  } else {
    last.eol = NewLineEnd(p);
  }
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// Refuses what would not read back as written: a line break starts another line (and so
// perhaps a section), a key name the parser takes for a header or comment or cuts at "=",
// a section name the parser cuts at "]".
void CheckWritable(const std::string& path, const std::string& section, const std::string& key,
                   std::string_view value) {
  auto refuse = [&](const std::string& reason) { throw FileError(path, reason); };
  if (HasLineBreak(section))
    refuse(Ansi("le nom de la section ") + section + Ansi(" contient un saut de ligne"));
  if (section.find(']') != std::string::npos)
    refuse(Ansi("le nom de la section ") + section + Ansi(" contient un crochet fermant"));
  if (HasLineBreak(key))
    refuse(Ansi("le nom de la clé ") + key + Ansi(" contient un saut de ligne"));
  if (key.empty() || key[0] == '[' || key[0] == ';' || key.find('=') != std::string::npos)
    refuse(Ansi("le nom de la clé \"") + key + Ansi("\" n'est pas un nom de clé valable"));
  if (HasLineBreak(value))
    refuse(Ansi("la valeur de la clé ") + key + Ansi(" contient un saut de ligne"));
}

bool SetValue(Parsed& p, const std::string& sec, const std::string& k, std::string_view value) {
  Range r = FindSection(p, sec);
  if (!r.found()) {
    EnsureLastLineEnds(p);
    std::string eol = NewLineEnd(p);
    p.lines.push_back(ParseLine("[" + sec + "]", eol));
    p.lines.push_back(ParseLine(k + "=" + std::string(value), eol));
  } else if (size_t at = FindKey(p, r, k); at != std::string::npos) {
    Line& l = p.lines[at];
    std::string text = l.name + "=" + std::string(value);
    if (text == l.text) return false;
    l = ParseLine(std::move(text), l.eol);
  } else {
    // After the section's last non-blank line, so blank separators stay before the next one.
    size_t insert = r.header + 1;
    for (size_t i = r.header + 1; i < r.end; ++i)
      if (!Trim(p.lines[i].text).empty()) insert = i + 1;
    if (insert == p.lines.size()) EnsureLastLineEnds(p);
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(insert),
                   ParseLine(k + "=" + std::string(value), NewLineEnd(p)));
  }
  return true;
}

bool RemoveKey(Parsed& p, std::string_view section, std::string_view key) {
  Range r = FindSection(p, section);
  if (!r.found()) return false;
  size_t at = FindKey(p, r, key);
  if (at == std::string::npos) return false;
  p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

bool RemoveSection(Parsed& p, std::string_view section) {
  bool changed = false;
  for (Range r = FindSection(p, section); r.found(); r = FindSection(p, section, r.header)) {
    p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                  p.lines.begin() + static_cast<std::ptrdiff_t>(r.end));
    changed = true;
  }
  return changed;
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

}  // namespace

void ClearIniCache() {
  std::lock_guard lock(g_mutex);
  g_cache.clear();
  g_hosts.clear();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  return ReadValue(*Load(path_), section, key, fallback);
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
  return HasValue(*Load(path_), section, key);
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  return SectionKeys(*Load(path_), section);
}

std::vector<std::string> IniFile::ReadSections() const {
  return SectionNames(*Load(path_));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  IniUpdate update(path_);
  update.WriteString(section, key, value);
  update.Commit();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  IniUpdate update(path_);
  update.DeleteKey(section, key);
  update.Commit();
}

void IniFile::EraseSection(std::string_view section) {
  IniUpdate update(path_);
  update.EraseSection(section);
  update.Commit();
}

// The file as read, shared with the cache, until the first change makes a copy of its own.
struct IniUpdate::State {
  std::string host;
  std::shared_ptr<const Parsed> base;
  std::unique_ptr<Parsed> own;
  bool indexed = true;

  const Parsed& Current() {
    if (!own) return *base;
    if (!indexed) {
      BuildIndex(*own);
      indexed = true;
    }
    return *own;
  }
  // Applies a change to a copy; the copy is kept only when the change changed something.
  template <typename Change>
  void Apply(Change change) {
    auto copy = std::make_unique<Parsed>(own ? std::move(*own) : *base);
    if (change(*copy)) {
      own = std::move(copy);
      indexed = false;
    } else if (own) {
      own = std::move(copy);  // unchanged: the pending content comes back
    }
  }
};

IniUpdate::IniUpdate(std::string path) : path_(std::move(path)), state_(std::make_unique<State>()) {
  state_->base = Load(path_, &state_->host);
}

IniUpdate::~IniUpdate() = default;
IniUpdate::IniUpdate(IniUpdate&&) noexcept = default;
IniUpdate& IniUpdate::operator=(IniUpdate&&) noexcept = default;

std::string IniUpdate::ReadString(std::string_view section, std::string_view key,
                                  std::string_view fallback) const {
  return ReadValue(state_->Current(), section, key, fallback);
}

int IniUpdate::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  return StrToIntDef(ReadString(section, key, ""), fallback);
}

bool IniUpdate::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniUpdate::SectionExists(std::string_view section) const {
  return FindSection(state_->Current(), section).found();
}

bool IniUpdate::ValueExists(std::string_view section, std::string_view key) const {
  return HasValue(state_->Current(), section, key);
}

std::vector<std::string> IniUpdate::ReadSection(std::string_view section) const {
  return SectionKeys(state_->Current(), section);
}

std::vector<std::string> IniUpdate::ReadSections() const {
  return SectionNames(state_->Current());
}

void IniUpdate::WriteString(std::string_view section, std::string_view key,
                            std::string_view value) {
  std::string sec = Trim(section), k = Trim(key);
  CheckWritable(path_, sec, k, value);
  state_->Apply([&](Parsed& p) { return SetValue(p, sec, k, value); });
}

void IniUpdate::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniUpdate::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniUpdate::DeleteKey(std::string_view section, std::string_view key) {
  state_->Apply([&](Parsed& p) { return RemoveKey(p, section, key); });
}

void IniUpdate::EraseSection(std::string_view section) {
  state_->Apply([&](Parsed& p) { return RemoveSection(p, section); });
}

bool IniUpdate::Changed() const {
  return state_->own != nullptr;
}

void IniUpdate::Commit() {
  if (!state_->own) return;
  const Parsed& p = state_->Current();  // indexed, as the cache keeps it
  WriteWholeFile(path_, Serialize(p));
  FileStamp stamp = StampOfHost(state_->host);
  auto committed = std::shared_ptr<const Parsed>(std::move(state_->own));
  std::lock_guard lock(g_mutex);
  g_cache[state_->host] = {stamp, committed};
  state_->base = std::move(committed);
}

}  // namespace stickwell
