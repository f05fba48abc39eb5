// The file layer on POSIX systems: Windows paths resolve through a Wine-like drive map.
#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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

// The FileBatch in progress on this thread: what its writes left to its end, and what it has
// learnt of the folders it works in (host paths).
struct Batch {
  int depth = 0;
  std::unordered_set<std::string> cleared;  // folders cleared of leftover temporary files
  // Folder -> its names that the code page spells exactly, by their upper case -> host name.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> names;
  std::unordered_map<dev_t, std::string> written;  // a folder written to on each file system
};
thread_local Batch t_batch;

std::string HostChild(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The folder's names as MatchComponent compares them, read once per batch.
const std::unordered_map<std::string, std::string>& BatchNames(const std::string& dir) {
  auto [it, added] = t_batch.names.try_emplace(dir);
  if (!added) return it->second;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = Utf8ToCp1252(e->d_name);
      if (Cp1252ToUtf8(name) == e->d_name) it->second.try_emplace(AnsiUpperCase(name), e->d_name);
    }
    closedir(d);
  }
  return it->second;
}

// A name this process made or removed in a folder the batch has read.
void NoteName(const std::string& dir, const std::string& hostName, bool added) {
  auto it = t_batch.names.find(dir);
  if (it == t_batch.names.end()) return;
  std::string key = AnsiUpperCase(Utf8ToCp1252(hostName));
  if (added) {
    it->second.try_emplace(key, hostName);
  } else if (auto n = it->second.find(key); n != it->second.end() && n->second == hostName) {
    it->second.erase(n);
  }
}

void SplitHost(const std::string& host, std::string& dir, std::string& name) {
  size_t slash = host.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  name = slash == std::string::npos ? host : host.substr(slash + 1);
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
  if (t_batch.depth > 0) {
    const auto& names = BatchNames(dir);
    auto it = names.find(AnsiUpperCase(nameCp1252));
    return it == names.end() ? exact : it->second;
  }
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

void WriteHostAtomic(std::string_view path, const std::string& host, std::string_view bytes) {
  struct stat st;
  bool exists = stat(host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail(path, EISDIR);
  if (exists && IsReadOnly(host, st))
    throw FileError(std::string(path), Ansi("fichier en lecture seule"));
  mode_t mode = exists ? (st.st_mode & 07777) : 0644;

  std::string dir, name;
  SplitHost(host, dir, name);
  if (t_batch.depth == 0 || t_batch.cleared.insert(dir).second) RemoveStaleTemporaries(dir);
  std::string tmp = files_detail::BeginTemporary(dir, '/', static_cast<std::uint64_t>(getpid()));
  files_detail::TemporaryMark mark{tmp};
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
  if (t_batch.depth == 0) {
    if (!err && fsync(fd) != 0) err = errno;
  } else if (struct stat fst; !err && fstat(fd, &fst) == 0) {
    t_batch.written.try_emplace(fst.st_dev, dir);  // flushed at the batch's end
  }
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(tmp.c_str(), host.c_str()) != 0) err = errno;
  if (err) {
    unlink(tmp.c_str());
    Fail(path, err);
  }
  if (!exists && t_batch.depth > 0) NoteName(dir, name, true);
}

}  // namespace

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
  if (t_batch.depth > 0) {
    std::string dir, name;
    SplitHost(host, dir, name);
    NoteName(dir, name, false);
  }
}

namespace files_detail {

void CreateOneDirectory(std::string_view path) {
  std::string host = HostPath(path);
  if (mkdir(host.c_str(), 0755) != 0 && errno != EEXIST) Fail(path, errno);
  if (t_batch.depth > 0) {
    std::string dir, name;
    SplitHost(host, dir, name);
    NoteName(dir, name, true);
  }
}

void BeginBatch() {
  ++t_batch.depth;
}

void EndBatch() {
  if (--t_batch.depth > 0) return;
  // One flush per file system for all the batch's writes. Best effort: the files are written.
  for (const auto& [device, dir] : t_batch.written) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
#ifdef __linux__
    syncfs(fd);
#else
    fsync(fd);
    sync();
#endif
    close(fd);
  }
  t_batch = Batch();
}

}  // namespace files_detail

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
