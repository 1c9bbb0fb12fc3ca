// The compiler's command line: which files it opens and creates, and what it prints
// when it cannot; and the runs that end before the first block is compiled.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"

namespace {

const std::string kBanner = "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n";
// BEL, then the runtime's report of its I/O error.
const std::string kIoError = "\x07\r\nERROR 3: I/O ERROR \r\n";

std::string Report(int n, const std::string& message, const std::string& echo) {
  return "\x07\r\n***** ERROR NO. " + std::to_string(n) + " *****\r\n" + message +
         "\r\nATTEMPT TO CONTINUE (Y/N)? " + echo;
}

TEST(CompilerCommandLine, MissingSourceIsTheRuntimeIoErrorOnly) {
  ExpectRun({.name = "no such file", .args = {"NOPE"}, .console = kIoError, .status = 1});
  ExpectRun({.name = "empty command line", .console = kIoError, .status = 1});
  ExpectRun({.name = "only an option", .given = {{".MRV", "begin end"}}, .args = {"/L"},
             .console = kIoError, .status = 1});
  ExpectRun({.name = "a directory is no source", .given = {{"PROG.MRV/x", ""}}, .args = {"PROG"},
             .console = kIoError, .status = 1});
}

// The ZRC name designates the source: refused before anything is created or emptied.
TEST(CompilerCommandLine, TheZrcFileNeverReplacesTheSource) {
  ExpectRun({.name = "the source has the ZRC extension", .given = {{"PROG.ZRC", "begin end"}},
             .args = {"PROG.ZRC"}, .console = kIoError, .status = 1});
  ExpectRun({.name = "the same file in another case", .given = {{"prog.zrc", "begin end"}},
             .args = {"prog.zrc"}, .console = kIoError, .status = 1});
  ExpectRun({.name = "a comma ends both names", .given = {{"PROG", "begin end"}},
             .args = {"PROG,X"}, .console = kIoError, .status = 1});
}

// These runs end inside the first token. A runtime error leaves no ZRC file (a previous
// one would stay as it was); a declined prompt leaves the ZRC file that was begun.
TEST(CompilerCommandLine, RunsThatEndBeforeTheFirstBlock) {
  const std::vector<E2ECase> cases = {
      {.name = "a lone lower-case letter reads past the end", .given = {{"PROG.MRV", "x"}},
       .args = {"PROG"}, .console = kBanner + kIoError, .status = 1},
      {.name = "a missing include, declined", .given = {{"PROG.MRV", "include NOPE;\r\nbegin end"}},
       .args = {"PROG"}, .input = "n\n",
       .console = kBanner + "include NOPE;\r\n" + Report(70, "BAD FILE SPEC", "n\r\n"),
       .status = 1, .made = {{"PROG.ZRC", ""}}},
      {.name = "an include name without its semicolon, declined",
       .given = {{"PROG.MRV", "include BODY\r\nbegin end;"}, {"BODY.MRV", "begin end"}},
       .args = {"PROG"}, .input = "N\n",
       .console = kBanner + "include BODY\r\n\r\n" + Report(70, "BAD FILE SPEC", "N\r\n"),
       .status = 1, .made = {{"PROG.ZRC", ""}}},
  };
  for (const auto& c : cases) ExpectRun(c);
}

}  // namespace
