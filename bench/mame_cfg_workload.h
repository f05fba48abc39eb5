// Workloads of the MAME cfg folder benchmarks, made on a host folder: cfg files as MAME 0.251
// writes them (byte order mark, four-space indent, sequences on lines of their own), a Mame.db
// as a build writes it and a roms folder. Everything is deterministic: the same arguments give
// the same bytes.
#pragma once

#include <string>

namespace stickwell::bench {

// A cfg file MAME could have written for a game: `ports` fire-button ports of player 1 (with a
// tag, mask and default value), a SERVICE1 port, coin counters and a view; about 1.5 KB with
// four ports.
std::string MameWrittenCfg(const std::string& game, int ports);

// The layout workload: Mame.db at dbPath with `matching` three-button, two-player games
// (game0 ... ) among as many games of other button counts, and in cfgDir a file for every
// second matching game (the others have none yet).
void MakeLayoutWorkload(const std::string& dbPath, const std::string& cfgDir, int matching);

// The clean-up workload: `files` cfg files in cfgDir, of which `notOwned` are of games without a
// rom (spread through the folder, not bunched at its end), and in romsDir one rom file for each
// owned game.
void MakeCleanupWorkload(const std::string& cfgDir, const std::string& romsDir, int files,
                         int notOwned);

}  // namespace stickwell::bench
