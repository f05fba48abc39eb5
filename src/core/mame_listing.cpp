#include "core/mame_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>

#include "common/ansi.h"
#include "common/files.h"
#include "common/text.h"
#include "common/winpath.h"

namespace stickwell {

namespace {

// The bytes of a file read in chunks, by Windows path. The buffer is never cleared before a
// read: the read fills it.
class ChunkReader {
 public:
  ChunkReader(const std::string& path, std::size_t chunk)
      : path_(path), chunk_(std::max<std::size_t>(chunk, 1)) {
    // Host paths are UTF-8 on every system.
    std::string host = HostPath(path);
    in_.open(std::filesystem::path(std::u8string(host.begin(), host.end())), std::ios::binary);
    if (!in_) throw FileError(path, FileErrorReason(errno ? errno : ENOENT));
    in_.seekg(0, std::ios::end);
    size_ = static_cast<std::int64_t>(in_.tellg());
    in_.seekg(0, std::ios::beg);
  }
  std::int64_t size() const { return size_; }
  // The bytes at hand, the first of them at offset base() of the file.
  std::string_view bytes() const { return {buf_.get(), count_}; }
  std::int64_t base() const { return base_; }
  // Drops the bytes before keep, then appends up to a chunk; false at the end of the file.
  bool More(std::size_t keep) {
    if (keep > 0 && count_ > keep) std::memmove(buf_.get(), buf_.get() + keep, count_ - keep);
    count_ -= keep;
    base_ += static_cast<std::int64_t>(keep);
    if (capacity_ - count_ < chunk_) {
      // Room for what is kept, mostly a few bytes: a buffer that seldom grows again.
      std::size_t grown = std::max(capacity_ * 2, count_ + chunk_ + chunk_ / 4);
      std::unique_ptr<char[]> bigger(new char[grown]);
      if (count_ > 0) std::memcpy(bigger.get(), buf_.get(), count_);
      buf_ = std::move(bigger);
      capacity_ = grown;
    }
    in_.read(buf_.get() + count_, static_cast<std::streamsize>(chunk_));
    std::size_t got = static_cast<std::size_t>(in_.gcount());
    if (got == 0 && in_.bad()) throw FileError(path_, FileErrorReason(EIO));
    count_ += got;
    return got > 0;
  }

 private:
  std::string path_;
  std::size_t chunk_;
  std::ifstream in_;
  std::int64_t size_ = 0;
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_ = 0, count_ = 0;
  std::int64_t base_ = 0;
};

// The line of a byte offset of the file: counted only when an error is shown.
std::int64_t LineAt(const std::string& path, std::int64_t at) {
  ChunkReader reader(path, 1u << 20);
  std::int64_t line = 1;
  while (reader.base() + static_cast<std::int64_t>(reader.bytes().size()) < at &&
         reader.More(reader.bytes().size())) {
    std::string_view b = reader.bytes();
    std::size_t n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(b.size()), at - reader.base()));
    line += std::count(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), '\n');
  }
  return line;
}

// Past these a listing is not MAME's: its largest machine is some 50 KB, its document type
// declaration some 10 KB, its elements 4 deep. They keep a broken file from taking all memory
// or time.
constexpr std::size_t kMaxMarkup = 4u << 20;
constexpr std::size_t kMaxElement = 16u << 20;
constexpr int kMaxDepth = 16;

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

#if defined(__GNUC__) && defined(__x86_64__)
// Thirty-two places at a time, where the processor has AVX2 (said at run time): the places of
// what from i on, or npos with i where the search goes on.
__attribute__((target("avx2"))) std::size_t FindWide(const char* b, std::size_t n,
                                                     std::string_view what, std::size_t& i) {
  const std::size_t k = what.size();
  const __m256i first = _mm256_set1_epi8(what.front());
  const __m256i last = _mm256_set1_epi8(what.back());
  for (; i + k - 1 + 32 <= n; i += 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + k - 1));
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(z, last))));
    while (mask) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(b + at + 1, what.data() + 1, k - 2) == 0) return at;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}

// Asked at static initialisation: the processor's features are read first.
const bool kWide = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// The first place of what (two bytes or more) in s from from, or npos. Sixteen places (or
// thirty-two) are tried at once for what's first and last bytes together ('<' and 'e' of
// "<machine"), which rarely meet where what is not: many times faster than stopping at each
// '<' of the listing.
std::size_t FindIn(std::string_view s, std::string_view what, std::size_t from) {
  const std::size_t k = what.size();
  if (from > s.size() || k < 2) return s.find(what, from);
#ifdef __SSE2__
  const char* b = s.data();
  const std::size_t n = s.size();
  std::size_t i = from;
#if defined(__GNUC__) && defined(__x86_64__)
  if (kWide) {
    std::size_t at = FindWide(b, n, what, i);
    if (at != std::string_view::npos) return at;
  }
#endif
  const __m128i first = _mm_set1_epi8(what.front());
  const __m128i last = _mm_set1_epi8(what.back());
  for (; i + k - 1 + 16 <= n; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + k - 1));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(z, last))));
    while (mask) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(b + at + 1, what.data() + 1, k - 2) == 0) return at;
      mask &= mask - 1;
    }
  }
  return s.find(what, i);
#else
  return s.find(what, from);
#endif
}

// Whether a code point may stand in an XML 1.0 document.
bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The offset of the first byte that is not part of a well-formed UTF-8 XML character, or npos.
std::size_t FirstBadCharacter(std::string_view s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
#ifndef __SSE2__
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
#endif
  for (std::size_t i = 0; i < n;) {
#ifdef __SSE2__
    // Sixteen bytes at a time: none with its high bit, none below 0x20 but tab, newline and
    // return (signed, a byte with its high bit is below 0x20 too).
    if (i + 16 <= n) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                                _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
      unsigned mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_andnot_si128(blank, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)))));
      if (mask == 0) {
        i += 16;
        continue;
      }
      i += static_cast<std::size_t>(__builtin_ctz(mask));  // the bytes before it are fine
    }
#else
    // Eight printable ASCII bytes at a time: no byte with its high bit, none below 0x20.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, b + i, 8);
      if (((w | (w - 0x20 * kOnes)) & kHigh) == 0) {
        i += 8;
        continue;
      }
    }
#endif
    unsigned char c = b[i];
    if (c >= 0x20 && c < 0x80) {
      ++i;
      continue;
    }
    if (c < 0x80) {
      if (c != '\t' && c != '\n' && c != '\r') return i;
      ++i;
      continue;
    }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4 || i + static_cast<std::size_t>(len) > n) return i;
    std::uint32_t cp = c & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
      if ((b[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (b[i + static_cast<std::size_t>(k)] & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || !IsXmlChar(cp)) return i;
    i += static_cast<std::size_t>(len);
  }
  return std::string_view::npos;
}

// Checks the references of a text or attribute value: the five of XML, or a character.
void CheckReferences(std::string_view s, std::int64_t at) {
  for (std::size_t i = s.find('&'); i != std::string_view::npos; i = s.find('&', i + 1)) {
    std::size_t semi = s.find(';', i);
    std::string_view ref = s.substr(i + 1, semi == std::string_view::npos ? 0 : semi - i - 1);
    bool ok = ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos";
    if (!ok && ref.size() > 1 && ref[0] == '#') {
      bool hex = ref[1] == 'x';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      std::uint32_t cp = 0;
      ok = !digits.empty() && digits.size() <= 8;
      for (char d : digits) {
        int v = d >= '0' && d <= '9'          ? d - '0'
                : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                              : -1;
        if (v < 0) ok = false;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v < 0 ? 0 : v);
      }
      ok = ok && IsXmlChar(cp);
    }
    if (!ok)
      throw ListingError(
          Ansi("référence invalide « ") +
              Utf8ToCp1252(s.substr(i, semi == std::string_view::npos
                                           ? 1
                                           : std::min<std::size_t>(semi - i + 1, 16))) +
              Ansi(" »"),
          at + static_cast<std::int64_t>(i));
  }
}

// What the parser of an element does not check for itself: each character well-formed UTF-8
// and allowed in XML, each reference one of XML's, no attribute twice in a tag, and the depth
// within bounds. depth: that of the element's parent. The element's markup itself is left to
// the parser.
void CheckElement(std::string_view s, std::int64_t base, int depth) {
  if (std::size_t bad = FirstBadCharacter(s); bad != std::string_view::npos)
    throw ListingError(Ansi("caractère invalide (octet ") +
                           std::to_string(static_cast<unsigned char>(s[bad])) + ")",
                       base + static_cast<std::int64_t>(bad));
  const std::size_t npos = std::string_view::npos;
  const std::size_t n = s.size();
  // Most elements hold no reference at all: then there is none to check.
  const bool references = std::memchr(s.data(), '&', n) != nullptr;
  auto checkReferences = [&](std::size_t from, std::size_t to) {
    if (references)
      CheckReferences(s.substr(from, to - from), base + static_cast<std::int64_t>(from));
  };
  // The attribute names of the tag at hand; a tag has a handful.
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < n;) {
    // Text, mostly a few blanks: looked through here rather than by a call.
    std::size_t lt = i;
    while (lt < n && s[lt] != '<') ++lt;
    checkReferences(i, lt);
    if (lt == n) break;
    std::string_view rest = s.substr(lt);
    auto skipTo = [&](std::string_view end) {
      std::size_t e = s.find(end, lt + 1);
      return e == npos ? n : e + end.size();
    };
    // Anything else than these four is read as a start tag, the parser saying what is wrong.
    bool startTag = rest.size() < 2 || (rest[1] != '!' && rest[1] != '?' && rest[1] != '/');
    if (!startTag) {
      if (rest.substr(0, 4) == "<!--") {
        i = skipTo("-->");
      } else if (rest.substr(0, 9) == "<![CDATA[") {
        i = skipTo("]]>");
      } else if (rest.substr(0, 2) == "<?") {
        i = skipTo("?>");
      } else if (rest.substr(0, 2) == "</") {
        --depth;
        i = skipTo(">");
      } else {
        startTag = true;
      }
    }
    if (startTag) {
      // A start tag: its attributes, name="value" or name='value'.
      names.clear();
      std::size_t p = lt + 1 + TagName(rest, 1).size();
      for (;;) {
        while (p < n && IsBlank(s[p])) ++p;
        if (p >= n || s[p] == '>' || s[p] == '/') break;
        std::size_t nameStart = p;
        while (p < n && s[p] != '=' && !IsBlank(s[p]) && s[p] != '>') ++p;
        std::string_view name = s.substr(nameStart, p - nameStart);
        for (std::string_view seen : names)
          if (seen == name)
            throw ListingError(Ansi("attribut « ") + std::string(name) + Ansi(" » en double"),
                               base + static_cast<std::int64_t>(nameStart));
        names.push_back(name);
        while (p < n && IsBlank(s[p])) ++p;
        if (p >= n || s[p] != '=') break;  // the parser says what is wrong
        ++p;
        while (p < n && IsBlank(s[p])) ++p;
        if (p >= n || (s[p] != '"' && s[p] != '\'')) break;
        const char quote = s[p];
        std::size_t close = p + 1;
        while (close < n && s[close] != quote) ++close;
        if (close == n) break;
        checkReferences(p + 1, close);
        p = close + 1;
      }
      std::size_t gt = p;
      while (gt < n && s[gt] != '>') ++gt;
      if (gt == n) break;
      if (s[gt - 1] != '/' && ++depth > kMaxDepth)
        throw ListingError(
            Ansi("éléments imbriqués sur plus de ") + std::to_string(kMaxDepth) + " niveaux",
            base + static_cast<std::int64_t>(lt));
      i = gt + 1;
    }
  }
}

// Walks the listing: its prolog (the document type declaration skipped), the document
// element, and each child of it. The children are found by the start of their name ("<machine")
// alone: those not wanted are jumped over unread, those wanted are checked and handed over
// whole. Last, the document element must be closed: a listing cut short is refused.
class ListingScanner {
 public:
  ListingScanner(const std::string& path, std::size_t chunk) : reader_(path, chunk) {}

  std::int64_t size() const { return reader_.size(); }
  std::int64_t done() const { return reader_.base() + static_cast<std::int64_t>(pos_); }

  std::function<void(std::string_view startTag)> onRoot;
  // Given a child's start tag: whether to hand over the whole child.
  std::function<bool(std::string_view startTag)> wantChild;
  std::function<void(std::string_view element)> onChild;
  std::function<void()> afterChild;

  // Checks an element (or the root's start tag) at base, then gives it to to; what to finds
  // wrong is placed in the listing.
  static void Hand(std::string_view s, std::int64_t base, int depth,
                   const std::function<void(std::string_view)>& to) {
    CheckElement(s, base, depth);
    try {
      if (to) to(s);
    } catch (const ListingError& e) {
      throw ListingError(e.what(), base + std::max<std::int64_t>(e.at, 0));
    }
  }

  void Run() {
    reader_.More(0);
    // A byte order mark.
    if (Bytes().substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    Kind kind = Prolog();
    if (kind == Kind::Empty) return Epilog();
    if (!FirstChild()) return Closed();
    const std::string needle = "<" + child_;
    for (;;) {
      std::size_t at = FindIn(Bytes(), needle, pos_);
      if (at == npos || at + needle.size() >= Bytes().size()) {
        // Not in the bytes at hand: what could start it, and the document's end, are kept.
        std::size_t keep = Bytes().size() > kKeep ? Bytes().size() - kKeep : 0;
        pos_ = std::max(pos_, keep) - keep;
        if (!reader_.More(keep)) return Closed();
        continue;
      }
      char after = Bytes()[at + needle.size()];
      if (!IsBlank(after) && after != '>' && after != '/') {
        pos_ = at + 1;  // another name that starts alike
        continue;
      }
      pos_ = at;
      std::size_t end = MarkupEnd(kind);
      std::string_view tag = Bytes().substr(pos_, end - pos_);
      if (wantChild && wantChild(tag)) {
        if (kind == Kind::Start) end = ElementEnd(end);
        std::string_view element = Bytes().substr(pos_, end - pos_);
        Hand(element, Offset(pos_), 1, onChild);
      }
      pos_ = end;
      if (afterChild) afterChild();
    }
  }

 private:
  static constexpr std::size_t npos = std::string::npos;
  // Bytes kept when a chunk ends without the next child: enough for the document's end tag.
  static constexpr std::size_t kKeep = 4096;
  enum class Kind { Skip, Start, Empty, End };

  std::string_view Bytes() const { return reader_.bytes(); }
  std::int64_t Offset(std::size_t p) const { return reader_.base() + static_cast<std::int64_t>(p); }
  // Reads on, keeping the bytes from pos_; false at the end of the file.
  bool More() {
    std::size_t keep = pos_;
    pos_ = 0;
    return reader_.More(keep);
  }

  // Up to the document element's start tag, which it gives to onRoot.
  Kind Prolog() {
    for (;;) {
      std::size_t lt = Bytes().find('<', pos_);
      std::size_t text = lt == npos ? Bytes().size() : lt;
      if (!AllBlank(Bytes().substr(pos_, text - pos_)))
        throw ListingError(Ansi("texte hors de l'élément racine"), Offset(pos_));
      pos_ = text;
      if (lt == npos) {
        if (!More()) throw ListingError(Ansi("pas d'élément racine"));
        continue;
      }
      Kind kind;
      std::size_t end = MarkupEnd(kind, true);
      std::string_view tag = Bytes().substr(pos_, end - pos_);
      if (kind == Kind::End)
        throw ListingError(Ansi("balise de fin hors de l'élément racine"), Offset(pos_));
      if (kind != Kind::Skip) {
        root_ = TagName(tag, 1);
        if (root_.empty()) throw ListingError(Ansi("balise sans nom"), Offset(pos_));
        Hand(tag, Offset(pos_), 0, onRoot);
        pos_ = end;
        return kind;
      }
      pos_ = end;
    }
  }

  // The name of the document element's first child; false when it has none.
  bool FirstChild() {
    for (;;) {
      std::size_t lt = Bytes().find('<', pos_);
      if (lt == npos) {
        pos_ = Bytes().size();
        if (!More()) return false;
        continue;
      }
      pos_ = lt;
      Kind kind;
      std::size_t end = MarkupEnd(kind);
      if (kind == Kind::End) return false;
      if (kind != Kind::Skip) {
        child_ = TagName(Bytes().substr(pos_, end - pos_), 1);
        if (child_.empty()) throw ListingError(Ansi("balise sans nom"), Offset(pos_));
        return true;
      }
      pos_ = end;
    }
  }

  // The end of the file: the document element's end tag, then blanks only.
  void Closed() {
    for (;;) {
      std::size_t keep = Bytes().size() > kKeep ? Bytes().size() - kKeep : 0;
      pos_ = 0;
      if (!reader_.More(keep)) break;
    }
    std::string_view b = Bytes();
    std::size_t last = b.find_last_not_of(" \t\r\n");
    std::size_t lt = last == npos ? npos : b.rfind('<', last);
    if (lt == npos || b[last] != '>' || b.substr(lt, 2) != "</" ||
        TagName(b.substr(lt, last - lt), 2) != root_ ||
        !AllBlank(b.substr(lt + 2 + root_.size(), last - lt - 2 - root_.size())))
      throw ListingError(Ansi("liste incomplète : l'élément racine <") + root_ +
                         Ansi("> n'est pas fermé"));
  }

  // After an empty document element: blanks only.
  void Epilog() {
    do {
      if (!AllBlank(Bytes().substr(pos_)))
        throw ListingError(Ansi("texte après l'élément racine"), Offset(pos_));
      pos_ = Bytes().size();
    } while (More());
  }

  // The end of the child element whose start tag ends at from: just past its end tag, which is
  // the first of its name (a child of the listing holds no element of its own name).
  std::size_t ElementEnd(std::size_t from) {
    const std::string close = "</" + child_;
    std::size_t at = from - pos_;  // from the element's start, which More moves
    for (;;) {
      std::size_t found = FindIn(Bytes(), close, pos_ + at);
      std::size_t gt = found == npos ? npos : Bytes().find('>', found);
      if (gt != npos) return gt + 1;
      std::size_t have = Bytes().size() - pos_;
      if (have > kMaxElement)
        throw ListingError(Ansi("élément <") + child_ + Ansi("> trop long"), Offset(pos_));
      // Searched again from where the end tag may have begun.
      at = found != npos ? found - pos_ : have > close.size() ? have - close.size() : 0;
      if (!More())
        throw ListingError(Ansi("liste incomplète : élément <") + child_ + Ansi("> coupé"),
                           Offset(pos_));
    }
  }

  // The end of the markup at pos_, read on as needed.
  std::size_t MarkupEnd(Kind& kind, bool prolog = false) {
    for (;;) {
      std::size_t end = Markup(pos_, prolog, kind);
      if (end != npos) return end;
      if (Bytes().size() - pos_ > kMaxMarkup)
        throw ListingError(Ansi("balise trop longue"), Offset(pos_));
      if (!More()) throw ListingError(Ansi("liste incomplète : balise coupée"), Offset(pos_));
    }
  }

  std::size_t Find(std::string_view what, std::size_t from) const {
    std::size_t at = Bytes().find(what, from);
    return at == npos ? npos : at + what.size();
  }

  // The end of the markup at p (Bytes()[p] is '<'), or npos when it goes past the bytes read.
  std::size_t Markup(std::size_t p, bool prolog, Kind& kind) const {
    std::string_view buf = Bytes();
    std::string_view rest = buf.substr(p);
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
        if (!comment && !cdata && !doctype)
          throw ListingError(Ansi("balise <! inconnue"), Offset(p));
        if ((comment && rest.size() < 4) || (cdata && rest.size() < 9) ||
            (doctype && rest.size() < 9))
          return npos;
        if (comment) return Find("-->", p + 4);
        if (cdata) {
          if (prolog) throw ListingError(Ansi("texte hors de l'élément racine"), Offset(p));
          return Find("]]>", p + 9);
        }
        if (!prolog) throw ListingError(Ansi("déclaration de type dans le document"), Offset(p));
        // The declaration with its internal subset goes through the first "]>".
        for (std::size_t i = p + 9; i < buf.size(); ++i) {
          char c = buf[i];
          if (c == '"' || c == '\'') {
            std::size_t close = buf.find(c, i + 1);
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
    const char* b = buf.data();
    for (std::size_t i = p + 1, n = buf.size(); i < n; ++i) {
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
        throw ListingError(Ansi("« < » dans une balise"), Offset(i));
      }
    }
    return npos;
  }

  ChunkReader reader_;
  std::size_t pos_ = 0;
  std::string root_, child_;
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

}  // namespace

// What is wrong, after the line where it is (as an editor counts them) when it is in one place.
std::string ListingFault(const std::string& path, const ListingError& e) {
  if (e.at < 0) return e.what();
  std::string line;
  try {
    line = "ligne " + std::to_string(LineAt(path, e.at)) + " : ";
  } catch (const FileError&) {
  }
  return line + e.what();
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

std::int64_t ScanMameListing(const std::string& path, std::size_t chunkSize,
                             const MameListingVisitor& visitor) {
  ListingScanner scanner(path, chunkSize);
  scanner.onRoot = visitor.onRoot;
  scanner.wantChild = visitor.wantChild;
  scanner.onChild = visitor.onChild;
  if (visitor.afterChild)
    scanner.afterChild = [&] { visitor.afterChild(scanner.done(), scanner.size()); };
  scanner.Run();
  return scanner.size();
}

bool MameListingComplete(const std::string& listing, std::string& why) {
  try {
    ListingScanner scanner(listing, 1u << 20);
    scanner.Run();
    return true;
  } catch (const ListingError& e) {
    why = ListingFault(listing, e);
  } catch (const FileError& e) {
    why = e.reason();
  } catch (const std::bad_alloc&) {
    why = Ansi("mémoire insuffisante");
  }
  return false;
}

}  // namespace stickwell
