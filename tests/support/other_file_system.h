// A folder on another file system than a given one (tmpfs beside the disk that holds the test
// drives), for moves that cannot be one rename. Removed when it goes; dir is empty where this
// machine has no such file system.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace stickwell::testing {

class OtherFileSystem {
 public:
  explicit OtherFileSystem(const std::string& beside) {
    std::string tmpl = "/dev/shm/stickwell-test-XXXXXX";
    struct stat here, there;
    if (stat(beside.c_str(), &here) != 0 || !mkdtemp(tmpl.data())) return;
    if (stat(tmpl.c_str(), &there) == 0 && there.st_dev != here.st_dev)
      dir_ = tmpl;
    else
      std::filesystem::remove_all(tmpl);
  }
  ~OtherFileSystem() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  OtherFileSystem(const OtherFileSystem&) = delete;
  OtherFileSystem& operator=(const OtherFileSystem&) = delete;

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace stickwell::testing
