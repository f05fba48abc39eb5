// Building Mame.db from a full MAME listing, against reading the same file as XML: the
// `mamedb` tool (the program's own build, without a window) against `xmllint --noout --stream`,
// paired round by round (each round runs both, in turns), with `cat` and `true` for reference.
// Each run is a whole process; its CPU time (user and system) is the measure, which the other
// programs of a busy machine do not inflate, its wall time is shown beside it, and its peak
// memory is its own.
//
// The listings: one from our own generator (deterministic, shaped like MAME's: document type
// declaration, devices, BIOS sets, clones, inputs with controls, a folder in every sourcefile)
// with a bit list of its drivers, and, when MAME is installed, the real one (`mame -listxml`,
// made once, niced, and kept in the temporary folder) with the shipped bitlist.xml; a box
// owning 3,000 games. On the real listing the build must take at most 0.07x xmllint's CPU time
// in every round and stay within 16 MB; the synthetic one (every machine a game with many roms)
// is shown for comparison across machines.
//   build/bin/mame_listing_bench [--rounds N] [--listing REAL_LISTING] [--keep DIR]
// --keep leaves the boxes and Mame.db files in DIR.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kOwnedGames = 3000;
constexpr double kMaxRatio = 0.07;
constexpr double kMaxPeakMb = 16;

// A small deterministic generator (the same listing on every machine and run).
class Random {
 public:
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  std::string Hex(int digits) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < digits; ++i) s += kDigits[Next() & 15];
    return s;
  }

 private:
  std::uint64_t state_ = 0x5EEDu;
};

const char kDoctype[] = R"dtd(<?xml version="1.0"?>
<!DOCTYPE mame [
<!ELEMENT mame (machine+)>
	<!ATTLIST mame build CDATA #IMPLIED>
	<!ATTLIST mame debug (yes|no) "no">
	<!ATTLIST mame mameconfig CDATA #REQUIRED>
	<!ELEMENT machine (description, year?, manufacturer?, biosset*, rom*, disk*, device_ref*, sample*, chip*, display*, sound?, input?, dipswitch*, configuration*, port*, adjuster*, driver?, feature*, device*, slot*, softwarelist*, ramoption*)>
		<!ATTLIST machine name CDATA #REQUIRED>
		<!ATTLIST machine sourcefile CDATA #IMPLIED>
		<!ATTLIST machine isbios (yes|no) "no">
		<!ATTLIST machine isdevice (yes|no) "no">
		<!ATTLIST machine runnable (yes|no) "yes">
		<!ATTLIST machine cloneof CDATA #IMPLIED>
		<!ATTLIST machine romof CDATA #IMPLIED>
		<!ELEMENT description (#PCDATA)>
		<!ELEMENT year (#PCDATA)>
		<!ELEMENT manufacturer (#PCDATA)>
		<!ELEMENT biosset EMPTY>
			<!ATTLIST biosset name CDATA #REQUIRED>
			<!ATTLIST biosset description CDATA #REQUIRED>
		<!ELEMENT rom EMPTY>
			<!ATTLIST rom name CDATA #REQUIRED>
			<!ATTLIST rom size CDATA #REQUIRED>
			<!ATTLIST rom crc CDATA #IMPLIED>
			<!ATTLIST rom sha1 CDATA #IMPLIED>
			<!ATTLIST rom region CDATA #IMPLIED>
			<!ATTLIST rom offset CDATA #IMPLIED>
		<!ELEMENT device_ref EMPTY>
			<!ATTLIST device_ref name CDATA #REQUIRED>
		<!ELEMENT chip EMPTY>
			<!ATTLIST chip name CDATA #REQUIRED>
			<!ATTLIST chip tag CDATA #IMPLIED>
			<!ATTLIST chip type (cpu|audio) #REQUIRED>
			<!ATTLIST chip clock CDATA #IMPLIED>
		<!ELEMENT display EMPTY>
			<!ATTLIST display tag CDATA #IMPLIED>
			<!ATTLIST display type (raster|vector|lcd|svg|unknown) #REQUIRED>
			<!ATTLIST display rotate (0|90|180|270) #IMPLIED>
			<!ATTLIST display refresh CDATA #REQUIRED>
		<!ELEMENT sound EMPTY>
			<!ATTLIST sound channels CDATA #REQUIRED>
		<!ELEMENT input (control*)>
			<!ATTLIST input service (yes|no) "no">
			<!ATTLIST input players CDATA #REQUIRED>
			<!ATTLIST input coins CDATA #IMPLIED>
			<!ELEMENT control EMPTY>
				<!ATTLIST control type CDATA #REQUIRED>
				<!ATTLIST control player CDATA #IMPLIED>
				<!ATTLIST control buttons CDATA #IMPLIED>
				<!ATTLIST control ways CDATA #IMPLIED>
		<!ELEMENT dipswitch (diplocation*, dipvalue*)>
			<!ATTLIST dipswitch name CDATA #REQUIRED>
			<!ATTLIST dipswitch tag CDATA #REQUIRED>
			<!ATTLIST dipswitch mask CDATA #REQUIRED>
			<!ELEMENT diplocation EMPTY>
				<!ATTLIST diplocation name CDATA #REQUIRED>
				<!ATTLIST diplocation number CDATA #REQUIRED>
			<!ELEMENT dipvalue EMPTY>
				<!ATTLIST dipvalue name CDATA #REQUIRED>
				<!ATTLIST dipvalue value CDATA #REQUIRED>
				<!ATTLIST dipvalue default (yes|no) "no">
		<!ELEMENT port (analog*)>
			<!ATTLIST port tag CDATA #REQUIRED>
		<!ELEMENT driver EMPTY>
			<!ATTLIST driver status (good|imperfect|preliminary) #REQUIRED>
			<!ATTLIST driver emulation (good|imperfect|preliminary) #REQUIRED>
			<!ATTLIST driver savestate (supported|unsupported) #REQUIRED>
]>

)dtd";

struct Listing {
  std::vector<std::string> games;    // runnable machines that are no BIOS, in listing order
  std::vector<std::string> drivers;  // their drivers
  std::int64_t bytes = 0;
  int machines = 0;
};

// Some 45,000 machines in some 270 MB, as the MAME Debian ships lists them.
Listing Generate(const fs::path& path) {
  Random r;
  Listing l;
  std::ofstream out(path, std::ios::binary);
  std::string m;
  out << kDoctype << "<mame build=\"0.251 (synthetic)\" debug=\"no\" mameconfig=\"10\">\n";
  const char* kCpus[] = {"z80", "m68000", "i8080", "m6502", "m6809", "sh2", "arm7", "v60"};
  std::vector<std::string> devices;
  for (int d = 0; d < 5800; ++d) {
    std::string name = "dev" + std::to_string(d) + "_" + r.Hex(4);
    devices.push_back(name);
    m = "\t<machine name=\"" + name + "\" sourcefile=\"src/devices/cpu/" + kCpus[d % 8] + "/" +
        kCpus[d % 8] + ".cpp\" isdevice=\"yes\" runnable=\"no\">\n\t\t<description>Device " + name +
        "</description>\n";
    if (d % 5 == 0)
      m += "\t\t<rom name=\"" + name + ".bin\" size=\"4096\" crc=\"" + r.Hex(8) + "\" sha1=\"" +
           r.Hex(40) + "\" region=\"" + name + "\" offset=\"0\"/>\n";
    m += "\t</machine>\n";
    out << m;
    ++l.machines;
  }
  std::string parent, bios;
  for (int g = 0; g < 39400; ++g) {
    std::string folder = "f" + std::to_string(g % 97);
    std::string driver = "drv" + std::to_string((g / 13) % 3100);
    std::string name = "game" + std::to_string(g) + r.Hex(2);
    bool isBios = g % 550 == 0;
    bool clone = !isBios && g % 4 != 0 && !parent.empty();
    m = "\t<machine name=\"" + name + "\" sourcefile=\"" + folder + "/" + driver + ".cpp\"";
    if (isBios) m += " isbios=\"yes\"";
    if (clone) m += " cloneof=\"" + parent + "\" romof=\"" + parent + "\"";
    if (!isBios && !clone && !bios.empty() && g % 7 == 0) m += " romof=\"" + bios + "\"";
    m += ">\n\t\t<description>Game " + std::to_string(g) + " &amp; sons (set " +
         std::to_string(g % 5) + ")</description>\n\t\t<year>19" + std::to_string(70 + g % 30) +
         "</year>\n\t\t<manufacturer>Maker " + std::to_string(g % 211) + "</manufacturer>\n";
    if (isBios)
      for (int b = 0; b < 12; ++b)
        m += "\t\t<biosset name=\"bios" + std::to_string(b) + "\" description=\"Bios " +
             std::to_string(b) + "\"/>\n";
    int roms = 10 + r.Below(36);
    for (int k = 0; k < roms; ++k)
      m += "\t\t<rom name=\"" + name + "." + std::to_string(k) + "\" size=\"" +
           std::to_string(1024 << (k % 10)) + "\" crc=\"" + r.Hex(8) + "\" sha1=\"" + r.Hex(40) +
           "\" region=\"maincpu\" offset=\"" + std::to_string(k * 1024) + "\"/>\n";
    for (int k = 0; k < 4 + r.Below(10); ++k)
      m += "\t\t<device_ref name=\"" + devices[static_cast<size_t>(r.Below(5800))] + "\"/>\n";
    m += "\t\t<chip type=\"cpu\" tag=\"maincpu\" name=\"Zilog Z80\" clock=\"3072000\"/>\n"
         "\t\t<display tag=\"screen\" type=\"raster\" rotate=\"90\" refresh=\"60.606061\"/>\n"
         "\t\t<sound channels=\"1\"/>\n";
    int players = 1 + r.Below(4), buttons = r.Below(7);
    m += "\t\t<input players=\"" + std::to_string(players) + "\" coins=\"2\">\n";
    for (int p = 1; p <= players; ++p) {
      m += "\t\t\t<control type=\"joy\" player=\"" + std::to_string(p) + "\"";
      if (buttons) m += " buttons=\"" + std::to_string(buttons) + "\"";
      m += " ways=\"" + std::string(g % 3 ? "8" : "4") + "\"/>\n";
    }
    m += "\t\t</input>\n";
    for (int k = 0; k < 4 + r.Below(8); ++k) {
      m += "\t\t<dipswitch name=\"Switch " + std::to_string(k) + "\" tag=\"DSW\" mask=\"" +
           std::to_string(1 << (k % 8)) + "\">\n\t\t\t<diplocation name=\"SW1\" number=\"" +
           std::to_string(k + 1) + "\"/>\n";
      for (int v = 0; v < 2 + r.Below(5); ++v)
        m += "\t\t\t<dipvalue name=\"Value " + std::to_string(v) + "\" value=\"" +
             std::to_string(v) + "\"" + (v ? "" : " default=\"yes\"") + "/>\n";
      m += "\t\t</dipswitch>\n";
    }
    m += "\t\t<port tag=\":IN0\">\n\t\t</port>\n\t\t<port tag=\":IN1\">\n\t\t</port>\n"
         "\t\t<driver status=\"good\" emulation=\"good\" savestate=\"supported\"/>\n"
         "\t</machine>\n";
    out << m;
    ++l.machines;
    if (isBios) {
      bios = name;
      continue;
    }
    if (!clone) parent = name;
    l.games.push_back(name);
    l.drivers.push_back(driver);
  }
  out << "</mame>\n";
  out.close();
  l.bytes = static_cast<std::int64_t>(fs::file_size(path));
  return l;
}

// The games of a real listing, with their drivers (the file name of sourcefile, without
// extension); a plain scan, only to choose the games the box owns.
Listing ScanRealListing(const fs::path& path) {
  Listing l;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find("<machine name=\"");
    if (at == std::string::npos) continue;
    ++l.machines;
    if (line.find("isdevice=\"yes\"") != std::string::npos ||
        line.find("isbios=\"yes\"") != std::string::npos ||
        line.find("runnable=\"no\"") != std::string::npos)
      continue;
    size_t n = at + 15, e = line.find('"', n);
    size_t s = line.find("sourcefile=\"");
    std::string source =
        s == std::string::npos ? "" : line.substr(s + 12, line.find('"', s + 12) - s - 12);
    source = source.substr(source.rfind('/') + 1);
    l.games.push_back(line.substr(n, e - n));
    l.drivers.push_back(source.substr(0, source.rfind('.')));
  }
  l.bytes = static_cast<std::int64_t>(fs::file_size(path));
  return l;
}

// A box owning kOwnedGames of the games (spread over the listing, in sub-folders), with the
// given bit list, or one covering their drivers.
void MakeBox(const Listing& l, const fs::path& dir, const fs::path& bitList) {
  fs::remove_all(dir / "roms");
  fs::remove(dir / "bitlist.xml");
  if (!bitList.empty()) fs::copy_file(bitList, dir / "bitlist.xml");
  size_t step = std::max<size_t>(1, l.games.size() / kOwnedGames);
  std::ofstream bits;
  if (bitList.empty()) {
    bits.open(dir / "bitlist.xml", std::ios::binary);
    bits << "<?xml version=\"1.0\"?>\n<root>\n";
  }
  for (size_t i = 0, n = 0; i < l.games.size() && n < kOwnedGames; i += step, ++n) {
    fs::path folder = dir / "roms" / ("set" + std::to_string(n % 30));
    fs::create_directories(folder);
    std::ofstream(folder / (l.games[i] + ".zip"));
    if (bitList.empty())
      bits << "\t<driver name=\"" << l.drivers[i] << "\">\n\t\t<game name=\"" << l.games[i]
           << "\" input=\"" << l.drivers[i] << "\"/>\n\t\t<input name=\"" << l.drivers[i]
           << "\">\n\t\t\t<P1_BUTTON1 bit=\"16\"/>\n\t\t\t<P1_BUTTON2 bit=\"32\"/>\n"
           << "\t\t</input>\n\t</driver>\n";
  }
  if (bitList.empty()) bits << "</root>\n";
}

struct Run {
  double seconds = 0;
  double cpu = 0;  // user and system
  double peakMb = 0;
  int status = -1;
};

// Runs a program with stdout to outFile and stderr dropped, from the process at hand.
Run Spawn(const std::vector<std::string>& args, const std::string& outFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Run run;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  auto secs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  run.cpu = secs(usage.ru_utime) + secs(usage.ru_stime);
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

std::string g_self;

// A child's peak counts the memory of the process that started it, up to its exec: each run
// is started from a fresh, small copy of this program (--measure), which reports it.
Run Measure(const std::vector<std::string>& args, const std::string& outFile = "/dev/null") {
  char report[] = "/tmp/stickwell-measure-XXXXXX";
  int fd = mkstemp(report);
  if (fd < 0) return {};
  close(fd);
  std::vector<std::string> all = {g_self, "--measure", report, outFile};
  all.insert(all.end(), args.begin(), args.end());
  Spawn(all, "/dev/null");
  Run run;
  std::ifstream in(report);
  in >> run.seconds >> run.cpu >> run.peakMb >> run.status;
  unlink(report);
  return run;
}

struct Spread {
  double min, median, max;
};

Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

int g_rounds = 5;

// gated: whether the targets hold for this listing (the real one); for the synthetic one the
// figures are shown only.
bool Compare(const char* what, const fs::path& listing, const Listing& l, const fs::path& dir,
             const std::string& mamedb, const fs::path& bitList, bool gated) {
  MakeBox(l, dir, bitList);
  std::printf("\n%s listing: %.1f MB, %d machines, %d owned games, %s\n", what,
              static_cast<double>(l.bytes) / 1e6, l.machines,
              std::min<int>(kOwnedGames, static_cast<int>(l.games.size())),
              bitList.empty() ? "a bit list of their drivers" : "the shipped bitlist.xml");
  const std::vector<std::string> lintArgs = {"xmllint", "--noout", "--stream", listing.string()};
  const std::vector<std::string> buildArgs = {mamedb, listing.string(), (dir / "roms").string(),
                                              (dir / "bitlist.xml").string(),
                                              (dir / "Mame.db").string()};
  Run floor = Measure({"true"});
  Run cat = Measure({"cat", listing.string()});
  std::printf("  %-6s %28s %28s %12s %12s\n", "round", "xmllint CPU / wall (s)",
              "mamedb CPU / wall (s)", "ratio CPU", "ratio wall");
  std::vector<double> cpu, wall, buildMs;
  double peak = 0;
  bool failed = false;
  for (int r = 0; r < g_rounds; ++r) {
    Run lint, build;
    if (r % 2 == 0) {
      lint = Measure(lintArgs);
      build = Measure(buildArgs);
    } else {
      build = Measure(buildArgs);
      lint = Measure(lintArgs);
    }
    failed |= lint.status != 0 || build.status != 0;
    peak = std::max(peak, build.peakMb);
    cpu.push_back(lint.cpu > 0 ? build.cpu / lint.cpu : 0);
    wall.push_back(lint.seconds > 0 ? build.seconds / lint.seconds : 0);
    buildMs.push_back(build.seconds * 1000);
    std::printf("  %-6d %15.3f / %10.3f %15.3f / %10.3f %12.3f %12.3f%s\n", r + 1, lint.cpu,
                lint.seconds, build.cpu, build.seconds, cpu.back(), wall.back(),
                lint.status == 0 && build.status == 0 ? "" : "  (failed)");
  }
  std::printf("  for reference: true %.3f s, cat %.3f s CPU (%.3f s wall)\n", floor.cpu, cat.cpu,
              cat.seconds);
  Spread c = SpreadOf(cpu), w = SpreadOf(wall);
  bool met = !failed && c.max <= kMaxRatio && peak <= kMaxPeakMb;
  std::printf("  build / xmllint, CPU:  min %.3f  median %.3f  max %.3f", c.min, c.median, c.max);
  if (gated) std::printf(" (target <= %.2f in every round)", kMaxRatio);
  std::printf("\n");
  std::printf("  build / xmllint, wall: min %.3f  median %.3f  max %.3f\n", w.min, w.median, w.max);
  std::printf(
      "row\tMame.db build, %s listing\txmllint --noout "
      "--stream\t%s\t%zu\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%."
      "3f\t%.1f\n",
      what, gated ? "0.07 cpu, every round" : "-", cpu.size(), w.min, w.median, w.max, c.min,
      c.median, c.max, SpreadOf(buildMs).median);
  if (!gated) {
    std::printf("  build peak %.1f MB (no target: not MAME's own listing)\n", peak);
    return !failed;
  }
  std::printf("  build peak %.1f MB (target <= %.0f MB)\n", peak, kMaxPeakMb);
  // One verdict for both targets, on its own line so it is not read as the peak's alone.
  std::printf("  time and memory targets: %s\n", met ? "met" : "MISSED");
  return met;
}

std::string FindMame() {
  if (const char* e = std::getenv("STICKWELL_MAME"); e && *e) return e;
  if (const char* path = std::getenv("PATH")) {
    std::string p = path;
    for (size_t s = 0, e; s <= p.size(); s = e + 1) {
      e = p.find(':', s);
      if (e == std::string::npos) e = p.size();
      std::string c = p.substr(s, e - s) + "/mame";
      if (access(c.c_str(), X_OK) == 0) return c;
    }
  }
  return access("/usr/games/mame", X_OK) == 0 ? "/usr/games/mame" : "";
}

}  // namespace

int main(int argc, char** argv) {
  fs::path self = fs::canonical("/proc/self/exe");
  g_self = self.string();
  if (argc >= 5 && std::string(argv[1]) == "--measure") {
    Run run = Spawn(std::vector<std::string>(argv + 4, argv + argc), argv[3]);
    std::ofstream(argv[2]) << run.seconds << " " << run.cpu << " " << run.peakMb << " "
                           << run.status << "\n";
    return 0;
  }
  std::string mamedb = (self.parent_path() / "mamedb").string();
  if (access(mamedb.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "mamedb is missing beside this program: build the target mamedb\n");
    return 1;
  }
  fs::path keepDir, realListing;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--keep") keepDir = argv[i + 1];
    if (a == "--listing") realListing = argv[i + 1];
    if (a == "--rounds") g_rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  bool keep = !keepDir.empty();
  fs::path dir =
      keep ? keepDir
           : fs::temp_directory_path() / ("stickwell-listing-" + std::to_string(getpid()));
  fs::create_directories(dir);

  bool met = true;
  fs::path synthetic = dir / "synthetic.xml";
  Listing l = Generate(synthetic);
  met &= Compare("Synthetic", synthetic, l, dir, mamedb, {}, false);
  fs::remove(synthetic);

  const fs::path shipped = fs::path(STICKWELL_SOURCE_DIR) / "data/StickwellSettings/bitlist.xml";
  std::string mame = FindMame();
  if (realListing.empty() && !mame.empty()) {
    // Made once (MAME takes minutes and much memory), then reused by every run.
    realListing = fs::temp_directory_path() / "stickwell-mame-listxml.xml";
    if (!fs::exists(realListing)) {
      fs::path part = realListing.string() + ".part";
      if (Measure({"nice", "-n", "10", mame, "-listxml"}, part.string()).status == 0)
        fs::rename(part, realListing);
      else
        fs::remove(part);
    }
  }
  if (realListing.empty() || !fs::exists(realListing)) {
    std::printf("\nNo MAME listing: the real listing is not measured.\n");
  } else {
    met &=
        Compare("Real MAME", realListing, ScanRealListing(realListing), dir, mamedb, shipped, true);
  }
  if (!keep) fs::remove_all(dir);
  return met ? 0 : 1;
}
