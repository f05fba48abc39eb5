// The file layer on Windows: paths are used as they are, through the wide-character API, and
// names pass between the program's Windows-1252 and the system's UTF-16.
#include "common/files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ansi.h"
#include "common/files_internal.h"
#include "common/files_win32_detail.h"
#include "common/win32_text.h"
#include "common/winpath.h"

namespace stickwell {

namespace {

// Not in every SDK's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// Why a Win32 call failed, in the words the POSIX layer uses for the same fault.
std::string Win32ErrorReason(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FileErrorReason(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FileErrorReason(EACCES);
    case ERROR_WRITE_PROTECT:
      return FileErrorReason(EROFS);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileErrorReason(ENOSPC);
    case kErrorDiskQuotaExceeded:
      return Ansi("quota disque dépassé");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileErrorReason(EEXIST);
    case ERROR_DIRECTORY:
      return FileErrorReason(ENOTDIR);
    case ERROR_DIR_NOT_EMPTY:
      return FileErrorReason(ENOTEMPTY);
    case ERROR_FILE_TOO_LARGE:
      return FileErrorReason(EFBIG);
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileErrorReason(EMFILE);
    case ERROR_FILENAME_EXCED_RANGE:
      return FileErrorReason(ENAMETOOLONG);
    case ERROR_CANT_RESOLVE_FILENAME:
      return FileErrorReason(ELOOP);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FileErrorReason(ETXTBSY);
    case ERROR_BUSY:
      return FileErrorReason(EBUSY);
    case ERROR_NOT_SAME_DEVICE:
      return FileErrorReason(EXDEV);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FileErrorReason(ENOMEM);
    case ERROR_INVALID_NAME:
      // Windows refuses names with \ / : * ? " < > | where POSIX takes them.
      return Ansi("nom de fichier invalide");
    case ERROR_INVALID_PARAMETER:
      return FileErrorReason(EINVAL);
    case ERROR_INVALID_HANDLE:
      return FileErrorReason(EBADF);
    case ERROR_OPERATION_ABORTED:
      return FileErrorReason(EINTR);
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return FileErrorReason(ENODEV);
    case ERROR_NOT_SUPPORTED:
      return FileErrorReason(ENOTSUP);
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT:
      return FileErrorReason(ETIMEDOUT);
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
      return FileErrorReason(EIO);
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      return Ansi("fichier réseau devenu inaccessible");
    default:
      // FormatMessage would answer in the system's language.
      return Ansi("erreur système n°") + std::to_string(err);
  }
}

[[noreturn]] void FailWin32(std::string_view path, DWORD err) {
  throw FileError(std::string(path), Win32ErrorReason(err));
}

[[noreturn]] void FailLast(std::string_view path) {
  FailWin32(path, GetLastError());
}

// The whole path the system would use: relative paths start from the current folder, "." and
// ".." are resolved, and ".." stops at the root of the drive.
std::wstring FullPath(std::wstring_view path) {
  std::wstring in(path.substr(0, path.find(L'\0')));
  if (in.empty()) in = L".";
  DWORD n = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
  if (n == 0) return in;
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(in.c_str(), n, out.data(), nullptr);
  out.resize(n);
  return out;
}

// The wide path of a Windows path in the program's code page; a path is read up to its first NUL.
std::wstring Wide(std::string_view windowsPath) {
  return FullPath(Cp1252ToWide(windowsPath.substr(0, windowsPath.find('\0'))));
}

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() { Close(); }
  bool Ok() const { return h != INVALID_HANDLE_VALUE; }
  BOOL Close() {
    BOOL ok = TRUE;
    if (Ok()) ok = CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
    return ok;
  }
};

struct Find {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Find() {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};

bool Attributes(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

std::int64_t FileTimeTicks(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
}

std::wstring ParentOf(const std::wstring& full) {
  size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  std::wstring dir = full.substr(0, slash);
  if (dir.size() == 2 && dir[1] == L':') dir += L'\\';  // "C:" alone is the current folder of C:
  return dir;
}

// What the host paths and temporary names are made of on Windows: UTF-8 of the wide path.
std::string HostOf(const std::wstring& full) {
  return WideToUtf8(full);
}

// Attributes a replaced file keeps: a hidden or system file stays so after our write.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool LeftByACutWrite(const std::string& host, std::uint64_t pid, const FILETIME& written,
                     std::int64_t now) {
  using files_detail::Writer;
  if (files_detail::InFlight(host)) return false;
  // Our number but not one of our writes: left by a failed write, or by an earlier process
  // that had the same number.
  Writer writer = Writer::Other;
  if (pid == GetCurrentProcessId()) {
    writer = Writer::Us;
  } else if (pid > 0) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) {
      if (GetLastError() == ERROR_INVALID_PARAMETER) writer = Writer::Gone;  // no such process
    } else {
      DWORD code = 0;
      if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) writer = Writer::Gone;
      CloseHandle(process);
    }
  }
  std::int64_t ageSeconds = (now - FileTimeTicks(written)) / 10000000;
  return files_detail::IsStaleTemporary(writer, ageSeconds);
}

// Removes the temporary files interrupted writes left in dir. Best effort: a folder we cannot
// read or clean is still written to, and a file another program holds open stays.
void RemoveStaleTemporaries(const std::wstring& dir) {
  std::wstring pattern = dir;
  if (pattern.back() != L'\\') pattern += L'\\';
  std::string hostDir = HostOf(pattern);
  pattern +=
      Cp1252ToWide(files_detail::kTempPrefix) + L"*" + Cp1252ToWide(files_detail::kTempSuffix);
  WIN32_FIND_DATAW e;
  Find find{
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &e, FindExSearchNameMatch, nullptr, 0)};
  if (find.h == INVALID_HANDLE_VALUE) return;
  FILETIME nowTime;
  GetSystemTimeAsFileTime(&nowTime);
  std::int64_t now = FileTimeTicks(nowTime);
  std::vector<std::wstring> stale;
  do {
    if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    bool exact = false;
    std::string name = WideToCp1252(e.cFileName, &exact);
    std::uint64_t pid = 0;
    if (!exact || !files_detail::ParseTemporaryName(name, pid)) continue;
    if (LeftByACutWrite(hostDir + name, pid, e.ftLastWriteTime, now))
      stale.push_back(Utf8ToWide(hostDir + name));
  } while (FindNextFileW(find.h, &e));
  for (const std::wstring& tmp : stale) DeleteFileW(tmp.c_str());
}

// Replaces to with from in one step; the error, or 0. Windows refuses to replace a file that
// another program holds open, and an antivirus or an indexer opens every new file for a
// moment: a refusal is tried again for about a second before it counts.
DWORD MoveOver(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    DWORD err = GetLastError();
    bool passing =
        err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION || err == ERROR_ACCESS_DENIED;
    if (!passing || attempt == 19) return err;
    Sleep(50);
  }
}

// Checks that the target of a write can be replaced; whether it exists, with its attributes.
bool CheckTarget(std::string_view path, const std::wstring& full, DWORD& attributes) {
  attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) files_detail::Fail(path, EISDIR);
  if (attributes & FILE_ATTRIBUTE_READONLY)
    throw FileError(std::string(path), Ansi("fichier en lecture seule"));
  return true;
}

// Gives the finished temporary file the attributes the target keeps and puts it in the
// target's place in one step; on failure the temporary file goes and the target stays as it was.
void Commit(std::string_view path, const std::wstring& tmp, const std::wstring& full, bool existed,
            DWORD attributes, DWORD err) {
  if (!err && existed && (attributes & kKeptAttributes) &&
      !SetFileAttributesW(tmp.c_str(), attributes & kKeptAttributes))
    err = GetLastError();
  if (!err) err = MoveOver(tmp, full);
  if (err) {
    SetFileAttributesW(tmp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(tmp.c_str());
    FailWin32(path, err);
  }
}

// A new temporary file beside full (the folder's stale ones removed first), marked as being
// written while this lives.
struct Temporary {
  explicit Temporary(const std::wstring& full)
      : host(Reserve(ParentOf(full))), path(Utf8ToWide(host)) {}
  std::string host;
  std::wstring path;
  files_detail::TemporaryMark mark{host};

 private:
  static std::string Reserve(const std::wstring& dir) {
    RemoveStaleTemporaries(dir);
    return files_detail::BeginTemporary(HostOf(dir), '\\', GetCurrentProcessId());
  }
};

// Writes bytes into the new temporary file tmp and flushes them; the error, or 0.
DWORD WriteTemporary(std::string_view path, const std::wstring& tmp, std::string_view bytes) {
  Handle file{CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr)};
  if (!file.Ok()) FailLast(path);
  DWORD err = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.h, bytes.data() + done, chunk, &written, nullptr)) {
      err = GetLastError();
      break;
    }
    done += written;
  }
  if (!err && !FlushFileBuffers(file.h)) err = GetLastError();
  if (!file.Close() && !err) err = GetLastError();
  return err;
}

void WriteFullAtomic(std::string_view path, const std::wstring& full, std::string_view bytes) {
  DWORD attributes = 0;
  bool existed = CheckTarget(path, full, attributes);
  Temporary temporary(full);
  const std::wstring& tmp = temporary.path;
  Commit(path, tmp, full, existed, attributes, WriteTemporary(path, tmp, bytes));
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Discard(const std::wstring& path) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

}  // namespace

namespace files_detail {

// ReplaceFile moves the old file to the backup name, then the new one into its place. Windows puts
// the old file back when the second move fails, except with ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, and
// Wine never does; so what is on disk decides.
AfterReplace RecoverFailedReplace(const std::wstring& full, const std::wstring& tmp,
                                  const std::wstring& keep) {
  if (!Exists(keep)) return AfterReplace::Untouched;
  if (!Exists(tmp)) return Exists(full) ? AfterReplace::Replaced : AfterReplace::Stranded;
  if (Exists(full)) {
    // The old file is in its place: what holds the backup name is no backup of ours.
    Discard(keep);
    return AfterReplace::Untouched;
  }
  if (MoveFileExW(keep.c_str(), full.c_str(), MOVEFILE_WRITE_THROUGH))
    return AfterReplace::Untouched;
  // The old file stays where a backup belongs: the new one taking its place ends the replace.
  return MoveOver(tmp, full) ? AfterReplace::Stranded : AfterReplace::Replaced;
}

}  // namespace files_detail

namespace {

// Writes the new content as a temporary file, then lets ReplaceFile move the old file to keep (a
// free name on the same volume) as the new one takes its place: nothing is copied, and a later
// rewrite in place of the file leaves the backup alone. False, with the file and keep as they were
// and the temporary file still there, when it cannot be done so.
bool ReplaceKeeping(std::string_view path, const std::wstring& full, const std::wstring& tmp,
                    const std::wstring& keep, std::string_view keepPath) {
  try {
    ForceDirectories(ExtractFilePath(keepPath));
  } catch (const FileError&) {
    return false;  // the copy fails the same way and says so
  }
  if (ReplaceFileW(full.c_str(), tmp.c_str(), keep.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                   nullptr, nullptr))
    return true;
  const DWORD err = GetLastError();
  switch (files_detail::RecoverFailedReplace(full, tmp, keep)) {
    case files_detail::AfterReplace::Untouched:
      return false;
    case files_detail::AfterReplace::Replaced:
      return true;
    case files_detail::AfterReplace::Stranded:
      break;
  }
  // Only the backup holds the old content now: the write failed, and says so.
  Discard(tmp);
  FailWin32(path, err);
}

}  // namespace

std::string DriveMapDir() {
  return {};  // Windows has drive letters of its own
}

std::string HostPath(std::string_view windowsPath) {
  return HostOf(Wide(windowsPath));
}

std::string WindowsPath(std::string_view hostPath) {
  return WideToCp1252(FullPath(Utf8ToWide(hostPath)));
}

namespace {

// What a write held back to the end of a batch holds for path, if anything.
const std::string* HeldFor(std::string_view path) {
  return files_detail::AnyHeld() ? files_detail::Held(HostPath(path)) : nullptr;
}

}  // namespace

bool FileExists(std::string_view path) {
  if (HeldFor(path)) return true;
  DWORD a = GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(std::string_view path) {
  DWORD a = GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::int64_t FileSize(std::string_view path) {
  if (const std::string* held = HeldFor(path)) return static_cast<std::int64_t>(held->size());
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Attributes(Wide(path), data)) FailLast(path);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) files_detail::Fail(path, EISDIR);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                   data.nFileSizeLow);
}

std::string ReadWholeFile(std::string_view path) {
  if (const std::string* held = HeldFor(path)) return *held;
  std::wstring full = Wide(path);
  // Others may go on reading, writing and replacing the file while we read it.
  Handle file{CreateFileW(full.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
  if (!file.Ok()) {
    DWORD err = GetLastError();
    DWORD a = GetFileAttributesW(full.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
      files_detail::Fail(path, EISDIR);
    FailWin32(path, err);
  }
  std::string data;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.h, buf, sizeof buf, &n, nullptr)) FailLast(path);
    if (n == 0) break;
    data.append(buf, n);
  }
  return data;
}

void WriteWholeFile(std::string_view path, std::string_view bytes) {
  if (files_detail::Holding() && files_detail::Hold(path, HostPath(path), bytes)) return;
  WriteFullAtomic(path, Wide(path), bytes);
}

bool WriteWholeFileKeeping(std::string_view path, std::string_view bytes, std::string_view keepPath,
                           Unkept unkept) {
  std::wstring full = Wide(path);
  std::wstring keep = Wide(keepPath);
  DWORD attributes = 0;
  if (files_detail::Holding() || !CheckTarget(path, full, attributes) || Exists(keep)) {
    // Held to the end of a batch (the copy is made now), nothing to keep, or the first backup
    // stays.
    bool kept = true;
    if (FileExists(path) && !FileExists(keepPath)) {
      try {
        ForceDirectories(ExtractFilePath(keepPath));
        CopyFileTo(path, keepPath, false);
      } catch (const FileError&) {
        kept = false;
      }
    }
    if (!kept && unkept == Unkept::Leave) return false;
    WriteWholeFile(path, bytes);
    return kept;
  }
  Temporary temporary(full);
  const std::wstring& tmp = temporary.path;
  DWORD err = WriteTemporary(path, tmp, bytes);
  // Windows' ReplaceFile gives the new file the old one's attributes, Wine's does not.
  if (!err && (attributes & kKeptAttributes) &&
      !SetFileAttributesW(tmp.c_str(), attributes & kKeptAttributes))
    err = GetLastError();
  if (err) {
    Discard(tmp);
    FailWin32(path, err);
  }
  if (ReplaceKeeping(path, full, tmp, keep, keepPath)) return true;
  // Another volume, a file system without ReplaceFile, a file held open for a moment: a copy.
  bool kept = true;
  bool copied = false;
  if (Exists(full)) {
    try {
      CopyFileTo(path, keepPath, false);
      copied = true;
    } catch (const FileError&) {
      kept = false;
    }
  }
  if (!kept && unkept == Unkept::Leave) {
    Discard(tmp);
    return false;
  }
  try {
    Commit(path, tmp, full, true, attributes, 0);
  } catch (const FileError&) {
    // The file stays as it was: a copy of it is no backup of anything.
    if (copied) Discard(keep);
    throw;
  }
  return kept;
}

void WriteNewFile(std::string_view path, std::string_view bytes) {
  if (HeldFor(path)) files_detail::Fail(path, EEXIST);
  std::wstring full = Wide(path);
  if (GetFileAttributesW(full.c_str()) != INVALID_FILE_ATTRIBUTES) files_detail::Fail(path, EEXIST);
  WriteFullAtomic(path, full, bytes);
}

void CopyFileTo(std::string_view source, std::string_view dest, bool overwrite) {
  // A held source is copied as it reads now; a copy over a file is held back as a write.
  if (HeldFor(source) || (overwrite && HeldFor(dest))) {
    const std::string bytes = ReadWholeFile(source);
    overwrite ? WriteWholeFile(dest, bytes) : WriteNewFile(dest, bytes);
    return;
  }
  std::wstring from = Wide(source);
  std::wstring to = Wide(dest);
  // The source is checked first, so that a failure names the file at fault.
  {
    Handle probe{CreateFileW(from.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr)};
    if (!probe.Ok()) {
      DWORD err = GetLastError();
      DWORD a = GetFileAttributesW(from.c_str());
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
        files_detail::Fail(source, EISDIR);
      FailWin32(source, err);
    }
  }
  if (!overwrite && GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES)
    files_detail::Fail(dest, EEXIST);
  DWORD attributes = 0;
  bool existed = CheckTarget(dest, to, attributes);
  Temporary temporary(to);
  const std::wstring& tmp = temporary.path;
  if (!CopyFileW(from.c_str(), tmp.c_str(), TRUE)) {
    DWORD err = GetLastError();
    DeleteFileW(tmp.c_str());
    FailWin32(dest, err);
  }
  DWORD err = 0;
  // A copy is a new file of ours: the source's read-only mark does not come with it.
  if (!SetFileAttributesW(tmp.c_str(), FILE_ATTRIBUTE_NORMAL)) err = GetLastError();
  if (!err) {
    // CopyFile does not wait for the disk; the rename must not land before the data.
    Handle copy{CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    if (!copy.Ok() || !FlushFileBuffers(copy.h)) err = GetLastError();
  }
  Commit(dest, tmp, to, existed, attributes, err);
}

void DeleteFileAt(std::string_view path) {
  if (bool onDisk = false;
      HeldFor(path) && files_detail::Release(HostPath(path), onDisk) && !onDisk)
    return;
  std::wstring full = Wide(path);
  DWORD a = GetFileAttributesW(full.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
    files_detail::Fail(path, EISDIR);
  if (!DeleteFileW(full.c_str())) FailLast(path);
}

bool TryMoveFile(std::string_view source, std::string_view dest) {
  if (HeldFor(source) || HeldFor(dest)) return false;  // the copy takes it
  std::wstring from = Wide(source);
  std::wstring to = Wide(dest);
  {
    Handle file{CreateFileW(from.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.Ok() || !GetFileInformationByHandle(file.h, &info)) return false;
    // A read-only file cannot be deleted on Windows: it does not leave its place by a move either.
    const DWORD refused =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if ((info.dwFileAttributes & refused) || info.nNumberOfLinks != 1) return false;
  }
  // Neither replace nor copy: an existing dest or another volume leaves both as they were.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

namespace files_detail {

void CreateOneDirectory(std::string_view path) {
  if (!CreateDirectoryW(Wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    FailLast(path);
}

bool CheckWritable(std::string_view path, const std::string&) {
  const std::wstring full = Wide(path);
  DWORD attributes = 0;
  if (CheckTarget(path, full, attributes)) return true;
  DWORD a = GetFileAttributesW(ParentOf(full).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) Fail(path, ENOENT);
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) Fail(path, ENOTDIR);
  return false;
}

// Windows finds a name in any case by itself.
void NoteHeldName(const std::string&, bool) {}

// Held writes keep their old content by a copy here: no second name to take back.
void UndoHeldKeep(const std::string&) {}

void WriteCommitted(std::string_view path, const std::string&, std::string_view bytes, bool) {
  WriteWholeFile(path, bytes);
}

}  // namespace files_detail

std::vector<DirEntry> ListDirectory(std::string_view path) {
  std::wstring pattern = Wide(path);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  std::vector<DirEntry> out;
  WIN32_FIND_DATAW e;
  Find find{
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &e, FindExSearchNameMatch, nullptr, 0)};
  if (find.h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return out;  // the root of an empty drive
    // Windows words a file taken for a folder in several ways; it is one fault.
    DWORD a = GetFileAttributesW(Wide(path).c_str());
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY))
      files_detail::Fail(path, ENOTDIR);
    FailWin32(path, err);
  }
  do {
    std::wstring_view n = e.cFileName;
    if (n == L"." || n == L"..") continue;
    // A name the code page cannot spell exactly would read as another ("?" for "ā").
    bool exact = false;
    std::string name = WideToCp1252(n, &exact);
    if (!exact) continue;
    out.push_back({std::move(name), (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(find.h, &e));
  return out;
}

FileStamp StampOfHost(const std::string& hostPath) {
  FileStamp s;
  if (files_detail::HeldStamp(hostPath, s)) return s;
  std::wstring full = Utf8ToWide(hostPath);
  // No access asked: the stamp is read while others hold the file open in any mode.
  Handle file{CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  BY_HANDLE_FILE_INFORMATION info;
  if (file.Ok() && GetFileInformationByHandle(file.h, &info)) {
    s.exists = true;
    s.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                       info.nFileSizeLow);
    s.mtimeNs = FileTimeTicks(info.ftLastWriteTime) * 100;
    s.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    s.device = info.dwVolumeSerialNumber;
    return s;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Attributes(full, data)) return s;
  s.exists = true;
  s.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                     data.nFileSizeLow);
  s.mtimeNs = FileTimeTicks(data.ftLastWriteTime) * 100;
  return s;
}

}  // namespace stickwell
