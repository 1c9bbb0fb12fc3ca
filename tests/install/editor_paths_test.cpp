// cmake --install puts the Vim files where the editors look for the prefix: Neovim finds
// them by itself under ~/.local and under a prefix whose share folder is one of its data
// directories (/usr/local/share, /usr/share); for any other prefix, and for Vim outside
// /usr, the install prints the one line to add to the start-up file, and with that line
// the editor finds them. Each editor runs headless on a scratch home, with nothing of
// the user's own.
#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"
#include "test_paths.h"

namespace {

// The environment of a run: a home of its own, the system's search path, and the data
// directories given (none: the editors' defaults).
std::string Environment(const std::string& home, const std::string& dataDirs) {
  std::string env = "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + ShellQuoted(home);
  if (!dataDirs.empty()) env += " XDG_DATA_DIRS=" + ShellQuoted(dataDirs);
  return env + " ";
}

ShellResult Install(const std::string& home, const std::string& prefix) {
  return RunShell(Environment(home, "") + ShellQuoted(CMAKE_COMMAND) + " --install " +
                  ShellQuoted(BUILD_DIR) + " --prefix " + ShellQuoted(prefix));
}

// The file type and the syntax an editor gives a MERVO source, as "TYPE SYNTAX"; the
// editor command ends in the options that start it headless.
std::string FileTypeAndSyntax(const ScratchDir& home, const std::string& editor,
                              const std::string& dataDirs = "") {
  home.Write("work/first.mrv", "begin end\n");
  std::string out = home.Path() + "/found";
  std::string probe = "edit " + home.Path() + "/work/first.mrv | call writefile([&filetype . ' ' . "
                      "get(b:, 'current_syntax', '-')], '" + out + "') | qall!";
  ShellResult run = RunShell(Environment(home.Path(), dataDirs) + editor + " -i NONE +" +
                             ShellQuoted(probe) + " </dev/null");
  EXPECT_EQ(run.status, 0) << run.output;
  std::string found = ReadFileBytes(out);
  if (!found.empty() && found.back() == '\n') found.pop_back();
  return found;
}

const char kNeovim[] = "nvim --headless";

TEST(EditorPaths, NeovimFindsTheFilesUnderDotLocalByItself) {
  if (!HaveProgram("nvim")) GTEST_SKIP() << "nvim is not installed";
  ScratchDir home;
  EXPECT_EQ(FileTypeAndSyntax(home, kNeovim), " -");  // nothing before the install
  ShellResult install = Install(home.Path(), home.Path() + "/.local");
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(install.output.find("Neovim does not look"), std::string::npos) << install.output;
  EXPECT_EQ(FileTypeAndSyntax(home, kNeovim), "mervo mervo");
}

// /usr/local stands in as a scratch prefix whose share folder is given as a data
// directory, as /usr/local/share is by default.
TEST(EditorPaths, NeovimFindsTheFilesUnderADataDirectoryByItself) {
  if (!HaveProgram("nvim")) GTEST_SKIP() << "nvim is not installed";
  ScratchDir home, prefix;
  std::string dataDirs = prefix.Path() + "/share:/usr/share";
  ShellResult install = RunShell(Environment(home.Path(), dataDirs) + ShellQuoted(CMAKE_COMMAND) +
                                 " --install " + ShellQuoted(BUILD_DIR) + " --prefix " +
                                 ShellQuoted(prefix.Path()));
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(install.output.find("Neovim does not look"), std::string::npos) << install.output;
  EXPECT_EQ(FileTypeAndSyntax(home, kNeovim, dataDirs), "mervo mervo");
}

// The line printed for a prefix that an editor does not search, as the install gives it.
std::string PrintedLine(const std::string& output, const std::string& editor) {
  std::string::size_type at = output.find(editor + " does not look in ");
  if (at == std::string::npos) return "";
  at = output.find("\n   ", at);
  if (at == std::string::npos) return "";
  at += 4;
  return output.substr(at, output.find('\n', at) - at);
}

TEST(EditorPaths, NeovimFindsTheFilesOfAnyOtherPrefixWithThePrintedLine) {
  if (!HaveProgram("nvim")) GTEST_SKIP() << "nvim is not installed";
  ScratchDir home, prefix;
  ShellResult install = Install(home.Path(), prefix.Path());
  ASSERT_EQ(install.status, 0) << install.output;
  std::string line = PrintedLine(install.output, "Neovim");
  EXPECT_EQ(line, "set runtimepath+=" + prefix.Path() + "/share/nvim/site") << install.output;
  EXPECT_EQ(FileTypeAndSyntax(home, kNeovim), " -");
  home.Write(".config/nvim/init.vim", line + "\n");
  EXPECT_EQ(FileTypeAndSyntax(home, kNeovim), "mervo mervo");
}

// Vim looks by itself only in /usr/share/vim/vimfiles; under ~/.local the printed line,
// put in ~/.vimrc ahead of the switches that start detection, makes it find the files.
TEST(EditorPaths, VimFindsTheFilesUnderDotLocalWithThePrintedLine) {
  if (!HaveProgram("vim")) GTEST_SKIP() << "vim is not installed";
  ScratchDir home;
  ShellResult install = Install(home.Path(), home.Path() + "/.local");
  ASSERT_EQ(install.status, 0) << install.output;
  std::string line = PrintedLine(install.output, "Vim");
  EXPECT_EQ(line, "set runtimepath+=" + home.Path() + "/.local/share/vim/vimfiles") << install.output;
  std::string vim = "vim -N -es -u " + ShellQuoted(home.Path() + "/.vimrc");
  home.Write(".vimrc", "filetype on\nsyntax on\n");
  EXPECT_EQ(FileTypeAndSyntax(home, vim), " -");
  home.Write(".vimrc", line + "\nfiletype on\nsyntax on\n");
  EXPECT_EQ(FileTypeAndSyntax(home, vim), "mervo mervo");
}

}  // namespace
