// What every fuzz target shares: a private drive D: for the files it writes, and a check that
// stops the run with the input's failure.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace stickwell::fuzz {

// Maps drive D: to a fresh folder (in memory when /dev/shm is there, so the engine's syncs
// cost nothing) for the life of the process; answers the folder's host path.
const std::string& DriveD();

// Writes bytes to a host file, replacing it.
void PutHostFile(const std::string& hostPath, const std::string& bytes);
std::string GetHostFile(const std::string& hostPath);

[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

}  // namespace stickwell::fuzz

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::stickwell::fuzz::Fail(__FILE__, __LINE__, #cond))
