#include "mame_runner.h"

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

// Printed once the machine runs, so after the controller file is applied. It leaves through
// os.exit: the Debian build of MAME 0.251 crashes now and then while tearing its Lua state
// down, which would hide a real crash on our file.
const char kReportScript[] = R"lua(
local ports = manager.machine.ioport
local input = manager.machine.input
for _, entry in pairs(ports.types) do
  local seq = ports:type_seq(entry.type, entry.player, "standard")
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
os.exit(0, false)
)lua";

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
void Launch(const fs::path& dir, std::vector<std::string> args, int timeoutSeconds, MameRun& run);

}  // namespace

MameRun RunMameWithController(const std::string& cfgText, int timeoutSeconds) {
  MameRun run;
  const std::string mame = FindMame();
  if (mame.empty()) return run;

  const fs::path dir = MakeRunFolder();
  fs::create_directories(dir / "ctrlr");
  WriteFile(dir / "ctrlr" / "stickwell.cfg", cfgText);
  WriteFile(dir / "report.lua", kReportScript);

  auto in = [&](const char* name) { return (dir / name).string(); };
  // -noreadconfig: no mame.ini of the system or the user; every folder MAME may write to is
  // ours. The seconds limit stops MAME should the script never run.
  std::vector<std::string> args = {mame,
                                   "pong",
                                   "-noreadconfig",
                                   "-skip_gameinfo",
                                   "-video",
                                   "none",
                                   "-sound",
                                   "none",
                                   "-nothrottle",
                                   "-seconds_to_run",
                                   "5",
                                   "-homepath",
                                   dir.string(),
                                   "-ctrlrpath",
                                   in("ctrlr"),
                                   "-ctrlr",
                                   "stickwell",
                                   "-cfg_directory",
                                   in("cfg"),
                                   "-nvram_directory",
                                   in("nvram"),
                                   "-state_directory",
                                   in("sta"),
                                   "-snapshot_directory",
                                   in("snap"),
                                   "-diff_directory",
                                   in("diff"),
                                   "-comment_directory",
                                   in("comments"),
                                   "-input_directory",
                                   in("inp"),
                                   "-autoboot_delay",
                                   "0",
                                   "-autoboot_script",
                                   in("report.lua")};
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

  auto in = [&](const char* name) { return (dir / name).string(); };
  // As above, without a controller file; -verbose has MAME say what it makes of each cfg file.
  std::vector<std::string> args = {mame,
                                   machine,
                                   "-noreadconfig",
                                   "-verbose",
                                   "-skip_gameinfo",
                                   "-video",
                                   "none",
                                   "-sound",
                                   "none",
                                   "-nothrottle",
                                   "-seconds_to_run",
                                   "5",
                                   "-homepath",
                                   dir.string(),
                                   "-cfg_directory",
                                   in("cfg"),
                                   "-nvram_directory",
                                   in("nvram"),
                                   "-state_directory",
                                   in("sta"),
                                   "-snapshot_directory",
                                   in("snap"),
                                   "-diff_directory",
                                   in("diff"),
                                   "-comment_directory",
                                   in("comments"),
                                   "-input_directory",
                                   in("inp"),
                                   "-autoboot_delay",
                                   "0",
                                   "-autoboot_script",
                                   in("report.lua")};
  Launch(dir, std::move(args), timeoutSeconds, run);
  return run;
}

namespace {

void Launch(const fs::path& dir, std::vector<std::string> args, int timeoutSeconds, MameRun& run) {
  const std::string outPath = (dir / "output.txt").string();
  // The user's home and display stay out of it: MAME looks for its files under $HOME.
  std::vector<std::string> env = {"HOME=" + dir.string()};
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.rfind("HOME=", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 ||
        v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("XDG_", 0) == 0)
      continue;
    env.emplace_back(v);
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string cwd = dir.string();

  // The child reports a failed start through this pipe, which a successful exec closes.
  int failPipe[2];
  if (pipe2(failPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Only calls that are safe after fork in a threaded process.
    close(failPipe[0]);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_RDONLY);
    if (out >= 0 && null >= 0 && chdir(cwd.c_str()) == 0) {
      dup2(null, 0);
      dup2(out, 1);
      dup2(out, 2);
      execve(argv[0], argv.data(), envp.data());
    }
    int err = errno;
    if (write(failPipe[1], &err, sizeof err) < 0) _exit(127);
    _exit(127);
  }
  close(failPipe[1]);
  int childErr = 0;
  ssize_t got;
  while ((got = read(failPipe[0], &childErr, sizeof childErr)) < 0 && errno == EINTR) {
  }
  close(failPipe[0]);
  run.started = got == 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= deadline) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.exitStatus = 128 + WTERMSIG(status);
  run.output = ReadFile(outPath);
  ReadReport(run);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace

}  // namespace stickwell::testing
