// Reading a Mame.db of 3,000 games into the add-system dialog's tree and list (the target is
// under half a second), and sorting the list by a column.
#include <benchmark/benchmark.h>

#include <string>

#include "common/files.h"
#include "core/mame_db.h"
#include "temp_drives.h"

using namespace stickwell;

namespace {

class NoBoxes : public MessageBoxes {
 public:
  MsgAnswer Show(MsgKind, const std::string&, MsgButtons) override { return MsgAnswer::Ok; }
};

class NoProgress : public MameDbProgress {
 public:
  void Advance(std::int64_t, std::int64_t, const std::vector<std::string>&) override {}
};

// 3,000 games of 300 drivers, as a build writes them.
std::string Database() {
  std::string db =
      "<?xml version=\"1.0\"?>\n<mame build=\"0.251\" debug=\"no\" mameconfig=\"10\">\n";
  for (int g = 0; g < 3000; ++g) {
    std::string n = std::to_string(g);
    db += "\t<machine name=\"game" + n + "\" sourcefile=\"drv" + std::to_string(g * 7 % 300) +
          "\" cloneof=\"game0\" romof=\"game0\">\n\t\t<description>Game " + n + " (World, set " +
          std::to_string(g % 4) +
          ")</description>\n\t\t<input players=\"2\" "
          "coins=\"2\" buttons=\"" +
          std::to_string(g % 7) +
          "\">\n\t\t\t<control type=\"joy\" "
          "player=\"1\" buttons=\"" +
          std::to_string(g % 7) + "\" ways=\"8\" />\n\t\t\t<bits>\n";
    for (int b = 1; b <= g % 7; ++b)
      db += "\t\t\t\t<P1_BUTTON" + std::to_string(b) + " tag=\":IN1\" bit=\"" +
            std::to_string(1 << b) + "\" defvalue=\"" + std::to_string(1 << b) + "\" />\n";
    db += "\t\t\t</bits>\n\t\t</input>\n\t</machine>\n";
  }
  return db + "</mame>\n";
}

void BM_LoadMameDb3000(benchmark::State& state) {
  testing::TempDrives drives;
  drives.MapDrive('c');
  WriteWholeFile("C:\\Mame.db", Database());
  NoBoxes boxes;
  NoProgress progress;
  for (auto _ : state) {
    MameDb db;
    bool ok = LoadMameDb("C:\\Mame.db", db, boxes, progress);
    if (!ok || db.games.size() != 3000) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(db);
  }
}
BENCHMARK(BM_LoadMameDb3000)->Unit(benchmark::kMillisecond);

void BM_DialogLoadAndSort3000(benchmark::State& state) {
  testing::TempDrives drives;
  drives.MapDrive('c');
  WriteWholeFile("C:\\Mame.db", Database());
  NoBoxes boxes;
  MameDbFiles files{"C:\\MameDB.xml", "C:\\Mame.db", "C:\\bitlist.xml", "C:\\roms"};
  for (auto _ : state) {
    AddSystemMame dialog(files, boxes);
    dialog.LoadTick();
    dialog.ColumnClicked(GameColumn::Game);
    dialog.ColumnClicked(GameColumn::Buttons);
    if (dialog.rows().size() != 3000) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_DialogLoadAndSort3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
