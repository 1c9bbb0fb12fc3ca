// The disassembler's command line: the name matched like the other tools' names, the
// options, and every refusal with its one-line message and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/zrcdis/zrcdis_run.h"
#include "zrcdis/zrcdis_main.h"

namespace {

// Feeds hand-written ZRC texts to the disassembler inside this process and compares status,
// standard output and standard error with exact strings. The refusals are a table run through one
// parameterised body, the accepted names share the two-byte program below, and the write failure
// calls ZrcdisMain directly so that it can choose the output stream. Each test builds its own
// scratch directory, so none depends on another's files.
const std::string kSmall = "\r\n;000006$";  // RET and the zero byte
// The name tests swap the head by cutting 10 characters, exactly the length of "; PROG.ZRC";
// another name here needs another cut.
const std::string kSmallListing = "; PROG.ZRC: 2 bytes, 1 code, 0 text, 1 data\n" +
                                  Row("0000", "06", "RET") + Row("0001", "00", ".BYTE");

struct Refusal {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string message;  // standard error, one line
};

class ZrcdisRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(ZrcdisRefusals, OneLineOnStandardErrorAndNothingListed) {
  const Refusal& c = GetParam();
  ScratchDir dir;
  dir.Write("BAD.ZRC", "\r\n;0000\r\n;00G0$");
  dir.Write("CUT.ZRC", "\r\n;000001");
  // 01 takes address FFFF, so 02 would need 10000; the reported column 10 is the place just after
  // its digits.
  dir.Write("LONG.ZRC", "\r\n;FFFF0102$");
  dir.Write("PROG.ZRC", kSmall);
  ASSERT_EQ(mkdir((dir.Path() + "/DIR.ZRC").c_str(), 0755), 0);
  ZrcdisRun run = RunZrcdis(dir, c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.message);
  EXPECT_EQ(run.out, "");
}

const std::string kHelpHint = " (zrcdis --help lists the options)\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ZrcdisRefusals,
    testing::Values(
        Refusal{"no_name", {}, 1, "zrcdis: no file name given" + kHelpHint},
        Refusal{"only_an_option", {"--records"}, 1, "zrcdis: no file name given" + kHelpHint},
        Refusal{"unknown_option", {"--list", "PROG"}, 1, "zrcdis: unknown option --list" + kHelpHint},
        Refusal{"two_names", {"PROG", "BAD"}, 1, "zrcdis: one file name only: PROG and BAD" + kHelpHint},
        Refusal{"missing_file", {"NOPE"}, 1, "zrcdis: NOPE.ZRC: cannot open: No such file or directory\n"},
        Refusal{"directory", {"DIR"}, 1, "zrcdis: DIR.ZRC: cannot open: not a regular file\n"},
        Refusal{"illegal_file", {"BAD"}, 1, "zrcdis: BAD.ZRC: cannot load: illegal ZRC file (line 3, column 4)\n"},
        Refusal{"no_end_mark", {"CUT"}, 1, "zrcdis: CUT.ZRC: cannot load: no end mark \"$\": the file ends before it, as a compilation with errors leaves it (line 2, column 8)\n"},
        Refusal{"past_FFFF", {"LONG"}, 1,
                "zrcdis: LONG.ZRC: cannot load: the program runs past address FFFF (line 2, column 10)\n"},
        Refusal{"name_the_file_layer_cuts", {"PROG,X"}, 1,
                "zrcdis: PROG,X.ZRC: cannot open: a name the file layer cannot hold\n"}),
    [](const testing::TestParamInfo<Refusal>& row) { return row.param.name; });

TEST(ZrcdisNames, ExtensionAddedAndCaseIgnored) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", kSmall);
  ZrcdisRun run = RunZrcdis(dir, {"prog"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The head line names the file as given, with the extension added.
  EXPECT_EQ(run.out, "; prog.ZRC" + kSmallListing.substr(10));
  run = RunZrcdis(dir, {"Prog.Zrc"});
  EXPECT_EQ(run.out, "; Prog.Zrc" + kSmallListing.substr(10));
}

TEST(ZrcdisNames, DoubleDashEndsTheOptions) {
  ScratchDir dir;
  dir.Write("--records.ZRC", kSmall);
  // Without the leading "--" the same word is taken as an option and leaves no file name, as the
  // only_an_option case shows.
  ZrcdisRun run = RunZrcdis(dir, {"--", "--records"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "; --records.ZRC" + kSmallListing.substr(10));
}

// A listing that cannot be written is a failure, not a silent success.
TEST(ZrcdisOutput, AFullDiskIsReported) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", kSmall);
  // The device can be opened but fails writes with ENOSPC. A listing this short may sit in the
  // stdio buffer, so the error must be forced out by a flush before ZrcdisMain returns.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::FILE* err = std::tmpfile();
  std::string name = dir.Path() + "/PROG";
  const char* argv[] = {"zrcdis", name.c_str()};
  EXPECT_EQ(ZrcdisMain(2, argv, full, err), 1);
  std::fclose(full);
  std::rewind(err);
  char line[200] = {0};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "zrcdis: standard output: cannot write: No space left on device\n");
  std::fclose(err);
}

}  // namespace
