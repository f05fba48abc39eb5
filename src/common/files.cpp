// The parts of the file layer that do not depend on the system: errors, temporary names, folders.
#include "common/files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <unordered_map>

#include "common/ansi.h"
#include "common/files_internal.h"
#include "common/winpath.h"

namespace stickwell {

FileError::FileError(std::string path, std::string reason)
    : std::runtime_error(path + " : " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string OpenErrorText(const FileError& error) {
  return "Impossible d'ouvrir le fichier \"" + error.path() + "\". " + error.reason();
}

std::string WriteErrorText(const FileError& error) {
  return Ansi("Impossible d'écrire le fichier ") + error.path() + " : " + error.reason();
}

std::string FileErrorReason(int err) {
  switch (err) {
    case ENOENT:
      return Ansi("fichier ou dossier introuvable");
    case EACCES:
    case EPERM:
      return Ansi("accès refusé");
    case EROFS:
      return Ansi("support en lecture seule");
    case ENOSPC:
      return Ansi("disque plein");
#ifdef EDQUOT  // no disk quotas in the C library of Windows
    case EDQUOT:
      return Ansi("quota disque dépassé");
#endif
    case EEXIST:
      return Ansi("le fichier existe déjà");
    case EISDIR:
      return Ansi("c'est un dossier");
    case ENOTDIR:
      return Ansi("un élément du chemin n'est pas un dossier");
    case ENOTEMPTY:
      return Ansi("le dossier n'est pas vide");
    case EFBIG:
      return Ansi("fichier trop volumineux");
    case EMFILE:
    case ENFILE:
      return Ansi("trop de fichiers ouverts");
    case ENAMETOOLONG:
      return Ansi("nom de fichier trop long");
    case ELOOP:
      return Ansi("trop de liens symboliques imbriqués");
    case EMLINK:
      return Ansi("trop de liens");
    case EIO:
      return Ansi("erreur d'entrée/sortie sur le disque");
    case EBUSY:
      return Ansi("fichier ou périphérique occupé");
    case ETXTBSY:
      return Ansi("fichier en cours d'utilisation");
    case EXDEV:
      return Ansi("déplacement impossible d'un disque à un autre");
    case ENOMEM:
      return Ansi("mémoire insuffisante");
    case EINVAL:
      return Ansi("paramètre invalide");
    case EBADF:
      return Ansi("descripteur de fichier invalide");
    case EINTR:
      return Ansi("opération interrompue");
    case EAGAIN:
      return Ansi("ressource momentanément indisponible");
    case ENXIO:
    case ENODEV:
      return Ansi("périphérique introuvable");
    case ENOTSUP:
      return Ansi("opération non prise en charge");
#ifdef ESTALE
    case ESTALE:
      return Ansi("fichier réseau devenu inaccessible");
#endif
    case ETIMEDOUT:
      return Ansi("délai dépassé");
    case EOVERFLOW:
      return Ansi("valeur trop grande pour le fichier");
    default:
      // strerror would answer in English in a French program.
      return Ansi("erreur système n°") + std::to_string(err);
  }
}

namespace files_detail {

void Fail(std::string_view path, int err) {
  throw FileError(std::string(path), FileErrorReason(err));
}

namespace {

#ifdef _WIN32
// Windows names one folder in any case, and two writes may spell it differently.
struct HostPathLess {
  static char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
  }
};
#else
using HostPathLess = std::less<std::string>;
#endif

// The temporary files this process is writing now (host paths), which a cleanup must leave
// alone; the mutex also guards the random numbers in their names, drawn on any thread.
std::mutex g_tempMutex;
std::set<std::string, HostPathLess> g_tempInFlight;

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool ParseTemporaryName(std::string_view name, std::uint64_t& pid) {
  if (name.size() <= kTempPrefix.size() + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
      !name.ends_with(kTempSuffix))
    return false;
  std::string_view middle = name.substr(kTempPrefix.size());
  middle.remove_suffix(kTempSuffix.size());
  pid = 0;
  size_t dash = middle.find('-');
  if (dash == std::string_view::npos) return AllDigits(middle);
  std::string_view pidText = middle.substr(0, dash);
  if (!AllDigits(pidText) || !AllDigits(middle.substr(dash + 1))) return false;
  auto [end, ec] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  // No process has a number past 32 bits on either system: then age decides.
  if (ec != std::errc() || end != pidText.data() + pidText.size() ||
      pid > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    pid = 0;
  return true;
}

std::string BeginTemporary(const std::string& dir, char separator, std::uint64_t pid) {
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard lock(g_tempMutex);
  // Built in place: one per file written, thousands in a batch.
  char numbers[48];
  char* end = std::to_chars(numbers, numbers + 20, pid).ptr;
  *end++ = '-';
  end = std::to_chars(end, numbers + sizeof numbers, rng()).ptr;
  std::string tmp;
  tmp.reserve(dir.size() + 1 + kTempPrefix.size() + static_cast<size_t>(end - numbers) +
              kTempSuffix.size());
  tmp += dir;
  if (dir.empty() || dir.back() != separator) tmp += separator;
  tmp += kTempPrefix;
  tmp.append(numbers, end);
  tmp += kTempSuffix;
  g_tempInFlight.insert(tmp);
  return tmp;
}

void EndTemporary(const std::string& tmp) {
  std::lock_guard lock(g_tempMutex);
  g_tempInFlight.erase(tmp);
}

bool InFlight(const std::string& tmp) {
  std::lock_guard lock(g_tempMutex);
  return g_tempInFlight.count(tmp) != 0;
}

#ifdef _WIN32
// Windows' writes keep their own flush; a batch changes nothing there.
void BeginBatch() {}
void EndBatch() {}
#endif

namespace {

// The writes held back on this thread, in the order first written.
struct HeldWrites {
  struct File {
    std::string path;  // as first written, for the write and its errors
    std::string host;
    std::string bytes;
    bool onDisk = false;
    std::int64_t generation = 0;
    std::string keepHost;  // the old content's second name, made at the hold
  };
  int depth = 0;            // scopes that hold writes back
  bool committing = false;  // the commit's own writes go through
  std::int64_t generation = 0;
  std::vector<File> files;
#ifdef _WIN32
  std::map<std::string, size_t, HostPathLess> index;  // host path -> files
#else
  std::unordered_map<std::string, size_t> index;  // host path -> files
#endif
};
thread_local HeldWrites t_held;

HeldWrites::File* FindHeld(const std::string& host) {
  auto it = t_held.index.find(host);
  return it == t_held.index.end() ? nullptr : &t_held.files[it->second];
}

}  // namespace

bool Holding() {
  return t_held.depth > 0 && !t_held.committing;
}

bool AnyHeld() {
  return !t_held.files.empty();
}

bool Hold(std::string_view path, const std::string& host, std::string_view bytes,
          const bool* checked) {
  if (!Holding()) return false;
  if (HeldWrites::File* f = FindHeld(host)) {
    f->bytes.assign(bytes);
    f->generation = ++t_held.generation;
    return true;
  }
  const bool onDisk = checked ? *checked : CheckWritable(path, host);
  t_held.index.emplace(host, t_held.files.size());
  t_held.files.push_back(
      {std::string(path), host, std::string(bytes), onDisk, ++t_held.generation, {}});
  if (!onDisk) NoteHeldName(host, true);
  return true;
}

void NoteHeldKeep(const std::string& host, const std::string& keepHost) {
  if (HeldWrites::File* f = FindHeld(host)) f->keepHost = keepHost;
}

const std::string* Held(const std::string& host) {
  if (t_held.files.empty()) return nullptr;
  const HeldWrites::File* f = FindHeld(host);
  return f ? &f->bytes : nullptr;
}

bool Release(const std::string& host, bool& onDisk) {
  auto it = t_held.files.empty() ? t_held.index.end() : t_held.index.find(host);
  if (it == t_held.index.end()) return false;
  HeldWrites::File& f = t_held.files[it->second];
  onDisk = f.onDisk;
  // The slot stays, empty of a path, so that the others keep their order and index.
  f = HeldWrites::File();
  t_held.index.erase(it);
  if (!onDisk) NoteHeldName(host, false);
  return true;
}

bool HeldStamp(const std::string& host, FileStamp& stamp) {
  if (t_held.files.empty()) return false;
  const HeldWrites::File* f = FindHeld(host);
  if (!f) return false;
  stamp = FileStamp();
  stamp.exists = true;
  stamp.size = static_cast<std::int64_t>(f->bytes.size());
  stamp.mtimeNs = -f->generation;
  return true;
}

}  // namespace files_detail

FileBatch::FileBatch(Writes writes) : holds_(writes == Writes::AtEnd) {
  files_detail::BeginBatch();
  if (holds_) ++files_detail::t_held.depth;
}

std::vector<FileError> FileBatch::Commit() {
  return Commit({});
}

std::vector<FileError> FileBatch::Commit(std::string_view lastPath) {
  using files_detail::t_held;
  std::vector<FileError> errors;
  size_t last = t_held.files.size();
  if (!lastPath.empty())
    if (auto it = t_held.index.find(HostPath(lastPath)); it != t_held.index.end())
      last = it->second;
  std::vector<files_detail::HeldWrites::File> files = std::move(t_held.files);
  t_held.files.clear();
  t_held.index.clear();
  t_held.committing = true;
  if (last < files.size()) {
    files.push_back(std::move(files[last]));
    files[last] = files_detail::HeldWrites::File();
  }
  for (const auto& f : files) {
    if (f.path.empty()) continue;  // released
    // A file new when first held is written as new, without a look on disk; its name, lent to
    // the batch's lookups while held, stays once written and is handed back if the write fails.
    try {
      files_detail::WriteCommitted(f.path, f.host, f.bytes, !f.onDisk);
    } catch (const FileError& e) {
      if (!f.onDisk) files_detail::NoteHeldName(f.host, false);
      if (!f.keepHost.empty()) files_detail::UndoHeldKeep(f.keepHost);
      errors.push_back(e);
    }
  }
  t_held.committing = false;
  return errors;
}

FileBatch::~FileBatch() {
  if (holds_ && --files_detail::t_held.depth == 0) {
    try {
      Commit();
    } catch (...) {
      // Memory ran out during the last writes: those files stay as they were.
    }
  }
  files_detail::EndBatch();
}

bool IsTemporaryFileName(std::string_view name) {
  std::uint64_t pid = 0;
  return files_detail::ParseTemporaryName(name, pid);
}

void ForceDirectories(std::string_view path) {
  std::string p = ExcludeTrailingBackslash(path);
  if (p.empty() || DirectoryExists(p)) return;
  std::string parent = ExcludeTrailingBackslash(ExtractFilePath(p));
  if (!parent.empty() && parent != p && !(parent.size() == 2 && parent[1] == ':'))
    ForceDirectories(parent);
  files_detail::CreateOneDirectory(p);
}

}  // namespace stickwell
