// What the two file layers (POSIX and Win32) share behind common/files.h: the failure that
// names a file, the names of our temporary files and the set of those being written now.
#pragma once

#include <cstdint>
#include <vector>

#include <string>
#include <string_view>
#include "common/files.h"

namespace stickwell::files_detail {

// Throws the FileError of an errno value.
[[noreturn]] void Fail(std::string_view path, int err);

inline constexpr std::string_view kTempPrefix = ".stickwell-";
inline constexpr std::string_view kTempSuffix = ".tmp";
// A temporary file untouched this long is no live write's: a write touches its file as it goes.
inline constexpr std::int64_t kTempMaxAgeSeconds = 10 * 60;

// Whether name is one of our temporary files; pid gets the writer's process id, 0 when the
// name carries none or one no process can have.
bool ParseTemporaryName(std::string_view name, std::uint64_t& pid);

// Names a new temporary file in dir (a host folder; separator joins it to the name), written
// by process pid, and marks it as being written until EndTemporary.
std::string BeginTemporary(const std::string& dir, char separator, std::uint64_t pid);
void EndTemporary(const std::string& tmp);
// Whether a write of this process holds that temporary file now.
bool InFlight(const std::string& tmp);

// Ends the temporary mark when it goes.
struct TemporaryMark {
  const std::string& name;
  ~TemporaryMark() { EndTemporary(name); }
};

// Whether a temporary file that a write of ours does not hold was left by a write cut short:
// its writer is this process, or gone; else (a live writer, or a number another process has
// taken since, or no number) its age decides.
enum class Writer { Us, Gone, Other };
inline bool IsStaleTemporary(Writer writer, std::int64_t ageSeconds) {
  return writer != Writer::Other || ageSeconds > kTempMaxAgeSeconds;
}

// Creates one folder; one that is already there is no error. Throws FileError.
void CreateOneDirectory(std::string_view path);

// FileBatch's start and end on this thread (the outermost scope's end flushes).
void BeginBatch();
void EndBatch();

// Whole-file writes held back to the end of a batch (FileBatch::Writes::AtEnd), by host path.
// Hold answers false when writes are not held back now; otherwise it keeps the bytes, checking
// a file's first write as the write itself would (CheckWritable), unless the caller has just
// done so and gives its answer as onDisk.
bool Holding();
bool AnyHeld();
bool Hold(std::string_view path, const std::string& host, std::string_view bytes,
          const bool* onDisk = nullptr);
const std::string* Held(const std::string& host);
// Drops what is held for host; onDisk tells whether the file was there when first held.
bool Release(const std::string& host, bool& onDisk);
// The stamp of a held file: its size, and a time no file on disk has, new at every write.
bool HeldStamp(const std::string& host, FileStamp& stamp);
// Implemented by each system: the checks a write makes before it starts (a folder in the way,
// a read-only file, no folder to hold it); answers whether the file exists.
bool CheckWritable(std::string_view path, const std::string& host);
// A held new file is a name of its folder for the batch's lookups, and no longer once released.
void NoteHeldName(const std::string& host, bool added);
// A held write's old content kept by a second name (keepHost) at the hold: taken back by
// UndoHeldKeep if the commit's write fails.
void NoteHeldKeep(const std::string& host, const std::string& keepHost);
void UndoHeldKeep(const std::string& keepHost);
// The commit's write of a held file (host as held); wasNew when it was not there when first
// held, so that the write need not look for it on disk (a file made there since is still
// replaced).
void WriteCommitted(std::string_view path, const std::string& host, std::string_view bytes,
                    bool wasNew);

}  // namespace stickwell::files_detail
