// Runs the real MAME on a controller file: headless, bounded in time, in a temporary folder of
// its own (home, cfg, nvram and every other output there), so nothing of the user's MAME is
// read or changed. A short Lua script reports what MAME made of the file.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace stickwell::testing {

struct MameRun {
  bool started = false;   // the binary could be started
  bool timedOut = false;  // killed at the time limit
  int exitStatus = -1;    // exit code, or 128 + the signal that ended it
  // MAME loaded the machine and the file, ran the report to its end and exited with 0.
  bool completed = false;
  std::string output;  // everything MAME printed, standard error included
  // Tokens MAME refused while reading the file ("Dropping invalid input token ...").
  std::vector<std::string> dropped;
  // Input type ("P1_BUTTON1", "UI_CONFIGURE") -> its standard sequence as MAME holds it once
  // the file is applied, in MAME's own tokens.
  std::map<std::string, std::string> sequences;
  // Key tokens of the keyboards MAME found ("KEYCODE_A", ...). MAME keeps its own default for
  // a sequence whose every key is missing here, so only these read back as written.
  std::set<std::string> keyboardItems;
  // For a run on a cfg folder: "<port tag> <input type> <mask>" of each input field of the
  // machine -> its standard sequence once the game's cfg file is applied.
  std::map<std::string, std::string> fields;
  // What MAME said of a cfg file it could not take ("Error parsing XML configuration file ...",
  // "... has unsupported version ...").
  std::vector<std::string> refusedFiles;
  // For a run on a box: each input field of the machine with its active standard sequence.
  struct Field {
    std::string tag, type, mask, defvalue, sequence;
  };
  std::vector<Field> inputs;
};

// The mame binary: $STICKWELL_MAME, else "mame" on PATH, else /usr/games/mame (where Debian
// puts it); empty when there is none.
std::string FindMame();

// Runs MAME on the machine "pong" (it needs no ROM) with cfgText as its controller file; MAME
// is killed after timeoutSeconds.
MameRun RunMameWithController(const std::string& cfgText, int timeoutSeconds = 60);

// Runs MAME on a machine that needs no ROM (headless, as above) with cfgFiles (file name ->
// text) in its cfg folder, and reports the machine's input fields.
MameRun RunMameWithCfgFolder(const std::string& machine,
                             const std::map<std::string, std::string>& cfgFiles,
                             int timeoutSeconds = 60);

// How RunMameOnBox runs its machine.
struct BoxRun {
  // mame.ini's folder (-inipath): relative to the MAME folder, or a host path.
  std::string iniFolder = "ini";
  // Blank ROM files of the machine (the names and sizes MAME lists), given with -rompath as the
  // box's rompath is a Windows path; off for a machine that needs no ROM.
  bool blankRoms = false;
  // Input type -> tokens: the fields of those types are set first and MAME exits normally,
  // writing the game's cfg file as it does when a player changed them in its menu.
  std::map<std::string, std::string> bind;
  int secondsToRun = 5;
  int timeoutSeconds = 60;
};

// Runs MAME on a machine the way the box starts it: from the box's MAME folder (mameDir, a host
// path), reading the box's own mame.ini, so that mame.ini alone says which controller file MAME
// loads; headless and bounded in time. Reports every input field (inputs) with its active
// standard sequence, the standard sequence of every input type and the keys MAME has.
MameRun RunMameOnBox(const std::string& mameDir, const std::string& machine,
                     const BoxRun& options = {});

// MAME's listing (-listxml) of the machines, empty when MAME could not give it.
std::string MameListing(const std::vector<std::string>& machines);

// A controller file in MAME's format: one port of the "default" system per (input type,
// token) pair, each with that token as its standard sequence.
std::string MameControllerFile(const std::vector<std::pair<std::string, std::string>>& ports);

}  // namespace stickwell::testing
