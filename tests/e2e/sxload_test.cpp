// The loader end to end: the dialogue on the console, the records of hand-written ZRC
// files relocated and packed into SX data words, the file names it makes, the backup
// it keeps, and every way a load is refused.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_case.h"
#include "tests/support/child_process.h"
#include "tests/support/transcripts.h"
#include "tests/support/program_run.h"

namespace {

const std::string kBaseQuestion = "What is the execution base address (PROGLO)? $";
const std::string kIoError = "\x07\r\nERROR 3: I/O ERROR \r\n";
const std::string kIllegal = "\x07ILLEGAL .ZRC FILE\r\n";
const std::string kTooBig = "\x07.ZRC FILE IS TOO BIG\r\n";

// Banner, prompt, the answer as the console echoes it, and the size limit.
std::string Dialogue(const std::string& echo, const std::string& maxLength) {
  return kLoaderBanner + kBaseQuestion + echo + "Maximum ZRC program length = " + maxLength + "\r\n\r\n";
}

// The assembly text for a base (four digits) and its data words (four digits each).
std::string Assembly(const std::string& base, const std::vector<std::string>& words) {
  std::string text = "\r\n\tORG\t" + base + "h\r\nPROGLO\tEQU\t$\r\n";
  for (const auto& w : words) text += "\tDATA\t" + w + "h\r\n";
  return text + "\r\n\tORG\t7FFh\r\n\tGOTO\tRESET\r\n\tEND\r\n";
}

// PROG.ZRC loaded with base 400 and written to PROG.ASM.
E2ECase Load400(const std::string& name, const std::string& zrc,
                const std::vector<std::string>& words) {
  return {.name = name, .tool = Tool::Sxload, .given = {{"PROG.ZRC", zrc}}, .args = {"PROG"},
          .input = "400\n", .console = Dialogue("400\r\n", "1534"),
          .made = {{"PROG.ASM", Assembly("0400", words)}}};
}

// PROG.ZRC with base 7FC: 3 words, at most 4 bytes.
E2ECase Load7FC(const std::string& name, const std::string& zrc,
                const std::vector<std::string>& words) {
  return {.name = name, .tool = Tool::Sxload, .given = {{"PROG.ZRC", zrc}}, .args = {"PROG"},
          .input = "7FC\n", .console = Dialogue("7FC\r\n", "4"),
          .made = {{"PROG.ASM", Assembly("07FC", words)}}};
}

std::vector<E2ECase> RecordsAreRelocatedAndPackedIntoDataWordsCases() {
  return {
      // JMP given up, ENTER 7 over it, 2+3 folded to 46, STOS 05, RET: 09 07 46 3C 05 06.
      Load400("worked example", "\r\n;000007*0000\r\n;000009074344\r\n;0002463C0506$",
              {"0F09", "0F07", "0F46", "0F3C", "0F05", "0F06", "0F00"}),
      // The second record for address 0 replaces the first: 09 05 00, then the zero byte.
      Load400("two records for one address", "\r\n;000007*0000\r\n;0000090500$",
              {"0F09", "0F05", "0F00", "0F00"}),
      // "#" holds a stub's address, relocated like "*" (0000 + 400: 00 04); "%" takes
      // no code, and the record goes on after it: 07 00 04 01 02, then the zero byte.
      Load400("entry and link marks", "\r\n;000007#0000%0102$",
              {"0F07", "0F00", "0F04", "0F01", "0F02", "0F00"}),
      // "a" ends the run after 01 02; "ab34" is skipped up to the next record.
      Load400("lower-case digit ends a run", "\r\n;00000102ab34\r\n;0004FF$",
              {"0F01", "0F02", "0F00", "0F00", "0FFF", "0F00"}),
      // Bytes 12 34 56 in words 0..2; AB split over words 0 and 1, word 2 all ones.
      Load7FC("base 7FC with four bytes", "\r\n;0000123456AB$", {"0A12", "0B34", "0F56"}),
      // AB CD and the zero byte fill the three words exactly.
      Load7FC("program of exactly the word count", "\r\n;0000ABCD$", {"0FAB", "0FCD", "0F00"}),
      // The fix-up at 2 (field 2..3, the last two bytes) takes 0 + 7FC; 0102 at 0; the
      // end at 4 = MaxLength leaves no room for the zero byte. Image 01 02 FC 07.
      Load7FC("fix-up into the last two bytes", "\r\n;0000^00020102\r\n;0004$",
              {"0001", "0702", "0FFC"}),
      // An address record alone leaves 0..3 as cleared: 00 00 00 00.
      Load7FC("image cleared before loading", "\r\n;0004$", {"0000", "0000", "0F00"}),
      // Only the final image counts: bytes and fix-up fields at or beyond the end
      // address belong to code taken back, and are dropped.
      // The fix-up at 3 patches 3..4 with 0 + 7FC, all beyond the end at 0: image 00.
      Load7FC("fix-up field across the end", "\r\n;0000^0003$", {"0F00"}),
      Load7FC("fix-up field far beyond", "\r\n;0000^FFFF$", {"0F00"}),
      // 01..06 at 0..5, then the record at 2 ends the program there: image 01 02 00.
      Load7FC("bytes beyond the limit taken back", "\r\n;0000010203040506\r\n;0002$",
              {"0F01", "0F02", "0F00"}),
      // The fix-up's field 3..4 takes 0 + 7FC; AA BB CC at 0..2; the end at 4 keeps FC
      // at 3, drops 07 at 4 and leaves no room for the zero byte. Image AA BB CC FC.
      Load7FC("fix-up field half beyond the end", "\r\n;0000^0003AABBCC\r\n;0004$",
              {"0FAA", "0CBB", "0FCC"}),
      // Stores past FFFF are dropped as well, and a record brings the address back.
      Load7FC("address counted past FFFF", "\r\n;FFFE0102030405\r\n;0000AB$",
              {"0FAB", "0F00"}),
  };
}
E2E_TABLE(SxloadImage, RecordsAreRelocatedAndPackedIntoDataWords,
          RecordsAreRelocatedAndPackedIntoDataWordsCases());

std::vector<E2ECase> BaseAddressSetsTheLimitAndTheWordsCases() {
  return {
      {.name = "base 0", .tool = Tool::Sxload, .given = {{"PROG.ZRC", "\r\n;00000102$"}},
       .args = {"PROG"}, .input = "0\n", .console = Dialogue("0\r\n", "3070"),
       .made = {{"PROG.ASM", Assembly("0000", {"0F01", "0F02", "0F00"})}}},
      // 0x7FF - 0x100 = 1791 words, 2686 bytes. Image 07, *0000 -> 00 01, *0012 -> 12 01,
      // then ^0001 at address 5 patches 05 01 into 1..2, 06 at 5, zero byte at 6.
      {.name = "relocatable words and a fix-up, base 100", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", "\r\n;000007*0000*0012\r\n;0005\r\n^000106$"}}, .args = {"PROG"},
       .input = "100\n", .console = Dialogue("100\r\n", "2686"),
       .made = {{"PROG.ASM",
                 Assembly("0100", {"0F07", "0F05", "0F01", "0F12", "0F01", "0F06", "0F00"})}}},
      // 7 words, 10 bytes: 89 AB and the zero byte go into the high halves of words 0..5.
      {.name = "base 7F8, three bytes split", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", "\r\n;00000102030405060789AB$"}}, .args = {"PROG"},
       .input = "7F8\n", .console = Dialogue("7F8\r\n", "10"),
       .made = {{"PROG.ASM",
                 Assembly("07F8", {"0801", "0902", "0A03", "0B04", "0005", "0006", "0F07"})}}},
      {.name = "base 7FF with only the end mark", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", "$"}}, .args = {"PROG"}, .input = "7FF\n",
       .console = Dialogue("7FF\r\n", "0"), .made = {{"PROG.ASM", Assembly("07FF", {})}}},
      // The answer is the first line: an empty one is 0, and the next line stays unread.
      {.name = "empty answer, then another line", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", "\r\n;000001$"}}, .args = {"PROG"}, .input = "\n400\n",
       .console = Dialogue("\r\n", "3070"),
       .made = {{"PROG.ASM", Assembly("0000", {"0F01", "0F00"})}}},
      {.name = "standard input at its end", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", "\r\n;000001$"}}, .args = {"PROG"}, .input = "",
       .console = Dialogue("\r\n", "3070"),
       .made = {{"PROG.ASM", Assembly("0000", {"0F01", "0F00"})}}},
  };
}
E2E_TABLE(SxloadImage, BaseAddressSetsTheLimitAndTheWords,
          BaseAddressSetsTheLimitAndTheWordsCases());

std::vector<E2ECase> InputAndOutputNamesComeFromTheCommandLineCases() {
  const std::string zrc = "\r\n;000001$";
  const std::string asm400 = Assembly("0400", {"0F01", "0F00"});
  const std::string console = Dialogue("400\r\n", "1534");
  return {
      {.name = "given extensions replaced", .tool = Tool::Sxload, .given = {{"PROG.ZRC", zrc}},
       .args = {"PROG.XYZ", "OUT.TXT"}, .input = "400\n", .console = console,
       .made = {{"OUT.ASM", asm400}}},
      {.name = "options dropped wherever they stand", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", zrc}}, .args = {"/Q", "PROG", "/Z", "OUT"}, .input = "400\n",
       .console = console, .made = {{"OUT.ASM", asm400}}},
      {.name = "option after the only name", .tool = Tool::Sxload, .given = {{"PROG.ZRC", zrc}},
       .args = {"PROG", "/Z"}, .input = "400\n", .console = console,
       .made = {{"PROG.ASM", asm400}}},
      // A "." in a directory part is no extension: A.B/PROG is A.B/PROG.ZRC.
      {.name = "directory name holding a dot", .tool = Tool::Sxload,
       .given = {{"A.B/PROG.ZRC", "\r\n;0000EE$"}, {"A.ZRC", zrc}}, .args = {"A.B/PROG"},
       .input = "400\n", .console = console,
       .made = {{"A.B/PROG.ASM", Assembly("0400", {"0FEE", "0F00"})}}},
      {.name = "relative paths", .tool = Tool::Sxload,
       .given = {{"SUB/PROG.ZRC", zrc}}, .args = {"./SUB/PROG", "SUB/../OUT"},
       .input = "400\n", .console = console, .made = {{"OUT.ASM", asm400}}},
      // An existing output becomes the backup, an old backup is dropped.
      {.name = "previous output kept as backup", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", zrc}, {"PROG.ASM", "old"}, {"PROG.BAK", "older"}},
       .args = {"PROG"}, .input = "400\n", .console = console,
       .made = {{"PROG.ASM", asm400}, {"PROG.BAK", "old"}}},
      // Past 79 characters a name keeps its place and the next name still follows; the
      // stem is cut at 75 characters, and with ".ZRC" that is more than the 78 the file
      // layer reads: the input would be another file, so the run is refused.
      {.name = "names longer than 79 characters", .tool = Tool::Sxload,
       .given = {{std::string(75, 'N') + ".ZR", zrc}}, .args = {std::string(90, 'N'), "OUT"},
       .input = "400\n", .console = kLoaderBanner + kIoError, .status = 1},
      {.name = "missing input", .tool = Tool::Sxload, .args = {"NOPE"},
       .console = kLoaderBanner + kIoError, .status = 1},
      // The file layer reads "A,B.$$$" as "A", the input: nothing is created.
      {.name = "temporary name designates the input", .tool = Tool::Sxload,
       .given = {{"A", zrc}}, .args = {"A,B"}, .console = kLoaderBanner + kIoError, .status = 1},
  };
}
E2E_TABLE(SxloadNames, InputAndOutputNamesComeFromTheCommandLine,
          InputAndOutputNamesComeFromTheCommandLineCases());

// A refused load leaves the old output and backup alone and deletes its temporary file.
E2ECase Refused(const std::string& name, const std::string& zrc, const std::string& base,
                const std::string& maxLength, const std::string& report) {
  return {.name = name, .tool = Tool::Sxload,
          .given = {{"PROG.ZRC", zrc}, {"PROG.ASM", "old"}, {"PROG.BAK", "older"}},
          .args = {"PROG"}, .input = base + "\n",
          .console = Dialogue(base + "\r\n", maxLength) + report, .status = 1};
}

std::vector<E2ECase> BadFilesEndTheRunBeforeAnyOutputCases() {
  return {
      Refused("odd number of digits", "\r\n;0000010$", "400", "1534", kIllegal),
      Refused("bad address digit", "\r\n;00G0$", "400", "1534", kIllegal),
      Refused("short address", "\r\n;12$", "400", "1534", kIllegal),
      Refused("lower-case second digit", "\r\n;00000a$", "400", "1534", kIllegal),
      Refused("lower-case address", "\r\n;00a0$", "400", "1534", kIllegal),
      Refused("bad relocatable word", "\r\n;0000*0G12$", "400", "1534", kIllegal),
      Refused("bad fix-up address", "\r\n;0000^001$", "400", "1534", kIllegal),
      Refused("fifth byte at base 7FC", "\r\n;00000102030405$", "7FC", "4", kTooBig),
      Refused("any byte at base 7FF", "\r\n;000001$", "7FF", "0", kTooBig),
      Refused("relocatable word across the end", "\r\n;0003*0000$", "7FC", "4", kTooBig),
      Refused("end mark beyond the image", "\r\n;0005$", "7FC", "4", kTooBig),
      Refused("end mark beyond FFFF", "\r\n;FFFF0102$", "400", "1534", kTooBig),
      // The size is judged at the end mark: the file is read up to it first.
      Refused("illegal after bytes beyond the limit", "\r\n;00000102030405\r\n;00G0$", "7FC",
              "4", kIllegal),
      // The end of the file is skipped once; the next read is the runtime's I/O error.
      Refused("no end mark", "\r\n;000001\r\n", "400", "1534", kIoError),
      Refused("empty file", "", "400", "1534", kIoError),
  };
}
E2E_TABLE(SxloadRefusals, BadFilesEndTheRunBeforeAnyOutput,
          BadFilesEndTheRunBeforeAnyOutputCases());

// Names are checked before anything is created: one that the file layer would cut
// (a comma, a byte with bit 7, too long for its extension) or that designates a file
// another name of the run designates ends the run, and every file stays as it was.
TEST(SxloadNames, UnsafeNamesTouchNothing) {
  const std::string zrc = "\r\n;000001$";
  const std::string stem76(76, 'L');
  auto lost = [](const std::string& name) {
    return "sxload: " + name + ": cannot create: the name would lose its extension\n";
  };
  const E2ECase cases[] = {
      // "a,b.$$$" would be created as "a", then deleted by the rename.
      {.name = "a comma in the output name", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", zrc}, {"a", "mine"}}, .args = {"PROG", "a,b"},
       .console = kLoaderBanner + kIoError, .status = 1,
       .errors = lost("a,b.ASM")},
      // 0xC3 has bit 7: the name ends there, as "C".
      {.name = "a byte with bit 7 in the output name", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", zrc}, {"C", "mine"}}, .args = {"PROG", "\xC3\xBCtput"},
       .console = kLoaderBanner + kIoError, .status = 1,
       .errors = lost("\xC3\xBCtput.ASM")},
      // With ".ASM" the name has 80 characters, two more than the file layer keeps (the
      // stem would be cut at 75, and the file created as ".AS"): told as given.
      {.name = "an output stem too long for its extension", .tool = Tool::Sxload,
       .given = {{"PROG.ZRC", zrc}}, .args = {"PROG", stem76}, .console = kLoaderBanner + kIoError,
       .status = 1,
       .errors = "sxload: " + stem76 + ": cannot create: the name is too long: 80 characters with "
                 "its extension, 78 at most (-C DIR changes to DIR first)\n"},
  };
  for (const auto& c : cases) ExpectRun(c);
}

TEST(SxloadNames, AnOutputLinkedToTheInputIsRefused) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", "\r\n;000001$");
  ASSERT_EQ(symlink("PROG.ZRC", (dir.Path() + "/OUT.BAK").c_str()), 0);
  ProgramRun run = RunExecutable(dir, ToolPath(Tool::Sxload), {"PROG", "OUT"}, "400\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Visible(run.console), Visible(kLoaderBanner + kIoError));
  EXPECT_EQ(run.errors, "sxload: OUT.BAK: cannot create: it is the same file as another the "
                        "run uses\n");
  EXPECT_EQ(run.files, (FileSet{{"PROG.ZRC", "\r\n;000001$"}}));  // nothing created
}

// Putting the output in place: any step that fails for another reason than a missing
// backup or previous output fails the run; the new text stays in the temporary file.
TEST(SxloadBackup, AFailedStepKeepsTheNewTextAndFailsTheRun) {
  const std::string zrc = "\r\n;000001$";
  ExpectRun({.name = "the backup is a directory", .tool = Tool::Sxload,
             .given = {{"PROG.ZRC", zrc}, {"PROG.ASM", "old"}, {"PROG.BAK/x", "dir"}},
             .args = {"PROG"}, .input = "400\n",
             .console = Dialogue("400\r\n", "1534") + kIoError, .status = 1,
             .made = {{"PROG.$$$", Assembly("0400", {"0F01", "0F00"})}}});
}

// The answer is the first line of input: after the blanks around it, one to four
// hexadecimal digits (either case, bit 7 ignored, as DevReadHex reads them) of a word up
// to 7FF. An empty answer is 0.
TEST(SxloadDialogue, AnAnswerThatReadsAsABaseAddressIsTaken) {
  struct Row {
    std::string input, echo, base, maxLength;
  };
  const Row rows[] = {
      {"400\n", "400\r\n", "0400", "1534"},
      {" 7fc \n", " 7fc \r\n", "07FC", "4"},
      {"\t0400\t\n", "\t0400\t\r\n", "0400", "1534"},
      {"0\n", "0\r\n", "0000", "3070"},
      {"   \n", "   \r\n", "0000", "3070"},
      {"\xB4\xB0\xB0\n", "\xB4\xB0\xB0\r\n", "0400", "1534"},
      {"400\r\n", "400\r\n", "0400", "1534"},
  };
  for (const Row& r : rows) {
    ExpectRun({.name = r.input, .tool = Tool::Sxload, .given = {{"PROG.ZRC", "\r\n;000001$"}},
               .args = {"PROG"}, .input = r.input, .console = Dialogue(r.echo, r.maxLength),
               .made = {{"PROG.ASM", Assembly(r.base, {"0F01", "0F00"})}}, .errors = ""});
  }
}

// Any other answer ends the run after its echo, with status 1 and the answer quoted on
// standard error; no assembly text is written, and the old output and backup stay.
TEST(SxloadDialogue, AnAnswerThatIsNoBaseAddressEndsTheRun) {
  struct Row {
    std::string name, input, echo, quoted;
  };
  const std::string nuls(127, '\0');
  std::string quotedNuls;
  for (int i = 0; i < 127; ++i) quotedNuls += "\\x00";
  const Row rows[] = {
      {"a C prefix", "0x400\n", "0x400\r\n", "0x400"},
      {"a blank inside", "4 00\n", "4 00\r\n", "4 00"},
      {"five digits", "10000\n", "10000\r\n", "10000"},
      {"four digits above 7FF", "0800\n", "0800\r\n", "0800"},
      {"FFFF", "FFFF\n", "FFFF\r\n", "FFFF"},
      {"not a digit", "g\n", "g\r\n", "g"},
      {"a minus sign", "-1\n", "-1\r\n", "-1"},
      {"an assembler suffix", "400h\n", "400h\r\n", "400h"},
      {"the dollar sign again", "$400\n", "$400\r\n", "$400"},
      {"a control character", "4\x01" "00\n", "4\x01" "00\r\n", "4\\x0100"},
      // What "yes" writes: only the first line is read.
      {"y lines", Repeat("y\n", 100000), "y\r\n", "y"},
      // 4096 bytes end the line; 127 are kept, shown, and quoted with "..." after them.
      {"NUL bytes without a line end", std::string(9000, '\0'), nuls + "\r\n", quotedNuls + "..."},
      {"digits after 127 blanks", std::string(130, ' ') + "400\n", std::string(127, ' ') + "\r\n",
       std::string(127, ' ') + "..."},
  };
  for (const Row& r : rows) {
    ExpectRun({.name = r.name, .tool = Tool::Sxload,
               .given = {{"PROG.ZRC", "\r\n;000001$"}, {"PROG.ASM", "old"}, {"PROG.BAK", "older"}},
               .args = {"PROG"}, .input = r.input, .console = kLoaderBanner + kBaseQuestion + r.echo,
               .status = 1,
               .errors = "sxload: base address \"" + r.quoted +
                         "\": not a hexadecimal number from 0 to 7FF\n"});
  }
}

// Input that never ends with a line: the answer ends after 4096 bytes all the same.
TEST(SxloadDialogue, EndlessInputEndsTheRunAtOnce) {
  ScratchDir dir;
  const FileSet given = {{"PROG.ZRC", "\r\n;000001$"}, {"PROG.ASM", "old"}};
  dir.WriteAll(given);
  int status = RunChild({.program = ToolPath(Tool::Sxload), .args = {"PROG"}, .dir = dir.Path(),
                         .in = {"/dev/zero"}, .out = {"out", O_WRONLY | O_CREAT},
                         .err = {"err", O_WRONLY | O_CREAT}});
  EXPECT_EQ(status, 1);
  FileSet files = dir.ReadAll();
  EXPECT_EQ(Visible(files["out"]), Visible(kLoaderBanner + kBaseQuestion + std::string(127, '\0') + "\r\n"));
  EXPECT_EQ(files["err"].rfind("sxload: base address \"\\x00", 0), 0u);
  files.erase("out");
  files.erase("err");
  EXPECT_EQ(files, given);
}

// Standard error says how far off a program that is too big is.
TEST(SxloadRefusals, ATooBigProgramSaysWhatFits) {
  E2ECase c = Refused("fifth byte at base 7FC", "\r\n;00000102030405$", "7FC", "4", kTooBig);
  c.errors = "sxload: PROG.ZRC: cannot load: the program has 5 bytes; 4 fit at base 7FC\n";
  ExpectRun(c);
}

// An illegal file: standard error names the file and the character where it stopped
// (the "$" where a byte's second digit should be), as zrcdis and zrcrun do.
TEST(SxloadRefusals, AnIllegalFileSaysWhere) {
  E2ECase c = Refused("odd number of digits", "\r\n;0000010$", "400", "1534", kIllegal);
  c.errors = "sxload: PROG.ZRC: cannot load: illegal ZRC file (line 2, column 9)\n";
  ExpectRun(c);
}

TEST(SxloadBackup, EachRunKeepsThePreviousOutputAsBackup) {
  ScratchDir dir;
  const std::string zrcs[] = {"\r\n;000011$", "\r\n;000022$", "\r\n;000033$"};
  const std::string asms[] = {Assembly("0400", {"0F11", "0F00"}),
                              Assembly("0400", {"0F22", "0F00"}),
                              Assembly("0400", {"0F33", "0F00"})};
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    dir.Write("PROG.ZRC", zrcs[run]);
    ProgramRun result = RunExecutable(dir, ToolPath(Tool::Sxload), {"PROG"}, "400\n");
    EXPECT_EQ(result.status, 0) << Visible(result.console);
    FileSet expected = {{"PROG.ZRC", zrcs[run]}, {"PROG.ASM", asms[run]}};
    if (run > 0) expected["PROG.BAK"] = asms[run - 1];
    EXPECT_EQ(result.files, expected);
  }
}

}  // namespace
