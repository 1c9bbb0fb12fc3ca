// The layering of the source tree: every #include "..." of every source folder names a
// header of its own module, or of a module below it. The table below is the system's
// layering, lowest first; a new folder needs its line here, and a folder that holds
// sources without one fails the check, so that nobody forgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_paths.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A module: the files whose path from the project root starts with the prefix (the
// longest prefix decides), and the modules it may include directly; what those may
// include it may include too. A module may include its own headers.
struct Module {
  std::string prefix;
  std::string name;
  std::vector<std::string> below;
};

// The parsers are a chain: expressions below statements below blocks (declarations and
// blocks).
const std::vector<Module> kLayers = {
    {"runtime/", "runtime", {}},
    {"zrc/", "zrc", {"runtime"}},
    {"compiler/driver/device_record.", "device record", {"zrc"}},
    {"compiler/driver/source_position.", "source position", {"zrc"}},
    {"compiler/driver/error_report.", "error report", {"device record", "source position"}},
    {"compiler/driver/source_input.", "source input", {"error report"}},
    {"compiler/lexer/literals.", "literals", {"source input"}},
    {"compiler/lexer/scanner.", "scanner", {"literals"}},
    {"compiler/names/symbol_table.", "symbol table", {"scanner"}},
    {"compiler/codegen/zrc_writer.", "zrc writer", {"symbol table"}},
    {"compiler/codegen/emitter.", "emitter", {"zrc writer"}},
    {"compiler/expressions/", "expressions", {"emitter"}},
    {"compiler/statements/", "statements", {"expressions"}},
    {"compiler/names/declarations.", "blocks", {"statements"}},
    {"compiler/names/blocks.", "blocks", {"statements"}},
    {"compiler/driver/", "compiler driver", {"blocks"}},
    {"sxload/", "sxload", {"zrc"}},
    {"zrcrun/", "zrcrun", {"zrc"}},
    {"zrcdis/", "zrcdis", {"zrc"}},
    {"framing/", "framing", {}},
    {"lsp/", "lsp", {"compiler driver", "sxload", "zrcrun", "zrcdis", "framing"}},
    {"zrcdbg/", "zrcdbg", {"zrcrun", "zrcdis", "framing"}},
    {"fuzz/", "fuzz", {"compiler driver", "sxload", "zrcrun", "zrcdis", "zrcdbg"}},
    {"playground/", "playground", {"compiler driver", "sxload", "zrcrun", "zrcdis"}},
};

// The folders that may include anything.
const std::set<std::string> kUnchecked = {"tests", "bench"};

bool IsSourceFile(const fs::path& p) {
  static const std::set<std::string> extensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
  return extensions.count(p.extension().string()) != 0;
}

const Module* ModuleOf(const std::string& path, const std::vector<Module>& layers) {
  const Module* found = nullptr;
  for (const Module& m : layers) {
    bool longer = found == nullptr || m.prefix.size() > found->prefix.size();
    if (path.rfind(m.prefix, 0) == 0 && longer) found = &m;
  }
  return found;
}

// Every module name reachable downward from the module, itself included.
std::set<std::string> Reachable(const std::string& name, const std::vector<Module>& layers) {
  std::set<std::string> seen;
  std::vector<std::string> open = {name};
  while (!open.empty()) {
    std::string next = open.back();
    open.pop_back();
    if (!seen.insert(next).second) continue;
    for (const Module& m : layers) {
      if (m.name == next) open.insert(open.end(), m.below.begin(), m.below.end());
    }
  }
  return seen;
}

// The name in a line #include "name" (blanks allowed around "#"); empty otherwise.
std::string QuotedInclude(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  size_t open = line.find_first_not_of(" \t", at + 7);
  if (open == std::string::npos || line[open] != '"') return "";
  size_t close = line.find('"', open + 1);
  return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

std::vector<std::string> QuotedIncludes(const fs::path& file) {
  std::vector<std::string> found;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::string name = QuotedInclude(line);
    if (!name.empty()) found.push_back(name);
  }
  return found;
}

bool HoldsSources(const fs::path& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && IsSourceFile(entry.path())) return true;
  }
  return false;
}

// One message for each source folder without a line in the table, and for each include
// of a module that is not below the including one (or of a file outside every module).
std::vector<std::string> LayeringViolations(const fs::path& root,
                                            const std::vector<Module>& layers) {
  std::vector<std::string> violations;
  for (const auto& top : fs::directory_iterator(root)) {
    std::string folder = top.path().filename().string();
    if (!top.is_directory() || folder[0] == '.' || folder.rfind("build", 0) == 0 ||
        kUnchecked.count(folder) || !HoldsSources(top.path()))
      continue;
    for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::end(it); ++it) {
      const fs::directory_entry& entry = *it;
      // Packages that a tool's tests install (the playground's browser driver) are not
      // the project's sources.
      if (entry.is_directory() && entry.path().filename() == "node_modules") {
        it.disable_recursion_pending();
        continue;
      }
      if (!entry.is_regular_file() || !IsSourceFile(entry.path())) continue;
      std::string path = fs::relative(entry.path(), root).generic_string();
      const Module* from = ModuleOf(path, layers);
      if (from == nullptr) {
        violations.push_back(path + ": its folder has no layer in the table");
        continue;
      }
      std::set<std::string> allowed = Reachable(from->name, layers);
      for (const std::string& header : QuotedIncludes(entry.path())) {
        const Module* to = ModuleOf(header, layers);
        if (to == nullptr)
          violations.push_back(path + " includes " + header + ", which is in no layer");
        else if (!allowed.count(to->name))
          violations.push_back(path + " (" + from->name + ") includes " + header + " (" +
                               to->name + "), which is not below it");
      }
    }
  }
  std::sort(violations.begin(), violations.end());
  return violations;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Layering, NoModuleIncludesAHeaderOfAModuleAboveIt) {
  EXPECT_EQ(Joined(LayeringViolations(SOURCE_ROOT, kLayers)), "");
}

// A line whose module has gone is an error too; only a tool folder still to come may be
// missing.
TEST(Layering, EveryModuleOfTheTableIsInTheTree) {
  for (const Module& m : kLayers) {
    fs::path dir = (fs::path(SOURCE_ROOT) / m.prefix).parent_path();
    bool toolToCome = m.prefix.find('/') == m.prefix.size() - 1;
    if (!fs::is_directory(dir)) {
      EXPECT_TRUE(toolToCome) << m.prefix;
      continue;
    }
    std::string start = fs::path(m.prefix).filename().string();
    bool found = false;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().rfind(start, 0) == 0) found = true;
    EXPECT_TRUE(found) << m.prefix;
  }
}

// The check itself, on a tree of its own.
TEST(Layering, TheCheckFindsAnUpwardIncludeAndAnUnknownFolder) {
  ScratchDir dir;
  dir.Write("runtime/devices.h", "#include \"compiler/lexer/scanner.h\"\n");
  dir.Write("compiler/lexer/scanner.h", "#include \"runtime/devices.h\"\n");
  dir.Write("compiler/lexer/scanner.cpp",
            "#include \"compiler/lexer/scanner.h\"\n#include <vector>\n");
  dir.Write("newtool/main.cpp", "#include \"runtime/devices.h\"\n");
  dir.Write("tests/anything_test.cpp", "#include \"newtool/main.h\"\n");
  dir.Write("editors/mervo.vim", "syntax keyword mervoKeyword begin end\n");
  EXPECT_EQ(Joined(LayeringViolations(dir.Path(), kLayers)),
            "newtool/main.cpp: its folder has no layer in the table\n"
            "runtime/devices.h (runtime) includes compiler/lexer/scanner.h (scanner), which is "
            "not below it\n");
}

TEST(Layering, TheParsersIncludeOnlyDownTheirChain) {
  ScratchDir dir;
  dir.Write("compiler/names/blocks.cpp", "#include \"compiler/statements/loops.h\"\n"
                                         "#include \"compiler/names/declarations.h\"\n");
  dir.Write("compiler/names/declarations.cpp",
            "#include \"compiler/expressions/constants.h\"\n");
  dir.Write("compiler/statements/statements.cpp",
            "#include \"compiler/expressions/factors.h\"\n"
            "#include \"compiler/names/blocks.h\"\n");
  dir.Write("compiler/expressions/factors.cpp", "#include \"compiler/names/blocks.h\"\n");
  EXPECT_EQ(Joined(LayeringViolations(dir.Path(), kLayers)),
            "compiler/expressions/factors.cpp (expressions) includes compiler/names/blocks.h "
            "(blocks), which is not below it\n"
            "compiler/statements/statements.cpp (statements) includes compiler/names/blocks.h "
            "(blocks), which is not below it\n");
}

// Inside one folder, each module (a header and its source, named alike) includes the
// others without a circle. The first circle found, as "a -> b -> a", or "" when none.
std::string IncludeCircle(const fs::path& root, const std::string& folder) {
  std::map<std::string, std::set<std::string>> includes;  // module -> modules it includes
  for (const auto& entry : fs::directory_iterator(root / folder)) {
    if (!entry.is_regular_file() || !IsSourceFile(entry.path())) continue;
    std::string from = folder + entry.path().stem().string();
    includes[from];
    for (const std::string& header : QuotedIncludes(entry.path())) {
      std::string to = fs::path(header).replace_extension().generic_string();
      if (to != from && to.rfind(folder, 0) == 0) includes[from].insert(to);
    }
  }
  std::map<std::string, int> state;  // 1 on the current path, 2 done
  std::vector<std::string> path;
  std::string circle;
  auto visit = [&](auto& self, const std::string& module) -> bool {
    state[module] = 1;
    path.push_back(module);
    for (const std::string& next : includes[module]) {
      if (state[next] == 1) {
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
          circle += *it + " -> ";
        circle += next;
        return true;
      }
      if (state[next] == 0 && self(self, next)) return true;
    }
    path.pop_back();
    state[module] = 2;
    return false;
  };
  for (const auto& [module, unused] : includes) {
    if (state[module] == 0 && visit(visit, module)) break;
  }
  return circle;
}

// The runtime errors lie below the devices and the files: they report through the
// error console, and RunProgram, which starts them all, is a module of its own on top.
TEST(Layering, TheRuntimeModulesIncludeEachOtherWithoutACircle) {
  EXPECT_EQ(IncludeCircle(SOURCE_ROOT, "runtime/"), "");
}

TEST(Layering, ACircleInsideTheRuntimeIsFound) {
  ScratchDir dir;
  dir.Write("runtime/errors.h", "#include <cstdint>\n");
  dir.Write("runtime/errors.cpp",
            "#include \"runtime/errors.h\"\n#include \"runtime/devices.h\"\n");
  dir.Write("runtime/devices.h", "#include \"runtime/files.h\"\n");
  dir.Write("runtime/files.cpp", "#include \"runtime/errors.h\"\n");
  EXPECT_EQ(IncludeCircle(dir.Path(), "runtime/"),
            "runtime/devices -> runtime/files -> runtime/errors -> runtime/devices");
}

}  // namespace
