#include "mame_runner.h"

#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace stickwell::testing {

namespace fs = std::filesystem;

namespace {

constexpr char kSequenceMark[] = "STICKWELL_SEQ ";
constexpr char kItemMark[] = "STICKWELL_KEY ";
constexpr char kDoneMark[] = "STICKWELL_DONE";
constexpr char kDropMark[] = "Dropping invalid input token ";

// Each input type's standard sequence and the keys MAME has, then the end mark; both reports
// print it once the machine runs, so after the files are applied.
const char kTypesAndKeys[] = R"lua(
do
  local ioport = manager.machine.ioport
  local input = manager.machine.input
  for _, entry in pairs(ioport.types) do
    local seq = ioport:type_seq(entry.type, entry.player, "standard")
    print("STICKWELL_SEQ " .. entry.token .. "=" .. input:seq_to_tokens(seq))
  end
  local keyboards = input.device_classes["keyboard"]
  if keyboards then
    for _, device in pairs(keyboards.devices) do
      for _, item in pairs(device.items) do print("STICKWELL_KEY KEYCODE_" .. item.token) end
    end
  end
  print("STICKWELL_DONE")
  io.stdout:flush()
end
)lua";

// It leaves through os.exit: the Debian build of MAME 0.251 crashes now and then while tearing
// its Lua state down, which would hide a real crash on our file.
const char kQuickExit[] = "os.exit(0, false)\n";

// For a game: every input field of the machine with its standard sequence, once the game's
// cfg file is applied.
const char kFieldScript[] = R"lua(
local ioport = manager.machine.ioport
local input = manager.machine.input
for tag, port in pairs(ioport.ports) do
  for _, field in pairs(port.fields) do
    print("STICKWELL_FIELD " .. tag .. " " .. ioport:input_type_to_token(field.type, field.player) ..
          " " .. field.mask .. "=" .. input:seq_to_tokens(field:input_seq("standard")))
  end
end
print("STICKWELL_DONE")
io.stdout:flush()
os.exit(0, false)
)lua";

constexpr char kFieldMark[] = "STICKWELL_FIELD ";

// On a box: every field with what MAME matches a cfg port by, and its active sequence, the
// fields in BIND set first; then each input type's sequence and the keys MAME has, as the
// controller report prints them. With some set, MAME exits on its own so that it writes the
// game's cfg file.
const char kBoxScript[] = R"lua(
local ioport = manager.machine.ioport
local input = manager.machine.input
local bind = BIND
for tag, port in pairs(ioport.ports) do
  for _, field in pairs(port.fields) do
    local token = ioport:input_type_to_token(field.type, field.player)
    local seq = bind[token]
    if seq then field:set_input_seq("standard", input:seq_from_tokens(seq)) end
    print("STICKWELL_INPUT " .. tag .. "\t" .. token .. "\t" .. field.mask .. "\t" ..
          field.defvalue .. "\t" .. input:seq_to_tokens(field:input_seq("standard")))
  end
end
)lua";
const char kBoxExit[] = "if next(bind) then manager.machine:exit() else os.exit(0, false) end\n";

constexpr char kInputMark[] = "STICKWELL_INPUT ";

std::string LuaString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool Executable(const std::string& path) {
  return !path.empty() && access(path.c_str(), X_OK) == 0 && !fs::is_directory(path);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void ReadReport(MameRun& run) {
  std::istringstream lines(run.output);
  bool done = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(kSequenceMark, 0) == 0) {
      std::string rest = line.substr(sizeof kSequenceMark - 1);
      size_t eq = rest.find('=');
      if (eq != std::string::npos) run.sequences[rest.substr(0, eq)] = rest.substr(eq + 1);
    } else if (line.rfind(kItemMark, 0) == 0) {
      run.keyboardItems.insert(line.substr(sizeof kItemMark - 1));
    } else if (line.rfind(kFieldMark, 0) == 0) {
      std::string rest = line.substr(sizeof kFieldMark - 1);
      size_t eq = rest.find('=');
      if (eq != std::string::npos) run.fields[rest.substr(0, eq)] = rest.substr(eq + 1);
    } else if (line.rfind(kInputMark, 0) == 0) {
      std::istringstream parts(line.substr(sizeof kInputMark - 1));
      MameRun::Field f;
      std::getline(parts, f.tag, '\t');
      std::getline(parts, f.type, '\t');
      std::getline(parts, f.mask, '\t');
      std::getline(parts, f.defvalue, '\t');
      std::getline(parts, f.sequence);
      run.inputs.push_back(std::move(f));
    } else if (line.find("configuration file") != std::string::npos &&
               (line.find("Error") != std::string::npos ||
                line.find("unsupported") != std::string::npos)) {
      run.refusedFiles.push_back(line);
    } else if (line == kDoneMark) {
      done = true;
    } else if (size_t at = line.find(kDropMark); at != std::string::npos) {
      run.dropped.push_back(line.substr(at + sizeof kDropMark - 1));
    }
  }
  run.completed = done && run.exitStatus == 0 && !run.timedOut;
}

}  // namespace

std::string FindMame() {
  if (const char* env = std::getenv("STICKWELL_MAME"); env && *env)
    return Executable(env) ? env : std::string();
  if (const char* path = std::getenv("PATH")) {
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');)
      if (!dir.empty() && Executable(dir + "/mame")) return dir + "/mame";
  }
  return Executable("/usr/games/mame") ? "/usr/games/mame" : std::string();
}

std::string MameControllerFile(const std::vector<std::pair<std::string, std::string>>& ports) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<mameconfig version=\"10\">\n"
      "\t<system name=\"default\">\n\t\t<input>\n";
  for (const auto& [type, token] : ports)
    xml += "\t\t\t<port type=\"" + XmlEscape(type) + "\">\n\t\t\t\t<newseq type=\"standard\">" +
           XmlEscape(token) + "</newseq>\n\t\t\t</port>\n";
  return xml + "\t\t</input>\n\t</system>\n</mameconfig>\n";
}

namespace {

fs::path MakeRunFolder() {
  std::string pattern = (fs::temp_directory_path() / "stickwell-mame-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

// Runs MAME with args in dir, killed after timeoutSeconds; the report read, dir removed.
// MAME on a machine, headless: -noreadconfig (no mame.ini of the system or the user), every
// folder MAME may write to ours, and report.lua run at once; the seconds limit stops MAME
// should the script never run.
std::vector<std::string> HeadlessArgs(const std::string& mame, const std::string& machine,
                                      const fs::path& dir, std::vector<std::string> extra) {
  std::vector<std::string> args = {
      mame,   machine,     "-noreadconfig", "-skip_gameinfo", "-video",
      "none", "-sound",    "none",          "-nothrottle",    "-seconds_to_run",
      "5",    "-homepath", dir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const std::pair<const char*, const char*> folders[] = {
      {"-cfg_directory", "cfg"},   {"-nvram_directory", "nvram"},
      {"-state_directory", "sta"}, {"-snapshot_directory", "snap"},
      {"-diff_directory", "diff"}, {"-comment_directory", "comments"},
      {"-input_directory", "inp"}, {"-autoboot_script", "report.lua"}};
  for (auto [option, name] : folders) {
    args.push_back(option);
    args.push_back((dir / name).string());
  }
  args.push_back("-autoboot_delay");
  args.push_back("0");
  return args;
}

void Launch(const fs::path& dir, std::vector<std::string> args, int timeoutSeconds, MameRun& run);

}  // namespace

MameRun RunMameWithController(const std::string& cfgText, int timeoutSeconds) {
  MameRun run;
  const std::string mame = FindMame();
  if (mame.empty()) return run;

  const fs::path dir = MakeRunFolder();
  fs::create_directories(dir / "ctrlr");
  WriteFile(dir / "ctrlr" / "stickwell.cfg", cfgText);
  WriteFile(dir / "report.lua", std::string(kTypesAndKeys) + kQuickExit);

  // Controller files come from our folder, as the "stickwell" controller.
  std::vector<std::string> args = HeadlessArgs(
      mame, "pong", dir, {"-ctrlrpath", (dir / "ctrlr").string(), "-ctrlr", "stickwell"});
  Launch(dir, std::move(args), timeoutSeconds, run);
  return run;
}

MameRun RunMameWithCfgFolder(const std::string& machine,
                             const std::map<std::string, std::string>& cfgFiles,
                             int timeoutSeconds) {
  MameRun run;
  const std::string mame = FindMame();
  if (mame.empty()) return run;

  const fs::path dir = MakeRunFolder();
  fs::create_directories(dir / "cfg");
  for (const auto& [name, text] : cfgFiles) WriteFile(dir / "cfg" / name, text);
  WriteFile(dir / "report.lua", kFieldScript);

  // Without a controller file; -verbose has MAME say what it makes of each cfg file.
  std::vector<std::string> args = HeadlessArgs(mame, machine, dir, {"-verbose"});
  Launch(dir, std::move(args), timeoutSeconds, run);
  return run;
}

MameRun RunMameOnBox(const std::string& mameDir, const std::string& machine,
                     const BoxRun& options) {
  MameRun run;
  const std::string mame = FindMame();
  if (mame.empty()) return run;
  const fs::path dir = MakeRunFolder();
  const std::vector<std::string> env = IsolatedEnvironment(
      {"HOME=" + dir.string()}, {"HOME=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_"});
  std::error_code ignored;

  // Only what runs it headless and reports: no -noreadconfig, -ctrlr or -ctrlrpath, and the
  // folders are the ones mame.ini names, from the box's MAME folder as the box starts it.
  std::vector<std::string> args = {mame, machine, "-inipath", options.iniFolder};
  if (options.blankRoms) {
    // The machine's ROM files and those of its devices, as MAME lists them.
    const std::string listPath = (dir / "list.xml").string();
    ChildRun list = RunChild({mame, machine, "-listxml"}, env, dir.string(), listPath, 60);
    const std::string listing = ReadFile(listPath);
    fs::create_directories(dir / "roms" / machine);
    for (size_t at = 0; (at = listing.find("<rom name=\"", at)) != std::string::npos; ++at) {
      const size_t nameEnd = listing.find('"', at + 11);
      const size_t size = listing.find("size=\"", nameEnd);
      const size_t tagEnd = listing.find('>', at);
      if (nameEnd == std::string::npos || size == std::string::npos || size > tagEnd) continue;
      if (listing.substr(at, tagEnd - at).find("status=\"nodump\"") != std::string::npos) continue;
      std::ofstream rom(dir / "roms" / machine / listing.substr(at + 11, nameEnd - at - 11),
                        std::ios::binary);
      rom << std::string(std::stoul(listing.substr(size + 6)), '\0');
    }
    if (!list.started || list.exitStatus != 0) {
      run.output = listing;
      fs::remove_all(dir, ignored);
      return run;
    }
    args.insert(args.end(), {"-rompath", (dir / "roms").string()});
  }

  std::string table = "{";
  for (const auto& [field, tokens] : options.bind)
    table += "[" + LuaString(field) + "]=" + LuaString(tokens) + ",";
  std::string script = std::string(kBoxScript) + kTypesAndKeys + kBoxExit;
  script.replace(script.find("BIND"), 4, table + "}");
  WriteFile(dir / "report.lua", script);
  args.insert(args.end(),
              {"-skip_gameinfo", "-video", "none", "-sound", "none", "-nothrottle",
               "-seconds_to_run", std::to_string(options.secondsToRun), "-autoboot_script",
               (dir / "report.lua").string(), "-autoboot_delay", "0"});
  const std::string outPath = (dir / "output.txt").string();
  ChildRun child = RunChild(std::move(args), env, mameDir, outPath, options.timeoutSeconds);
  run.started = child.started;
  run.timedOut = child.timedOut;
  run.exitStatus = child.exitStatus;
  run.output = ReadFile(outPath);
  ReadReport(run);
  fs::remove_all(dir, ignored);
  return run;
}

std::string MameListing(const std::vector<std::string>& machines) {
  const std::string mame = FindMame();
  if (mame.empty()) return {};
  const fs::path dir = MakeRunFolder();
  std::vector<std::string> args = {mame, "-listxml"};
  args.insert(args.end(), machines.begin(), machines.end());
  const std::string out = (dir / "list.xml").string();
  ChildRun child = RunChild(std::move(args),
                            IsolatedEnvironment({"HOME=" + dir.string()}, {"HOME=", "DISPLAY="}),
                            dir.string(), out, 60);
  std::string listing = child.exitStatus == 0 ? ReadFile(out) : std::string();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return listing;
}

namespace {

void Launch(const fs::path& dir, std::vector<std::string> args, int timeoutSeconds, MameRun& run) {
  const std::string outPath = (dir / "output.txt").string();
  // The user's home and display stay out of it: MAME looks for its files under $HOME.
  std::vector<std::string> env = IsolatedEnvironment(
      {"HOME=" + dir.string()}, {"HOME=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_"});
  ChildRun child = RunChild(std::move(args), std::move(env), dir.string(), outPath, timeoutSeconds);
  run.started = child.started;
  run.timedOut = child.timedOut;
  run.exitStatus = child.exitStatus;
  run.output = ReadFile(outPath);
  ReadReport(run);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace

}  // namespace stickwell::testing
