// Whole compilations through the driver: file names and options, the listing, include
// files, the end mark and the summary lines, and the runs that go on after an error.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/transcripts.h"

namespace {


// The empty main program: the jump over its procedures is given up and written over
// by ENTER 5, then RET.
const std::string kEmptyZrc = "\r\n;000007*0000\r\n;0000090506$";

// X at offset 5 of the global frame (ENTER 7); 2 + 3 is folded into PUSHS 5, written
// over the two pushes; STOS 05; RET.
const std::string kSumSource = "int X;\r\nbegin X:= 2+3 end\r\n";
const std::string kSumZrc = "\r\n;000007*0000\r\n;000009074344\r\n;0002463C0506$";
const std::string kSumDone = kCompilerBanner + Summary(7, 0);

std::vector<E2ECase> FileNamesAndExtensionsCases() {
  return {
      {.name = "the empty main program", .given = {{"PROG.MRV", "begin end"}}, .args = {"PROG"},
       .console = kCompilerBanner + Summary(4, 0), .made = {{"PROG.ZRC", kEmptyZrc}}},
      {.name = "an empty source", .given = {{"PROG.MRV", ""}}, .args = {"PROG"},
       .console = kCompilerBanner + Summary(4, 0), .made = {{"PROG.ZRC", kEmptyZrc}}},
      {.name = "one program", .given = {{"PROG.MRV", kSumSource}}, .args = {"PROG"},
       .console = kSumDone, .made = {{"PROG.ZRC", kSumZrc}}},
      {.name = "names match without regard to case", .given = {{"prog.mrv", kSumSource}},
       .args = {"prog"}, .console = kSumDone, .made = {{"prog.ZRC", kSumZrc}}},
      {.name = "a longer extension is replaced", .given = {{"PROG.SRC", kSumSource}},
       .args = {"PROG.SRC"}, .console = kSumDone, .made = {{"PROG.ZRC", kSumZrc}}},
      {.name = "a shorter extension is replaced", .given = {{"PROG.X", kSumSource}},
       .args = {"PROG.X"}, .console = kSumDone, .made = {{"PROG.ZRC", kSumZrc}}},
      {.name = "an old ZRC file is emptied and rewritten",
       .given = {{"PROG.MRV", kSumSource}, {"PROG.ZRC", std::string(3000, 'Z')}},
       .args = {"PROG"}, .console = kSumDone, .made = {{"PROG.ZRC", kSumZrc}}},
      // Only the last part of a name holds its extension.
      {.name = "a dot in a directory part is no extension",
       .given = {{"SUB/keep", ""}, {"PROG.MRV", kSumSource}}, .args = {"SUB/../PROG"},
       .console = kSumDone, .made = {{"PROG.ZRC", kSumZrc}}},
      {.name = "a directory with a dot in its name",
       .given = {{"DIR.V2/PROG.MRV", kSumSource}}, .args = {"DIR.V2/PROG"},
       .console = kSumDone, .made = {{"DIR.V2/PROG.ZRC", kSumZrc}}},
      {.name = "an extension after a directory part",
       .given = {{"DIR.V2/PROG.SRC", kSumSource}}, .args = {"./DIR.V2/PROG.SRC"},
       .console = kSumDone, .made = {{"DIR.V2/PROG.ZRC", kSumZrc}}},
  };
}
E2E_TABLE(CompilerPrograms, FileNamesAndExtensions, FileNamesAndExtensionsCases());

std::vector<E2ECase> OptionsListAndNoOptimisationCases() {
  const std::string noOptZrc = "\r\n;000007*0000\r\n;0000090743440D3C0506$";
  const std::string noOpt = kCompilerBanner + "non-optimized\r\n" + Summary(9, 0);
  const std::string listed = kCompilerBanner + kSumSource + Summary(7, 0);
  return {
      {.name = "O after the name", .given = {{"PROG.MRV", kSumSource}}, .args = {"PROG", "/O"},
       .console = noOpt, .made = {{"PROG.ZRC", noOptZrc}}},
      {.name = "o before the name", .given = {{"PROG.MRV", kSumSource}}, .args = {"/o", "PROG"},
       .console = noOpt, .made = {{"PROG.ZRC", noOptZrc}}},
      {.name = "L before the name", .given = {{"PROG.MRV", kSumSource}}, .args = {"/L", "PROG"},
       .console = listed, .made = {{"PROG.ZRC", kSumZrc}}},
      {.name = "l after the name", .given = {{"PROG.MRV", kSumSource}}, .args = {"PROG", "/l"},
       .console = listed, .made = {{"PROG.ZRC", kSumZrc}}},
      {.name = "another letter is ignored", .given = {{"PROG.MRV", kSumSource}},
       .args = {"PROG", "/X"}, .console = kSumDone, .made = {{"PROG.ZRC", kSumZrc}}},
      // The tail " PROG.MRV" blank, 65 blanks, blank, "/O": the letter is its 78th character.
      {.name = "the option within the first 78 characters",
       .given = {{"PROG.MRV", kSumSource}}, .args = {"PROG.MRV", std::string(65, ' '), "/O"},
       .console = noOpt, .made = {{"PROG.ZRC", noOptZrc}}},
      // The "/" is then the tail's last character: blanked, no option.
      {.name = "the letter cut off at the 79th character", .given = {{"PROG.MRV", kSumSource}},
       .args = {"PROG.MRV", std::string(66, ' '), "/O"}, .console = kSumDone,
       .made = {{"PROG.ZRC", kSumZrc}}},
  };
}
E2E_TABLE(CompilerPrograms, OptionsListAndNoOptimisation, OptionsListAndNoOptimisationCases());

std::vector<E2ECase> IncludeFilesCases() {
  const FileSet files = {{"PROG.MRV", "int X;\r\ninclude BODY;\r\n"},
                         {"BODY.MRV", "begin X:= 2+3 end"}};
  return {
      {.name = "the body in an include file", .given = files, .args = {"PROG"},
       .console = kCompilerBanner + "INCLUDING-BODY.MRV\r\n" + Summary(7, 0),
       .made = {{"PROG.ZRC", kSumZrc}}},
      {.name = "listed with the included text", .given = files, .args = {"PROG", "/L"},
       .console = kCompilerBanner + "int X;\r\ninclude BODY;INCLUDING-BODY.MRV\r\n" +
                  "begin X:= 2+3 end\r\n" + Summary(7, 0),
       .made = {{"PROG.ZRC", kSumZrc}}},
  };
}
E2E_TABLE(CompilerPrograms, IncludeFiles, IncludeFilesCases());

// A real literal out of the target format's range is announced and compiled as the
// largest real: PUSHR FF 7F FF FF FF, then STOR 00 05 into R (frame 5 + 5 bytes).
TEST(CompilerPrograms, ExponentTooBigIsNoCountedError) {
  ExpectRun({.name = "1E39", .given = {{"PROG.MRV", "real R;\r\nbegin R:= 1E39 end"}},
             .args = {"PROG"}, .console = kCompilerBanner + "EXPONENT TOO BIG\r\n" + Summary(13, 0),
             .made = {{"PROG.ZRC", "\r\n;000007*0000\r\n;0000090A2CFF7FFFFFFF2B000506$"}}});
}

// After a continued error nothing more reaches the ZRC file, not even the records
// still in its buffer; the summary counts the error and the status is 1.
std::vector<E2ECase> RunsThatGoOnAfterAnErrorCases() {
  return {
      {.name = "semicolons after the program", .given = {{"PROG.MRV", "begin end;;\r\n;"}},
       .args = {"PROG"}, .console = kCompilerBanner + Summary(4, 0), .made = {{"PROG.ZRC", kEmptyZrc}}},
      {.name = "text after the program is a second block",
       .given = {{"PROG.MRV", "begin end\r\nbegin end X;"}}, .args = {"PROG"}, .input = "y\n",
       .console = kCompilerBanner + "begin end\r\nbegin \r\n" +
                  ErrorReport(61, "EOF EXPECTED BUT NOT FOUND", "y\r\n") + Summary(7, 1),
       .status = 1, .made = {{"PROG.ZRC", ""}}},
      {.name = "a missing include", .given = {{"PROG.MRV", "include NOPE;\r\nbegin end"}},
       .args = {"PROG"}, .input = "y\n",
       .console = kCompilerBanner + "include NOPE;\r\n" + ErrorReport(70, "BAD FILE SPEC", "y\r\n") +
                  Summary(4, 1),
       .status = 1, .made = {{"PROG.ZRC", ""}}},
      {.name = "an include name without its semicolon",
       .given = {{"PROG.MRV", "include BODY\r\nbegin end;"}, {"BODY.MRV", "begin end"}},
       .args = {"PROG"}, .input = "\n",
       .console = kCompilerBanner + "include BODY\r\n\r\n" + ErrorReport(70, "BAD FILE SPEC", "\r\n") +
                  Summary(4, 1),
       .status = 1, .made = {{"PROG.ZRC", ""}}},
  };
}
E2E_TABLE(CompilerPrograms, RunsThatGoOnAfterAnError, RunsThatGoOnAfterAnErrorCases());

}  // namespace
