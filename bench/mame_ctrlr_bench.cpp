// The MAME tab's load and save of one system in a controller file of 200 systems, against a
// bare pugixml load and save of the same file.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <sstream>

#include "common/files.h"
#include "core/mame_tab.h"
#include "core/mame_tokens.h"
#include "tab_fixture.h"

using namespace stickwell;

namespace {

// The controller file sits in the sample box copied to drive D.
const char kCtrlr[] = "D:\\DEVUDED\\Emulators\\MAME\\ctrlr\\Stickwell.cfg";

// 200 systems of 60 ports each, the default one among them.
std::string BigControllerFile() {
  std::string s = "<?xml version=\"1.0\"?>\n<mameconfig version=\"10\">\n";
  for (int i = 0; i < 200; ++i) {
    // Every system except number 100 is named after a driver, for example drv7.cpp.
    s += std::string("\t<system name=\"") + (i == 100 ? "default" : "drv" + std::to_string(i)) +
         ".cpp\">\n\t\t<input>\n";
    // System 100 is first built as default.cpp; its 11 characters are then replaced, so its name
    // is plain default.
    if (i == 100) s.replace(s.rfind("default.cpp"), 11, "default");
    // p / 15 + 1 gives players 1 to 4, and p % 15 + 1 gives buttons 1 to 15: p = 17 becomes
    // P2_BUTTON3 with JOYCODE_1_BUTTON18.
    for (int p = 0; p < 60; ++p)
      s += "\t\t\t<port type=\"P" + std::to_string(p / 15 + 1) + "_BUTTON" +
           std::to_string(p % 15 + 1) + "\">\n\t\t\t\t<newseq type=\"standard\">JOYCODE_1_BUTTON" +
           std::to_string(p + 1) + "</newseq>\n\t\t\t</port>\n";
    s += "\t\t</input>\n\t</system>\n";
  }
  return s + "</mameconfig>\n";
}

struct Box : testing::TabDrives, testing::TabParts {
  // The large controller file is written after the program is installed and loaded, replacing the
  // file of the same path.
  Box() {
    drives_.CopySampleBox('d');
    LoadProgram(drives_.InstallProgram(
        'c', "S", "[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\nnbPlayers=2\r\n"));
    WriteWholeFile(kCtrlr, BigControllerFile());
  }
  TargetProfile mameIni{"C:\\S\\StickwellSettings\\Mame.ini"};
  TargetProfile mamePerso{"C:\\S\\StickwellSettings\\MamePerso.ini"};
  // tokens is built from tables_, layouts_ and boxes_ of the TabParts base, which exist by then
  // because base classes are built before members.
  MameTokens tokens{tables_.mameKeys, layouts_, boxes_};
};

void BM_MameLoadAndSaveOneSystem(benchmark::State& state) {
  Box box;
  MameTab tab(box.ctx_, box.mameIni, box.mamePerso, box.tokens);
  tab.FillSystemList();
  for (auto _ : state) {
    tab.LoadMameSystem(0);
    // When the save fails, the text of the first message box shown, if there is one, is reported.
    if (!tab.SaveMameBindings(true))
      state.SkipWithError(box.boxes_.shown.empty() ? "save failed"
                                                   : box.boxes_.shown[0].text.c_str());
  }
}
BENCHMARK(BM_MameLoadAndSaveOneSystem)->Unit(benchmark::kMillisecond);

void BM_BarePugixmlLoadAndSave(benchmark::State& state) {
  Box box;
  // Each iteration reads, parses and writes back the same file with a tab indent and checks no
  // result, giving the bare cost of the load and save.
  for (auto _ : state) {
    pugi::xml_document doc;
    std::string bytes = ReadWholeFile(kCtrlr);
    doc.load_buffer(bytes.data(), bytes.size());
    std::ostringstream out;
    doc.save(out, "\t");
    WriteWholeFile(kCtrlr, out.str());
  }
}
BENCHMARK(BM_BarePugixmlLoadAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
