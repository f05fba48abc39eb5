// File access by Windows path. On Windows paths go through unchanged; elsewhere the drive
// letter resolves through a Wine-like drive map and each component is matched without regard
// to case when the exact name is absent, as Windows would.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stickwell {

// A failed file operation; the message names the file and says why.
class FileError : public std::runtime_error {
 public:
  FileError(std::string path, std::string reason);
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// The standard texts for a file that cannot be opened, or written.
std::string OpenErrorText(const FileError& error);
std::string WriteErrorText(const FileError& error);

// The folder holding the drive links (<dir>/d: -> root of D:).
std::string DriveMapDir();
// Host path of a Windows path (cp1252 in, host bytes out).
std::string HostPath(std::string_view windowsPath);
// Windows path of a host path: the drive that holds it, else Z:.
std::string WindowsPath(std::string_view hostPath);

struct DirEntry {
  std::string name;  // cp1252
  bool isDirectory = false;
};

bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
std::int64_t FileSize(std::string_view path);  // throws FileError
// Copies a file; without overwrite an existing destination is an error.
void CopyFileTo(std::string_view source, std::string_view dest, bool overwrite);
void DeleteFileAt(std::string_view path);
// Creates the folder and its missing parents.
void ForceDirectories(std::string_view path);
// Every entry but "." and "..", hidden ones included, in no set order.
std::vector<DirEntry> ListDirectory(std::string_view path);
std::string ReadWholeFile(std::string_view path);
// Writes through a temporary file and a rename: a crash never leaves a torn file.
// A read-only destination is an error and stays as it was.
void WriteWholeFile(std::string_view path, std::string_view bytes);

// Used by caches: changes whenever the file is replaced or rewritten.
struct FileStamp {
  bool exists = false;
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOfHost(const std::string& hostPath);

}  // namespace stickwell
