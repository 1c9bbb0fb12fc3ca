// Where an error is: every compile error, the warning of a real too big and a runtime
// error of a compilation also go to standard error as FILE:LINE:COLUMN, with the source
// line and a caret, while the console text stays exactly as it is. Each row is a whole
// run of the real compiler; the positions are counted by hand from the sources below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_case.h"

namespace {

const std::string kBanner = "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n";
const std::string kLoaderBanner = "\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n";
const std::string kIoError = "\x07\r\nERROR 3: I/O ERROR \r\n";
const std::string kOutOfMemory = "\x07\r\nERROR 2: OUT OF MEMORY \r\n";

std::string Summary(int length, int errors) {
  return "\r\nPROGRAM LENGTH:  " + std::to_string(length) + "\r\nERRORS DETECTED: " +
         std::to_string(errors) + "\r\n";
}

// The console's report of error n after the replay (the ring's text, then a new line),
// answered with the answer.
std::string Report(const std::string& replay, int n, const std::string& message,
                   const std::string& answer = "Y") {
  return replay + "\r\n\x07\r\n***** ERROR NO. " + std::to_string(n) + " *****\r\n" + message +
         "\r\nATTEMPT TO CONTINUE (Y/N)? " + answer + "\r\n";
}

// One run with the given files, answered "Y" once per expected error.
E2ECase Run(const std::string& name, const FileSet& given, const std::string& console,
            const std::string& errors, int status = 1, const FileSet& made = {{"PROG.ZRC", ""}},
            int answers = 1) {
  E2ECase c{.name = name, .given = given, .args = {"PROG"}, .console = console,
            .status = status, .made = made, .errors = errors};
  for (int i = 0; i < answers; ++i) c.input += "Y\n";
  return c;
}

// X:= 1 before the error: ENTER 7, PUSHS 1 STOS 05, RET, and the loader's zero byte.
const int kOneAssignment = 7;
// The error 10 of the undeclared Y in "Y:=": reported with Y current, the ":" read.
const std::string kUndeclared = "UNDECLARED NAME";

class Diagnostics : public testing::TestWithParam<E2ECase> {};

TEST_P(Diagnostics, GoToStandardErrorAndLeaveTheConsoleAsItIs) { ExpectRun(GetParam()); }

// The same program with each kind of line end: Y stands on line 3 after a tab.
E2ECase LineEnds(const std::string& name, const std::string& end) {
  std::string source = "int X;" + end + "begin X:= 1;" + end + "\tY:= 2" + end + "end" + end;
  return Run(name, {{"PROG.MRV", source}},
             kBanner + Report("int X;" + end + "begin X:= 1;" + end + "\tY:", 10, kUndeclared) +
                 Summary(kOneAssignment, 1),
             "PROG.MRV:3:2: error 10: UNDECLARED NAME\n\tY:= 2\n\t^\n");
}

// begin on 1000 lines: the statement of the 1000th begin is one level too deep (the main
// block counts one), when the line feed after that begin is the current character.
std::string NestedBegins() {
  std::string source;
  for (int i = 0; i < 1000; ++i) source += "begin\n";
  return source;
}

const E2ECase kCases[] = {
    LineEnds("CR_LF_line_ends", "\r\n"),
    LineEnds("LF_line_ends", "\n"),
    LineEnds("lone_CR_line_ends", "\r"),
    Run("the_brief_form_of_a_missing_semicolon",
        {{"PROG.MRV", "int X;\r\nbegin X:= 1 X:= 2 end\r\n"}},
        kBanner + Report("int X;\r\nbegin X:= 1 X:", 41, "\";\" EXPECTED BUT NOT FOUND") +
            Summary(10, 1),
        "PROG.MRV:2:13: error 41: \";\" EXPECTED BUT NOT FOUND\nbegin X:= 1 X:= 2 end\n"
        "            ^\n"),
    // The comments run to the end of their lines or to the next backslash; their line
    // ends are counted all the same.
    Run("after_comments_over_several_lines",
        {{"PROG.MRV",
          "\\ a note\r\n\\ over two lines\r\nint X; \\ counts \\\r\nbegin X:= 1;\r\n  Y:= 2 end\r\n"}},
        kBanner +
            Report("\\ a note\r\n\\ over two lines\r\nint X; \\ counts \\\r\nbegin X:= 1;\r\n  Y:",
                   10, kUndeclared) +
            Summary(kOneAssignment, 1),
        "PROG.MRV:5:3: error 10: UNDECLARED NAME\n  Y:= 2 end\n  ^\n"),
    // The string's body is read as it stands: its line end, its backslash (no comment)
    // and its "^" escape are counted like any other characters. ENTER 7, the string
    // (its jump, three bytes, and seven characters), STOS 05, RET: 15 bytes.
    Run("after_a_string_over_two_lines",
        {{"PROG.MRV", "int X;\r\nbegin X:= \"a\\b\r\n^\"c\"; Y:= 1 end\r\n"}},
        kBanner + Report("int X;\r\nbegin X:= \"a\\b\r\n^\"c\"; Y:", 10, kUndeclared) +
            Summary(16, 1),
        "PROG.MRV:3:7: error 10: UNDECLARED NAME\n^\"c\"; Y:= 1 end\n      ^\n"),
    // A string that runs into the end of the file is reported at its opening quote.
    Run("a_string_that_runs_into_the_end",
        {{"PROG.MRV", "int X;\r\nbegin X:= \"abc\r\nend\r\n"}},
        kBanner + Report("int X;\r\nbegin X:= \"abc\r\nend\r\n", 63, "EOF INSIDE A STRING"),
        "PROG.MRV:2:11: error 63: EOF INSIDE A STRING\nbegin X:= \"abc\n          ^\n"),
    // The end of the file lies just past its last character.
    Run("the_end_of_a_file_without_a_line_end",
        {{"PROG.MRV", "int X;\r\nbegin X:= 1; begin X:= 2 end"}},
        kBanner + Report("int X;\r\nbegin X:= 1; begin X:= 2 end", 62, "EOF INSIDE A BLOCK"),
        "PROG.MRV:2:29: error 62: EOF INSIDE A BLOCK\nbegin X:= 1; begin X:= 2 end\n" +
            std::string(28, ' ') + "^\n"),
    // After the last line end there is no line to show.
    Run("the_end_of_a_file_after_its_line_end",
        {{"PROG.MRV", "int X;\nbegin X:= 1; begin X:= 2 end\n"}},
        kBanner + Report("int X;\nbegin X:= 1; begin X:= 2 end\n", 62, "EOF INSIDE A BLOCK"),
        "PROG.MRV:3:1: error 62: EOF INSIDE A BLOCK\n"),
    Run("text_after_the_program", {{"PROG.MRV", "begin end\r\nbegin end X;"}},
        kBanner + Report("begin end\r\nbegin ", 61, "EOF EXPECTED BUT NOT FOUND") + Summary(7, 1),
        "PROG.MRV:2:1: error 61: EOF EXPECTED BUT NOT FOUND\nbegin end X;\n^\n"),
    // An error of an include statement stands at its "include".
    Run("a_missing_include", {{"PROG.MRV", "int X;\r\n  include NOPE;\r\nbegin end"}},
        kBanner + Report("int X;\r\n  include NOPE;", 70, "BAD FILE SPEC") + Summary(4, 1),
        "PROG.MRV:2:3: error 70: BAD FILE SPEC\n  include NOPE;\n  ^\n"
        "PROG.MRV:2:3: note: NOPE.MRV was looked for (in any case) from the working directory "
        "{DIR}: No such file or directory\n"),
    // Two levels deep: the error is in B.MRV, by its own name and its own lines; the
    // replay runs through the three files.
    Run("inside_an_include_file_two_levels_deep",
        {{"PROG.MRV", "int X;\r\ninclude A;\r\n"},
         {"A.MRV", "begin\r\ninclude B;\r\nend"},
         {"B.MRV", "X:= 1;\r\n  Y:= 2\r\n"}},
        kBanner + "INCLUDING-A.MRV\r\nINCLUDING-B.MRV\r\n" +
            Report("int X;\r\ninclude A;begin\r\ninclude B;X:= 1;\r\n  Y:", 10, kUndeclared) +
            Summary(kOneAssignment, 1),
        "B.MRV:2:3: error 10: UNDECLARED NAME\n  Y:= 2\n  ^\n"),
    // The declaration in A.MRV lacks its ";": the token that shows it is the begin of
    // PROG.MRV after the include statement, so that is where the error stands.
    Run("the_token_after_an_include_file_that_ends_early",
        {{"PROG.MRV", "include A;\r\nbegin end"}, {"A.MRV", "int X"}},
        kBanner + "INCLUDING-A.MRV\r\n" +
            Report("include A;int X\r\nbegin ", 41, "\";\" EXPECTED BUT NOT FOUND") +
            Summary(4, 1),
        "PROG.MRV:2:1: error 41: \";\" EXPECTED BUT NOT FOUND\nbegin end\n^\n"),
    // Blanks before the ";" stay in the name the console shows, not in the file's name.
    Run("an_include_name_with_a_blank",
        {{"PROG.MRV", "include BODY ;\r\n"}, {"BODY.MRV", "begin Y end"}},
        kBanner + "INCLUDING-BODY .MRV\r\n" + Report("include BODY ;begin Y ", 10, kUndeclared) +
            Summary(4, 1),
        "BODY.MRV:1:7: error 10: UNDECLARED NAME\nbegin Y end\n      ^\n"),
    // With option L the source is on the console as it is read; standard error is the same.
    [] {
      E2ECase c = Run("listed_on_the_console", {{"PROG.MRV", "begin Y end"}},
                      kBanner + "begin Y \x07\r\n***** ERROR NO. 10 *****\r\nUNDECLARED NAME\r\n"
                                "ATTEMPT TO CONTINUE (Y/N)? Y\r\nend" + Summary(4, 1),
                      "PROG.MRV:1:7: error 10: UNDECLARED NAME\nbegin Y end\n      ^\n");
      c.args = {"PROG", "/L"};
      return c;
    }(),
    // Declined: the diagnostic came before the question.
    [] {
      E2ECase c = Run("declined", {{"PROG.MRV", "begin Y end"}},
                      kBanner + Report("begin Y ", 10, kUndeclared, "n"),
                      "PROG.MRV:1:7: error 10: UNDECLARED NAME\nbegin Y end\n      ^\n");
      c.input = "n\n";
      return c;
    }(),
    // The main file by the name it was opened by: its directory, the extension added.
    [] {
      E2ECase c = Run("a_source_in_a_directory", {{"SUB/PROG.MRV", "begin Y end"}},
                      kBanner + Report("begin Y ", 10, kUndeclared) + Summary(4, 1),
                      "SUB/PROG.MRV:1:7: error 10: UNDECLARED NAME\nbegin Y end\n      ^\n", 1,
                      {{"SUB/PROG.ZRC", ""}});
      c.args = {"SUB/PROG"};
      return c;
    }(),
    // The warning is neither counted nor asked about: the run succeeds. PUSHR of the
    // largest real, STOR 00 05, as the console's own test of it shows.
    Run("the_warning_of_a_real_too_big", {{"PROG.MRV", "real R;\r\nbegin R:= 1E39 end"}},
        kBanner + "EXPONENT TOO BIG\r\n" + Summary(13, 0),
        "PROG.MRV:2:11: warning: EXPONENT TOO BIG\nbegin R:= 1E39 end\n          ^\n", 0,
        {{"PROG.ZRC", "\r\n;000007*0000\r\n;0000090A2CFF7FFFFFFF2B000506$"}}, 0),
    // A lone lower-case letter at the end of an include file reads past its end: the
    // runtime's cause, then where the compiler stood, at the end of file after the x.
    Run("a_read_past_the_end_of_an_include_file",
        {{"PROG.MRV", "include INC;\r\nbegin end"}, {"INC.MRV", "int X;\r\n\tx"}},
        kBanner + "INCLUDING-INC.MRV\r\n" + kIoError,
        "compiler: INC.MRV: cannot read: read past the end of the file\n"
        "INC.MRV:2:3: fatal: I/O ERROR\n\tx\n\t ^\n",
        1, {}, 0),
    Run("nesting_too_deep_is_out_of_memory", {{"PROG.MRV", NestedBegins()}},
        kBanner + kOutOfMemory, "PROG.MRV:1000:6: fatal: OUT OF MEMORY\nbegin\n     ^\n", 1, {},
        0),
};

std::string RowName(const testing::TestParamInfo<E2ECase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Compiler, Diagnostics, testing::ValuesIn(kCases), RowName);

// A command line that names no file: the defined I/O error on the console, and on
// standard error the cause and the usage line.
const E2ECase kUsage[] = {
    {.name = "compiler", .console = kIoError, .status = 1,
     .errors = "compiler: no file name given\nusage: compiler NAME[.MRV] [/L | /O]\n"},
    {.name = "compiler_with_only_an_option", .args = {"/L"}, .console = kIoError, .status = 1,
     .errors = "compiler: no file name given\nusage: compiler NAME[.MRV] [/L | /O]\n"},
    // The loader names no file either: it does not open the hidden ".ZRC" that its empty
    // name would make, even where one exists.
    {.name = "sxload", .tool = Tool::Sxload, .console = kLoaderBanner + kIoError, .status = 1,
     .errors = "sxload: no file name given\nusage: sxload NAME[.ZRC] [OUTNAME]\n"},
    {.name = "sxload_with_only_an_option", .tool = Tool::Sxload,
     .given = {{".ZRC", "\r\n;000001$"}}, .args = {"/X"}, .input = "400\n",
     .console = kLoaderBanner + kIoError, .status = 1,
     .errors = "sxload: no file name given\nusage: sxload NAME[.ZRC] [OUTNAME]\n"},
    {.name = "sxload_with_a_name_has_no_usage_line", .tool = Tool::Sxload, .args = {"NOPE"},
     .console = kLoaderBanner + kIoError, .status = 1,
     .errors = "sxload: NOPE.ZRC: cannot open: No such file or directory\n"},
};

INSTANTIATE_TEST_SUITE_P(EmptyCommandLine, Diagnostics, testing::ValuesIn(kUsage), RowName);

}  // namespace
