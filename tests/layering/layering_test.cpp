// The layering of the source tree, held twice against one table: every #include of every
// source file of the tree (quoted or in angle brackets, headers, sources and .inc files,
// in every folder and at the root) names a file of its own module or of a module below
// it, and every link of the CMake build (read from `cmake --graphviz` of a fresh
// configure) goes from a module's target to a target of a module below it. The table
// below is the system's layering, lowest first; a new folder or target needs its line
// here, and a file or target without one fails the check, so that nobody forgets. The
// module map (docs/modules.md) holds the same table, checked against this one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"

namespace {

namespace fs = std::filesystem;

// A module: the files whose path from the project root starts with one of its prefixes
// (the longest prefix of the table decides), the CMake targets built from them, and the
// modules it may include and link directly; what those may use it may use too. A module
// may include its own files.
struct Module {
  std::string name;
  std::vector<std::string> prefixes;
  std::vector<std::string> targets;
  std::vector<std::string> below;
};

const std::vector<Module> kLayers = {
    {"runtime", {"runtime/"}, {"mervo_runtime"}, {}},
    {"zrc", {"zrc/"}, {"mervo_zrc"}, {"runtime"}},
    {"device record", {"compiler/driver/device_record."}, {}, {"zrc"}},
    {"source position", {"compiler/driver/source_position."}, {}, {"zrc"}},
    {"error report", {"compiler/driver/error_report."}, {}, {"device record", "source position"}},
    {"source input", {"compiler/driver/source_input."}, {"mervo_compiler_input"}, {"error report"}},
    {"literals", {"compiler/lexer/literals."}, {}, {"source input"}},
    {"scanner", {"compiler/lexer/scanner."}, {"mervo_lexer"}, {"literals"}},
    {"symbol table", {"compiler/names/symbol_table."}, {"mervo_symbols"}, {"scanner"}},
    {"zrc writer", {"compiler/codegen/zrc_writer."}, {}, {"symbol table"}},
    {"emitter", {"compiler/codegen/emitter."}, {"mervo_codegen"}, {"zrc writer"}},
    {"expressions", {"compiler/expressions/"}, {"mervo_expressions"}, {"emitter"}},
    {"statements", {"compiler/statements/"}, {"mervo_statements"}, {"expressions"}},
    {"blocks",
     {"compiler/names/declarations.", "compiler/names/blocks."},
     {"mervo_blocks"},
     {"statements"}},
    {"compiler driver", {"compiler/driver/"}, {"mervo_compiler", "compiler"}, {"blocks"}},
    {"sxload", {"sxload/"}, {"mervo_sxload", "sxload"}, {"zrc"}},
    {"zrcdis", {"zrcdis/"}, {"mervo_zrcdis", "zrcdis"}, {"zrc"}},
    {"zrcrun", {"zrcrun/"}, {"mervo_zrcrun", "zrcrun"}, {"zrc"}},
    {"framing", {"framing/"}, {"mervo_framing"}, {}},
    {"lsp",
     {"lsp/"},
     {"mervo_lsp", "mervo_lsp_analysis", "mervo-lsp", "lsp_bench"},
     {"compiler driver", "framing"}},
    {"zrcdbg", {"zrcdbg/"}, {"mervo_zrcdbg", "zrcdbg"}, {"zrcrun", "framing"}},
    {"fuzz",
     {"fuzz/"},
     {"mervo_fuzz_harness", "fuzz_compiler", "fuzz_sxload", "fuzz_zrcrun", "fuzz_zrcdis",
      "mervo_fuzz_lsp_harness", "fuzz_lsp_stream", "fuzz_lsp_session", "mervo_fuzz_adapter", "fuzz_zrcdbg"},
     {"compiler driver", "sxload", "zrcdis", "zrcrun", "lsp", "zrcdbg"}},
    {"playground", {"playground/"}, {}, {"compiler driver", "sxload", "zrcdis", "zrcrun"}},
    {"bench",
     {"bench/"},
     {"mervo_program_generator", "generate_program", "empty_program", "tool_bench",
      "source_reading_bench", "zrc_tools_bench", "zrcrun_bench", "lsp_keystroke_bench"},
     {"lsp", "sxload", "zrcdis", "zrcrun"}},
    // Every test program's name ends in "_tests" (tests/CMakeLists.txt's mervo_test_binary).
    {"tests",
     {"tests/"},
     {"mervo_test_pch", "mervo_lsp_test_pch", "mervo_test_json", "mervo_test_support",
      "lsp_fake_server", "*_tests"},
     {"bench", "fuzz", "playground"}},
};

// Headers that the build generates into the build tree, for the tests.
const std::set<std::string> kGenerated = {"test_paths.h", "fuzz_corpus_inputs.inc"};

bool IsSourceFile(const fs::path& p) {
  static const std::set<std::string> extensions = {".h",   ".hh",  ".hpp", ".hxx", ".c",
                                                   ".cc",  ".cpp", ".cxx", ".inc", ".ipp"};
  return extensions.count(p.extension().string()) != 0;
}

const Module* ModuleOf(const std::string& path, const std::vector<Module>& layers) {
  const Module* found = nullptr;
  size_t longest = 0;
  for (const Module& m : layers) {
    for (const std::string& prefix : m.prefixes) {
      if (path.rfind(prefix, 0) == 0 && prefix.size() > longest) {
        found = &m;
        longest = prefix.size();
      }
    }
  }
  return found;
}

const Module* ModuleOfTarget(const std::string& target, const std::vector<Module>& layers) {
  for (const Module& m : layers) {
    for (const std::string& t : m.targets) {
      bool suffix = t[0] == '*' && target.size() >= t.size() - 1 &&
                    target.compare(target.size() - (t.size() - 1), t.size() - 1, t, 1) == 0;
      if (t == target || suffix) return &m;
    }
  }
  return nullptr;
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

// An include line: the name, and whether it is quoted ("name") or bracketed (<name>).
struct Include {
  std::string name;
  bool quoted;
};

// The include of a line #include "name" or #include <name> (blanks allowed around "#").
bool IncludeOf(const std::string& line, Include& include) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return false;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
  size_t open = line.find_first_not_of(" \t", at + 7);
  if (open == std::string::npos || (line[open] != '"' && line[open] != '<')) return false;
  size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
  if (close == std::string::npos) return false;
  include = {line.substr(open + 1, close - open - 1), line[open] == '"'};
  return true;
}

std::vector<Include> IncludesOf(const fs::path& file) {
  std::vector<Include> found;
  std::ifstream in(file);
  Include include;
  for (std::string line; std::getline(in, line);) {
    if (IncludeOf(line, include)) found.push_back(include);
  }
  return found;
}

// A build tree (a folder with a CMakeCache.txt), the installed packages of a tool's tests
// and the folders of tools (".git") hold no sources of the project.
bool IsLeftOut(const fs::path& dir) {
  std::string name = dir.filename().string();
  return name[0] == '.' || name == "node_modules" || fs::exists(dir / "CMakeCache.txt");
}

// Every source file of the tree, as paths from the root.
std::vector<std::string> SourceFiles(const fs::path& root) {
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    if (it->is_directory() && IsLeftOut(it->path())) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && IsSourceFile(it->path()))
      files.push_back(fs::relative(it->path(), root).generic_string());
  }
  return files;
}

// The file of the tree an include names: from the root, or beside the including file
// for a quoted one; empty for a header of the system or of a package.
std::string ProjectFileOf(const fs::path& root, const std::string& from, const Include& include) {
  if (fs::is_regular_file(root / include.name)) return fs::path(include.name).lexically_normal().generic_string();
  fs::path beside = fs::path(from).parent_path() / include.name;
  if (include.quoted && fs::is_regular_file(root / beside)) return beside.lexically_normal().generic_string();
  return "";
}

// One message for each source file without a module, and for each include of a file that
// is not in a module below the including one, or of no file at all.
std::vector<std::string> IncludeViolations(const fs::path& root, const std::vector<Module>& layers) {
  std::vector<std::string> violations;
  for (const std::string& path : SourceFiles(root)) {
    const Module* from = ModuleOf(path, layers);
    if (from == nullptr) {
      violations.push_back(path + ": its folder has no layer in the table");
      continue;
    }
    std::set<std::string> allowed = Reachable(from->name, layers);
    for (const Include& include : IncludesOf(root / path)) {
      std::string header = ProjectFileOf(root, path, include);
      if (header.empty()) {
        if (include.quoted && !kGenerated.count(include.name))
          violations.push_back(path + " includes " + include.name + ", which is no file of the tree");
        continue;
      }
      const Module* to = ModuleOf(header, layers);
      if (to == nullptr)
        violations.push_back(path + " includes " + header + ", which is in no layer");
      else if (!allowed.count(to->name))
        violations.push_back(path + " (" + from->name + ") includes " + header + " (" + to->name +
                             "), which is not below it");
    }
  }
  std::sort(violations.begin(), violations.end());
  return violations;
}

// The links of a graph in CMake's Graphviz form: each edge line ends in a comment
// "// FROM -> TO" that names the two targets.
std::vector<std::pair<std::string, std::string>> LinksOf(const std::string& dot) {
  std::vector<std::pair<std::string, std::string>> links;
  std::istringstream in(dot);
  for (std::string line; std::getline(in, line);) {
    size_t comment = line.find("// ");
    size_t arrow = line.find(" -> ", comment == std::string::npos ? 0 : comment);
    if (comment == std::string::npos || arrow == std::string::npos) continue;
    links.emplace_back(line.substr(comment + 3, arrow - comment - 3), line.substr(arrow + 4));
  }
  return links;
}

// Targets of packages have "::" in their names.
bool IsPackageTarget(const std::string& target) { return target.find("::") != std::string::npos; }

// One message for each target of the project without a module, and for each link from a
// target to one of a module that is not below it.
std::vector<std::string> LinkViolations(const std::string& dot, const std::vector<Module>& layers) {
  std::set<std::string> violations;
  for (const auto& [from, to] : LinksOf(dot)) {
    const Module* fromModule = ModuleOfTarget(from, layers);
    const Module* toModule = ModuleOfTarget(to, layers);
    if (fromModule == nullptr && !IsPackageTarget(from))
      violations.insert("target " + from + " has no layer in the table");
    if (toModule == nullptr && !IsPackageTarget(to))
      violations.insert("target " + to + " has no layer in the table");
    if (fromModule != nullptr && toModule != nullptr &&
        !Reachable(fromModule->name, layers).count(toModule->name))
      violations.insert("target " + from + " (" + fromModule->name + ") links " + to + " (" +
                        toModule->name + "), which is not below it");
  }
  return {violations.begin(), violations.end()};
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The link graph of the tree at source, configured afresh in a scratch build directory
// (the tests' own build stays untouched).
std::string LinkGraph(const fs::path& source, const ScratchDir& scratch) {
  std::string build = scratch.Path() + "/graph-build";
  ShellResult configure = RunShell(std::string(CMAKE_COMMAND) + " -S " + ShellQuoted(source.string()) +
                                   " -B " + ShellQuoted(build) + " --graphviz=" +
                                   ShellQuoted(build + "/links.dot") + " >/dev/null");
  EXPECT_EQ(configure.status, 0) << configure.output;
  return ReadFile(build + "/links.dot");
}

// The table as docs/modules.md shows it.
std::string MarkdownTable(const std::vector<Module>& layers) {
  auto codes = [](const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "`" : ", `") + word + "`";
    return text.empty() ? std::string("-") : text;
  };
  std::string text = "| Module | Files | Targets | Uses directly |\n|---|---|---|---|\n";
  for (const Module& m : layers) {
    const std::vector<std::string>& targets = m.targets;
    std::string below;
    for (const std::string& b : m.below) below += (below.empty() ? "" : ", ") + b;
    text += "| " + m.name + " | " + codes(m.prefixes) + " | " + codes(targets) + " | " +
            (below.empty() ? "-" : below) + " |\n";
  }
  return text;
}

TEST(Layering, NoFileIncludesAFileOfAModuleAboveIt) {
  EXPECT_EQ(Joined(IncludeViolations(SOURCE_ROOT, kLayers)), "");
}

TEST(Layering, NoTargetLinksATargetOfAModuleAboveIt) {
  ScratchDir scratch;
  std::string dot = LinkGraph(SOURCE_ROOT, scratch);
  EXPECT_NE(LinksOf(dot).size(), 0u);
  EXPECT_EQ(Joined(LinkViolations(dot, kLayers)), "");
}

// A line whose files have gone is an error too.
TEST(Layering, EveryModuleOfTheTableIsInTheTree) {
  for (const Module& m : kLayers) {
    for (const std::string& prefix : m.prefixes) {
      fs::path dir = (fs::path(SOURCE_ROOT) / prefix).parent_path();
      ASSERT_TRUE(fs::is_directory(dir)) << prefix;
      std::string start = fs::path(prefix).filename().string();
      bool found = false;
      for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(start, 0) == 0) found = true;
      EXPECT_TRUE(found) << prefix;
    }
  }
}

TEST(Layering, TheModuleMapShowsTheTable) {
  std::string map = ReadFile(fs::path(DOCS_DIR) / "modules.md");
  EXPECT_NE(map.find(MarkdownTable(kLayers)), std::string::npos)
      << "docs/modules.md should hold this table:\n"
      << MarkdownTable(kLayers);
}

// The include check itself, on trees of its own: each blind spot it must see.
struct IncludeCase {
  const char* name;
  FileSet files;
  const char* violations;
};

void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.name; }

class IncludeCheck : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeCheck, FindsTheViolation) {
  ScratchDir dir;
  dir.Write("runtime/devices.h", "#pragma once\n");
  dir.Write("compiler/lexer/scanner.h", "#include \"runtime/devices.h\"\n#include <vector>\n");
  dir.WriteAll(GetParam().files);
  EXPECT_EQ(Joined(IncludeViolations(dir.Path(), kLayers)), GetParam().violations);
}

const IncludeCase kIncludeCases[] = {
    {"DownwardIncludesPass", {{"tests/a_test.cpp", "#include <compiler/lexer/scanner.h>\n"}}, ""},
    {"QuotedUpward",
     {{"runtime/files.cpp", "#include \"compiler/lexer/scanner.h\"\n"}},
     "runtime/files.cpp (runtime) includes compiler/lexer/scanner.h (scanner), which is not below "
     "it\n"},
    {"BracketedUpward",
     {{"runtime/files.cpp", "  #  include <compiler/lexer/scanner.h>\n"}},
     "runtime/files.cpp (runtime) includes compiler/lexer/scanner.h (scanner), which is not below "
     "it\n"},
    {"BesideTheIncludingFile",
     {{"runtime/files.cpp", "#include \"../compiler/lexer/scanner.h\"\n"}},
     "runtime/files.cpp (runtime) includes compiler/lexer/scanner.h (scanner), which is not below "
     "it\n"},
    {"AnIncFile",
     {{"runtime/table.inc", "#include \"compiler/lexer/scanner.h\"\n"}},
     "runtime/table.inc (runtime) includes compiler/lexer/scanner.h (scanner), which is not below "
     "it\n"},
    {"AFileAtTheRoot", {{"main.cpp", "int main() {}\n"}}, "main.cpp: its folder has no layer in the table\n"},
    {"AFolderWithoutALine",
     {{"newtool/main.cpp", "#include \"runtime/devices.h\"\n"}},
     "newtool/main.cpp: its folder has no layer in the table\n"},
    {"AFolderNamedBuildThatIsNoBuildTree",
     {{"buildtools/gen.cpp", "int main() {}\n"}},
     "buildtools/gen.cpp: its folder has no layer in the table\n"},
    {"ABuildTreeIsLeftOut",
     {{"build-x/CMakeCache.txt", ""}, {"build-x/gen.cpp", "#include \"tests/x.h\"\n"}},
     ""},
    {"ANameOfNoFile",
     {{"zrc/reader.cpp", "#include \"reader.h\"\n"}},
     "zrc/reader.cpp includes reader.h, which is no file of the tree\n"},
    {"BenchBelowTheTests",
     {{"tests/support/scratch_dir.h", "\n"}, {"bench/bench.cpp", "#include \"tests/support/scratch_dir.h\"\n"}},
     "bench/bench.cpp (bench) includes tests/support/scratch_dir.h (tests), which is not below it\n"},
    {"ThePartsOfTheParsersFormAChain",
     {{"compiler/names/blocks.h", "\n"},
      {"compiler/statements/statements.cpp", "#include \"compiler/names/blocks.h\"\n"}},
     "compiler/statements/statements.cpp (statements) includes compiler/names/blocks.h (blocks), "
     "which is not below it\n"},
};

INSTANTIATE_TEST_SUITE_P(Layering, IncludeCheck, ::testing::ValuesIn(kIncludeCases),
                         [](const ::testing::TestParamInfo<IncludeCase>& c) { return std::string(c.param.name); });

// The link check on graphs in CMake's form.
TEST(Layering, TheLinkCheckFindsAnUpwardLinkAndAnUnknownTarget) {
  const std::string dot =
      "digraph \"mervo\" {\n"
      "    \"node0\" [ label = \"mervo_zrc\", shape = octagon ];\n"
      "    \"node0\" -> \"node1\"  // mervo_zrc -> mervo_runtime\n"
      "    \"node1\" -> \"node2\" [ style = dotted ] // mervo_runtime -> mervo_lexer\n"
      "    \"node3\" -> \"node0\"  // newtool -> mervo_zrc\n"
      "    \"node4\" -> \"node5\"  // zrcrun_tests -> GTest::gtest\n"
      "    \"node4\" -> \"node3\"  // zrcrun_tests -> mervo_zrcrun\n"
      "}\n";
  EXPECT_EQ(Joined(LinkViolations(dot, kLayers)),
            "target mervo_runtime (runtime) links mervo_lexer (scanner), which is not below it\n"
            "target newtool has no layer in the table\n");
}

// A copy of the tree whose runtime links upward, configured for real, fails the check.
TEST(Layering, TheLinkCheckFindsAnUpwardLinkInACopyOfTheTree) {
  ScratchDir scratch;
  fs::path copy = fs::path(scratch.Path()) / "tree";
  for (auto it = fs::recursive_directory_iterator(SOURCE_ROOT); it != fs::end(it); ++it) {
    fs::path to = copy / fs::relative(it->path(), SOURCE_ROOT);
    if (it->is_directory() && IsLeftOut(it->path()))
      it.disable_recursion_pending();
    else if (it->is_directory())
      fs::create_directories(to);
    else if (it->is_regular_file())
      fs::copy_file(it->path(), to);
  }
  std::ofstream(copy / "runtime/CMakeLists.txt", std::ios::app)
      << "target_link_libraries(mervo_runtime PUBLIC mervo_lexer)\n";
  EXPECT_EQ(Joined(LinkViolations(LinkGraph(copy, scratch), kLayers)),
            "target mervo_runtime (runtime) links mervo_lexer (scanner), which is not below it\n");
}

// Inside one folder, each module (a header and its source, named alike) includes the
// others without a circle. The first circle found, as "a -> b -> a", or "" when none.
std::string IncludeCircle(const fs::path& root, const std::string& folder) {
  std::map<std::string, std::set<std::string>> includes;  // module -> modules it includes
  for (const auto& entry : fs::directory_iterator(root / folder)) {
    if (!entry.is_regular_file() || !IsSourceFile(entry.path())) continue;
    std::string from = folder + entry.path().stem().string();
    includes[from];
    for (const Include& include : IncludesOf(entry.path())) {
      std::string to = fs::path(include.name).replace_extension().generic_string();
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
