/*
 * Creates a uniquely named folder under the user's temporary path and deletes its whole tree when
 * the object is destroyed, while Put, Get and Names read and write files there through the wide
 * Win32 API. Every path comes in as a Windows-1252 string and is widened to UTF-16 before each
 * call, so names outside ASCII reach the system as it spells them. Put first creates any missing
 * parent folders. Get reports an absent file as the text "<missing>" instead of throwing.
 */
#include "win_temp_folder.h"

#include <windows.h>

#include <stdexcept>

#include "common/win32_text.h"

namespace stickwell::testing {

namespace {

// Deletes depth first. Each entry's attributes are reset to normal so that read-only or hidden
// files and folders can go, subfolders are emptied by recursion, and only then is the folder
// itself removed. Return values are not checked, so teardown carries on past an entry it cannot
// delete.
void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW e;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &e);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = e.cFileName;
      // The listing includes the folder itself and its parent, and recursing into either would
      // leave the tree.
      if (name == L"." || name == L"..") continue;
      std::wstring full = dir + L"\\" + name;
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full);
      else
        DeleteFileW(full.c_str());
    } while (FindNextFileW(find, &e));
    FindClose(find);
  }
  SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(dir.c_str());
}

void MakeParents(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash < 3) return;
  std::wstring dir = path.substr(0, slash);
  if (GetFileAttributesW(dir.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  MakeParents(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
}

}  // namespace

// GetTempPathW's result ends in a backslash, so the name is appended directly. The counter starts
// at the tick count and only moves on while the name is taken. Any other creation error throws.
WinTempFolder::WinTempFolder() {
  wchar_t temp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0) throw std::runtime_error("GetTempPathW failed");
  std::wstring base(temp, n);
  for (unsigned attempt = GetTickCount();; ++attempt) {
    std::wstring dir = base + L"stickwell-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                       std::to_wstring(attempt);
    if (CreateDirectoryW(dir.c_str(), nullptr)) {
      // Kept in Windows-1252 to match path() and the narrow paths Put, Get and Names take, each of
      // which widens it again.
      path_ = WideToCp1252(dir);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("CreateDirectoryW failed");
  }
}

WinTempFolder::~WinTempFolder() {
  RemoveTree(Cp1252ToWide(path_));
}

void WinTempFolder::Put(const std::string& path, const std::string& bytes) {
  std::wstring wide = Cp1252ToWide(path);
  MakeParents(wide);
  // CREATE_ALWAYS replaces an existing file. Share mode 0 keeps others out while it is written.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
  DWORD written = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  // The handle is already closed, so a failed or short write throws without leaking it.
  if (!ok || written != bytes.size()) throw std::runtime_error("cannot write " + path);
}

std::string WinTempFolder::Get(const std::string& path) {
  // Every share flag is given so that a file still held open elsewhere can be read.
  HANDLE h = CreateFileW(Cp1252ToWide(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(h);
  return out;
}

std::vector<std::wstring> WinTempFolder::Names(const std::string& dir) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW e;
  HANDLE find = FindFirstFileW((Cp1252ToWide(dir) + L"\\*").c_str(), &e);
  // A folder that cannot be listed, a missing one included, gives an empty list.
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring name = e.cFileName;
    if (name != L"." && name != L"..") out.push_back(name);
  } while (FindNextFileW(find, &e));
  FindClose(find);
  return out;
}

}  // namespace stickwell::testing
