/*
 * Measures the least a file-changing job can cost. ReadTree snapshots folders, WriteFloor::Of
 * turns a box's before, after and backup trees into a plan of backups and writes, and Run replays
 * that plan with plain system calls and times only the replay. Graveyard moves a reset's files
 * aside instead of deleting them, into its own folder or into a per-process folder under a shared
 * one. ReadAll and ParseAll add the cost of reading, or reading and parsing, the inputs. Run must
 * start from the box's before state with an empty backup folder each time, because backups are
 * created exclusively or by moving the originals.
 */
#include "write_floor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace stickwell::bench {

namespace fs = std::filesystem;

Graveyard::Graveyard(std::string dir) : dir_(std::move(dir)) {
  if (const char* shared = std::getenv("STICKWELL_BENCH_GRAVEYARD"); shared && *shared) {
    static int count = 0;  // several graveyards in one bench
    // The pid keeps bench processes apart and the static counter keeps graveyards of one process
    // apart: pid 4121 gives 4121-0, then 4121-1.
    dir_ = std::string(shared) + "/" + std::to_string(getpid()) + "-" + std::to_string(count++);
    shared_ = true;
  }
}

Graveyard::~Graveyard() {
  // A shared folder is left for the script to empty.
  if (shared_) return;
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void Graveyard::Bury(const std::string& path) {
  // symlink_status lets a dangling symlink still count as existing; a missing path is a no-op.
  if (!fs::exists(fs::symlink_status(path))) return;
  fs::create_directories(dir_);
  std::error_code ec;
  // Each buried entry takes the next number as its name, so names never collide within one
  // graveyard; the error_code form keeps a failed rename from throwing.
  fs::rename(path, dir_ + "/" + std::to_string(n_++), ec);
  if (ec) fs::remove_all(path);  // another file system: deleted after all
}

void Graveyard::BuryContents(const std::string& dir) {
  if (!shared_) return;
  std::vector<std::string> entries;
  // Entries are collected first so the folder is not changed while it is being iterated.
  for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path().string());
  for (const std::string& e : entries) Bury(e);
}

Tree ReadTree(const std::string& root) {
  Tree tree;
  // A missing root gives an empty tree, so Of and AddWrites treat every file of the other tree as
  // new.
  if (!fs::exists(root)) return tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Only regular files get an entry, so folders, including empty ones, leave no trace in the
    // tree.
    tree[fs::relative(e.path(), root).string()] = bytes.str();
  }
  return tree;
}

WriteFloor WriteFloor::Of(const std::string& box, const Tree& before, const Tree& after,
                          const std::string& backupDir, const Tree& backup) {
  WriteFloor floor;
  for (const auto& [rel, bytes] : backup) {
    auto now = after.find(rel);
    // A backed-up file missing from after is marked moved; one present with different bytes is
    // marked replaced; one with the same bytes is neither and is copied.
    floor.backups.push_back({box + "/" + rel, backupDir + "/" + rel, now == after.end(),
                             now != after.end() && now->second != bytes});
  }
  floor.AddWrites(box, before, after);
  return floor;
}

void WriteFloor::AddWrites(const std::string& root, const Tree& before, const Tree& after) {
  for (const auto& [rel, bytes] : after) {
    auto it = before.find(rel);
    // Only new or changed files become writes; files gone from after and unchanged files add
    // nothing.
    if (it == before.end() || it->second != bytes) writes[root + "/" + rel] = bytes;
  }
}

namespace {

// What the parses found, kept so that the compiler keeps them.
volatile size_t g_sink = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::to_string(errno));
}

void WriteAll(int fd, const std::string& bytes) {
  // write may take fewer bytes than asked, so it loops; a return of 0 or -1 throws, and empty
  // bytes make no call.
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    Check(n > 0, "write");
    done += static_cast<size_t>(n);
  }
}

void ReadBytes(const std::string& path, std::string& bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open " + path);
  struct stat st;
  Check(fstat(fd, &st) == 0, "stat " + path);
  // The size comes from fstat, so a file that shrinks while it is read throws when read returns 0,
  // and one that grows is cut at the old size.
  bytes.resize(static_cast<size_t>(st.st_size));
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    Check(n > 0, "read " + path);
    done += static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace

void WriteFloor::ReadAll(const std::vector<std::string>& files) {
  // One buffer serves every file, so its storage can be reused instead of allocated anew for each.
  std::string bytes;
  for (const std::string& path : files) ReadBytes(path, bytes);
}

void WriteFloor::ParseAll(const std::vector<std::string>& files) {
  for (const std::string& path : files) {
    std::string bytes;
    ReadBytes(path, bytes);
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    // Text whose first non-blank character is '<' is taken as XML; an empty or all-blank file
    // falls through and gives zero lines.
    if (first != std::string::npos && bytes[first] == '<') {
      pugi::xml_document doc;
      // load_buffer_inplace parses inside bytes' own storage, so bytes must outlive doc, as both
      // do within this iteration.
      if (!doc.load_buffer_inplace(bytes.data(), bytes.size()))
        throw std::runtime_error("not XML: " + path);
      continue;
    }
    std::vector<std::pair<std::string_view, std::string_view>> lines;
    const std::string_view text = bytes;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(start, end - start);
      const size_t eq = line.find('=');
      // A line without '=' keeps the whole line as its key and an empty value; "a=b=c" gives key
      // "a" and value "b=c".
      lines.emplace_back(line.substr(0, eq),
                         eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1));
      // A final '\n' ends the loop with no empty last line, and a '\r' before it stays in the
      // value.
      start = end + 1;
    }
    g_sink = g_sink + lines.size();
  }
}

double WriteFloor::Run() const {
  auto start = std::chrono::steady_clock::now();
  // dirs gathers every parent folder for the flush at the end and keeps create_directories to one
  // call per folder.
  std::set<std::string> dirs;  // folders made or written to
  for (const Backup& b : backups) {
    const std::string dir = fs::path(b.copy).parent_path().string();
    if (dirs.insert(dir).second) fs::create_directories(dir);
    if (b.moved) {
      Check(rename(b.original.c_str(), b.copy.c_str()) == 0, "rename " + b.original);
    } else if (link && b.replaced) {
      // The hard link keeps the old content under the backup name once the write loop renames new
      // content over the original.
      Check(::link(b.original.c_str(), b.copy.c_str()) == 0, "link " + b.original);
    } else {
      int in = open(b.original.c_str(), O_RDONLY | O_CLOEXEC);
      // O_EXCL makes the run fail if a backup copy is left over from an earlier run.
      int out = open(b.copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      Check(in >= 0 && out >= 0, "open " + b.copy);
      struct stat st;
      fstat(in, &st);
      for (off_t left = st.st_size; left > 0;) {
        // copy_file_range may copy less than asked, so it loops; 0 before the expected end throws.
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
        Check(n > 0, "copy " + b.copy);
        left -= n;
      }
      close(in);
      close(out);
    }
  }
  int n = 0;
  for (const auto& [path, bytes] : writes) {
    const std::string dir = fs::path(path).parent_path().string();
    dirs.insert(dir);
    // A numbered temporary in the target's own folder keeps the rename within one file system, and
    // the counter keeps temporaries of one folder apart.
    const std::string tmp = dir + "/.floor-" + std::to_string(n++) + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    Check(fd >= 0, "open " + tmp);
    WriteAll(fd, bytes);
    close(fd);
    Check(rename(tmp.c_str(), path.c_str()) == 0, "rename " + path);
  }
  // syncfs flushes a whole file system, so each device is flushed once even if many folders lie on
  // it.
  std::set<dev_t> flushed;
  for (const std::string& dir : dirs) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && flushed.insert(st.st_dev).second) syncfs(fd);
    if (fd >= 0) close(fd);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace stickwell::bench
