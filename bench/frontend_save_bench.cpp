// The Frontend tab's HyperSpin save on a copy of the sample box, remap mode with the start-up
// entries (Settings.ini, both launcher files and ProgramIni), against its floor in the same run,
// paired round by round (bench/paired.h): the same files, with the bytes the save wrote, each
// rewritten atomically (temporary file, flushed, renamed over it: the save's own guarantee) and
// nothing else. The files are those the save replaces, its bytes unchanged or not. The first save,
// not counted, makes the backups and gives the floor its files.
//   build/bin/frontend_save_bench [ROUNDS]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "core/frontend_tab.h"
#include "paired.h"
#include "tab_fixture.h"
#include "temp_drives.h"
#include "write_floor.h"

using namespace stickwell;

namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// Each file: a new temporary file beside it, written, flushed, renamed over it.
void RewriteAtomically(const std::map<std::string, std::string>& files) {
  int n = 0;
  for (const auto& [path, bytes] : files) {
    const std::string tmp = path.substr(0, path.rfind('/') + 1) + ".floor-" + std::to_string(n++);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    Check(fd >= 0, "open " + tmp);
    Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    Check(fsync(fd) == 0, "fsync");
    close(fd);
    Check(rename(tmp.c_str(), path.c_str()) == 0, "rename " + path);
  }
}

std::map<std::string, ino_t> Inodes(const std::string& root) {
  std::map<std::string, ino_t> inodes;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st;
    if (e.is_regular_file() && stat(e.path().c_str(), &st) == 0)
      inodes[e.path().string()] = st.st_ino;
  }
  return inodes;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int saves = 10;  // per timing: one save takes a few milliseconds
  testing::TempDrives drives;
  drives.CopySampleBox('d');
  std::string program =
      drives.InstallProgram('c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\n");
  testing::TabParts parts;
  parts.LoadProgram(program);
  TargetProfile profile(parts.paths_.settingsDir + "HyperSpin.ini");
  FrontendTab tab(parts.ctx_, profile);
  tab.FillSystemList();
  int key = 0;
  auto save = [&] {
    // A different key each time, so every save changes the files.
    tab.labels[1].tag = 65 + key++ % 26;
    Check(tab.Save(true), "save failed");
  };
  save();
  // The files the save writes: each gets a new inode (a rewrite with the same bytes too).
  const std::map<std::string, ino_t> before = Inodes(drives.root());
  save();
  const bench::Tree after = bench::ReadTree(drives.root());
  std::map<std::string, std::string> files;
  for (const auto& [path, inode] : Inodes(drives.root())) {
    auto it = before.find(path);
    if (it == before.end() || it->second != inode)
      files[path] = after.at(std::filesystem::relative(path, drives.root()).string());
  }
  std::printf("the save rewrites %zu files:", files.size());
  for (const auto& f : files) std::printf(" %s", f.first.substr(drives.root().size()).c_str());
  std::printf("\n");
  bench::Ratios ratios;
  std::vector<bench::Times> jobs;
  auto job = [&] {
    return bench::Time([&] {
      for (int i = 0; i < saves; ++i) save();
    });
  };
  auto floor = [&] {
    return bench::Time([&] {
      for (int i = 0; i < saves; ++i) RewriteAtomically(files);
    });
  };
  for (int r = 0; r < rounds; ++r) {
    bench::Times j, f;
    if (r % 2 == 0) {
      j = job();
      f = floor();
    } else {
      f = floor();
      j = job();
    }
    ratios.Add(j, f);
    jobs.push_back({j.wall / saves, j.cpu / saves});
  }
  bench::PrintRow("frontend save (HyperSpin, remap)", "bare atomic rewrite of the same files", "",
                  ratios, bench::MedianMs(jobs));
  return 0;
}
