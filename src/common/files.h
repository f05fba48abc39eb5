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
// Why a file operation failed, in French, for an errno value ("erreur système n°<n>" for one
// the file layer does not expect).
std::string FileErrorReason(int err);

// The folder holding the drive links (<dir>/d: -> root of D:).
std::string DriveMapDir();
// Host path of a Windows path (cp1252 in, host bytes out). "." and ".." are taken as Windows
// takes them: ".." stops at the root of the drive, so no path leads out of its drive. A
// relative path starts from the current folder, on the drive that holds it.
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
// Moves a file that is to leave its place to dest in one rename, so that it is at all times in
// one of the two places: only a plain file with no other name (a link or a second name would
// tie dest to another file), a dest that does not exist, on the same file system. False, with
// nothing changed, when it cannot be done so: the caller copies, then deletes.
bool TryMoveFile(std::string_view source, std::string_view dest);
// Creates the folder and its missing parents.
void ForceDirectories(std::string_view path);
// Every entry but "." and "..", hidden ones included, in no set order: folders and plain files
// (a FIFO, a socket or a device is no file of the box). A host name that is not valid UTF-8 or
// holds a character Windows forbids in a name ("\", ":", "*", ...) is left out: no Windows
// path names it.
std::vector<DirEntry> ListDirectory(std::string_view path);
std::string ReadWholeFile(std::string_view path);
// Writes through a temporary file and a rename (a new file: an unnamed one, then named), so a
// crash never leaves a torn file.
// A read-only destination is an error and stays as it was. Each write first clears the folder
// of the temporary files that interrupted writes left: those of a process that is gone, those
// of this process that no write of ours holds, and any other untouched for ten minutes.
void WriteWholeFile(std::string_view path, std::string_view bytes);
// As WriteWholeFile, keeping the file's content of now at keepPath (a name that must be free;
// its folder is made) before the new content takes its place: on the same file system the old
// file itself takes that name, linked just before the rename (a write held to the end of a
// batch: when it is held) and unlinked if the replace fails, so nothing is copied and a later
// rewrite in place of the new file leaves it alone; elsewhere (another file system, a system
// without links, Windows' held writes) a copy is made first. Answers whether the old content is
// kept (or there was none); the file is written either way unless unkept says to leave it as it is
// then, and a failed write throws as WriteWholeFile does.
enum class Unkept { Write, Leave };
bool WriteWholeFileKeeping(std::string_view path, std::string_view bytes, std::string_view keepPath,
                           Unkept unkept = Unkept::Write);
// As WriteWholeFile, for a file that must not exist yet: one that does is an error and stays as
// it was.
void WriteNewFile(std::string_view path, std::string_view bytes);
// A temporary file of our writes (".stickwell-<pid>-<n>.tmp", or ".stickwell-<n>.tmp" as
// earlier versions named them): never a file of the box.
bool IsTemporaryFileName(std::string_view name);

// The scope of a bulk job on one thread (thousands of files in a few folders). While one lives,
// a write leaves its flush to disk to the end of the scope, which flushes the file systems
// written to at once (a file is still old or new, never torn, if the program dies); a folder is
// cleared of leftover temporary files at its first write only; the names of a folder are read
// once to find a name, in its case or another; and a folder that exists is looked up once.
// Changes other programs make to those folders meanwhile may go unseen. Scopes nest; the
// outermost one ends the batch.
//
// A batch of one operation that rewrites the same files several times (AtEnd) also holds its
// whole-file writes back: the first write of a file checks it as a write would (and fails as it
// would), later reads, sizes and stamps see the last content, and each file reaches the disk
// once, at Commit or at the end of the scope, in the order first written. So no intermediate
// content is ever on disk, and backups (written at once) land before their files. A file held
// new is not in ListDirectory's answer until then; a deletion or a move is never held back.
class FileBatch {
 public:
  enum class Writes { Now, AtEnd };
  explicit FileBatch(Writes writes = Writes::Now);
  ~FileBatch();
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;
  // Writes what is held back, each file once; the failures, each naming its file (those files
  // stay as they were). The end of the scope commits what is left, without a word.
  std::vector<FileError> Commit();
  // The same, with the file at lastPath (when held) written after all the others: a file that
  // records what the others hold must not reach the disk before them.
  std::vector<FileError> Commit(std::string_view lastPath);

 private:
  bool holds_;
};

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
