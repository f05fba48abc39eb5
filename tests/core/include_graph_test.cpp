// The rooms of the code and the arrows between them, read from the sources: no folder reaches
// up to one above it, and inside core and common no module (a header with its source file)
// comes back to itself through its includes, however long the way round.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "temp_drives.h"

namespace stickwell {
namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::set<std::string>>;

std::string FolderOf(const std::string& module) {
  return module.substr(0, module.find('/'));
}

// A file's module: its path in src without the extension; a module's private header
// (files_internal.h) belongs to it.
std::string ModuleOf(fs::path file) {
  std::string name = file.replace_extension().generic_string();
  const std::string kInternal = "_internal";
  if (name.size() > kInternal.size() &&
      name.compare(name.size() - kInternal.size(), kInternal.size(), kInternal) == 0)
    name.resize(name.size() - kInternal.size());
  return name;
}

// "core/capture" -> the modules its header and source file include ("common/joystick", ...).
Graph IncludeGraph() {
  const fs::path src = fs::path(testing::SourceDir()) / "src";
  Graph graph;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(src)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string module = ModuleOf(fs::relative(e.path(), src));
    std::set<std::string>& out = graph[module];
    std::ifstream in(e.path());
    const std::string kInclude = "#include \"";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(kInclude, 0) != 0) continue;
      const size_t end = line.find('"', kInclude.size());
      const std::string name = ModuleOf(line.substr(kInclude.size(), end - kInclude.size()));
      if (name != module && name.find('/') != std::string::npos) out.insert(name);
    }
  }
  return graph;
}

// The first way round found among the modules of folder, as "a -> b -> a"; empty for none.
std::string FindCycle(const Graph& graph, const std::string& folder) {
  std::map<std::string, int> state;  // 1 on the way, 2 done
  std::vector<std::string> path;
  std::string found;
  std::function<void(const std::string&)> visit = [&](const std::string& m) {
    state[m] = 1;
    path.push_back(m);
    auto it = graph.find(m);
    if (it != graph.end()) {
      for (const std::string& next : it->second) {
        if (!found.empty()) break;
        if (FolderOf(next) != folder) continue;
        if (state[next] == 1) {
          bool in = false;
          for (const std::string& p : path) {
            in = in || p == next;
            if (in) found += p + " -> ";
          }
          found += next;
        } else if (state[next] == 0) {
          visit(next);
        }
      }
    }
    path.pop_back();
    state[m] = 2;
  };
  for (const auto& [module, includes] : graph)
    if (found.empty() && FolderOf(module) == folder && state[module] == 0) visit(module);
  return found;
}

TEST(IncludeGraph, NoFolderReachesUpAndNoModuleOfCoreOrCommonComesBackToItself) {
  const Graph graph = IncludeGraph();
  ASSERT_TRUE(graph.count("core/capture")) << testing::SourceDir();
  // app -> forms -> core, platform -> common.
  const std::map<std::string, std::set<std::string>> allowed = {
      {"common", {"common"}},
      {"core", {"common", "core"}},
      {"platform", {"common", "platform"}},
      {"forms", {"common", "core", "platform", "forms"}},
  };
  for (const auto& [module, includes] : graph) {
    auto rule = allowed.find(FolderOf(module));
    if (rule == allowed.end()) continue;
    for (const std::string& target : includes)
      EXPECT_TRUE(rule->second.count(FolderOf(target))) << module << " includes " << target;
  }
  for (const std::string folder : {"core", "common"})
    EXPECT_EQ(FindCycle(graph, folder), "") << folder;
}

}  // namespace
}  // namespace stickwell
