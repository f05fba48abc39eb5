// INI engine on a Settings.ini-sized file: single-key writes and cached reads; a save of 35
// keys to the sample box's Settings.ini as 35 single writes and as one committed update.
#include <benchmark/benchmark.h>

#include <string>
#include <type_traits>

#include "common/ini_file.h"
#include "temp_drives.h"

using namespace stickwell;

namespace {

std::string BigSettings() {
  std::string s;
  for (int sec = 0; sec < 100; ++sec) {
    s += "[Section " + std::to_string(sec) + "]\r\n";
    for (int k = 0; k < 19; ++k)
      s += "Key_" + std::to_string(k) + "=value " + std::to_string(k) + "\r\n";
  }
  return s;  // 2,000 lines
}

// Each iteration restores the 2,000-line file and clears the INI cache while timing is paused, so
// every timed run starts from the same bytes with nothing cached. Because 100 and 19 share no
// factor, the pairs repeat only every 1,900 writes, so all 1,000 writes hit different existing
// keys: for example i = 119 gives Section 19, Key_5.
void BM_Write1000Keys(benchmark::State& state) {
  testing::TempDrives drives;
  std::string d = drives.MapDrive('d');
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDrives::WriteHostFile(d + "/Settings.ini", BigSettings());
    ClearIniCache();
    // The host file written above is opened through the drive letter that MapDrive('d') set up.
    IniFile ini("D:\\Settings.ini");
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i)
      ini.WriteString("Section " + std::to_string(i % 100), "Key_" + std::to_string(i % 19),
                      std::to_string(i));
  }
}
BENCHMARK(BM_Write1000Keys)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file is written once and the cache is never cleared, so after the first reads the loop
// measures cached lookups.
void BM_Read10000Keys(benchmark::State& state) {
  testing::TempDrives drives;
  std::string d = drives.MapDrive('d');
  testing::TempDrives::WriteHostFile(d + "/Settings.ini", BigSettings());
  IniFile ini("D:\\Settings.ini");
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i)
      benchmark::DoNotOptimize(ini.ReadString("Section " + std::to_string(i % 100),
                                              "Key_" + std::to_string(i % 19), ""));
  }
}
BENCHMARK(BM_Read10000Keys)->Unit(benchmark::kMillisecond)->Iterations(5);

// A HyperSpin save: the players' control keys and the start-up entries.
template <typename Writer>
void Save35Keys(Writer& ini, int round) {
  for (int i = 0; i < 35; ++i)
    ini.WriteInteger("P" + std::to_string(i % 3 + 1) + " Controls", "Key" + std::to_string(i),
                     round * 100 + i);
}

template <typename Writer>
void BM_Save35Keys(benchmark::State& state) {
  testing::TempDrives drives;
  std::string d = drives.MapDrive('d');
  const std::string sample = testing::TempDrives::ReadHostFile(
      testing::SourceDir() + "/examples/box/DEVUDED/Settings/Settings.ini");
  int round = 0;
  // Restoring the sample and clearing the cache is untimed, but building the writer is timed, so
  // opening the file counts.
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDrives::WriteHostFile(d + "/Settings.ini", sample);
    ClearIniCache();
    state.ResumeTiming();
    Writer ini("D:\\Settings.ini");
    Save35Keys(ini, ++round);
    // Only the IniUpdate variant has a commit step; the IniFile variant writes with each call.
    if constexpr (std::is_same_v<Writer, IniUpdate>) ini.Commit();
  }
}
BENCHMARK(BM_Save35Keys<IniFile>)
    ->Name("BM_Save35Keys/35_IniFile_writes")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save35Keys<IniUpdate>)
    ->Name("BM_Save35Keys/one_IniUpdate_commit")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
