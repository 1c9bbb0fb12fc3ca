// cmake --install into a fresh prefix: the programs in bin, a manual page for each of
// them, the guides with the examples, and the editor files land where they belong, and
// the installed programs compile and load the first example byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

// The files of a source folder (and its subfolders when deep), with the extension
// given or any, by their path below the folder.
FileSet SourceFiles(const std::string& folder, const std::string& extension, bool deep) {
  FileSet files;
  fs::path root = fs::path(SOURCE_DIR) / folder;
  auto take = [&](const fs::directory_entry& entry) {
    if (!entry.is_regular_file()) return;
    if (!extension.empty() && entry.path().extension() != extension) return;
    files[fs::relative(entry.path(), root).string()] = ReadFileBytes(entry.path().string());
  };
  if (deep) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) take(entry);
  } else {
    for (const auto& entry : fs::directory_iterator(root)) take(entry);
  }
  return files;
}

class InstalledTree : public testing::Test {
 protected:
  void SetUp() override {
    ShellResult install = RunShell(ShellQuoted(CMAKE_COMMAND) + " --install " +
                                   ShellQuoted(BUILD_DIR) + " --prefix " + ShellQuoted(Prefix()));
    ASSERT_EQ(install.status, 0) << install.output;
    tree_ = prefix_.ReadAll();
  }

  const std::string& Prefix() const { return prefix_.Path(); }

  // Every source file is installed below place, byte for byte.
  void ExpectInstalled(const FileSet& sources, const std::string& place) {
    ASSERT_FALSE(sources.empty()) << place;
    for (const auto& [relative, bytes] : sources) {
      auto found = tree_.find(place + "/" + relative);
      if (found == tree_.end()) {
        ADD_FAILURE() << "not installed: " << place << "/" << relative;
        continue;
      }
      EXPECT_EQ(found->second, bytes) << place << "/" << relative;
    }
  }

  ScratchDir prefix_;
  FileSet tree_;
};

TEST_F(InstalledTree, GuidesExamplesPagesAndEditorFilesAreInPlace) {
  ExpectInstalled(SourceFiles("docs/man", ".1", false), "share/man/man1");
  ExpectInstalled(SourceFiles("docs", ".md", false), "share/doc/mervo");
  ExpectInstalled({{"LICENSE", ReadFileBytes(SOURCE_DIR "/LICENSE")}}, "share/doc/mervo");
  ExpectInstalled(SourceFiles("examples", "", true), "share/doc/mervo/examples");
  ExpectInstalled(SourceFiles("editors/vim", "", true), "share/vim/vimfiles");
  ExpectInstalled(SourceFiles("editors/vim", "", true), "share/nvim/site");
  ExpectInstalled(SourceFiles("editors/textmate", "", true), "share/mervo/textmate");
}

// Every program in bin has its page in man1, and every page its program.
TEST_F(InstalledTree, EveryProgramHasItsManualPage) {
  std::set<std::string> programs, pages;
  for (const auto& [path, bytes] : tree_) {
    if (path.rfind("bin/", 0) == 0) programs.insert(path.substr(4));
    if (path.rfind("share/man/man1/", 0) == 0 && fs::path(path).extension() == ".1")
      pages.insert(fs::path(path).stem().string());
  }
  for (const char* program : {"compiler", "sxload"}) EXPECT_TRUE(programs.count(program)) << program;
  for (const std::string& program : programs) {
    EXPECT_EQ(access((Prefix() + "/bin/" + program).c_str(), X_OK), 0) << program;
    EXPECT_TRUE(pages.count(program)) << "no manual page for " << program;
  }
  for (const std::string& page : pages) EXPECT_TRUE(programs.count(page)) << "no program for " << page << ".1";
}

// The first example is the tools guide's worked one: the jump over the procedures,
// given up, under ENTER 7 (09 07); 2 and 3 pushed (43 44) and taken back for the pushed
// 5 (46) in a record at 0002; STOS 05 (3C 05); RET (06); the end mark. Loaded at 400,
// the image 09 07 46 3C 05 06 and the extra zero, one byte per data word.
TEST_F(InstalledTree, TheInstalledToolsCompileAndLoadTheFirstExample) {
  const std::string zrc = "\r\n;000007*0000\r\n;000009074344\r\n;0002463C0506$";
  const std::string assembly =
      "\r\n\tORG\t0400h\r\nPROGLO\tEQU\t$\r\n"
      "\tDATA\t0F09h\r\n\tDATA\t0F07h\r\n\tDATA\t0F46h\r\n\tDATA\t0F3Ch\r\n"
      "\tDATA\t0F05h\r\n\tDATA\t0F06h\r\n\tDATA\t0F00h\r\n"
      "\r\n\tORG\t7FFh\r\n\tGOTO\tRESET\r\n\tEND\r\n";
  const std::string source = tree_["share/doc/mervo/examples/first.mrv"];
  ASSERT_FALSE(source.empty());
  ScratchDir work;
  work.Write("first.mrv", source);

  ProgramRun compiled = RunExecutable(work, Prefix() + "/bin/compiler", {"first"}, "");
  EXPECT_EQ(compiled.status, 0);
  EXPECT_EQ(Visible(compiled.console),
            Visible("\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n"
                    "\r\nPROGRAM LENGTH:  7\r\nERRORS DETECTED: 0\r\n"));
  EXPECT_EQ(compiled.files, (FileSet{{"first.mrv", source}, {"first.ZRC", zrc}}));

  ProgramRun loaded = RunExecutable(work, Prefix() + "/bin/sxload", {"first"}, "400\n");
  EXPECT_EQ(loaded.status, 0);
  EXPECT_EQ(Visible(loaded.console),
            Visible("\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n"
                    "What is the execution base address (PROGLO)? $400\r\n"
                    "Maximum ZRC program length = 1534\r\n\r\n"));
  EXPECT_EQ(loaded.files,
            (FileSet{{"first.mrv", source}, {"first.ZRC", zrc}, {"first.ASM", assembly}}));
}

}  // namespace
