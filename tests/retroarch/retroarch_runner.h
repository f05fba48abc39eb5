// Runs the real RetroArch on a configuration file: on a private Xvfb, bounded in time, with a
// temporary home of its own, so nothing of the user's RetroArch is read or changed. RetroArch
// opens its menu for a few frames, quits and saves the file back; a bind it could not read
// comes back "nul".
#pragma once

#include <map>
#include <string>
#include <vector>

namespace stickwell::testing {

struct RetroArchRun {
  std::string skipped;    // why it could not run at all (no retroarch, no Xvfb); empty otherwise
  bool timedOut = false;  // killed at the time limit
  int exitStatus = -1;    // exit code, or 128 + the signal that ended it
  // RetroArch exited with 0 and saved the file back.
  bool completed = false;
  std::string output;  // everything RetroArch printed, standard error included
  std::string saved;   // the file as RetroArch saved it
  // Its key = "value" lines, value as written (quotes included), first line of a key winning
  // as it does in RetroArch.
  std::map<std::string, std::string> values;
};

// The retroarch binary: $STICKWELL_RETROARCH, else "retroarch" on PATH, else /usr/bin/retroarch
// (where Debian puts it); empty when there is none.
std::string FindRetroArch();

// Runs RetroArch on a copy of configText in which the video and audio drivers, the joypad
// driver and config_save_on_exit are set for a headless run (every other line as given), and
// reads back what it saved. RetroArch is killed after timeoutSeconds.
RetroArchRun RunRetroArchOnConfig(const std::string& configText, int timeoutSeconds = 60);

// The key = "value" lines of a configuration file (first of a key wins); LF or CRLF.
std::map<std::string, std::string> RetroArchConfigValues(const std::string& text);

// The binds of ourText that RetroArch saved otherwise, as "key: ours -> saved". A bind is a key
// that has both its _btn and _axis companions in ourText; the key and every companion count.
// How many binds were compared goes to compared.
std::vector<std::string> RetroArchBindMismatches(const std::string& ourText,
                                                 const RetroArchRun& run, int* compared = nullptr);

}  // namespace stickwell::testing
