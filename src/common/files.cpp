#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>

#include "common/ansi.h"
#include "common/text.h"
#include "common/winpath.h"

namespace fs = std::filesystem;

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
    case EDQUOT:
      return Ansi("quota disque dépassé");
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
    case ESTALE:
      return Ansi("fichier réseau devenu inaccessible");
    case ETIMEDOUT:
      return Ansi("délai dépassé");
    case EOVERFLOW:
      return Ansi("valeur trop grande pour le fichier");
    default:
      // strerror would answer in English in a French program.
      return Ansi("erreur système n°") + std::to_string(err);
  }
}

namespace {

[[noreturn]] void Fail(std::string_view path, int err) {
  throw FileError(std::string(path), FileErrorReason(err));
}

// Splits on both kinds of delimiter, dropping empty pieces.
std::vector<std::string> Components(std::string_view p) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : p) {
    if (IsPathDelimiter(c)) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool HostExists(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0;
}

// The entry of dir whose name equals name without regard to case, or name itself. Only a
// host name the code page spells exactly can match: a lossy reading of a malformed one (an
// overlong "C0 AF" read as "/") or of a character outside the code page ("?") would alias it
// to a name it is not.
std::string MatchComponent(const std::string& dir, const std::string& nameCp1252) {
  std::string exact = Cp1252ToUtf8(nameCp1252);
  std::string candidate = dir == "/" ? "/" + exact : dir + "/" + exact;
  if (HostExists(candidate)) return exact;
  DIR* d = opendir(dir.c_str());
  if (!d) return exact;
  std::string found = exact;
  while (dirent* e = readdir(d)) {
    std::string name = Utf8ToCp1252(e->d_name);
    if (SameText(name, nameCp1252) && Cp1252ToUtf8(name) == e->d_name) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

std::string DriveRoot(char letter) {
  char lower = static_cast<char>(LowerChar(letter));
  std::string dir = DriveMapDir();
  for (char l : {lower, UpperChar(letter)}) {
    std::string link = dir + "/" + l + ":";
    if (HostExists(link)) return link;
  }
  if (lower == 'z') return "/";
  // An unmapped drive: a path that does not exist, so every access fails on its own terms.
  return dir + "/" + lower + ":";
}

std::string CanonicalOrSelf(const std::string& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p : c.string();
}

}  // namespace

std::string DriveMapDir() {
  if (const char* d = std::getenv("STICKWELL_DRIVES"); d && *d) return d;
  if (const char* w = std::getenv("WINEPREFIX"); w && *w) return std::string(w) + "/dosdevices";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.wine/dosdevices";
}

std::string HostPath(std::string_view windowsPath) {
  // Windows reads a path up to its first NUL; the host would cut it there too, after our checks.
  std::string_view rest = windowsPath.substr(0, windowsPath.find('\0'));
  std::string host;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    host = DriveRoot(rest[0]);
    rest.remove_prefix(2);
  } else if (!rest.empty() && IsPathDelimiter(rest[0])) {
    host = DriveRoot('c');  // a rooted path without a drive is on the current drive
  } else {
    // Relative: from the current folder, seen as a Windows path so ".." knows its drive.
    std::error_code ec;
    std::string cwd = fs::current_path(ec).string();
    return HostPath(IncludeTrailingBackslash(WindowsPath(ec ? "/" : cwd)) + std::string(rest));
  }
  // Where each component starts in host: ".." drops the last one and stops at the drive root.
  std::vector<size_t> starts;
  for (const std::string& part : Components(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!starts.empty()) {
        host.resize(starts.back());
        starts.pop_back();
      }
      continue;
    }
    std::string name = MatchComponent(host, part);
    starts.push_back(host.size());
    host += host == "/" ? name : "/" + name;
  }
  return host;
}

std::string WindowsPath(std::string_view hostPath) {
  std::string target = CanonicalOrSelf(std::string(hostPath));
  std::string best;
  char bestLetter = 'Z';
  std::string dir = DriveMapDir();
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() != 2 || n[1] != ':' || !std::isalpha(static_cast<unsigned char>(n[0]))) continue;
      std::string root = CanonicalOrSelf(dir + "/" + n);
      bool inside = target == root ||
                    (target.size() > root.size() && target.compare(0, root.size(), root) == 0 &&
                     (root == "/" || target[root.size()] == '/'));
      if (inside && root.size() > best.size()) {
        best = root;
        bestLetter = UpperChar(n[0]);
      }
    }
    closedir(d);
  }
  std::string rest = best.empty() ? target : target.substr(best == "/" ? 0 : best.size());
  std::string out(1, bestLetter);
  out += ':';
  for (char c : rest) out += c == '/' ? '\\' : c;
  if (out.size() == 2) out += '\\';
  return Utf8ToCp1252(out);
}

bool FileExists(std::string_view path) {
  struct stat st;
  return stat(HostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FileSize(std::string_view path) {
  struct stat st;
  if (stat(HostPath(path).c_str(), &st) != 0) Fail(path, errno);
  if (S_ISDIR(st.st_mode)) Fail(path, EISDIR);
  return st.st_size;
}

std::string ReadWholeFile(std::string_view path) {
  std::string host = HostPath(path);
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path, errno);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    Fail(path, EISDIR);
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      Fail(path, err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

namespace {

// A read-only file, as Windows' read-only attribute: no write bit at all, or no write access.
bool IsReadOnly(const std::string& host, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return access(host.c_str(), W_OK) != 0;
}

std::string HostChild(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

constexpr std::string_view kTempPrefix = ".stickwell-";
constexpr std::string_view kTempSuffix = ".tmp";
// A temporary file untouched this long is no live write's: a write touches its file as it goes.
constexpr time_t kTempMaxAgeSeconds = 10 * 60;

// The temporary files this process is writing now (host paths), which a cleanup must leave
// alone; the mutex also guards the random numbers in their names, drawn on any thread.
std::mutex g_tempMutex;
std::set<std::string> g_tempInFlight;

// Names a new temporary file in dir, marked as being written until EndTemporary.
std::string BeginTemporary(const std::string& dir) {
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard lock(g_tempMutex);
  std::string tmp = HostChild(dir, std::string(kTempPrefix) + std::to_string(getpid()) + "-" +
                                       std::to_string(rng()) + std::string(kTempSuffix));
  g_tempInFlight.insert(tmp);
  return tmp;
}

void EndTemporary(const std::string& tmp) {
  std::lock_guard lock(g_tempMutex);
  g_tempInFlight.erase(tmp);
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether name is one of our temporary files; pid gets the writer's process id, 0 when the
// name carries none.
bool ParseTemporaryName(std::string_view name, pid_t& pid) {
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
  if (ec != std::errc() || end != pidText.data() + pidText.size()) pid = 0;  // then age decides
  return true;
}

bool IsStaleTemporary(const std::string& hostPath, pid_t pid, time_t now) {
  {
    std::lock_guard lock(g_tempMutex);
    if (g_tempInFlight.count(hostPath)) return false;
  }
  // Our number but not one of our writes: left by a failed write, or by an earlier process
  // that had the same number.
  if (pid == getpid()) return true;
  if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) return true;  // its writer is gone
  // A writer alive, or a number another process has taken since, or no number: age decides.
  struct stat st;
  return lstat(hostPath.c_str(), &st) == 0 && now - st.st_mtime > kTempMaxAgeSeconds;
}

// Removes the temporary files interrupted writes left in dir. Best effort: a folder we cannot
// read or clean is still written to.
void RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    pid_t pid = 0;
    if (!ParseTemporaryName(e->d_name, pid)) continue;
    std::string host = HostChild(dir, e->d_name);
    if (IsStaleTemporary(host, pid, now)) stale.push_back(std::move(host));
  }
  closedir(d);
  for (const std::string& host : stale) unlink(host.c_str());
}

void WriteHostAtomic(std::string_view path, const std::string& host, std::string_view bytes) {
  struct stat st;
  bool exists = stat(host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail(path, EISDIR);
  if (exists && IsReadOnly(host, st))
    throw FileError(std::string(path), Ansi("fichier en lecture seule"));
  mode_t mode = exists ? (st.st_mode & 07777) : 0644;

  size_t slash = host.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  RemoveStaleTemporaries(dir);
  std::string tmp = BeginTemporary(dir);
  struct TempGuard {
    const std::string& name;
    ~TempGuard() { EndTemporary(name); }
  } guard{tmp};
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) Fail(path, errno);
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!err && fchmod(fd, mode) != 0) err = errno;
  if (!err && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(tmp.c_str(), host.c_str()) != 0) err = errno;
  if (err) {
    unlink(tmp.c_str());
    Fail(path, err);
  }
}

}  // namespace

bool IsTemporaryFileName(std::string_view name) {
  pid_t pid = 0;
  return ParseTemporaryName(name, pid);
}

void WriteWholeFile(std::string_view path, std::string_view bytes) {
  WriteHostAtomic(path, HostPath(path), bytes);
}

void CopyFileTo(std::string_view source, std::string_view dest, bool overwrite) {
  std::string data = ReadWholeFile(source);
  std::string host = HostPath(dest);
  if (!overwrite && HostExists(host)) Fail(dest, EEXIST);
  WriteHostAtomic(dest, host, data);
}

void DeleteFileAt(std::string_view path) {
  std::string host = HostPath(path);
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(path, EISDIR);
  if (unlink(host.c_str()) != 0) Fail(path, errno);
}

void ForceDirectories(std::string_view path) {
  std::string p = ExcludeTrailingBackslash(path);
  if (p.empty() || DirectoryExists(p)) return;
  std::string parent = ExcludeTrailingBackslash(ExtractFilePath(p));
  if (!parent.empty() && parent != p && !(parent.size() == 2 && parent[1] == ':'))
    ForceDirectories(parent);
  std::string host = HostPath(p);
  if (mkdir(host.c_str(), 0755) != 0 && errno != EEXIST) Fail(p, errno);
}

std::vector<DirEntry> ListDirectory(std::string_view path) {
  std::string host = HostPath(path);
  DIR* d = opendir(host.c_str());
  if (!d) Fail(path, errno);
  std::vector<DirEntry> out;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // Read leniently, a malformed name could pass for another ("C0 AE C0 AE" for "..").
    if (!IsValidUtf8(n)) continue;
    struct stat st;
    bool isDir = stat((host + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    out.push_back({Utf8ToCp1252(n), isDir});
  }
  closedir(d);
  return out;
}

FileStamp StampOfHost(const std::string& hostPath) {
  struct stat st;
  FileStamp s;
  if (stat(hostPath.c_str(), &st) != 0) return s;
  s.exists = true;
  s.size = st.st_size;
  s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.inode = st.st_ino;
  s.device = st.st_dev;
  return s;
}

}  // namespace stickwell
