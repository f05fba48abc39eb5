// The file layer on POSIX systems: Windows paths resolve through a Wine-like drive map.
#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "common/ansi.h"
#include "common/files_internal.h"
#include "common/text.h"
#include "common/winpath.h"

namespace fs = std::filesystem;

namespace stickwell {

using files_detail::Fail;

namespace {

// What a batch knows of a host folder's names: each name the code page spells exactly, and by
// its upper case the first such name the folder listed, with how many names share that key.
struct FolderNames {
  struct Spelling {
    std::string first;
    int count = 0;
  };
  std::unordered_set<std::string> exact;
  std::unordered_map<std::string, Spelling> byUpper;
  bool listed = false;  // read from the folder, or made by us: a name not in it is not there

  void Add(const std::string& hostName, const std::string& name) {
    if (!exact.insert(hostName).second) return;
    Spelling& s = byUpper[AnsiUpperCase(name)];
    if (s.count++ == 0) s.first = hostName;
  }
  void Remove(const std::string& hostName) {
    if (!exact.erase(hostName)) return;
    const std::string key = AnsiUpperCase(Utf8ToCp1252(hostName));
    auto it = byUpper.find(key);
    if (it == byUpper.end()) return;
    if (--it->second.count == 0) {
      byUpper.erase(it);
    } else if (it->second.first == hostName) {
      // Two spellings of one name, as only a case-sensitive system has: find the other.
      for (const std::string& other : exact)
        if (AnsiUpperCase(Utf8ToCp1252(other)) == key) {
          it->second.first = other;
          break;
        }
    }
  }
};

// The FileBatch in progress on this thread: what its writes left to its end, and what it has
// learnt of the folders it works in (host paths).
struct Batch {
  int depth = 0;
  std::unordered_set<std::string> cleared;  // folders cleared of leftover temporary files
  std::unordered_map<std::string, FolderNames> names;   // host folder -> its names
  std::unordered_map<std::string, std::string> places;  // Windows folder, as spelt -> host folder
  std::unordered_set<std::string> written;              // folders written to, flushed at the end
  // The last two folders looked up in names and in places (a folder and its backup folder, in
  // turns): thousands of files skip the hashing of their folder's long path. Map entries are
  // never dropped before the batch ends.
  template <typename T>
  struct Recent {
    std::string key[2];
    T* value[2] = {nullptr, nullptr};
    int next = 0;
    T* Find(std::string_view k) const {
      for (int i = 0; i < 2; ++i)
        if (value[i] && key[i] == k) return value[i];
      return nullptr;
    }
    void Note(std::string_view k, T* v) {
      key[next] = k;
      value[next] = v;
      next ^= 1;
    }
  };
  Recent<FolderNames> recentNames;
  Recent<const std::string> recentPlaces;
};
thread_local Batch t_batch;

std::string HostChild(const std::string& dir, const std::string& name) {
  if (dir == "/") return "/" + name;
  std::string child;
  child.reserve(dir.size() + 1 + name.size());
  return child.append(dir).append(1, '/').append(name);
}

// What the batch knows of a folder's names; null when it has not read them.
FolderNames* KnownNames(const std::string& dir) {
  if (FolderNames* recent = t_batch.recentNames.Find(dir)) return recent;
  auto it = t_batch.names.find(dir);
  if (it == t_batch.names.end()) return nullptr;
  t_batch.recentNames.Note(dir, &it->second);
  return &it->second;
}

// The folder's names as MatchComponent compares them, read once per batch.
const FolderNames& BatchNames(const std::string& dir) {
  if (const FolderNames* known = KnownNames(dir)) return *known;
  auto it = t_batch.names.try_emplace(dir).first;
  t_batch.recentNames.Note(dir, &it->second);
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = Utf8ToCp1252(e->d_name);
      if (Cp1252ToUtf8(name) == e->d_name) it->second.Add(e->d_name, name);
    }
    closedir(d);
    it->second.listed = true;
  }
  return it->second;
}

// A name this process made or removed in a folder the batch has read.
void NoteName(const std::string& dir, const std::string& hostName, bool added) {
  FolderNames* names = KnownNames(dir);
  if (!names) return;
  if (added)
    names->Add(hostName, Utf8ToCp1252(hostName));
  else
    names->Remove(hostName);
}

void SplitHost(const std::string& host, std::string& dir, std::string& name) {
  size_t slash = host.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  name = slash == std::string::npos ? host : host.substr(slash + 1);
}

// In a batch, a name its folder did not hold when read, nor got from us since: no lookup on
// disk needed to know it is not there.
bool KnownAbsent(const std::string& host) {
  if (t_batch.depth == 0) return false;
  std::string dir, name;
  SplitHost(host, dir, name);
  const FolderNames& names = BatchNames(dir);
  return names.listed && !names.exact.count(name);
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
std::string MatchComponent(const std::string& dir, std::string_view nameCp1252) {
  std::string exact = Cp1252ToUtf8(nameCp1252);
  if (t_batch.depth > 0) {
    // The folder's names, read once, answer without a lookup on disk.
    const FolderNames& names = BatchNames(dir);
    if (names.exact.count(exact)) return exact;
    auto it = names.byUpper.find(AnsiUpperCase(nameCp1252));
    return it == names.byUpper.end() ? exact : it->second.first;
  }
  if (HostExists(HostChild(dir, exact))) return exact;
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

namespace {

// Appends the components of a Windows path to host, a host folder: ".." drops the last one and
// stops where host started (the root of the drive).
std::string Resolve(std::string host, std::string_view rest) {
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

// HostPath of a path with a drive, in a batch: the folder's place comes from the batch once the
// folder exists, and only the last name is looked up, among the folder's names read once.
std::string BatchHostPath(std::string_view path) {
  size_t end = path.size();
  while (end > 2 && IsPathDelimiter(path[end - 1])) --end;
  size_t cut = end;
  while (cut > 2 && !IsPathDelimiter(path[cut - 1])) --cut;
  std::string_view name = path.substr(cut, end - cut);
  if (name.empty() || name == "." || name == "..")
    return Resolve(DriveRoot(path[0]), path.substr(2));
  const std::string_view folder = path.substr(0, cut);
  if (const std::string* place = t_batch.recentPlaces.Find(folder))
    return HostChild(*place, MatchComponent(*place, name));
  const std::string spelt(folder);
  if (auto it = t_batch.places.find(spelt); it != t_batch.places.end()) {
    t_batch.recentPlaces.Note(spelt, &it->second);
    return HostChild(it->second, MatchComponent(it->second, name));
  }
  bool root = spelt.find_first_not_of("\\/", 2) == std::string::npos;
  std::string dir = root ? DriveRoot(path[0]) : BatchHostPath(spelt);
  // A folder that does not exist yet may be made in another case: looked up again.
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    auto it = t_batch.places.emplace(spelt, dir).first;
    t_batch.recentPlaces.Note(spelt, &it->second);
  }
  return HostChild(dir, MatchComponent(dir, name));
}

}  // namespace

std::string HostPath(std::string_view windowsPath) {
  // Windows reads a path up to its first NUL; the host would cut it there too, after our checks.
  std::string_view rest = windowsPath.substr(0, windowsPath.find('\0'));
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    if (t_batch.depth > 0) return BatchHostPath(rest);
    return Resolve(DriveRoot(rest[0]), rest.substr(2));
  }
  if (!rest.empty() && IsPathDelimiter(rest[0]))
    return Resolve(DriveRoot('c'), rest);  // a rooted path without a drive is on the current drive
  // Relative: from the current folder, seen as a Windows path so ".." knows its drive.
  std::error_code ec;
  std::string cwd = fs::current_path(ec).string();
  return HostPath(IncludeTrailingBackslash(WindowsPath(ec ? "/" : cwd)) + std::string(rest));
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
  std::string host = HostPath(path);
  if (files_detail::Held(host)) return true;
  struct stat st;
  return !KnownAbsent(host) && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FileSize(std::string_view path) {
  const std::string host = HostPath(path);
  if (const std::string* held = files_detail::Held(host))
    return static_cast<std::int64_t>(held->size());
  struct stat st;
  if (stat(host.c_str(), &st) != 0) Fail(path, errno);
  if (S_ISDIR(st.st_mode)) Fail(path, EISDIR);
  return st.st_size;
}

std::string ReadWholeFile(std::string_view path) {
  std::string host = HostPath(path);
  if (const std::string* held = files_detail::Held(host)) return *held;
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path, errno);
  // A small file is read in one go on the stack; a large one straight into the string, sized
  // from the file with a byte to spare so that its end shows at the next read (a file that
  // grows meanwhile makes room as it goes). A folder opens, and its first read fails with EISDIR.
  std::string data;
  size_t got = 0;
  char buf[65536];
  for (;;) {
    const bool onStack = data.empty();
    if (!onStack && got == data.size()) data.resize(2 * data.size());
    ssize_t n = onStack ? read(fd, buf + got, sizeof buf - got)
                        : read(fd, data.data() + got, data.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      Fail(path, err);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (onStack && got == sizeof buf) {
      struct stat st;
      const size_t size = fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
      data.resize(std::max(size + 1, 2 * got));
      std::memcpy(data.data(), buf, got);
    }
  }
  close(fd);
  if (data.empty()) return std::string(buf, got);
  data.resize(got);
  return data;
}

namespace {

// A read-only file, as Windows' read-only attribute: no write bit at all, or no write access.
bool IsReadOnly(const std::string& host, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return access(host.c_str(), W_OK) != 0;
}

// The checks a write makes before it starts (CheckWritable), with what they read of the file.
bool CheckWritableStat(std::string_view path, const std::string& host, struct stat& st) {
  // A name the batch knows is not in its folder: the folder was read, so it is there.
  if (KnownAbsent(host)) return false;
  if (stat(host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(path, EISDIR);
    if (IsReadOnly(host, st)) throw FileError(std::string(path), Ansi("fichier en lecture seule"));
    return true;
  }
  if (errno != ENOENT) Fail(path, errno);
  std::string dir, name;
  SplitHost(host, dir, name);
  if (stat(dir.c_str(), &st) != 0) Fail(path, errno);
  if (!S_ISDIR(st.st_mode)) Fail(path, ENOTDIR);
  return false;
}

bool LeftByACutWrite(const std::string& hostPath, std::uint64_t pid, time_t now) {
  using files_detail::Writer;
  if (files_detail::InFlight(hostPath)) return false;
  // Our number but not one of our writes: left by a failed write, or by an earlier process
  // that had the same number.
  Writer writer = Writer::Other;
  if (pid == static_cast<std::uint64_t>(getpid()))
    writer = Writer::Us;
  else if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
    writer = Writer::Gone;
  struct stat st;
  std::int64_t age = lstat(hostPath.c_str(), &st) == 0 ? now - st.st_mtime : 0;
  return files_detail::IsStaleTemporary(writer, age);
}

// Removes the temporary files interrupted writes left in dir. Best effort: a folder we cannot
// read or clean is still written to.
void RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    std::uint64_t pid = 0;
    if (!files_detail::ParseTemporaryName(e->d_name, pid)) continue;
    std::string host = HostChild(dir, e->d_name);
    if (LeftByACutWrite(host, pid, now)) stale.push_back(std::move(host));
  }
  closedir(d);
  for (const std::string& host : stale) unlink(host.c_str());
}

// What a write puts in its file: fills fd and answers 0, or the errno of the failure.
using Filler = std::function<int(int fd)>;

int WriteBytes(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Copies the open file in, from its start, into fd: in the kernel where it can, else through a
// buffer.
int CopyFrom(int in, int fd) {
  off_t at = 0;
#ifdef __linux__
  for (;;) {
    ssize_t n = copy_file_range(in, &at, fd, nullptr, 1 << 30, 0);
    if (n == 0) return 0;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // Systems, or pairs of file systems, that cannot: the buffer takes over where it stopped.
    bool unsupported = errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                       errno == EOPNOTSUPP || errno == EBADF;
    if (!unsupported) return errno;
    break;
  }
#endif
  char buf[65536];
  for (;;) {
    ssize_t n = pread(in, buf, sizeof buf, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    at += n;
    if (int err = WriteBytes(fd, std::string_view(buf, static_cast<size_t>(n)))) return err;
  }
}

// The process's mask for new files' modes, read once (the program never changes it); -1 when
// it cannot be read.
int CreationMask() {
  static const int mask = [] {
    int found = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
      char line[256];
      unsigned int m = 0;
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Umask: %o", &m) == 1) {
          found = static_cast<int>(m & 0777);
          break;
        }
      std::fclose(f);
    }
    return found;
  }();
  return mask;
}

// The mode a file is made with: its final one where the mask leaves it whole (no fchmod
// then), else the owner's alone until Finish gives it.
mode_t CreationMode(mode_t mode) {
  const int mask = CreationMask();
  return mask >= 0 && (mode & ~0777u) == 0 && (mode & static_cast<mode_t>(mask)) == 0 ? mode : 0600;
}

// Gives the finished file its mode (made with created) and, outside a batch, waits for the
// disk; in a batch the folder is flushed at its end.
int Finish(int fd, mode_t mode, mode_t created, const std::string& dir) {
  if (created != mode && fchmod(fd, mode) != 0) return errno;
  if (t_batch.depth > 0) {
    t_batch.written.insert(dir);
    return 0;
  }
  return fsync(fd) != 0 ? errno : 0;
}

enum class Made { Done, Exists, CannotHere };

// A file that does not exist yet is written without a name, then named in one step: no
// temporary name, none left behind by a crash. Exists when the name was taken meanwhile;
// CannotHere where the system has no unnamed files (or no /proc): then a temporary name does it.
Made CreateUnnamed(std::string_view path, const std::string& host, const std::string& dir,
                   mode_t mode, const Filler& fill) {
#if defined(__linux__) && defined(O_TMPFILE)
  const mode_t created = CreationMode(mode);
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, created);
  if (fd < 0) return Made::CannotHere;  // the temporary name's way says what is wrong, if anything
  int err = fill(fd);
  if (!err) err = Finish(fd, mode, created, dir);
  if (!err) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) != 0) err = errno;
  }
  close(fd);  // an unnamed file goes with its last descriptor
  if (err == EEXIST) return Made::Exists;
  if (err == ENOENT) return Made::CannotHere;
  if (err) Fail(path, err);
  return Made::Done;
#else
  (void)path, (void)host, (void)dir, (void)mode, (void)fill;
  return Made::CannotHere;
#endif
}

// Puts the finished temporary file in host's place; without replace only where host is free.
int RenameInto(const std::string& tmp, const std::string& host, bool replace) {
#ifdef RENAME_NOREPLACE
  if (!replace) {
    if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, host.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without it: the check before the write stands.
  }
#endif
  return rename(tmp.c_str(), host.c_str()) == 0 ? 0 : errno;
}

// Where an atomic write keeps the old content, and whether it did.
struct Keep {
  std::string_view path;
  std::string host;
  bool kept = true;
  bool required = false;  // no replace without it
};

// Gives the file at host a second name, keep's: false when the system cannot (another file
// system, no links there), true when it did (made then says so) or the name holds a copy
// already (the first copy stays, and no failure may take it away).
bool LinkKeep(const std::string& host, Keep& keep, bool& made) {
  made = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (link(host.c_str(), keep.host.c_str()) == 0) {
      if (t_batch.depth > 0) {
        std::string dir, name;
        SplitHost(keep.host, dir, name);
        NoteName(dir, name, true);
        t_batch.written.insert(dir);
      }
      made = true;
      return true;
    }
    if (errno == EEXIST) return true;  // the first copy stays
    if (errno != ENOENT || attempt > 0) return false;
    try {
      ForceDirectories(ExtractFilePath(keep.path));
    } catch (const FileError&) {
      return false;
    }
  }
  return false;
}

// Takes back a second name LinkKeep made, its replace having failed: left, it would follow
// later rewrites in place of the file it names.
void DropKeepLink(const std::string& keepHost) {
  if (unlink(keepHost.c_str()) != 0 || t_batch.depth == 0) return;
  std::string dir, name;
  SplitHost(keepHost, dir, name);
  NoteName(dir, name, false);
}

// Copies the file at host to keep's name. With onlyAFile, no plain file at host (none, a
// folder) is nothing to keep.
void CopyKeep(std::string_view path, const std::string& host, Keep& keep, bool onlyAFile = false);

// The atomic write: fill makes a new file that takes the place of host in one step. Without
// replace, an existing host is an error (EEXIST) and stays as it was. With keep, the file that
// is there is kept under keep's name before it is replaced.
void WriteHostAtomic(std::string_view path, const std::string& host, const Filler& fill,
                     bool replace, Keep* keep = nullptr, bool knownNew = false) {
  struct stat st;
  mode_t mode = 0644;
  // The file that is there: may it be replaced, and with what mode.
  auto check = [&] {
    if (stat(host.c_str(), &st) != 0) return false;
    if (!replace) Fail(path, EEXIST);
    if (S_ISDIR(st.st_mode)) Fail(path, EISDIR);
    if (IsReadOnly(host, st)) throw FileError(std::string(path), Ansi("fichier en lecture seule"));
    mode = st.st_mode & 07777;
    return true;
  };
  bool exists = !knownNew && !KnownAbsent(host) && check();

  std::string dir, name;
  SplitHost(host, dir, name);
  if (t_batch.depth == 0 || t_batch.cleared.insert(dir).second) RemoveStaleTemporaries(dir);
  if (!exists) {
    Made made = CreateUnnamed(path, host, dir, mode, fill);
    if (made == Made::Done) {
      if (t_batch.depth > 0) NoteName(dir, name, true);
      return;
    }
    // Made meanwhile by another program: replaced as any file that is there.
    if (made == Made::Exists) exists = check();
  }
  std::string tmp = files_detail::BeginTemporary(dir, '/', static_cast<std::uint64_t>(getpid()));
  files_detail::TemporaryMark mark{tmp};
  const mode_t created = CreationMode(mode);
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created);
  if (fd < 0) Fail(path, errno);
  int err = fill(fd);
  if (!err) err = Finish(fd, mode, created, dir);
  if (close(fd) != 0 && !err) err = errno;
  // The old file takes its second name last, so that no failure before leaves it there.
  bool linked = false;
  if (!err && exists && keep) {
    if (!LinkKeep(host, *keep, linked)) CopyKeep(path, host, *keep);
    if (!keep->kept && keep->required) {
      unlink(tmp.c_str());
      return;
    }
  }
  if (!err) err = RenameInto(tmp, host, replace);
  if (err) {
    if (linked) DropKeepLink(keep->host);
    unlink(tmp.c_str());
    Fail(path, err);
  }
  if (!exists && t_batch.depth > 0) NoteName(dir, name, true);
}

}  // namespace

void WriteWholeFile(std::string_view path, std::string_view bytes) {
  const std::string host = HostPath(path);
  if (files_detail::Hold(path, host, bytes)) return;
  WriteHostAtomic(
      path, host, [bytes](int fd) { return WriteBytes(fd, bytes); }, true);
}

namespace {

void CopyKeep(std::string_view path, const std::string& host, Keep& keep, bool onlyAFile) {
  int in = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (onlyAFile) {
    // No plain file there: nothing to keep.
    struct stat st;
    if (in < 0 && errno == ENOENT) return;
    if (in >= 0 && (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))) {
      close(in);
      return;
    }
  }
  try {
    if (in < 0) Fail(path, errno);
    try {
      WriteHostAtomic(
          keep.path, keep.host, [in](int fd) { return CopyFrom(in, fd); }, false);
    } catch (const FileError& e) {
      if (e.reason() == FileErrorReason(EEXIST)) throw;  // the first copy stays
      ForceDirectories(ExtractFilePath(keep.path));
      WriteHostAtomic(
          keep.path, keep.host, [in](int fd) { return CopyFrom(in, fd); }, false);
    }
  } catch (const FileError& e) {
    keep.kept = e.reason() == FileErrorReason(EEXIST);
  }
  if (in >= 0) close(in);
}

}  // namespace

bool WriteWholeFileKeeping(std::string_view path, std::string_view bytes, std::string_view keepPath,
                           Unkept unkept) {
  const std::string host = HostPath(path);
  Keep keep{keepPath, HostPath(keepPath)};
  keep.required = unkept == Unkept::Leave;
  if (files_detail::Holding()) {
    // Held to the end of the batch: the old content takes its second name now, by a link where
    // the system allows (the commit's rename leaves the old bytes to it; a failed commit takes
    // the name back), else by a copy of the file as it is.
    // A file's first hold is checked once, for the hold and its second name: a file that may
    // not be written gets none.
    bool linked = false, onDisk = false;
    const bool* checked = nullptr;
    if (!files_detail::Held(host)) {
      struct stat st;
      onDisk = CheckWritableStat(path, host, st);
      checked = &onDisk;
      if (onDisk && (!S_ISREG(st.st_mode) || !LinkKeep(host, keep, linked)))
        CopyKeep(path, host, keep, true);
    }
    if (!keep.kept && keep.required) return false;
    try {
      files_detail::Hold(path, host, bytes, checked);
    } catch (const FileError&) {
      if (linked) DropKeepLink(keep.host);
      throw;
    }
    if (linked) files_detail::NoteHeldKeep(host, keep.host);
    return keep.kept;
  }
  WriteHostAtomic(
      path, host, [bytes](int fd) { return WriteBytes(fd, bytes); }, true, &keep);
  return keep.kept;
}

void WriteNewFile(std::string_view path, std::string_view bytes) {
  const std::string host = HostPath(path);
  if (files_detail::Held(host)) Fail(path, EEXIST);
  WriteHostAtomic(
      path, host, [bytes](int fd) { return WriteBytes(fd, bytes); }, false);
}

void CopyFileTo(std::string_view source, std::string_view dest, bool overwrite) {
  // A held source is copied as it reads now; a copy over a file is held back as a write.
  if (files_detail::Held(HostPath(source)) || (overwrite && files_detail::Held(HostPath(dest)))) {
    const std::string bytes = ReadWholeFile(source);
    overwrite ? WriteWholeFile(dest, bytes) : WriteNewFile(dest, bytes);
    return;
  }
  int in = open(HostPath(source).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(source, errno);
  struct stat st;
  if (fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(in);
    Fail(source, EISDIR);
  }
  try {
    WriteHostAtomic(
        dest, HostPath(dest), [in](int fd) { return CopyFrom(in, fd); }, overwrite);
  } catch (...) {
    close(in);
    throw;
  }
  close(in);
}

void DeleteFileAt(std::string_view path) {
  std::string host = HostPath(path);
  if (bool onDisk = false; files_detail::Release(host, onDisk) && !onDisk) return;
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(path, EISDIR);
  if (unlink(host.c_str()) != 0) Fail(path, errno);
  if (t_batch.depth > 0) {
    std::string dir, name;
    SplitHost(host, dir, name);
    NoteName(dir, name, false);
  }
}

bool TryMoveFile(std::string_view source, std::string_view dest) {
#ifdef RENAME_NOREPLACE
  const std::string from = HostPath(source);
  const std::string to = HostPath(dest);
  if (files_detail::Held(from) || files_detail::Held(to)) return false;  // the copy takes it
  struct stat st;
  if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return false;
  if (t_batch.depth > 0) {
    std::string dir, name;
    SplitHost(from, dir, name);
    NoteName(dir, name, false);
    SplitHost(to, dir, name);
    NoteName(dir, name, true);
    t_batch.written.insert(dir);
  }
  return true;
#else
  (void)source, (void)dest;
  return false;
#endif
}

namespace files_detail {

void CreateOneDirectory(std::string_view path) {
  std::string host = HostPath(path);
  bool made = mkdir(host.c_str(), 0755) == 0;
  if (!made && errno != EEXIST) Fail(path, errno);
  if (t_batch.depth > 0) {
    std::string dir, name;
    SplitHost(host, dir, name);
    NoteName(dir, name, true);
    // A folder we made holds what we put in it: nothing yet.
    if (made) {
      FolderNames& names = t_batch.names[host];
      names = FolderNames();
      names.listed = true;
    }
  }
}

void BeginBatch() {
  ++t_batch.depth;
}

bool CheckWritable(std::string_view path, const std::string& host) {
  struct stat st;
  return CheckWritableStat(path, host, st);
}

void UndoHeldKeep(const std::string& keepHost) {
  DropKeepLink(keepHost);
}

void WriteCommitted(std::string_view path, const std::string& host, std::string_view bytes,
                    bool wasNew) {
  WriteHostAtomic(
      path, host, [bytes](int fd) { return WriteBytes(fd, bytes); }, true, nullptr, wasNew);
}

void NoteHeldName(const std::string& host, bool added) {
  std::string dir, name;
  SplitHost(host, dir, name);
  NoteName(dir, name, added);
}

void EndBatch() {
  if (--t_batch.depth > 0) return;
  // One flush per file system for all the batch's writes. Best effort: the files are written.
  std::unordered_set<dev_t> flushed;
  for (const std::string& dir : t_batch.written) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && flushed.insert(st.st_dev).second) {
#ifdef __linux__
      syncfs(fd);
#else
      fsync(fd);
      sync();
#endif
    }
    close(fd);
  }
  t_batch = Batch();
}

}  // namespace files_detail

namespace {

// A name Windows could give a file: none of its forbidden characters. A host name with a
// backslash would read back as a path ("..\..\x.cfg" climbing out of its folder).
bool IsWindowsName(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

std::vector<DirEntry> ListDirectory(std::string_view path) {
  std::string host = HostPath(path);
  DIR* d = opendir(host.c_str());
  if (!d) Fail(path, errno);
  std::vector<DirEntry> out;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // Read leniently, a malformed name could pass for another ("C0 AE C0 AE" for "..").
    if (!IsValidUtf8(n) || !IsWindowsName(n)) continue;
    // The entry's type where the file system gives it; a link is taken for what it points to.
    // Only folders and plain files are a box's: a FIFO or a device would block or endlessly
    // feed whoever reads it.
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat st;
      if (stat(HostChild(host, n).c_str(), &st) != 0)
        type = DT_UNKNOWN;  // a dangling link: listed as before, its use says what is wrong
      else
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
    }
    if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) continue;
    out.push_back({Utf8ToCp1252(n), type == DT_DIR});
  }
  closedir(d);
  return out;
}

FileStamp StampOfHost(const std::string& hostPath) {
  struct stat st;
  FileStamp s;
  if (files_detail::HeldStamp(hostPath, s)) return s;
  if (stat(hostPath.c_str(), &st) != 0) return s;
  s.exists = true;
  s.size = st.st_size;
  s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.inode = st.st_ino;
  s.device = st.st_dev;
  return s;
}

}  // namespace stickwell
