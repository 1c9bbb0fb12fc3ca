// The compiler's command line: which files it opens and creates, and what it prints
// when it cannot; and the runs that end before the first block is compiled.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/transcripts.h"

namespace {

// BEL, then the runtime's report of its I/O error.
const std::string kIoError = RuntimeErrorReport("3: I/O ERROR ");

std::vector<E2ECase> MissingSourceIsTheRuntimeIoErrorOnlyCases() {
  return {
      {.name = "no such file", .args = {"NOPE"}, .console = kIoError, .status = 1},
      {.name = "empty command line", .console = kIoError, .status = 1},
      {.name = "only an option", .given = {{".MRV", "begin end"}}, .args = {"/L"},
       .console = kIoError, .status = 1},
      {.name = "a directory is no source", .given = {{"PROG.MRV/x", ""}}, .args = {"PROG"},
       .console = kIoError, .status = 1},
  };
}
E2E_TABLE(CompilerCommandLine, MissingSourceIsTheRuntimeIoErrorOnly,
          MissingSourceIsTheRuntimeIoErrorOnlyCases());

// The ZRC name designates the source: refused before anything is created or emptied.
std::vector<E2ECase> TheZrcFileNeverReplacesTheSourceCases() {
  return {
      {.name = "the source has the ZRC extension", .given = {{"PROG.ZRC", "begin end"}},
       .args = {"PROG.ZRC"}, .console = kIoError, .status = 1},
      {.name = "the same file in another case", .given = {{"prog.zrc", "begin end"}},
       .args = {"prog.zrc"}, .console = kIoError, .status = 1},
      {.name = "a comma ends both names", .given = {{"PROG", "begin end"}},
       .args = {"PROG,X"}, .console = kIoError, .status = 1},
  };
}
E2E_TABLE(CompilerCommandLine, TheZrcFileNeverReplacesTheSource,
          TheZrcFileNeverReplacesTheSourceCases());

// These runs end inside the first token: the ZRC file is created but gets nothing.
std::vector<E2ECase> RunsThatEndBeforeTheFirstBlockCases() {
  return {
      {.name = "a lone lower-case letter reads past the end", .given = {{"PROG.MRV", "x"}},
       .args = {"PROG"}, .console = kCompilerBanner + kIoError, .status = 1, .made = {{"PROG.ZRC", ""}}},
      {.name = "a real beyond the host's range", .given = {{"PROG.MRV", "1E400"}},
       .args = {"PROG"}, .console = kCompilerBanner + "\x07\r\nERROR 7: OVERFLOW \r\n", .status = 1,
       .made = {{"PROG.ZRC", ""}}},
      {.name = "a real below the host's range", .given = {{"PROG.MRV", "1E-400"}},
       .args = {"PROG"}, .console = kCompilerBanner + "\x07\r\nERROR 8: UNDERFLOW \r\n", .status = 1,
       .made = {{"PROG.ZRC", ""}}},
      {.name = "a missing include, declined", .given = {{"PROG.MRV", "include NOPE;\r\nbegin end"}},
       .args = {"PROG"}, .input = "n\n",
       .console = kCompilerBanner + "include NOPE;\r\n" + ErrorReport(70, "BAD FILE SPEC", "n\r\n"),
       .status = 1, .made = {{"PROG.ZRC", ""}}},
      {.name = "an include name without its semicolon, declined",
       .given = {{"PROG.MRV", "include BODY\r\nbegin end;"}, {"BODY.MRV", "begin end"}},
       .args = {"PROG"}, .input = "N\n",
       .console = kCompilerBanner + "include BODY\r\n\r\n" + ErrorReport(70, "BAD FILE SPEC", "N\r\n"),
       .status = 1, .made = {{"PROG.ZRC", ""}}},
  };
}
E2E_TABLE(CompilerCommandLine, RunsThatEndBeforeTheFirstBlock,
          RunsThatEndBeforeTheFirstBlockCases());

}  // namespace
