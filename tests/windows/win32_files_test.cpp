// The file layer on a real Windows file system: paths as Windows takes them, names in the
// program's code page, errors in the words the Linux layer uses, atomic replacement.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>

#include "common/ansi.h"
#include "common/files.h"
#include "common/files_win32_detail.h"
#include "common/win32_text.h"
#include "win_temp_folder.h"

namespace stickwell {
namespace {

using namespace std::string_literals;
using testing::WinTempFolder;

int CountTemporaries(const std::string& dir) {
  std::vector<std::wstring> names = WinTempFolder::Names(dir);
  return static_cast<int>(std::count_if(names.begin(), names.end(), [](const std::wstring& n) {
    return n.rfind(L".stickwell-", 0) == 0;
  }));
}

std::string Reason(const std::function<void()>& op) {
  try {
    op();
  } catch (const FileError& e) {
    return e.reason();
  }
  return "<no error>";
}

// A drive letter no volume has here.
char UnusedDrive() {
  DWORD used = GetLogicalDrives();
  for (char letter = 'Q'; letter <= 'Y'; ++letter)
    if (!(used & (1u << (letter - 'A')))) return letter;
  return 0;
}

// Restores the current folder when it goes.
struct CurrentFolder {
  std::wstring saved;
  CurrentFolder() {
    wchar_t buf[MAX_PATH];
    saved.assign(buf, GetCurrentDirectoryW(MAX_PATH, buf));
  }
  ~CurrentFolder() { SetCurrentDirectoryW(saved.c_str()); }
};

// The path with every ASCII letter in upper case: the same file to Windows.
std::string Shout(std::string path) {
  for (char& c : path)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return path;
}

TEST(Win32Files, DriveLettersAndNamesWithoutRegardToCase) {
  WinTempFolder dir;
  WinTempFolder::Put(dir / "DEVUDED\\Settings\\Settings.ini", "x");
  const std::string lower = dir / "devuded\\SETTINGS\\settings.INI";
  std::string lowerDrive = lower;
  lowerDrive[0] = static_cast<char>(lowerDrive[0] - 'A' + 'a');
  for (const std::string& p : {lower, lowerDrive, Shout(lower)}) {
    EXPECT_TRUE(FileExists(p)) << p;
    EXPECT_EQ(ReadWholeFile(p), "x") << p;
    EXPECT_EQ(FileSize(p), 1) << p;
  }
  EXPECT_TRUE(DirectoryExists(dir / "devuded\\settings\\"));
  EXPECT_FALSE(FileExists(dir / "DEVUDED\\Settings"));  // a folder is not a file
  EXPECT_FALSE(DirectoryExists(lower));

  // One file under any spelling: a write through one is read through the other.
  WriteWholeFile(lowerDrive, "y");
  EXPECT_EQ(WinTempFolder::Get(dir / "DEVUDED\\Settings\\Settings.ini"), "y");
  std::vector<std::wstring> names = WinTempFolder::Names(dir / "DEVUDED\\Settings");
  EXPECT_EQ(names, std::vector<std::wstring>{L"Settings.ini"});  // the name keeps its case

  // Paths go through as they are: no drive map, and a host path is the Windows path itself.
  EXPECT_EQ(DriveMapDir(), "");
  EXPECT_EQ(HostPath(dir / "DEVUDED"), Cp1252ToUtf8(dir / "DEVUDED"));
  EXPECT_EQ(WindowsPath(HostPath(dir / "DEVUDED\\Settings")), dir / "DEVUDED\\Settings");
  EXPECT_EQ(WindowsPath("C:/Windows/System32"), "C:\\Windows\\System32");
}

TEST(Win32Files, DotDotStopsAtTheRootOfTheDrive) {
  WinTempFolder dir;
  WinTempFolder::Put(dir / "a\\b\\c.txt", "c");
  const std::string drive = dir.path().substr(0, 3);  // "C:\"
  struct Case {
    std::string windows, host;
  } cases[] = {
      {dir / "a\\b\\..\\b\\.\\c.txt", dir / "a\\b\\c.txt"},
      {drive + "..\\..\\x.txt", drive + "x.txt"},
      {dir / "a\\..\\..\\..\\..\\..\\..\\..\\..\\x.txt", drive + "x.txt"},
      {dir / "a\\b\\c.txt\0\\..\\evil"s, dir / "a\\b\\c.txt"},  // read up to the first NUL
  };
  for (const Case& k : cases) EXPECT_EQ(HostPath(k.windows), Cp1252ToUtf8(k.host)) << k.windows;
  EXPECT_EQ(ReadWholeFile(dir / "a\\b\\..\\b\\c.txt"), "c");

  // A relative path starts from the current folder, on the drive that holds it.
  CurrentFolder restore;
  ASSERT_TRUE(SetCurrentDirectoryW(Cp1252ToWide(dir / "a\\b").c_str()));
  EXPECT_EQ(HostPath("c.txt"), Cp1252ToUtf8(dir / "a\\b\\c.txt"));
  EXPECT_EQ(ReadWholeFile("c.txt"), "c");
  EXPECT_EQ(HostPath("..\\..\\..\\..\\..\\..\\..\\..\\x.txt"), Cp1252ToUtf8(drive + "x.txt"));
}

TEST(Win32Files, NamesPassInTheProgramsCodePage) {
  WinTempFolder dir;
  const std::string accented = dir / "Jeux \xE9t\xE9\\\xC9t\xE9 \x80.ini";  // "Jeux été\Été €.ini"
  ForceDirectories(dir / "Jeux \xE9t\xE9");
  WriteWholeFile(accented, "valid");
  EXPECT_EQ(WinTempFolder::Names(dir / "Jeux \xE9t\xE9"),
            std::vector<std::wstring>{L"\u00C9t\u00E9 \u20AC.ini"});
  EXPECT_EQ(ReadWholeFile(dir / "JEUX \xC9T\xC9\\\xE9T\xC9 \x80.INI"), "valid");  // accents fold

  // A name the code page cannot spell is not listed, and no spelling of ours reaches it: read
  // with "?" it would stand for "A.ini" or any other.
  HANDLE h = CreateFileW(Cp1252ToWide(dir / "Jeux \xE9t\xE9\\").append(L"\u0100.ini").c_str(),
                         GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  std::vector<std::string> listed;
  for (const DirEntry& e : ListDirectory(dir / "Jeux \xE9t\xE9")) listed.push_back(e.name);
  EXPECT_EQ(listed, std::vector<std::string>{"\xC9t\xE9 \x80.ini"});
  EXPECT_FALSE(FileExists(dir / "Jeux \xE9t\xE9\\A.ini"));
  EXPECT_FALSE(FileExists(dir / "Jeux \xE9t\xE9\\?.ini"));

  ForceDirectories(dir / "Jeux \xE9t\xE9\\Sub\\Deeper");
  std::vector<DirEntry> entries = ListDirectory(dir / "Jeux \xE9t\xE9\\");
  auto sub = std::find_if(entries.begin(), entries.end(),
                          [](const DirEntry& e) { return e.name == "Sub"; });
  ASSERT_NE(sub, entries.end());
  EXPECT_TRUE(sub->isDirectory);
  EXPECT_TRUE(DirectoryExists(dir / "jeux \xC9t\xE9\\sub\\deeper"));
}

TEST(Win32Files, EachFailureSaysWhyInFrench) {
  WinTempFolder dir;
  WinTempFolder::Put(dir / "file.ini", "x");
  ForceDirectories(dir / "folder");
  const char drive = UnusedDrive();
  ASSERT_NE(drive, 0) << "every drive letter from Q: to Y: is taken";
  const std::string missingDrive = std::string(1, drive) + ":\\DEVUDED\\Settings.ini";
  struct Case {
    const char* what;
    std::function<void()> op;
    std::string reason;
  } cases[] = {
      {"missing file", [&] { ReadWholeFile(dir / "none.ini"); },
       Ansi("fichier ou dossier introuvable")},
      {"missing folder", [&] { WriteWholeFile(dir / "none\\x.ini", "x"); },
       Ansi("fichier ou dossier introuvable")},
      {"drive no volume has", [&] { ReadWholeFile(missingDrive); },
       Ansi("fichier ou dossier introuvable")},
      {"a folder read", [&] { ReadWholeFile(dir / "folder"); }, Ansi("c'est un dossier")},
      {"a folder written", [&] { WriteWholeFile(dir / "folder", "x"); }, Ansi("c'est un dossier")},
      {"a folder sized", [&] { FileSize(dir / "folder"); }, Ansi("c'est un dossier")},
      {"a folder deleted", [&] { DeleteFileAt(dir / "folder"); }, Ansi("c'est un dossier")},
      {"copy onto a file", [&] { CopyFileTo(dir / "file.ini", dir / "FILE.INI", false); },
       Ansi("le fichier existe déjà")},
      {"copy of nothing", [&] { CopyFileTo(dir / "none.ini", dir / "b.ini", true); },
       Ansi("fichier ou dossier introuvable")},
      {"a name Windows refuses", [&] { WriteWholeFile(dir / "a<b>.ini", "x"); },
       Ansi("nom de fichier invalide")},
      {"a file as a folder", [&] { ListDirectory(dir / "file.ini"); },
       Ansi("un élément du chemin n'est pas un dossier")},
  };
  for (const Case& k : cases) EXPECT_EQ(Reason(k.op), k.reason) << k.what;
  EXPECT_FALSE(FileExists(missingDrive));
  EXPECT_EQ(WinTempFolder::Get(dir / "file.ini"), "x");
  EXPECT_FALSE(FileExists(dir / "b.ini"));  // a copy that failed leaves nothing
  EXPECT_EQ(CountTemporaries(dir.path()), 0);

  // The message names the file as the program spelled it.
  try {
    ReadWholeFile(dir / "none.ini");
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), dir / "none.ini");
    EXPECT_EQ(OpenErrorText(e), "Impossible d'ouvrir le fichier \"" + (dir / "none.ini") + "\". " +
                                    Ansi("fichier ou dossier introuvable"));
  }
}

TEST(Win32Files, AReadOnlyFileIsRefusedAndStaysAsItWas) {
  WinTempFolder dir;
  WinTempFolder::Put(dir / "ro.ini", "old");
  WinTempFolder::Put(dir / "src.ini", "new");
  ASSERT_TRUE(SetFileAttributesW(Cp1252ToWide(dir / "ro.ini").c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string readOnly = Ansi("fichier en lecture seule");
  try {
    WriteWholeFile(dir / "RO.ini", "new");
    ADD_FAILURE() << "wrote a read-only file";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), dir / "RO.ini");
    EXPECT_EQ(e.reason(), readOnly);
    EXPECT_EQ(WriteErrorText(e),
              Ansi("Impossible d'écrire le fichier ") + (dir / "RO.ini") + " : " + readOnly);
  }
  EXPECT_EQ(Reason([&] { CopyFileTo(dir / "src.ini", dir / "ro.ini", true); }), readOnly);
  // Windows keeps a read-only file from being deleted, too.
  EXPECT_EQ(Reason([&] { DeleteFileAt(dir / "ro.ini"); }), Ansi("accès refusé"));
  EXPECT_EQ(WinTempFolder::Get(dir / "ro.ini"), "old");
  EXPECT_EQ(CountTemporaries(dir.path()), 0);

  // A copy of a read-only file is a file of ours, which later writes may change.
  CopyFileTo(dir / "ro.ini", dir / "copy.ini", false);
  EXPECT_EQ(ReadWholeFile(dir / "copy.ini"), "old");
  WriteWholeFile(dir / "copy.ini", "changed");
  EXPECT_EQ(WinTempFolder::Get(dir / "copy.ini"), "changed");
}

// A file that leaves its place moves in one rename or not at all: a read-only file (which
// Windows keeps from deletion), a file with a second name, a folder and a destination that is
// there all stay as they were.
TEST(Win32Files, AMoveIsOneRenameOrNothing) {
  WinTempFolder dir;
  WinTempFolder::Put(dir / "box\\a.cfg", "a");
  WinTempFolder::Put(dir / "save\\B.CFG", "first");
  EXPECT_TRUE(TryMoveFile(Shout(dir / "box\\a.cfg"), dir / "save\\a.cfg"));
  EXPECT_FALSE(FileExists(dir / "box\\a.cfg"));
  EXPECT_EQ(WinTempFolder::Get(dir / "save\\a.cfg"), "a");

  WinTempFolder::Put(dir / "box\\b.cfg", "b");
  WinTempFolder::Put(dir / "box\\ro.cfg", "ro");
  ASSERT_TRUE(
      SetFileAttributesW(Cp1252ToWide(dir / "box\\ro.cfg").c_str(), FILE_ATTRIBUTE_READONLY));
  WinTempFolder::Put(dir / "box\\c.cfg", "c");
  ASSERT_TRUE(CreateHardLinkW(Cp1252ToWide(dir / "c-too.cfg").c_str(),
                              Cp1252ToWide(dir / "box\\c.cfg").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(Cp1252ToWide(dir / "box\\sub").c_str(), nullptr));
  for (const char* name : {"b.cfg", "ro.cfg", "c.cfg", "sub"}) {
    EXPECT_FALSE(TryMoveFile(dir / "box\\" + name, dir / "save\\" + name)) << name;
    EXPECT_NE(GetFileAttributesW(Cp1252ToWide(dir / "box\\" + name).c_str()),
              INVALID_FILE_ATTRIBUTES)
        << name;
  }
  EXPECT_EQ(WinTempFolder::Get(dir / "save\\B.CFG"), "first");
  EXPECT_FALSE(FileExists(dir / "save\\ro.cfg"));
  EXPECT_FALSE(FileExists(dir / "save\\c.cfg"));
  EXPECT_FALSE(TryMoveFile(dir / "box\\missing.cfg", dir / "save\\missing.cfg"));
  SetFileAttributesW(Cp1252ToWide(dir / "box\\ro.cfg").c_str(), FILE_ATTRIBUTE_NORMAL);

  // A new file is never written over one that is there.
  EXPECT_EQ(Reason([&] { WriteNewFile(dir / "save\\b.cfg", "second"); }), FileErrorReason(EEXIST));
  WriteNewFile(dir / "save\\new.cfg", "new");
  EXPECT_EQ(WinTempFolder::Get(dir / "save\\new.cfg"), "new");
  EXPECT_EQ(CountTemporaries(dir / "save"), 0);
}

// Windows replaces no file that another program holds open. A write waits a little for a
// program that holds the file for a moment (an antivirus, an indexer), and fails as a whole
// against one that keeps it.
TEST(Win32Files, AWriteReplacesItsTargetInOneStepOrNotAtAll) {
  WinTempFolder dir;
  const std::string target = dir / "Settings.ini";
  WinTempFolder::Put(target, "old");
  FileStamp before = StampOfHost(HostPath(target));
  auto open = [&] {
    return CreateFileW(Cp1252ToWide(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  };

  HANDLE brief = open();
  ASSERT_NE(brief, INVALID_HANDLE_VALUE);
  std::thread letGo([brief] {
    Sleep(100);
    CloseHandle(brief);
  });
  std::string waited = Reason([&] { WriteWholeFile(target, "new contents"); });
  letGo.join();
  EXPECT_EQ(waited, "<no error>");
  EXPECT_EQ(ReadWholeFile(target), "new contents");
  FileStamp after = StampOfHost(HostPath(target));
  EXPECT_TRUE(after.exists);
  EXPECT_NE(after, before);  // a cache sees the change
  EXPECT_EQ(after.size, 12);

  HANDLE holder = open();
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::string reason = Reason([&] { WriteWholeFile(target, "lost"); });
  CloseHandle(holder);
  EXPECT_TRUE(reason == Ansi("accès refusé") || reason == Ansi("fichier en cours d'utilisation"))
      << reason;
  EXPECT_EQ(WinTempFolder::Get(target), "new contents");
  EXPECT_EQ(CountTemporaries(dir.path()), 0);

  // A hidden file stays hidden once replaced.
  ASSERT_TRUE(SetFileAttributesW(Cp1252ToWide(target).c_str(), FILE_ATTRIBUTE_HIDDEN));
  WriteWholeFile(target, "hidden");
  EXPECT_TRUE(GetFileAttributesW(Cp1252ToWide(target).c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(ReadWholeFile(target), "hidden");
}

// The file's identity on its volume: the same for every name of one file.
std::uint64_t FileId(const std::string& path) {
  HANDLE h = CreateFileW(Cp1252ToWide(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  bool ok = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return ok ? (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

bool Present(const std::string& path) {
  return GetFileAttributesW(Cp1252ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A backup on the same volume is the old file itself, renamed as the new one takes its place:
// nothing copied, and MAME rewriting the new file in place leaves the backup alone.
TEST(Win32Files, AKeepingWriteMakesTheOldFileItsOwnBackup) {
  WinTempFolder dir;
  const std::string target = dir / "cfg\\sf2.cfg";
  const std::string keep = dir / "backup\\cfg\\sf2.cfg";
  WinTempFolder::Put(target, "old");
  ASSERT_TRUE(SetFileAttributesW(Cp1252ToWide(target).c_str(), FILE_ATTRIBUTE_HIDDEN));
  const std::uint64_t oldId = FileId(target);
  ASSERT_NE(oldId, 0u);

  EXPECT_TRUE(WriteWholeFileKeeping(target, "new", keep, Unkept::Leave));
  EXPECT_EQ(WinTempFolder::Get(target), "new");
  EXPECT_EQ(WinTempFolder::Get(keep), "old");
  EXPECT_EQ(FileId(keep), oldId);
  EXPECT_NE(FileId(target), oldId);
  EXPECT_TRUE(GetFileAttributesW(Cp1252ToWide(target).c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(CountTemporaries(dir / "cfg"), 0);

  HANDLE h = CreateFileW(Cp1252ToWide(target).c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                         0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, "in place", 8, &written, nullptr));
  CloseHandle(h);
  EXPECT_EQ(WinTempFolder::Get(target), "in place");
  EXPECT_EQ(WinTempFolder::Get(keep), "old");

  // The first backup stays.
  EXPECT_TRUE(WriteWholeFileKeeping(target, "newer", keep, Unkept::Leave));
  EXPECT_EQ(WinTempFolder::Get(target), "newer");
  EXPECT_EQ(WinTempFolder::Get(keep), "old");
}

// Under Wine the host's tmpfs is another volume (Z:\dev\shm): no rename reaches it, so the
// backup is a copy.
TEST(Win32Files, ABackupOnAnotherVolumeIsACopy) {
  const std::string shm = "Z:\\dev\\shm";
  if (!DirectoryExists(shm)) GTEST_SKIP() << "no Z:\\dev\\shm: not under Wine";
  WinTempFolder dir;
  const std::string other = shm + "\\stickwell-win-" + std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(GetTickCount64());
  ASSERT_TRUE(CreateDirectoryW(Cp1252ToWide(other).c_str(), nullptr));
  const std::string target = dir / "sf2.cfg";
  const std::string keep = other + "\\backup\\sf2.cfg";
  WinTempFolder::Put(target, "old");
  const std::uint64_t oldId = FileId(target);

  EXPECT_TRUE(WriteWholeFileKeeping(target, "new", keep, Unkept::Leave));
  EXPECT_EQ(WinTempFolder::Get(target), "new");
  EXPECT_EQ(WinTempFolder::Get(keep), "old");
  EXPECT_NE(FileId(keep), oldId);
  EXPECT_EQ(CountTemporaries(dir.path()), 0);

  DeleteFileW(Cp1252ToWide(keep).c_str());
  RemoveDirectoryW(Cp1252ToWide(other + "\\backup").c_str());
  RemoveDirectoryW(Cp1252ToWide(other).c_str());
}

// A keeping write that cannot be done leaves the file as it was, with no backup of it and no
// temporary file: a file another program holds, a backup that cannot be made.
TEST(Win32Files, AKeepingWriteThatFailsLeavesTheFileAndNoBackup) {
  WinTempFolder dir;
  const std::string target = dir / "cfg\\sf2.cfg";
  WinTempFolder::Put(target, "old");
  WinTempFolder::Put(dir / "in the way", "a file where the backup folder goes");

  HANDLE holder = CreateFileW(Cp1252ToWide(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::string reason =
      Reason([&] { WriteWholeFileKeeping(target, "new", dir / "backup\\sf2.cfg", Unkept::Leave); });
  CloseHandle(holder);
  EXPECT_TRUE(reason == Ansi("accès refusé") || reason == Ansi("fichier en cours d'utilisation"))
      << reason;
  EXPECT_EQ(WinTempFolder::Get(target), "old");
  EXPECT_FALSE(Present(dir / "backup\\sf2.cfg"));

  EXPECT_FALSE(WriteWholeFileKeeping(target, "new", dir / "in the way\\sf2.cfg", Unkept::Leave));
  EXPECT_EQ(WinTempFolder::Get(target), "old");
  EXPECT_EQ(CountTemporaries(dir / "cfg"), 0);
}

// What a failed ReplaceFile leaves is put right: ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 (and Wine
// with any code after its first move) leaves the old file under the backup name only.
TEST(Win32Files, AFailedReplaceIsUndoneFromWhatItLeft) {
  using files_detail::AfterReplace;
  struct Case {
    const char* what;
    const char *full, *tmp, *keep;  // before; nullptr: absent
    AfterReplace after;
    const char *fullAfter, *keepAfter;
  } cases[] = {
      {"old file under the backup name only", nullptr, "new", "old", AfterReplace::Untouched, "old",
       nullptr},
      {"old file in place, a backup beside it", "old", "new", "old", AfterReplace::Untouched, "old",
       nullptr},
      {"nothing moved", "old", "new", nullptr, AfterReplace::Untouched, "old", nullptr},
      {"new file in place all the same", "new", nullptr, "old", AfterReplace::Replaced, "new",
       "old"},
  };
  for (const Case& k : cases) {
    WinTempFolder dir;
    const std::string full = dir / "sf2.cfg", tmp = dir / ".stickwell-1-1.tmp",
                      keep = dir / "backup\\sf2.cfg";
    if (k.full) WinTempFolder::Put(full, k.full);
    if (k.tmp) WinTempFolder::Put(tmp, k.tmp);
    if (k.keep) WinTempFolder::Put(keep, k.keep);
    EXPECT_EQ(files_detail::RecoverFailedReplace(Cp1252ToWide(full), Cp1252ToWide(tmp),
                                                 Cp1252ToWide(keep)),
              k.after)
        << k.what;
    EXPECT_EQ(WinTempFolder::Get(full), k.fullAfter) << k.what;
    EXPECT_EQ(Present(keep), k.keepAfter != nullptr) << k.what;
    if (k.keepAfter) {
      EXPECT_EQ(WinTempFolder::Get(keep), k.keepAfter) << k.what;
    }
    EXPECT_EQ(Present(tmp), k.tmp != nullptr) << k.what;  // the caller removes it
  }
}

// Starts a copy of this test program, suspended, or run to its end; gives its process id.
DWORD StartSelf(bool runToEnd, HANDLE& process) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=-*";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE,
                      runToEnd ? CREATE_NO_WINDOW : CREATE_SUSPENDED, nullptr, nullptr, &si, &pi))
    return 0;
  CloseHandle(pi.hThread);
  if (runToEnd) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    process = nullptr;
  } else {
    process = pi.hProcess;
  }
  return pi.dwProcessId;
}

TEST(Win32Files, AWriteClearsItsFolderOfWhatCutWritesLeft) {
  WinTempFolder dir;
  HANDLE none = nullptr, aliveProcess = nullptr;
  const DWORD gone = StartSelf(true, none);
  const DWORD alive = StartSelf(false, aliveProcess);
  ASSERT_NE(gone, 0u);
  ASSERT_NE(alive, 0u);
  const std::string goneName = ".stickwell-" + std::to_string(gone) + "-1.tmp";
  const std::string me = std::to_string(GetCurrentProcessId());
  struct Case {
    std::string name;
    bool old;  // untouched for an hour
    bool stays;
  } cases[] = {
      {goneName, false, false},                                         // its writer is gone
      {".stickwell-" + me + "-2.tmp", false, false},                    // ours, no write holds it
      {".stickwell-" + std::to_string(alive) + "-3.tmp", false, true},  // a live writer's
      {".stickwell-" + std::to_string(alive) + "-4.tmp", true, false},  // taken since
      {".stickwell-5.tmp", false, true},  // an earlier version's: age decides
      {".stickwell-6.tmp", true, false},
      {".stickwell-notes.tmp", true, true},  // not ours
      {".stickwell-7-8.tmp.bak", true, true},
  };
  for (const Case& k : cases) {
    WinTempFolder::Put(dir / k.name, "half");
    if (!k.old) continue;
    HANDLE h = CreateFileW(Cp1252ToWide(dir / k.name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= 36000000000ull;  // an hour, in 100 ns
    FILETIME hourAgo{t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &hourAgo));
    CloseHandle(h);
  }
  WinTempFolder::Put(dir / "other\\" + goneName, "half");
  WriteWholeFile(dir / "f.ini", "x");
  TerminateProcess(aliveProcess, 0);
  CloseHandle(aliveProcess);
  for (const Case& k : cases)
    EXPECT_EQ(GetFileAttributesW(Cp1252ToWide(dir / k.name).c_str()) != INVALID_FILE_ATTRIBUTES,
              k.stays)
        << k.name;
  EXPECT_EQ(WinTempFolder::Get(dir / "other\\" + goneName), "half");  // only the folder written
  EXPECT_EQ(ReadWholeFile(dir / "f.ini"), "x");
}

TEST(Win32Files, WritesInOneFolderSpelledTwoWaysLeaveEachOthersTemporaryFilesAlone) {
  WinTempFolder dir;
  std::vector<std::thread> writers;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // Half the writers spell the folder in capitals: it is the same folder.
    std::string folder = t % 2 ? Shout(dir.path()) : dir.path();
    writers.emplace_back([t, folder, &failures] {
      const std::string path = folder + "\\f" + std::to_string(t) + ".ini";
      for (int i = 0; i < 200; ++i) {
        try {
          WriteWholeFile(path, std::string(1, static_cast<char>('a' + i % 26)));
        } catch (const FileError&) {
          ++failures[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(CountTemporaries(dir.path()), 0);
}

}  // namespace
}  // namespace stickwell
