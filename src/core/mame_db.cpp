#include "core/mame_db.h"

#include <algorithm>
#include <new>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "common/ansi.h"
#include "common/files.h"
#include "common/text.h"
#include "common/winpath.h"
#include "core/mame_listing.h"
#include "core/xml_string_writer.h"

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
    // Parsed where it lies: no second copy of the file.
    bytes_ = ReadWholeFile(path);
    pugi::xml_parse_result r = doc_.load_buffer_inplace(bytes_.data(), bytes_.size(),
                                                        pugi::parse_default, pugi::encoding_auto);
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
  std::string bytes_;  // the text the document lies in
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
    if (pugi::xml_parse_result r =
            d.load_buffer(tag.data(), tag.size(), pugi::parse_default, pugi::encoding_utf8);
        !r)
      throw ListingError(Ansi("élément racine mal formé"), static_cast<std::int64_t>(r.offset));
    pugi::xml_node from = d.first_child();
    root_ = out_.append_child(from.name());
    CopyAttributes(from, root_);
    // The database's text begins as the document with this element alone, open.
    XmlStringWriter head(text_);
    out_.save(head, "\t", pugi::format_indent, pugi::encoding_utf8);
    empty_ = text_;
    const std::string_view closed = " />\n";
    if (text_.size() >= closed.size() &&
        text_.compare(text_.size() - closed.size(), closed.size(), closed) == 0)
      text_.replace(text_.size() - closed.size(), closed.size(), ">\n");
    // Some hundreds of bytes a game: reserved, not touched.
    text_.reserve(text_.size() + std::min<std::size_t>(roms_.size(), 1u << 17) * 512);
  }

  bool Owned(std::string_view startTag) const {
    std::string name;
    return RawAttribute(startTag, "name", name) && roms_.count(AnsiLowerCase(name)) > 0;
  }

  // A game of the listing, added to the database's text: each built in a document of its own
  // and written out at once, so the memory taken for one is the next one's. A whole database
  // held as a document would take many times its text's pages, which cost more to take than
  // to write.
  void Game(std::string_view element) {
    game_.reset();
    AddGame(element);
    if (pugi::xml_node g = game_.first_child()) {
      XmlStringWriter out(text_);
      g.print(out, "\t", pugi::format_indent, pugi::encoding_utf8, 1);
      games_ = true;
    }
  }

  void AddGame(std::string_view element) {
    // Parsed in a buffer kept from game to game: no new memory for each.
    element_.assign(element);
    pugi::xml_document d;
    if (pugi::xml_parse_result r = d.load_buffer_inplace(element_.data(), element_.size(),
                                                         pugi::parse_default, pugi::encoding_utf8);
        !r)
      throw ListingError(Ansi("XML mal formé"), static_cast<std::int64_t>(r.offset));
    pugi::xml_node game = d.first_child();
    // Devices, BIOS sets and machines MAME will not run are no games to configure.
    if (IsYes(game, "isdevice") || IsYes(game, "isbios") ||
        std::string_view(game.attribute("runnable").value()) == "no")
      return;
    std::string name = game.attribute("name").value();
    pace_.Added(Utf8ToCp1252(name));

    pugi::xml_node g = game_.append_child(game.name());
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

  // The database's text, given once at the end.
  std::string Text() {
    if (!games_) return std::move(empty_);
    text_ += "</";
    text_ += root_.name();
    text_ += ">\n";
    return std::move(text_);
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
  pugi::xml_document out_;  // the document element alone
  pugi::xml_node root_;
  pugi::xml_document game_;  // the game at hand
  std::string element_;      // its text in the listing
  std::string text_;         // the database's text so far
  std::string empty_;        // the database without a game
  bool games_ = false;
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

MameDbFiles MameDbFiles::In(const ProgramPaths& paths, const std::string& boxDir) {
  return {paths.settingsDir + "MameDB.xml", paths.settingsDir + "Mame.db",
          paths.dataDir + "bitlist.xml", BoxPaths(boxDir).RomsDir()};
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
  // A box without its roms folder owns no game: its database is empty.
  std::unordered_set<std::string> roms = MameRomsList(files.romsDir);

  ProgressPace pace(progress, options.clock);
  std::string why;
  try {
    Builder builder(boxes, progress, bits, roms, pace);
    MameListingVisitor visitor;
    visitor.onRoot = [&](std::string_view tag) { builder.Root(tag); };
    visitor.wantChild = [&](std::string_view tag) { return builder.Owned(tag); };
    visitor.onChild = [&](std::string_view element) { builder.Game(element); };
    visitor.afterChild = [&](std::int64_t done, std::int64_t size) { pace.At(done, size); };
    const std::int64_t size = ScanMameListing(files.listing, options.chunkSize, visitor);
    pace.Flush(size, size);
    progress.Reset();
    WriteWholeFile(files.database, builder.Text());
    builder.SayUnknownDrivers();
    return true;
  } catch (const ListingError& e) {
    why = files.listing + (e.at >= 0 ? ", " : " : ") + ListingFault(files.listing, e);
  } catch (const FileError& e) {
    // The listing that cannot be read, or Mame.db that cannot be written.
    why = e.path() == files.database ? WriteErrorText(e) : e.path() + " : " + e.reason();
  } catch (const std::bad_alloc&) {
    why = Ansi("mémoire insuffisante");
  }
  progress.Reset();
  return fail(ProcessingError(files.database) + "\r" + why);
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
    // Parsed where it lies: the text outlives the document, no second copy of the file.
    if (!doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_default,
                                 pugi::encoding_utf8))
      throw std::runtime_error("not XML");
    pugi::xml_node root = doc.document_element();
    if (!root) throw std::runtime_error("no document element");
    std::int64_t total = 0;
    for (pugi::xml_node g = root.first_child(); g; g = g.next_sibling())
      if (g.type() == pugi::node_element) ++total;
    db.games.reserve(static_cast<std::size_t>(total));

    ProgressPace pace(progress, clock);
    std::unordered_map<std::string, int> driverOf;  // lower-case name -> node
    std::int64_t done = 0;
    for (pugi::xml_node g = root.first_child(); g; g = g.next_sibling()) {
      if (g.type() != pugi::node_element) continue;
      MameDbGame game;
      Utf8ToCp1252(g.attribute("name").value(), game.name);
      Utf8ToCp1252(g.child("description").text().get(), game.description);
      Utf8ToCp1252(g.attribute("sourcefile").value(), game.driver);
      pugi::xml_node input = g.child("input");
      Utf8ToCp1252(input.attribute("buttons").as_string("0"), game.buttons);
      Utf8ToCp1252(input.attribute("players").as_string("0"), game.players);
      pugi::xml_node control = input.child("control");
      Utf8ToCp1252(control.attribute("type").value(), game.joystick);
      if (game.joystick == "joy")
        game.joystick += " " + Utf8ToCp1252(control.attribute("ways").as_string("0")) + " ways";
      pugi::xml_node bits = input.child("bits");
      size_t fields = 0;
      for (pugi::xml_node b = bits.first_child(); b; b = b.next_sibling())
        fields += b.type() == pugi::node_element;
      game.bits.reserve(fields);
      for (pugi::xml_node b = bits.first_child(); b; b = b.next_sibling()) {
        if (b.type() != pugi::node_element) continue;
        MameDbBit& bit = game.bits.emplace_back();
        Utf8ToCp1252(b.name(), bit.type);
        // One walk over the attributes; the first of a name counts, as a look-up by name finds.
        std::string* values[] = {&bit.tag, &bit.mask, &bit.defvalue};
        bool seen[3] = {false, false, false};
        for (pugi::xml_attribute a = b.first_attribute(); a; a = a.next_attribute()) {
          const std::string_view name = a.name();
          const int k = name == "tag" ? 0 : name == "bit" ? 1 : name == "defvalue" ? 2 : -1;
          if (k < 0 || seen[k]) continue;
          seen[k] = true;
          Utf8ToCp1252(a.value(), *values[k]);
        }
      }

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

}  // namespace stickwell
