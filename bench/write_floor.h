// The floor of a job that changes files of a box: the same end state reached with plain system
// calls and the same guarantees (each original first kept in the backup folder, every file
// replaced through a temporary file and a rename, one flush at the end), and nothing else.
// A plan is read from the folders before and after the job; each run starts from the "before"
// state, as the job's did.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace stickwell::bench {

// Where a bench's resets put the files of the last run instead of deleting them; emptied when
// it goes. On a file system without a journal (ext4 so mounted) a new file skips, one by one,
// every inode freed in the last minute or more, so thousands of files deleted just before a
// timed part would make it pay for the reset, and more the later it runs: a real box was not
// just deleted and copied again. What a job frees itself is still its own cost.
class Graveyard {
 public:
  // In dir, emptied when it goes; or, when STICKWELL_BENCH_GRAVEYARD names a folder on the same
  // file system (scripts/bench.sh does), in a folder of its own there, left for the script to
  // empty once every benchmark has run: the thousands of deletions at the end of one would
  // otherwise slow the next (for minutes: a dirty inode table keeps them recent for longer).
  explicit Graveyard(std::string dir);
  ~Graveyard();
  Graveyard(const Graveyard&) = delete;
  Graveyard& operator=(const Graveyard&) = delete;
  // Moves a file or folder there, if it exists.
  void Bury(const std::string& path);
  // With a shared folder, moves there what a fixture's folder holds before the fixture deletes
  // it; without, the fixture's own deletion does.
  void BuryContents(const std::string& dir);

 private:
  std::string dir_;
  bool shared_ = false;
  int n_ = 0;
};

// Every file under a host folder, by path relative to it, with its bytes.
using Tree = std::map<std::string, std::string>;
Tree ReadTree(const std::string& root);

struct WriteFloor {
  // The backups: a file of the box that was deleted moves there, the others are copied there,
  // or, when link is set, a file that is replaced is linked there (its old content keeps a
  // name of its own as the new one takes its place, as a backup by link does).
  struct Backup {
    std::string original, copy;  // host paths
    bool moved = false;
    bool replaced = false;
  };
  std::vector<Backup> backups;
  // Files written: host path -> final bytes.
  std::map<std::string, std::string> writes;
  bool link = false;

  // The plan of a job over box (with its backups under backupDir mirroring boxDir): before and
  // after are the box's trees, backup the backup folder's tree after the job.
  static WriteFloor Of(const std::string& box, const Tree& before, const Tree& after,
                       const std::string& backupDir, const Tree& backup);
  // Adds the writes of another folder (no backups there, as for the program's own files).
  void AddWrites(const std::string& root, const Tree& before, const Tree& after);
  // Does it; answers the seconds it took.
  double Run() const;
  // Reads each of these files whole (host paths), as a job must before it writes: with Run, the
  // floor of a job that also reads its inputs.
  static void ReadAll(const std::vector<std::string>& files);
  // Reads each file whole and parses it as any program must that edits it: an XML file into a
  // pugixml document, any other text into its lines cut at their first "=". With Run, the floor
  // of a job that reads and parses its inputs, then writes; what it does beyond that is its
  // own building and bookkeeping.
  static void ParseAll(const std::vector<std::string>& files);
};

}  // namespace stickwell::bench
