// Reading a Mame.db of 3,000 games into the add-system dialog's tree and list, against its
// floor in the same run: the same file read and parsed by pugixml, and each text the list shows
// taken into the program's code page, nothing else. Paired round by round (each round times
// both, in turns, after one round to warm up), on the process's CPU time, which the other
// programs of a busy machine do not inflate; the wall time is shown beside it.
// The load (the floor's work, plus the drivers counted and sorted) must stay within 2x its
// floor in every round, and the dialog's load and two sorts of its list within 3x.
//   build/bin/mame_db_bench [ROUNDS]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "core/mame_add_system.h"
#include "core/mame_db.h"
#include "paired.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"
#include "unseen_progress.h"

using namespace stickwell;

namespace {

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

struct Times {
  double cpu = 0, wall = 0;
};

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The time of n runs of work.
Times Time(int n, const std::function<void()>& work) {
  double cpu = CpuSeconds();
  auto wall = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) work();
  return {CpuSeconds() - cpu,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count()};
}

struct Spread {
  double min, median, max;
};

Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// Rounds of (floor, work) in turns; true when every round's CPU ratio is within target.
bool Compare(const char* what, int rounds, int n, double target, const std::function<void()>& floor,
             const std::function<void()>& work) {
  std::vector<double> cpu, wall;
  double floorMs = 0, workMs = 0, workWallMs = 0;
  // A round to warm up, not counted.
  Time(n, floor);
  Time(n, work);
  for (int r = 0; r < rounds; ++r) {
    Times f, w;
    if (r % 2 == 0) {
      f = Time(n, floor);
      w = Time(n, work);
    } else {
      w = Time(n, work);
      f = Time(n, floor);
    }
    cpu.push_back(w.cpu / f.cpu);
    wall.push_back(w.wall / f.wall);
    floorMs += f.cpu * 1000 / n / rounds;
    workMs += w.cpu * 1000 / n / rounds;
    workWallMs += w.wall * 1000 / n / rounds;
  }
  Spread c = SpreadOf(cpu), w = SpreadOf(wall);
  bool met = c.max <= target;
  std::printf("%s: %.2f ms against a floor of %.2f ms (CPU, mean of %d runs x %d rounds)\n", what,
              workMs, floorMs, n, rounds);
  std::printf(
      "  ratio to the floor, CPU:  min %.2f  median %.2f  max %.2f  (target <= %.1f in "
      "every round): %s\n",
      c.min, c.median, c.max, target, met ? "met" : "MISSED");
  std::printf("  ratio to the floor, wall: min %.2f  median %.2f  max %.2f\n", w.min, w.median,
              w.max);
  char targetText[64];
  std::snprintf(targetText, sizeof targetText, "%.1f cpu, every round", target);
  bench::PrintRow(what, "parse of the same file", targetText, bench::Ratios{wall, cpu}, workWallMs);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  testing::TempDrives drives;
  drives.MapDrive('c');
  WriteWholeFile("C:\\Mame.db", Database());
  testing::ScriptedMessageBoxes boxes;
  testing::UnseenDbProgress progress;
  // The floor: the file read and parsed, the same bytes through the same file layer, and the
  // texts of each game converted.
  auto parse = [] {
    std::string text = ReadWholeFile("C:\\Mame.db");
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) std::abort();
    std::vector<std::string> texts;
    texts.reserve(3000 * 16);
    for (pugi::xml_node g : doc.document_element().children()) {
      pugi::xml_node input = g.child("input"), control = input.child("control");
      for (const char* t : {g.attribute("name").value(), g.child("description").text().get(),
                            g.attribute("sourcefile").value(), input.attribute("buttons").value(),
                            input.attribute("players").value(), control.attribute("type").value(),
                            control.attribute("ways").value()})
        texts.push_back(Utf8ToCp1252(t));
      for (pugi::xml_node b : input.child("bits").children()) {
        texts.push_back(Utf8ToCp1252(b.name()));
        texts.push_back(Utf8ToCp1252(b.attribute("bit").value()));
      }
    }
  };
  bool met = Compare("LoadMameDb, 3,000 games", rounds, 10, 2.0, parse, [&] {
    MameDb db;
    if (!LoadMameDb("C:\\Mame.db", db, boxes, progress) || db.games.size() != 3000) std::abort();
  });
  MameDbFiles files{"C:\\MameDB.xml", "C:\\Mame.db", "C:\\bitlist.xml", "C:\\roms"};
  met &= Compare("The dialog's load, then sorted by two columns", rounds, 10, 3.0, parse, [&] {
    AddSystemMame dialog(files, boxes);
    dialog.LoadTick();
    dialog.ColumnClicked(GameColumn::Game);
    dialog.ColumnClicked(GameColumn::Buttons);
    if (dialog.rows().size() != 3000) std::abort();
  });
  return met ? 0 : 1;
}
