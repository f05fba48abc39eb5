/*
 * Tests the layer that turns Windows-style drive paths into host paths and does file work on them.
 * A path resolves through the dosdevices map under the TempDrives root, matching each component
 * regardless of case, and reads, writes, copies, moves, deletes and listings go through it, with
 * FileError carrying the Windows path and a reason text. Each test builds its own TempDrives,
 * prepares host files directly, and checks results with std::filesystem and TempDrives helpers
 * rather than the code under test. Writes pass through ".stickwell-" temporaries, so several tests
 * count what is left, under threads, forked writers killed mid-save and FileBatch scopes. The
 * second block reopens the same unnamed namespace, so CountTemporaries and CurrentFolder serve it
 * too.
 */
#include "common/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "common/ansi.h"
#include "other_file_system.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using namespace std::string_literals;
using testing::TempDrives;
namespace fs = std::filesystem;

// Files a write of ours may leave behind, counted without asking the code under test.
int CountTemporaries(const std::string& hostDir) {
  // Only names starting with ".stickwell-" count, in this one folder and not below it; the count
  // does not say which process made them.
  int n = 0;
  for (auto& e : fs::directory_iterator(hostDir))
    if (e.path().filename().string().starts_with(".stickwell-")) ++n;
  return n;
}

// Restores the current folder when it goes.
struct CurrentFolder {
  // Taken when the object is built; tests change the process-wide current folder, and the
  // destructor restores it even when an expectation fails, so later tests resolve relative names
  // as before.
  fs::path saved = fs::current_path();
  ~CurrentFolder() { fs::current_path(saved); }
};

TEST(Files, DriveLettersResolveThroughTheMapAndComponentsIgnoreCase) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  TempDrives::WriteHostFile(d + "/DEVUDED/Settings/Settings.ini", "x");
  // The host path keeps each component's spelling on disk, not the spelling asked for, and passes
  // through the dosdevices/d: entry.
  EXPECT_EQ(HostPath("D:\\devuded\\SETTINGS\\settings.INI"),
            drives.root() + "/dosdevices/d:/DEVUDED/Settings/Settings.ini");
  EXPECT_TRUE(FileExists("d:\\DevuDed\\Settings\\Settings.ini"));
  EXPECT_TRUE(DirectoryExists("D:\\DEVUDED\\settings\\"));
  EXPECT_FALSE(FileExists("D:\\DEVUDED\\Settings"));  // a folder is not a file
  // An exact name is taken before a case-insensitive twin.
  TempDrives::WriteHostFile(d + "/DEVUDED/settings/other.ini", "y");
  // Two folders now differ only in case; each lookup takes the exact spelling first, so other.ini
  // is found in settings and Settings.ini in Settings.
  EXPECT_EQ(ReadWholeFile("D:\\DEVUDED\\settings\\other.ini"), "y");
  EXPECT_EQ(ReadWholeFile("D:\\DEVUDED\\Settings\\Settings.ini"), "x");
}

TEST(Files, UnmappedDrivesAndZ) {
  TempDrives drives;
  // Z: maps onto the host root with no map entry needed; Q: has no entry, so it neither exists nor
  // reads.
  EXPECT_EQ(HostPath("Z:\\tmp"), "/tmp");
  EXPECT_FALSE(FileExists("Q:\\nothing.txt"));
  EXPECT_THROW(ReadWholeFile("Q:\\nothing.txt"), FileError);
}

TEST(Files, DriveMapFallsBackToWinePrefixThenHome) {
  TempDrives drives;
  // HOME is kept here because the test overwrites it; STICKWELL_DRIVES is cleared so only the
  // fallbacks decide the map folder.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  unsetenv("STICKWELL_DRIVES");
  setenv("WINEPREFIX", "/opt/prefix", 1);
  EXPECT_EQ(DriveMapDir(), "/opt/prefix/dosdevices");
  unsetenv("WINEPREFIX");
  setenv("HOME", "/home/me", 1);
  EXPECT_EQ(DriveMapDir(), "/home/me/.wine/dosdevices");
  setenv("HOME", home.c_str(), 1);
}

TEST(Files, HostPathsShowAsTheWindowsPathOfTheirDrive) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  std::filesystem::create_directories(d + "/Box Dir/Sub");
  EXPECT_EQ(WindowsPath(d + "/Box Dir/Sub"), "D:\\Box Dir\\Sub");
  // A drive's root keeps its trailing backslash; a host path under no mapped drive falls to Z:
  // with its full host path.
  EXPECT_EQ(WindowsPath(d), "D:\\");
  EXPECT_EQ(WindowsPath("/usr/share"), "Z:\\usr\\share");
  // Host names are UTF-8; Windows paths are code page bytes.
  std::filesystem::create_directories(d + "/Jeux \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(WindowsPath(d + "/Jeux \xC3\xA9t\xC3\xA9"), "D:\\Jeux \xE9t\xE9");
  EXPECT_TRUE(DirectoryExists("D:\\JEUX \xC9T\xC9"));
}

TEST(Files, CopyDeleteCreateAndList) {
  TempDrives drives;
  drives.MapDrive('d');
  WriteWholeFile("D:\\a.txt", "one");
  // FileSize counts bytes: "one" gives 3.
  EXPECT_EQ(FileSize("D:\\a.txt"), 3);

  ForceDirectories("D:\\x\\y\\z\\");
  EXPECT_TRUE(DirectoryExists("D:\\x\\y\\z"));
  CopyFileTo("D:\\a.txt", "D:\\x\\y\\z\\b.txt", false);
  EXPECT_EQ(ReadWholeFile("D:\\x\\y\\z\\b.txt"), "one");

  WriteWholeFile("D:\\a.txt", "two");
  try {
    // A copy without overwrite onto an existing file must throw, name the destination, and leave
    // it holding "one".
    CopyFileTo("D:\\a.txt", "D:\\x\\y\\z\\b.txt", false);
    FAIL() << "copy without overwrite replaced a file";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), "D:\\x\\y\\z\\b.txt");
  }
  EXPECT_EQ(ReadWholeFile("D:\\x\\y\\z\\b.txt"), "one");
  CopyFileTo("D:\\a.txt", "D:\\x\\y\\z\\b.txt", true);
  EXPECT_EQ(ReadWholeFile("D:\\x\\y\\z\\b.txt"), "two");

  WriteWholeFile("D:\\x\\.hidden", "");
  auto entries = ListDirectory("D:\\x");
  std::vector<std::string> names;
  // Folders get a trailing slash so the sorted list tells them from files; dot names are listed,
  // and only direct children appear, so z and b.txt do not.
  for (auto& e : entries) names.push_back(e.name + (e.isDirectory ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "y/"}));

  // The delete matches case-insensitively, so B.TXT removes b.txt; deleting it again then throws.
  DeleteFileAt("D:\\x\\y\\z\\B.TXT");
  EXPECT_FALSE(FileExists("D:\\x\\y\\z\\b.txt"));
  EXPECT_THROW(DeleteFileAt("D:\\x\\y\\z\\b.txt"), FileError);
  EXPECT_THROW(FileSize("D:\\missing"), FileError);
  EXPECT_THROW(ListDirectory("D:\\missing"), FileError);
}

ino_t InodeOf(const std::string& host) {
  struct stat st;
  // Zero stands for a file that cannot be stat'ed.
  return stat(host.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A file that leaves its place moves in one rename or not at all: a link, or a file with a
// second name, would tie the destination to another file; a destination that is there stays.
TEST(Files, AMoveIsOneRenameOrNothing) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  TempDrives::WriteHostFile(d + "/box/a.cfg", "a");
  fs::create_directories(d + "/save");
  // Kept to tell a rename, which keeps the inode, from a copy and delete, which would give a new
  // one.
  const ino_t inode = InodeOf(d + "/box/a.cfg");
  EXPECT_TRUE(TryMoveFile("D:\\BOX\\A.CFG", "D:\\Save\\a.cfg"));
  EXPECT_FALSE(fs::exists(d + "/box/a.cfg"));
  EXPECT_EQ(InodeOf(d + "/save/a.cfg"), inode);  // the file itself, not a copy
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/save/a.cfg"), "a");

  testing::OtherFileSystem other(d);
  // An empty dir means no second file system is at hand; E: then stays unmapped and its case is
  // skipped below.
  if (!other.dir().empty())
    fs::create_directory_symlink(other.dir(), drives.root() + "/dosdevices/e:");
  // The upper-case B.CFG sits in save, so moving b.cfg there collides with it only through
  // case-insensitive matching.
  TempDrives::WriteHostFile(d + "/save/B.CFG", "first");
  TempDrives::WriteHostFile(d + "/elsewhere.cfg", "x");
  struct Case {
    const char* what;
    std::string host;  // made as the file to move
    std::string dest;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"destination there, in another case", "b.cfg", "D:\\save\\b.cfg", {}},
      {"second name", "c.cfg", "D:\\save\\c.cfg",
       [&](const std::string& h) { fs::create_hard_link(h, d + "/c-too.cfg"); }},
      {"link", "l.cfg", "D:\\save\\l.cfg",
       [&](const std::string& h) {
         fs::remove(h);
         fs::create_symlink(d + "/elsewhere.cfg", h);
       }},
      {"folder", "sub", "D:\\save\\sub",
       [&](const std::string& h) {
         fs::remove(h);
         fs::create_directory(h);
       }},
      {"another file system", "e.cfg", "E:\\e.cfg", {}},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another file system" && other.dir().empty()) continue;
    const std::string host = d + "/box/" + c.host;
    TempDrives::WriteHostFile(host, c.what);
    if (c.make) c.make(host);
    const std::string box = "D:\\box\\" + c.host;
    // Read before the move, since some destinations exist and some do not; the refused move must
    // neither make nor remove one.
    const bool wasThere = FileExists(c.dest);
    EXPECT_FALSE(TryMoveFile(box, c.dest)) << c.what;
    // symlink_status counts a link as there even when it dangles, so the source is checked where
    // it was made.
    EXPECT_TRUE(fs::exists(fs::symlink_status(host))) << c.what;
    EXPECT_EQ(FileExists(c.dest), wasThere) << c.what;
  }
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/save/B.CFG"), "first");
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/box/c.cfg"), "second name");
  // A missing source gives false, not a throw.
  EXPECT_FALSE(TryMoveFile("D:\\box\\missing.cfg", "D:\\save\\missing.cfg"));
}

// A new file is written whole or not at all, and never over one that is there.
TEST(Files, ANewFileNeverReplacesOneThatIsThere) {
  TempDrives drives;
  const std::string d = drives.MapDrive('d');
  WriteNewFile("D:\\new.ini", "first");
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/new.ini"), "first");
  try {
    WriteNewFile("D:\\NEW.INI", "second");
    ADD_FAILURE() << "a new file replaced one that was there";
  } catch (const FileError& e) {
    // Compared with FileErrorReason(EEXIST), so the refusal comes from the file being there and
    // not from some other failure.
    EXPECT_EQ(e.reason(), FileErrorReason(EEXIST));
  }
  {
    FileBatch batch;
    // Inside a batch the refusal is still immediate.
    EXPECT_THROW(WriteNewFile("D:\\new.ini", "third"), FileError);
  }
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/new.ini"), "first");
  // Neither the refused writes nor the batch leave a temporary in the drive's root.
  EXPECT_EQ(CountTemporaries(d), 0);
}

TEST(Files, WriteIsAtomicAndRefusesReadOnlyFiles) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  WriteWholeFile("D:\\ro.ini", "keep");
  // 0444 leaves no write bit, so the replace must be refused on the file's own mode and leave
  // "keep".
  chmod((d + "/ro.ini").c_str(), 0444);
  try {
    WriteWholeFile("D:\\ro.ini", "lost");
    FAIL() << "a read-only file was written";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), "D:\\ro.ini");
    // The what() message carries the Windows path as well as path().
    EXPECT_NE(std::string(e.what()).find("D:\\ro.ini"), std::string::npos);
  }
  EXPECT_EQ(TempDrives::ReadHostFile(d + "/ro.ini"), "keep");
  // No temporary file is left behind, whatever happened.
  for (auto& e : std::filesystem::directory_iterator(d))
    EXPECT_EQ(e.path().filename().string().find(".stickwell-"), std::string::npos);
  // A write into a missing folder fails naming the file.
  EXPECT_THROW(WriteWholeFile("D:\\no\\such\\file.ini", "x"), FileError);
}

// Every size reads back whole: empty, within the first read's buffer, at its edge, and past it
// (read into the string itself, sized from the file); a folder is an error.
TEST(Files, ReadWholeFileReadsEverySizeWhole) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  // 65535, 65536 and 65537 sit on either side of the first read's buffer; 131072 and 300001 need
  // the string to grow well past it.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537},
                            size_t{131072}, size_t{300001}}) {
    std::string bytes(size, '\0');
    // The byte is 'a' + (i*7)%26: i=0 gives 'a', i=1 'h', i=4 'c' (28%26=2), so neighbouring bytes
    // differ and a shift by other than a multiple of 26 shows.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    TempDrives::WriteHostFile(d + "/r.bin", bytes);
    const std::string read = ReadWholeFile("D:\\r.bin");
    EXPECT_EQ(read.size(), size);
    // EXPECT_TRUE on == keeps a failure from printing strings up to 300001 bytes long.
    EXPECT_TRUE(read == bytes) << size;
  }
  std::filesystem::create_directory(d + "/folder");
  EXPECT_THROW(ReadWholeFile("D:\\folder"), FileError);
}

// A replaced file keeps its mode, one the creation mask would cut (group write) as well as one it
// leaves whole; a new file gets 0644. Written alone, in a batch, and held to its end.
TEST(Files, WriteKeepsTheFilesPermissions) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  auto modeOf = [&](const std::string& name) {
    struct stat st;
    EXPECT_EQ(stat((d + "/" + name).c_str(), &st), 0) << name;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    return st.st_mode & 07777;
  };
  // batch 0 writes with no FileBatch, 1 with writes done now, 2 with writes held to the scope's
  // end; the optional lets one body cover all three.
  for (const int batch : {0, 1, 2})
    for (const mode_t mode : {0640u, 0664u, 0600u, 0755u, 0444u | 0200u}) {
      // The mode prints in decimal (0640 gives 416), and with the batch number each pair writes
      // its own file.
      const std::string name = "p" + std::to_string(mode) + "-" + std::to_string(batch) + ".ini";
      const std::string path = "D:\\" + name;
      WriteWholeFile(path, "a");
      // The first write makes the file, so it gets 0644 before chmod sets the mode under test.
      EXPECT_EQ(modeOf(name), 0644u) << name;
      chmod((d + "/" + name).c_str(), mode);
      {
        std::optional<FileBatch> scope;
        if (batch > 0)
          scope.emplace(batch == 1 ? FileBatch::Writes::Now : FileBatch::Writes::AtEnd);
        WriteWholeFile(path, "b");
        WriteWholeFile("D:\\new-" + name, "c");
      }
      EXPECT_EQ(TempDrives::ReadHostFile(d + "/" + name), "b") << name;
      EXPECT_EQ(modeOf(name), mode) << name;
      EXPECT_EQ(modeOf("new-" + name), 0644u) << name;
    }
}

}  // namespace
}  // namespace stickwell

namespace stickwell {
namespace {

TEST(Files, DotDotStopsAtTheRootOfItsDrive) {
  TempDrives drives;
  drives.MapDrive('d');
  std::string c = drives.MapDrive('c');
  TempDrives::WriteHostFile(c + "/secret.txt", "secret");
  // Host paths are compared as strings, so each case shows where ".." stops: at the drive's root
  // folder, never in dosdevices where the other drives' links live.
  const std::string dRoot = drives.root() + "/dosdevices/d:";
  const std::string cRoot = drives.root() + "/dosdevices/c:";
  struct Case {
    std::string windows;
    std::string host;
  } cases[] = {
      {"D:\\..\\c:\\secret.txt", dRoot + "/c:/secret.txt"},  // not drive C:
      {"D:\\..\\..\\etc\\hostname", dRoot + "/etc/hostname"},
      {"D:\\a\\..\\..\\..\\b.txt", dRoot + "/b.txt"},
      {"D:/a/../../../../x", dRoot + "/x"},
      {"D:\\a\\.\\b\\.\\..\\c.txt", dRoot + "/a/c.txt"},
      {"D:\\..", dRoot},
      {"D:..\\x", dRoot + "/x"},
      {"\\..\\..\\x", cRoot + "/x"},
      {"Z:\\..\\..\\tmp", "/tmp"},
      {"D:\\..\0\\..\\c:\\secret.txt"s, dRoot},  // Windows stops at the NUL
  };
  // The last case keeps its NUL through the s suffix; resolution stops at it, leaving D:\.., which
  // stops at the root like the case above it.
  for (const Case& k : cases) EXPECT_EQ(HostPath(k.windows), k.host) << k.windows;
  // D:\..\c: names a folder c: under D:'s root, which does not exist, so the file on C: is neither
  // found nor read.
  EXPECT_FALSE(FileExists("D:\\..\\c:\\secret.txt"));
  EXPECT_THROW(ReadWholeFile("D:\\..\\c:\\secret.txt"), FileError);
}

TEST(Files, RelativePathsStayOnTheDriveOfTheCurrentFolder) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  fs::create_directories(d + "/a/b");
  CurrentFolder keep;
  // With the current folder under D:, a relative name takes both drive and folder from it.
  fs::current_path(d + "/a/b");
  const std::string dRoot = drives.root() + "/dosdevices/d:";
  EXPECT_EQ(HostPath("c.txt"), dRoot + "/a/b/c.txt");
  // Five ".." from a\b climb two folders and then stop at the drive's root.
  EXPECT_EQ(HostPath("..\\..\\..\\..\\..\\x.txt"), dRoot + "/x.txt");
}

TEST(Files, MalformedHostNamesAreNeitherMatchedNorListed) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  // Read leniently, each would pass for another name.
  TempDrives::WriteHostFile(d + "/box/\xC1\xA1.ini", "overlong a");        // "a.ini"
  TempDrives::WriteHostFile(d + "/box/x\xC0\xAFy.ini", "overlong slash");  // "x/y.ini"
  TempDrives::WriteHostFile(d + "/box/\xED\xA0\x80.ini", "surrogate");     // "???.ini"
  TempDrives::WriteHostFile(d + "/box/\xE2\x82.ini", "cut");               // "??.ini"
  fs::create_directories(d + "/box/\xC0\xAE\xC0\xAE");                     // ".."
  TempDrives::WriteHostFile(d + "/box/\xC3\xA9t\xC3\xA9.ini", "valid");    // "été.ini"
  // No malformed name may match, in any case; only the valid name resolves.
  EXPECT_FALSE(FileExists("D:\\box\\A.INI"));
  EXPECT_FALSE(FileExists("D:\\box\\a.ini"));
  EXPECT_FALSE(FileExists("D:\\box\\???.INI"));
  EXPECT_FALSE(FileExists("D:\\box\\??.INI"));
  EXPECT_EQ(ReadWholeFile("D:\\box\\\xC9T\xC9.INI"), "valid");
  // The listing holds only the valid name, in code page bytes; the malformed files and folder are
  // left out.
  std::vector<std::string> names;
  for (const DirEntry& e : ListDirectory("D:\\box")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"\xE9t\xE9.ini"}));
}

TEST(Files, EveryReasonIsFrench) {
  for (int err :
       {ENOENT, EACCES, EPERM,  EROFS,        ENOSPC, EDQUOT, EEXIST,  EISDIR,  ENOTDIR, ENOTEMPTY,
        EFBIG,  EMFILE, ENFILE, ENAMETOOLONG, ELOOP,  EIO,    EBUSY,   ETXTBSY, EXDEV,   ENOMEM,
        EINVAL, EBADF,  EINTR,  EAGAIN,       ENXIO,  ENODEV, ENOTSUP, ESTALE}) {
    // Each reason must differ from the system's strerror text in the code page and from the
    // numbered fallback, so each listed errno has its own text.
    std::string reason = FileErrorReason(err);
    EXPECT_NE(reason, Utf8ToCp1252(std::strerror(err))) << err;
    EXPECT_NE(reason, Ansi("erreur système n°") + std::to_string(err)) << err;  // its own text
  }
  // An errno with no text of its own gets the fallback with its number.
  EXPECT_EQ(FileErrorReason(4095), Ansi("erreur système n°4095"));

  TempDrives drives;
  std::string d = drives.MapDrive('d');
  // A link to itself makes opening it fail with ELOOP, whose reason the read must report.
  fs::create_symlink("loop", d + "/loop");
  try {
    ReadWholeFile("D:\\loop");
    ADD_FAILURE() << "read through a loop of links";
  } catch (const FileError& e) {
    EXPECT_EQ(e.reason(), Ansi("trop de liens symboliques imbriqués"));
  }
  // 300 characters is longer than one name may be on the host, so the write fails with the
  // name-too-long reason.
  const std::string longName = "D:\\" + std::string(300, 'n') + ".ini";
  try {
    WriteWholeFile(longName, "x");
    ADD_FAILURE() << "wrote a name longer than the system takes";
  } catch (const FileError& e) {
    EXPECT_EQ(e.reason(), Ansi("nom de fichier trop long"));
  }
}

TEST(Files, AWriteClearsItsFolderOfWhatCutWritesLeft) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  // The child exits at once and is reaped, so goneName carries the pid of a writer that no longer
  // runs.
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string goneName = ".stickwell-" + std::to_string(gone) + "-1.tmp";
  const std::string me = std::to_string(getpid());
  // The parent of the test process is alive while the test runs, so its pid marks a live writer
  // other than us.
  const std::string alive = std::to_string(getppid());
  struct Case {
    std::string name;
    // Old files are dated an hour back; for a live pid and for names with no pid, age decides.
    bool old;  // untouched for an hour
    bool stays;
  } cases[] = {
      {goneName, false, false},                         // its writer is gone
      {".stickwell-" + me + "-2.tmp", false, false},    // ours, and no write of ours holds it
      {".stickwell-" + alive + "-3.tmp", false, true},  // a live writer may still rename it
      {".stickwell-" + alive + "-4.tmp", true, false},  // a number another process took since
      {".stickwell-5.tmp", false, true},                // an earlier version's: age decides
      {".stickwell-6.tmp", true, false},
      {".stickwell-notes.tmp", true, true},  // not ours
      {".stickwell--7.tmp", true, true},
      {".stickwell-7-8.tmp.bak", true, true},
      {"stickwell-7-8.tmp", true, true},
  };
  for (const Case& k : cases) {
    TempDrives::WriteHostFile(d + "/" + k.name, "half");
    if (k.old)
      fs::last_write_time(d + "/" + k.name,
                          fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // The same leftover in another folder must survive, since a write clears only the folder it
  // writes into.
  TempDrives::WriteHostFile(d + "/other/" + goneName, "half");
  // This one write into the drive's root triggers the clearing checked below.
  WriteWholeFile("D:\\f.ini", "x");
  for (const Case& k : cases) EXPECT_EQ(fs::exists(d + "/" + k.name), k.stays) << k.name;
  EXPECT_TRUE(fs::exists(d + "/other/" + goneName));  // only the folder written to
  EXPECT_EQ(ReadWholeFile("D:\\f.ini"), "x");
}

TEST(Files, ConcurrentWritesInOneFolderLeaveEachOthersTemporaryFilesAlone) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  std::vector<std::thread> writers;
  // Each thread counts into its own slot, so no lock is needed; the joins come before the counts
  // are read.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t, &failures] {
      const std::string path = "D:\\f" + std::to_string(t) + ".ini";
      for (int i = 0; i < 200; ++i) {
        try {
          // All four threads share one pid, so clearing the folder must spare temporaries another
          // thread's write still holds, or that write fails and counts here.
          WriteWholeFile(path, std::string(4096, static_cast<char>('a' + i % 26)));
        } catch (const FileError&) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(CountTemporaries(d), 0);
}

// A save killed at any moment leaves every file whole, old or new; the next start's first
// write clears what the killed writes left.
TEST(Files, ASaveKilledAtAnyMomentLeavesEveryFileWhole) {
  TempDrives drives;
  std::string d = drives.MapDrive('d');
  ForceDirectories("D:\\save");
  const std::vector<std::string> files = {"D:\\save\\a.ini", "D:\\save\\b.cfg", "D:\\save\\c.ini"};
  // A fixed seed gives the same contents and delays on each run.
  std::mt19937 rng(20240611);  // fixed, so the same delays come back on a rerun
  std::string contents[2];
  for (std::string& c : contents) {
    // Two random 256 KiB contents, so a torn file equal to neither is caught; the files start as
    // contents[0].
    c.resize(256 * 1024);
    for (char& b : c) b = static_cast<char>(rng());
  }
  for (const std::string& f : files) WriteWholeFile(f, contents[0]);

  std::uniform_int_distribution<int> delayUs(0, 20000);
  int cut = 0;
  for (int round = 0; round < 100; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child writes contents[1], then [0], and on in turns across the three files; on any error
    // it leaves by _exit(1), which the parent takes as a failure.
    if (child == 0) {  // no gtest in here: write until killed
      try {
        for (size_t n = 1;; ++n)
          for (const std::string& f : files) WriteWholeFile(f, contents[n % 2]);
      } catch (...) {
      }
      _exit(1);
    }
    // The kill lands between 0 and 20 ms after the fork.
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped on its own in round " << round;
    for (const std::string& f : files) {
      // The host name is the part after the last backslash, under save.
      std::string host = d + "/save/" + f.substr(f.rfind('\\') + 1);
      ASSERT_TRUE(fs::exists(host)) << host << " missing after round " << round;
      std::string now = TempDrives::ReadHostFile(host);
      // Exactly one of the two contents must be there; anything else means a write was seen half
      // done.
      ASSERT_TRUE(now == contents[0] || now == contents[1]) << host << " torn in round " << round;
    }
    // A leftover temporary means the kill landed mid-write; those rounds are counted and recorded
    // as a test property.
    if (CountTemporaries(d + "/save") > 0) ++cut;
  }
  RecordProperty("kills_mid_write", cut);
  EXPECT_GT(cut, 0);  // some kills did land in the middle of a write

  // The leftovers carry pids of killed children, so this first write in the parent clears them
  // all.
  WriteWholeFile(files[0], contents[1]);
  EXPECT_EQ(CountTemporaries(d + "/save"), 0);
}

}  // namespace
}  // namespace stickwell
