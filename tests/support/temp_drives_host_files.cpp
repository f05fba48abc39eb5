// The host-file helpers of TempDrives, the same on Linux and on Windows.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_drives.h"

namespace fs = std::filesystem;

namespace stickwell::testing {

void TempDrives::WriteHostFile(const std::string& hostPath, const std::string& bytes) {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDrives::ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace stickwell::testing
