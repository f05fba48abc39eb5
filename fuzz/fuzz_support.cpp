/*
 * Gives each fuzzing process a private drive D: under /dev/shm, or the temp folder when /dev/shm
 * is not writable, made on the first DriveD call and announced through STICKWELL_DRIVES. Folders
 * left by processes that are gone are cleared first. Two helpers write and read whole host files.
 */
#include "fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ini_file.h"

namespace fs = std::filesystem;

namespace stickwell::fuzz {
namespace {

const char kPrefix[] = "stickwell-fuzz-";

// libFuzzer ends a run without running destructors: each process names its folder after
// itself, and the next one clears the folders of processes that are gone.
void ClearStaleFolders(const fs::path& base) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    // The number right after the prefix is the pid; atol stops at the following '-', so
    // "stickwell-fuzz-4121-ab12cd" gives 4121.
    pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + sizeof kPrefix - 1));
    // Only ESRCH means the process is gone; one that exists but cannot be signalled keeps its
    // folder.
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
  }
}

struct Drives {
  std::string root, d;
  Drives() {
    fs::path base =
        access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
    ClearStaleFolders(base);
    // mkdtemp fills in the XXXXXX inside the string's own buffer, which is why the result is read
    // back from tmpl.
    std::string tmpl = (base / (kPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    d = root + "/d";
    fs::create_directories(d);
    fs::create_directories(root + "/dosdevices");
    fs::create_directory_symlink(d, root + "/dosdevices/d:");
    setenv("STICKWELL_DRIVES", (root + "/dosdevices").c_str(), 1);
    ClearIniCache();
  }
  ~Drives() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

}  // namespace

const std::string& DriveD() {
  // Built on the first call only and destroyed at normal exit; libFuzzer's abrupt exits leave the
  // folder for ClearStaleFolders.
  static Drives drives;
  return drives.d;
}

void PutHostFile(const std::string& hostPath, const std::string& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string GetHostFile(const std::string& hostPath) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace stickwell::fuzz
