#include "core/mame_db.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "common/ansi.h"
#include "common/files.h"
#include "common/text.h"
#include "common/winpath.h"

namespace stickwell {

namespace {

using Clock = std::chrono::steady_clock;

std::string LoadError(const std::string& path) {
  return "Impossible de charger le fichier \r" + path;
}
std::string ProcessingError(const std::string& path) {
  return "Erreur lors du traitement de \r" + path;
}

// Calls Advance at most once per interval, with what was added in between.
class ProgressPace {
 public:
  ProgressPace(MameDbProgress& progress, const ProgressClock& clock)
      : progress_(progress), clock_(clock) {
    last_ = Now();
  }
  void Added(std::string name) { added_.push_back(std::move(name)); }
  void At(std::int64_t done, std::int64_t total) {
    Clock::time_point now = Now();
    if (now - last_ < kProgressInterval) return;
    last_ = now;
    Flush(done, total);
  }
  void Flush(std::int64_t done, std::int64_t total) {
    progress_.Advance(done, total, added_);
    added_.clear();
  }

 private:
  Clock::time_point Now() const { return clock_ ? clock_() : Clock::now(); }
  MameDbProgress& progress_;
  const ProgressClock& clock_;
  Clock::time_point last_;
  std::vector<std::string> added_;
};

// --- The listing, a piece at a time ---------------------------------------------------------

class ListingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of a file read in chunks, by Windows path.
class ChunkReader {
 public:
  explicit ChunkReader(const std::string& path) : path_(path) {
    // Host paths are UTF-8 on every system.
    std::string host = HostPath(path);
    in_.open(std::filesystem::path(std::u8string(host.begin(), host.end())), std::ios::binary);
    if (!in_) throw FileError(path, FileErrorReason(errno ? errno : ENOENT));
    in_.seekg(0, std::ios::end);
    size_ = static_cast<std::int64_t>(in_.tellg());
    in_.seekg(0, std::ios::beg);
  }
  std::int64_t size() const { return size_; }
  // Appends up to n bytes; false at the end of the file.
  bool Read(std::string& buf, std::size_t n) {
    std::size_t old = buf.size();
    buf.resize(old + n);
    in_.read(buf.data() + old, static_cast<std::streamsize>(n));
    std::size_t got = static_cast<std::size_t>(in_.gcount());
    buf.resize(old + got);
    if (got == 0 && in_.bad()) throw FileError(path_, FileErrorReason(EIO));
    return got > 0;
  }

 private:
  std::string path_;
  std::ifstream in_;
  std::int64_t size_ = 0;
};

// Past these a listing is not MAME's: its largest machine is some 50 KB, its document type
// declaration some 10 KB. They keep a broken file from taking all memory.
constexpr std::size_t kMaxMarkup = 4u << 20;
constexpr std::size_t kMaxElement = 16u << 20;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool AllBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), IsBlank);
}

// The element name of a start or end tag's text ("<name ..." or "</name>").
std::string_view TagName(std::string_view tag, std::size_t from) {
  std::size_t end = from;
  while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '/' && tag[end] != '>') ++end;
  return tag.substr(from, end - from);
}

// Walks the listing: its prolog (the document type declaration skipped), the document
// element, and each child of it, of which only those wanted are handed over whole. Checks
// that tags nest and that the document ends; the insides of the children skipped are not
// checked further.
class ListingScanner {
 public:
  ListingScanner(const std::string& path, std::size_t chunk)
      : reader_(path), chunk_(std::max<std::size_t>(chunk, 1)) {}

  std::int64_t size() const { return reader_.size(); }
  std::int64_t done() const { return dropped_ + static_cast<std::int64_t>(pos_); }

  std::function<void(std::string_view startTag)> onRoot;
  // Given a child's start tag: whether to hand over the whole child.
  std::function<bool(std::string_view startTag)> wantChild;
  std::function<void(std::string_view element)> onChild;
  std::function<void()> afterChild;

  void Run() {
    enum class Where { Prolog, Inside, Epilog } where = Where::Prolog;
    More();
    // A byte order mark.
    if (buf_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    for (;;) {
      const char* start = buf_.data() + pos_;
      const void* lt = std::memchr(start, '<', buf_.size() - pos_);
      std::size_t at =
          lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - buf_.data()) : buf_.size();
      if (where != Where::Inside && !AllBlank(std::string_view(start, at - pos_)))
        throw ListingError("text outside the document element");
      pos_ = at;
      if (!lt) {
        if (!More()) break;
        continue;
      }
      std::size_t end;
      Kind kind;
      while ((end = Markup(pos_, where == Where::Prolog, kind)) == npos) {
        if (buf_.size() - pos_ > kMaxMarkup) throw ListingError("markup too long");
        if (!More()) throw ListingError("cut in a tag");
      }
      std::string_view tag(buf_.data() + pos_, end - pos_);
      switch (kind) {
        case Kind::Skip:
          break;
        case Kind::Start:
        case Kind::Empty: {
          if (where == Where::Epilog) throw ListingError("a second document element");
          std::string_view name = TagName(tag, 1);
          if (name.empty()) throw ListingError("a tag without a name");
          if (where == Where::Prolog) {
            if (onRoot) onRoot(tag);
            where = kind == Kind::Empty ? Where::Epilog : Where::Inside;
          } else if (depth_ == 1) {
            bool want = wantChild && wantChild(tag);
            if (kind == Kind::Empty) {
              if (want && onChild) onChild(tag);
              if (afterChild) afterChild();
            } else if (want) {
              pinned_ = pos_;
            }
          }
          if (kind == Kind::Start) Push(name);
          break;
        }
        case Kind::End: {
          if (where != Where::Inside) throw ListingError("an end tag outside the document");
          if (TagName(tag, 2) != names_[depth_ - 1]) throw ListingError("tags do not nest");
          --depth_;
          if (depth_ == 1) {
            if (pinned_ != npos) {
              std::string_view element(buf_.data() + pinned_, end - pinned_);
              pinned_ = npos;
              if (onChild) onChild(element);
            }
            if (afterChild) afterChild();
          } else if (depth_ == 0) {
            where = Where::Epilog;
          }
          break;
        }
      }
      pos_ = end;
    }
    if (where != Where::Epilog) throw ListingError("the document does not end");
  }

 private:
  static constexpr std::size_t npos = std::string::npos;
  enum class Kind { Skip, Start, Empty, End };

  void Push(std::string_view name) {
    if (depth_ == names_.size()) names_.emplace_back();
    names_[depth_++].assign(name);
  }

  // Reads the next chunk, first dropping what is no longer needed; false at the end.
  bool More() {
    std::size_t keep = pinned_ != npos ? pinned_ : pos_;
    if (keep > 0) {
      buf_.erase(0, keep);
      pos_ -= keep;
      if (pinned_ != npos) pinned_ -= keep;
      dropped_ += static_cast<std::int64_t>(keep);
    }
    if (pinned_ != npos && buf_.size() > kMaxElement) throw ListingError("element too long");
    return reader_.Read(buf_, chunk_);
  }

  std::size_t Find(std::string_view what, std::size_t from) const {
    std::size_t at = std::string_view(buf_).find(what, from);
    return at == npos ? npos : at + what.size();
  }

  // The end of the markup at p (buf_[p] is '<'), or npos when it goes past the bytes read.
  std::size_t Markup(std::size_t p, bool prolog, Kind& kind) const {
    std::string_view rest(buf_.data() + p, buf_.size() - p);
    if (rest.size() < 2) return npos;
    kind = Kind::Skip;
    switch (rest[1]) {
      case '?':
        return Find("?>", p + 2);
      case '/':
        kind = Kind::End;
        return Find(">", p + 2);
      case '!': {
        auto starts = [&](std::string_view s) {
          return rest.compare(0, std::min(rest.size(), s.size()), s.substr(0, rest.size())) == 0;
        };
        bool comment = starts("<!--"), cdata = starts("<![CDATA["), doctype = starts("<!DOCTYPE");
        if (!comment && !cdata && !doctype) throw ListingError("unknown markup");
        if ((comment && rest.size() < 4) || (cdata && rest.size() < 9) ||
            (doctype && rest.size() < 9))
          return npos;
        if (comment) return Find("-->", p + 4);
        if (cdata) {
          if (prolog) throw ListingError("character data outside the document element");
          return Find("]]>", p + 9);
        }
        if (!prolog || depth_ > 0) throw ListingError("a document type inside the document");
        // The declaration with its internal subset goes through the first "]>".
        for (std::size_t i = p + 9; i < buf_.size(); ++i) {
          char c = buf_[i];
          if (c == '"' || c == '\'') {
            std::size_t close = buf_.find(c, i + 1);
            if (close == npos) return npos;
            i = close;
          } else if (c == '[') {
            return Find("]>", i + 1);
          } else if (c == '>') {
            return i + 1;
          }
        }
        return npos;
      }
      default:
        break;
    }
    // A start tag: to its '>', a '>' inside a quoted value not counting.
    const char* b = buf_.data();
    for (std::size_t i = p + 1, n = buf_.size(); i < n; ++i) {
      char c = b[i];
      if (c == '>') {
        kind = b[i - 1] == '/' ? Kind::Empty : Kind::Start;
        return i + 1;
      }
      if (c == '"' || c == '\'') {
        const void* close = std::memchr(b + i + 1, c, n - i - 1);
        if (!close) return npos;
        i = static_cast<std::size_t>(static_cast<const char*>(close) - b);
      } else if (c == '<') {
        throw ListingError("'<' inside a tag");
      }
    }
    return npos;
  }

  ChunkReader reader_;
  std::size_t chunk_;
  std::string buf_;
  std::size_t pos_ = 0;
  std::size_t pinned_ = npos;
  std::int64_t dropped_ = 0;
  std::vector<std::string> names_;
  std::size_t depth_ = 0;
};

// The text of an XML attribute value with its references replaced.
std::string Unescape(std::string_view v) {
  if (v.find('&') == std::string_view::npos) return std::string(v);
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::size_t semi;
    if (v[i] != '&' || (semi = v.find(';', i)) == std::string_view::npos) {
      out += v[i];
      continue;
    }
    std::string_view ref = v.substr(i + 1, semi - i - 1);
    static const std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& [n, c] : kNamed)
      if (ref == n) {
        out += c;
        done = true;
      }
    if (!done && ref.size() > 1 && ref[0] == '#') {
      bool hex = ref[1] == 'x';
      unsigned long cp =
          std::strtoul(std::string(ref.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
      if (cp > 0 && cp < 0x80) {
        out += static_cast<char>(cp);
        done = true;
      }
    }
    if (!done) {
      out += v.substr(i, semi - i + 1);
    }
    i = semi;
  }
  return out;
}

// The value of an attribute in a start tag's text; false when it has none.
bool RawAttribute(std::string_view tag, std::string_view name, std::string& value) {
  std::size_t i = 1 + TagName(tag, 1).size();
  while (i < tag.size()) {
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    std::size_t nameStart = i;
    while (i < tag.size() && tag[i] != '=' && !IsBlank(tag[i]) && tag[i] != '>' && tag[i] != '/')
      ++i;
    std::string_view attr = tag.substr(nameStart, i - nameStart);
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') return false;
    ++i;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return false;
    std::size_t close = tag.find(tag[i], i + 1);
    if (close == std::string_view::npos) return false;
    if (attr == name) {
      value = Unescape(tag.substr(i + 1, close - i - 1));
      return true;
    }
    i = close + 1;
  }
  return false;
}

void CopyAttributes(pugi::xml_node from, pugi::xml_node to) {
  for (pugi::xml_attribute a : from.attributes()) to.append_attribute(a.name()) = a.value();
}

void CopyChildElements(pugi::xml_node from, pugi::xml_node to) {
  for (pugi::xml_node c : from.children())
    if (c.type() == pugi::node_element) CopyAttributes(c, to.append_child(c.name()));
}

void SetAttribute(pugi::xml_node node, const char* name, const std::string& value) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(value.c_str());
}

bool IsYes(pugi::xml_node node, const char* name) {
  return std::string_view(node.attribute(name).value()) == "yes";
}

// bitlist.xml, indexed: the first driver, game and input set of each name win, as a search
// in document order would find them.
class BitList {
 public:
  struct Driver {
    std::unordered_map<std::string, std::string> gameInput;
    std::unordered_map<std::string, pugi::xml_node> inputs;
  };
  void Load(const std::string& path) {
    std::string bytes = ReadWholeFile(path);
    pugi::xml_parse_result r =
        doc_.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!r) throw FileError(path, r.description());
    for (pugi::xml_node d : doc_.child("root").children("driver")) {
      auto [it, added] = drivers_.try_emplace(d.attribute("name").value());
      if (!added) continue;
      for (pugi::xml_node g : d.children("game"))
        it->second.gameInput.try_emplace(g.attribute("name").value(), g.attribute("input").value());
      for (pugi::xml_node i : d.children("input"))
        it->second.inputs.try_emplace(i.attribute("name").value(), i);
    }
  }
  const Driver* Find(const std::string& driver) const {
    auto it = drivers_.find(driver);
    return it == drivers_.end() ? nullptr : &it->second;
  }

 private:
  pugi::xml_document doc_;
  std::unordered_map<std::string, Driver> drivers_;
};

class Builder {
 public:
  Builder(MessageBoxes& boxes, MameDbProgress& progress, const BitList& bits,
          const std::unordered_set<std::string>& roms, ProgressPace& pace)
      : boxes_(boxes), progress_(progress), bits_(bits), roms_(roms), pace_(pace) {}

  void Root(std::string_view startTag) {
    std::string tag(startTag);
    if (tag.size() < 2 || tag.compare(tag.size() - 2, 2, "/>") != 0)
      tag.insert(tag.size() - 1, "/");
    pugi::xml_document d;
    if (!d.load_buffer(tag.data(), tag.size(), pugi::parse_default, pugi::encoding_utf8))
      throw ListingError("document element");
    pugi::xml_node from = d.first_child();
    root_ = out_.append_child(from.name());
    CopyAttributes(from, root_);
  }

  bool Owned(std::string_view startTag) const {
    std::string name;
    return RawAttribute(startTag, "name", name) && roms_.count(AnsiLowerCase(name)) > 0;
  }

  void Game(std::string_view element) {
    pugi::xml_document d;
    if (!d.load_buffer(element.data(), element.size(), pugi::parse_default, pugi::encoding_utf8))
      throw ListingError("game element");
    pugi::xml_node game = d.first_child();
    // Devices, BIOS sets and machines MAME will not run are no games to configure.
    if (IsYes(game, "isdevice") || IsYes(game, "isbios") ||
        std::string_view(game.attribute("runnable").value()) == "no")
      return;
    std::string name = game.attribute("name").value();
    pace_.Added(Utf8ToCp1252(name));

    pugi::xml_node g = root_.append_child(game.name());
    CopyAttributes(game, g);
    std::string driver = MameDriverOfSource(game.attribute("sourcefile").value());
    SetAttribute(g, "sourcefile", driver);
    pugi::xml_node description = game.child("description");
    pugi::xml_node desc = g.append_child("description");
    CopyAttributes(description, desc);
    desc.text().set(description.text().get());
    pugi::xml_node input = game.child("input");
    pugi::xml_node in = g.append_child("input");
    CopyAttributes(input, in);
    pugi::xml_node control = input.child("control");
    // Current listings give the buttons per control; the database keeps them on the input.
    if (!input.attribute("buttons") && control.attribute("buttons"))
      in.append_attribute("buttons") = control.attribute("buttons").value();
    CopyAttributes(control, in.append_child("control"));
    pugi::xml_node bits = in.append_child("bits");

    std::string driverText = Utf8ToCp1252(driver);
    const BitList::Driver* entry = bits_.Find(driver);
    if (!entry) {
      // Thousands of games may lack theirs: said once, after the build.
      if (unknownSeen_.insert(driverText).second) unknownDrivers_.push_back(driverText);
      return;
    }
    auto set = entry->inputs.find(driver);
    auto game_it = entry->gameInput.find(name);
    // The list names only the games whose set is not their driver's.
    if (game_it == entry->gameInput.end() && set == entry->inputs.end()) {
      Message("Rom introuvable : \"" + Utf8ToCp1252(name) + "\" pour le driver \"" + driverText +
              "\"");
      return;
    }
    if (game_it != entry->gameInput.end()) {
      auto own = entry->inputs.find(game_it->second);
      if (own != entry->inputs.end()) set = own;
      if (set == entry->inputs.end()) {
        Message("Input introuvable : \"" + Utf8ToCp1252(game_it->second) + "\" pour le driver \"" +
                driverText + "\"");
        return;
      }
    }
    CopyChildElements(set->second, bits);
  }

  // The drivers bitlist.xml lacks, in one message: the first 20 and how many in all.
  void SayUnknownDrivers() {
    if (unknownDrivers_.empty()) return;
    const std::size_t n = unknownDrivers_.size();
    std::string text = n == 1 ? std::string("Driver introuvable : ")
                              : "Drivers introuvables (" + std::to_string(n) + ") : ";
    for (std::size_t i = 0; i < n && i < 20; ++i)
      text += (i ? ", \"" : "\"") + unknownDrivers_[i] + "\"";
    if (n > 20) text += " et " + std::to_string(n - 20) + " autres";
    Message(text);
  }

  std::string Text() const {
    std::ostringstream out;
    out_.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
  }

 private:
  void Message(const std::string& text) {
    progress_.NormalCursor();
    boxes_.Error(text);
  }

  MessageBoxes& boxes_;
  MameDbProgress& progress_;
  const BitList& bits_;
  const std::unordered_set<std::string>& roms_;
  ProgressPace& pace_;
  pugi::xml_document out_;
  pugi::xml_node root_;
  std::vector<std::string> unknownDrivers_;  // in the order first met
  std::unordered_set<std::string> unknownSeen_;
};

void AddRoms(const std::string& folder, std::unordered_set<std::string>& roms, int depth) {
  // Deep enough for any real tree; a loop of folder links ends here.
  if (depth > 32) return;
  std::vector<DirEntry> entries;
  try {
    entries = ListDirectory(folder);
  } catch (const FileError&) {
    return;
  }
  for (const DirEntry& e : entries) {
    if (e.isDirectory) {
      AddRoms(folder + e.name + "\\", roms, depth + 1);
      continue;
    }
    if (IsTemporaryFileName(e.name)) continue;
    std::size_t dot = e.name.rfind('.');
    roms.insert(AnsiLowerCase(dot == std::string::npos ? e.name : e.name.substr(0, dot)));
  }
}

// The text without its document type declaration: from the first "<!" through the first "]>".
void RemoveDoctype(std::string& text) {
  std::size_t from = text.find("<!");
  std::size_t to = text.find("]>");
  if (from != std::string::npos && to != std::string::npos && to > from)
    text.erase(from, to + 2 - from);
}

}  // namespace

MameDbFiles MameDbFiles::In(const std::string& settingsDir, const std::string& boxDir) {
  std::string s = IncludeTrailingBackslash(settingsDir);
  return {s + "MameDB.xml", s + "Mame.db", s + "bitlist.xml",
          IncludeTrailingBackslash(boxDir) + "roms"};
}

std::unordered_set<std::string> MameRomsList(const std::string& romsDir) {
  std::unordered_set<std::string> roms;
  AddRoms(IncludeTrailingBackslash(romsDir), roms, 0);
  return roms;
}

std::string MameDriverOfSource(const std::string& sourcefile) {
  std::size_t slash = sourcefile.rfind('/');
  std::string file = slash == std::string::npos ? sourcefile : sourcefile.substr(slash + 1);
  std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

bool BuildMameDb(const MameDbFiles& files, MessageBoxes& boxes, MameDbProgress& progress,
                 const MameDbBuildOptions& options) {
  auto fail = [&](const std::string& text) {
    progress.NormalCursor();
    boxes.Error(text);
    return false;
  };
  BitList bits;
  if (!FileExists(files.bitList)) return fail(LoadError(files.bitList));
  try {
    bits.Load(files.bitList);
  } catch (const FileError& e) {
    return fail(LoadError(files.bitList) + "\r" + e.reason());
  }
  if (!FileExists(files.listing)) return fail(LoadError(files.listing));
  // Without its roms folder a box owns nothing: say so rather than build an empty database.
  if (!DirectoryExists(files.romsDir))
    return fail(Ansi("Dossier des roms introuvable : \r") + files.romsDir);
  std::unordered_set<std::string> roms = MameRomsList(files.romsDir);

  ProgressPace pace(progress, options.clock);
  try {
    ListingScanner scanner(files.listing, options.chunkSize);
    Builder builder(boxes, progress, bits, roms, pace);
    scanner.onRoot = [&](std::string_view tag) { builder.Root(tag); };
    scanner.wantChild = [&](std::string_view tag) { return builder.Owned(tag); };
    scanner.onChild = [&](std::string_view element) { builder.Game(element); };
    scanner.afterChild = [&] { pace.At(scanner.done(), scanner.size()); };
    scanner.Run();
    pace.Flush(scanner.size(), scanner.size());
    progress.Reset();
    WriteWholeFile(files.database, builder.Text());
    builder.SayUnknownDrivers();
  } catch (const std::exception&) {
    // A listing that is cut, not XML or unreadable, or a Mame.db that cannot be written.
    progress.Reset();
    return fail(ProcessingError(files.database));
  }
  return true;
}

int MameDb::FindDriver(const std::string& name) const {
  for (std::size_t i = 0; i < drivers.size(); ++i)
    if (SameText(drivers[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool LoadMameDb(const std::string& path, MameDb& db, MessageBoxes& boxes, MameDbProgress& progress,
                const ProgressClock& clock) {
  db = MameDb();
  if (!FileExists(path)) {
    progress.NormalCursor();
    boxes.Error(LoadError(path));
    return false;
  }
  try {
    std::string text = ReadWholeFile(path);
    RemoveDoctype(text);
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
      throw std::runtime_error("not XML");
    pugi::xml_node root = doc.document_element();
    if (!root) throw std::runtime_error("no document element");
    std::int64_t total = 0;
    for (pugi::xml_node g = root.first_child(); g; g = g.next_sibling())
      if (g.type() == pugi::node_element) ++total;

    ProgressPace pace(progress, clock);
    std::unordered_map<std::string, int> driverOf;  // lower-case name -> node
    std::int64_t done = 0;
    for (pugi::xml_node g = root.first_child(); g; g = g.next_sibling()) {
      if (g.type() != pugi::node_element) continue;
      MameDbGame game;
      game.name = Utf8ToCp1252(g.attribute("name").value());
      game.description = Utf8ToCp1252(g.child("description").text().get());
      game.driver = Utf8ToCp1252(g.attribute("sourcefile").value());
      pugi::xml_node input = g.child("input");
      game.buttons = Utf8ToCp1252(input.attribute("buttons").as_string("0"));
      game.players = Utf8ToCp1252(input.attribute("players").as_string("0"));
      pugi::xml_node control = input.child("control");
      game.joystick = Utf8ToCp1252(control.attribute("type").value());
      if (game.joystick == "joy")
        game.joystick += " " + Utf8ToCp1252(control.attribute("ways").as_string("0")) + " ways";
      for (pugi::xml_node b : input.child("bits").children())
        if (b.type() == pugi::node_element)
          game.bits.push_back({Utf8ToCp1252(b.name()), Utf8ToCp1252(b.attribute("tag").value()),
                               Utf8ToCp1252(b.attribute("bit").value()),
                               Utf8ToCp1252(b.attribute("defvalue").value())});

      auto [it, added] =
          driverOf.try_emplace(AnsiLowerCase(game.driver), static_cast<int>(db.drivers.size()));
      if (added) db.drivers.push_back({game.driver, {}});
      db.drivers[static_cast<std::size_t>(it->second)].games.push_back(
          static_cast<int>(db.games.size()));
      db.games.push_back(std::move(game));
      pace.At(++done, total);
    }
    for (MameDbDriver& d : db.drivers) {
      for (int i : d.games)
        db.games[static_cast<std::size_t>(i)].count = static_cast<int>(d.games.size());
      std::stable_sort(d.games.begin(), d.games.end(), [&](int a, int b) {
        return CompareText(db.games[static_cast<std::size_t>(a)].description,
                           db.games[static_cast<std::size_t>(b)].description) < 0;
      });
    }
    std::stable_sort(db.drivers.begin(), db.drivers.end(),
                     [](const MameDbDriver& a, const MameDbDriver& b) {
                       if (a.games.size() != b.games.size()) return a.games.size() > b.games.size();
                       return CompareText(a.name, b.name) < 0;
                     });
    pace.Flush(total, total);
    progress.Reset();
  } catch (const std::exception&) {
    db = MameDb();
    progress.Reset();
    progress.NormalCursor();
    boxes.Error(ProcessingError(path));
    return false;
  }
  return true;
}

GameColor GameColorOf(int count) {
  if (count <= 1) return GameColor::Maroon;
  if (count <= 9) return GameColor::Olive;
  return GameColor::DarkGreen;
}

std::uint32_t RgbOf(GameColor color) {
  switch (color) {
    case GameColor::Maroon:
      return 0x800000;
    case GameColor::Olive:
      return 0x808000;
    case GameColor::DarkGreen:
      break;
  }
  return 0x004F00;
}

const char* GameColumnCaption(GameColumn column) {
  static const char* const kCaptions[kGameColumnCount] = {"Jeu", "Rom", "Driver", "Nb Bouttons",
                                                          "Joystick"};
  return kCaptions[static_cast<int>(column)];
}

const std::string& GameColumnText(const MameDbGame& game, GameColumn column) {
  switch (column) {
    case GameColumn::Game:
      return game.description;
    case GameColumn::Rom:
      return game.name;
    case GameColumn::Driver:
      return game.driver;
    case GameColumn::Buttons:
      return game.buttons;
    case GameColumn::Joystick:
      break;
  }
  return game.joystick;
}

// --- The dialog -----------------------------------------------------------------------------

AddSystemMame::AddSystemMame(MameDbFiles files, MessageBoxes& boxes, MameDbBuildOptions options)
    : files_(std::move(files)), boxes_(boxes), options_(std::move(options)) {}

void AddSystemMame::Show(Mode mode) {
  mode_ = mode;
  chosen_.clear();
  Changed();
}

std::string AddSystemMame::Caption() const {
  return mode_ == Mode::Add ? Ansi("Ajouter un système")
                            : Ansi("Construction de la base de donnée");
}

bool AddSystemMame::LoadTick() {
  if (!FileExists(files_.database)) {
    memoVisible_ = true;
    memo_ = {Ansi("Reconstruction de la base de donnée Mame."), "Merci de patienter"};
    Changed();
    bool built = BuildMameDb(files_, boxes_, *this, options_);
    memoVisible_ = false;
    Changed();
    // A failed build has said why; the lists stay empty and the next showing tries again.
    if (!built) return mode_ == Mode::BuildAndClose;
  }
  if (mode_ == Mode::BuildAndClose) return true;
  Load();
  return false;
}

void AddSystemMame::Load() {
  selected_ = -1;
  loaded_ = LoadMameDb(files_.database, db_, boxes_, *this, options_.clock);
  expanded_.assign(db_.drivers.size(), false);
  rows_.resize(db_.games.size());
  std::iota(rows_.begin(), rows_.end(), 0);
  if (sorted_) SortRows();
  Changed();
}

void AddSystemMame::Advance(std::int64_t done, std::int64_t total,
                            const std::vector<std::string>& added) {
  barPosition_ = done;
  barMaximum_ = total;
  for (const std::string& name : added) memo_.push_back("+" + name);
  if (progressChanged) progressChanged();
}

void AddSystemMame::Reset() {
  barPosition_ = 0;
  if (progressChanged) progressChanged();
}

void AddSystemMame::NormalCursor() {
  if (normalCursor) normalCursor();
}

bool AddSystemMame::Expanded(int driver) const {
  return driver >= 0 && static_cast<std::size_t>(driver) < expanded_.size() &&
         expanded_[static_cast<std::size_t>(driver)];
}

GameColor AddSystemMame::RowColor(int row) const {
  return GameColorOf(
      db_.games[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)])].count);
}

void AddSystemMame::ColumnClicked(GameColumn column) {
  sortColumn_ = column;
  sorted_ = true;
  SortRows();
  Changed();
}

void AddSystemMame::SortRows() {
  const std::vector<MameDbGame>& games = db_.games;
  GameColumn column = sortColumn_;
  std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
    const MameDbGame& ga = games[static_cast<std::size_t>(a)];
    const MameDbGame& gb = games[static_cast<std::size_t>(b)];
    if (column == GameColumn::Buttons)
      return StrToIntDef(ga.buttons, 0) < StrToIntDef(gb.buttons, 0);
    return CompareText(GameColumnText(ga, column), GameColumnText(gb, column)) < 0;
  });
}

void AddSystemMame::NodeSelected(int driver, int /*game*/) {
  // A game node stands for its driver: only drivers can be chosen.
  selected_ = driver >= 0 && static_cast<std::size_t>(driver) < db_.drivers.size() ? driver : -1;
  Changed();
}

void AddSystemMame::NodeExpanded(int driver, bool expanded) {
  if (driver < 0 || static_cast<std::size_t>(driver) >= db_.drivers.size()) return;
  expanded_[static_cast<std::size_t>(driver)] = expanded;
  selected_ = driver;
  Changed();
}

void AddSystemMame::RowClicked(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  int driver = db_.FindDriver(
      db_.games[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)])].driver);
  if (driver < 0) return;
  selected_ = driver;
  expanded_[static_cast<std::size_t>(driver)] = true;
  Changed();
}

bool AddSystemMame::CanAdd() const {
  return mode_ == Mode::Add && selected_ >= 0;
}

bool AddSystemMame::AddClicked() {
  if (!CanAdd()) return false;
  const std::string& driver = db_.drivers[static_cast<std::size_t>(selected_)].name;
  if (boxes_.Show(MsgKind::Confirmation,
                  Ansi("Etes-vous sûr de vouloir ajouter \"") + driver + "\" ?",
                  MsgButtons::YesNo) != MsgAnswer::Yes)
    return false;
  chosen_ = driver;
  return true;
}

}  // namespace stickwell
