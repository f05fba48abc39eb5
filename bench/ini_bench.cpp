// INI engine on a Settings.ini-sized file: single-key writes and cached reads.
#include <benchmark/benchmark.h>

#include <string>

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

void BM_Write1000Keys(benchmark::State& state) {
  testing::TempDrives drives;
  std::string d = drives.MapDrive('d');
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDrives::WriteHostFile(d + "/Settings.ini", BigSettings());
    ClearIniCache();
    IniFile ini("D:\\Settings.ini");
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i)
      ini.WriteString("Section " + std::to_string(i % 100), "Key_" + std::to_string(i % 19),
                      std::to_string(i));
  }
}
BENCHMARK(BM_Write1000Keys)->Unit(benchmark::kMillisecond)->Iterations(3);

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

}  // namespace

BENCHMARK_MAIN();
