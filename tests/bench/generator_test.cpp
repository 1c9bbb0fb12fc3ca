// The benchmark's programs stay valid as the compiler changes: every size compiles
// without an error, in process and as the real program; the small one loads; the same
// size and seed give the same bytes; planted faults are reported one by one; and the
// programs hold every construct of the language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "bench/program_generator.h"
#include "compiler/driver/compiler_main.h"
#include "test_paths.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"

namespace {

// Generates source programs from a size, a seed and a number of faults, writes them to scratch
// directories, compiles them and judges the result by exit status, console text and files left
// behind. Generate turns a size name into bytes for all the tests that need a program. Two
// parameterised suites take their rows from tables: one compiles a program per size and seed, the
// other searches the text of one medium program for a construct per row. The other tests compare
// programs with each other or check single properties.
struct SizeCase {
  const char* name;
  const char* size;
  uint64_t seed;
  size_t minBytes, maxBytes;  // the source size the name promises
};

// Test names show the case's name rather than its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// A size name that is refused marks the test as failed but does not stop it: generation still runs
// with what bytes then holds.
GeneratedProgram Generate(const char* size, uint64_t seed, int faults = 0) {
  size_t bytes = 0;
  EXPECT_TRUE(SourceSizeFromName(size, bytes)) << size;
  return GenerateProgram(bytes, seed, faults);
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The code bytes that "PROGRAM LENGTH:" reports (it counts one byte more); a length of
// 32 KB or more may be shown negative, which is taken modulo 65536.
long CodeBytes(const std::string& console) {
  // Without the line the result is -1, which fails a check for a minimum length instead of passing
  // unnoticed.
  size_t at = console.find("PROGRAM LENGTH:");
  if (at == std::string::npos) return -1;
  // 15 is the length of "PROGRAM LENGTH:"; strtol skips the blanks before the number.
  long length = std::strtol(console.c_str() + at + 15, nullptr, 10);
  // A shown -5535 becomes 60001, and without the extra byte 60000.
  return (length <= 0 ? length + 65536 : length) - 1;
}

class GeneratedSize : public testing::TestWithParam<SizeCase> {};

TEST_P(GeneratedSize, CompilesWithoutAnErrorAndReadsEveryFile) {
  GeneratedProgram program = Generate(GetParam().size, GetParam().seed);
  EXPECT_GE(program.Bytes(), GetParam().minBytes);
  EXPECT_LE(program.Bytes(), GetParam().maxBytes);
  ScratchDir dir;
  WriteProgram(program, dir.Path());
  ProgramRun run = RunInProcess(dir, CompilerMain, "compiler", {"PROG"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("\r\nERRORS DETECTED: 0\r\n"), std::string::npos) << Visible(run.console);
  // The main file is named on the command line, not included, hence one less than the number of
  // files.
  EXPECT_EQ(CountOf(run.console, "INCLUDING-"), program.files.size() - 1);
  EXPECT_EQ(run.files.count("PROG.ZRC"), 1u);
}

// The byte limits are inclusive and leave the generator some play: 36000 to 44000 is 40000 give or
// take a tenth. The last row gives its size as a number instead of a name. The first column
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
const SizeCase kSizeCases[] = {
    {"small", "small", 1, 700, 1500},          {"small_seed_2", "small", 2, 700, 1500},
    {"small_seed_3", "small", 3, 700, 1500},   {"medium", "medium", 1, 36000, 44000},
    {"medium_seed_2", "medium", 2, 36000, 44000}, {"medium_seed_3", "medium", 3, 36000, 44000},
    {"bytes_5000", "5000", 4, 4000, 6000},
};

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedSize, testing::ValuesIn(kSizeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The largest program fills the code space nearly to its end at 64 KB.
TEST(GeneratedLargest, CompilesToAboutSixtyKilobytesOfCode) {
  GeneratedProgram program = Generate("largest", 1);
  ScratchDir dir;
  WriteProgram(program, dir.Path());
  ProgramRun run = RunInProcess(dir, CompilerMain, "compiler", {"PROG"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("\r\nERRORS DETECTED: 0\r\n"), std::string::npos) << Visible(run.console);
  // The limit is 57344 bytes, beyond what a signed 16-bit length can show, so this check relies on
  // the modulo step in CodeBytes.
  EXPECT_GE(CodeBytes(run.console), 56 * 1024);
}

// Beyond the largest size the program grows by commentary only: the same code, no error,
// and every byte of it read (each unit's file is included once).
TEST(GeneratedCommented, HasTheLargestCodeWithCommentaryToItsSize) {
  // Both programs take the same seed; otherwise their code could differ for reasons other than the
  // commentary.
  GeneratedProgram largest = Generate("largest", 1);
  GeneratedProgram program = Generate("commented", 1);
  EXPECT_GE(program.Bytes(), 345000u);
  EXPECT_EQ(program.files.size(), largest.files.size());
  // Each run leaves its output under the same name, PROG.ZRC, so the two need separate
  // directories.
  ScratchDir dir, largestDir;
  WriteProgram(program, dir.Path());
  WriteProgram(largest, largestDir.Path());
  ProgramRun run = RunInProcess(dir, CompilerMain, "compiler", {"PROG"}, "");
  ProgramRun largestRun = RunInProcess(largestDir, CompilerMain, "compiler", {"PROG"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("\r\nERRORS DETECTED: 0\r\n"), std::string::npos) << Visible(run.console);
  EXPECT_EQ(CountOf(run.console, "INCLUDING-"), program.files.size() - 1);
  // The compiled files are compared byte for byte; at() throws if either run left none, which also
  // fails the test.
  EXPECT_EQ(run.files.at("PROG.ZRC"), largestRun.files.at("PROG.ZRC"));
}

// The real programs, as the benchmark and the output comparison start them.
TEST(GeneratedSmall, CompilesAndLoadsAsProcesses) {
  ScratchDir dir;
  WriteProgram(Generate("small", 1), dir.Path());
  ProgramRun compile = RunExecutable(dir, COMPILER_PATH, {"PROG"}, "");
  EXPECT_EQ(compile.status, 0) << Visible(compile.console);
  EXPECT_NE(compile.console.find("\r\nERRORS DETECTED: 0\r\n"), std::string::npos);
  // The input answers the loader's base address question. At base 0 there are 2047 data words, so
  // the small program's code may have at most 2047 * 3 / 2 = 3070 bytes.
  ProgramRun load = RunExecutable(dir, SXLOAD_PATH, {"PROG"}, "0\n");
  EXPECT_EQ(load.status, 0) << Visible(load.console);
  // This has to stop the test on failure, since at() below needs the entry. The loader gives the
  // file this name only after the whole text is written.
  ASSERT_EQ(load.files.count("PROG.ASM"), 1u);
  // The loader writes this line after the data words, so finding it shows that the output got past
  // them.
  EXPECT_NE(load.files.at("PROG.ASM").find("\tGOTO\tRESET\r\n"), std::string::npos);
}

// Two separate calls are compared, so state carried over from one generation to the next would
// show as a difference. Equal file counts are asserted first because the loop indexes both lists.
TEST(GeneratedProgramSeed, TheSameSeedGivesTheSameBytes) {
  GeneratedProgram a = Generate("medium", 7), b = Generate("medium", 7);
  ASSERT_EQ(a.files.size(), b.files.size());
  for (size_t i = 0; i < a.files.size(); ++i) {
    EXPECT_EQ(a.files[i].name, b.files[i].name);
    EXPECT_EQ(a.files[i].text, b.files[i].text) << a.files[i].name;
  }
}

// The seed has to reach more than one file, so the first and the fourth are both compared; a
// medium program must therefore keep at least four files.
TEST(GeneratedProgramSeed, AnotherSeedGivesAnotherProgram) {
  EXPECT_NE(Generate("medium", 7).files[0].text, Generate("medium", 8).files[0].text);
  EXPECT_NE(Generate("medium", 7).files[3].text, Generate("medium", 8).files[3].text);
}

TEST(GeneratedProgramFaults, EachPlantedFaultIsReportedOnceAndCompilationGoesOn) {
  GeneratedProgram program = Generate("medium", 1, 3);
  ScratchDir dir;
  WriteProgram(program, dir.Path());
  ProgramRun run = RunInProcess(dir, CompilerMain, "compiler", {"PROG"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountOf(run.console, "***** ERROR NO. 21 *****"), 3u) << Visible(run.console);
  // Three reports of error 21 and a total of three together mean that no fault set off a further
  // error of another kind.
  EXPECT_NE(run.console.find("\r\nERRORS DETECTED: 3\r\n"), std::string::npos);
}

TEST(GeneratedProgramSizes, NamesAndNumbers) {
  size_t bytes = 0;
  EXPECT_TRUE(SourceSizeFromName("12345", bytes));
  EXPECT_EQ(bytes, 12345u);
  EXPECT_FALSE(SourceSizeFromName("huge", bytes));
  EXPECT_FALSE(SourceSizeFromName("", bytes));
  // The whole text must be a number; leading digits are not enough.
  EXPECT_FALSE(SourceSizeFromName("12k", bytes));
}

// ---- Every construct, in the medium program ----

struct Construct {
  const char* name;
  std::vector<std::string> forms;  // any one of them shows the construct
  bool pattern = false;            // the forms are regular expressions
};

void PrintTo(const Construct& c, std::ostream* os) { *os << c.name; }

// One matching form is enough. Plain forms are searched literally, so "$", "^A" and "[[" need no
// escaping; in a row marked as a pattern such characters have their regular expression meaning.
bool Shows(const std::string& text, const Construct& construct) {
  for (const std::string& form : construct.forms) {
    if (construct.pattern ? std::regex_search(text, std::regex(form)) : text.find(form) != std::string::npos)
      return true;
  }
  return false;
}

// The files are joined without a separator, so a form that begins with a line end finds the first
// line of a file only if the file before it ended with one.
std::string AllText(const GeneratedProgram& program) {
  std::string text;
  for (const SourceFile& f : program.files) text += f.text;
  return text;
}

class GeneratedConstruct : public testing::TestWithParam<Construct> {};

TEST_P(GeneratedConstruct, AppearsInTheMediumProgram) {
  // Being static, the text is generated once per process and shared by the rows that run in it.
  static const std::string text = AllText(Generate("medium", 1));
  EXPECT_TRUE(Shows(text, GetParam())) << GetParam().name;
}

// Forms are found anywhere in the text, comments and strings included, so a form should be
// distinctive; the blanks in them count. Forms ending a line are listed with both kinds of line
// end. Indentation tells the nesting depth: "\n  (proc|..." needs exactly two blanks before the
// word, so a procedure indented by four matches only the twice-nested row. The subscript pattern
// wants a name ending in a digit and two subscripts, as in " Grid2(I, J)".
const Construct kConstructs[] = {
    {"int", {"\nint ", " int "}},
    {"integer", {"integer "}},
    {"char", {"char "}},
    {"addr_declaration", {"\naddr ", "  addr "}},
    {"real", {"real "}},
    {"code", {"code Put = 8"}},
    {"code_real", {"code real "}},
    {"ext", {"ext Beep"}},
    {"ext_real", {"ext real "}},
    {"define_enumeration", {"define Red, Green, Blue;"}},
    {"define_real", {"Pi = 3.14159"}},
    {"define_by_constant", {"= -Size"}},
    {"eproc", {"eproc Start;"}},
    {"efunc", {"efunc real Mean;"}},
    {"link", {"link proc "}},
    {"fproc", {"fproc "}},
    {"ffunc", {"ffunc "}},
    {"function", {"func "}},
    {"real_function", {"func real "}},
    {"nested_procedure", {"\n  (proc|func|procedure|function) "}, true},
    {"procedure_twice_nested", {"\n    (proc|func|procedure|function) "}, true},
    {"frameless_procedure", {"\n +proc [A-Za-z_0-9]+;\r?\n"}, true},
    {"compound", {"begin\n", "begin\r\n"}},
    {"brackets", {"[\n", "[\r\n"}},
    {"if", {"if "}},
    {"else", {"else "}},
    {"while", {"while "}},
    {"repeat_until", {"until "}},
    {"loop", {"loop "}},
    {"quit", {"then quit", "quit\n", "quit\r\n"}},
    {"dangling_if_inside_if", {"then if "}},
    {"case_with_selector", {" of\n", " of\r\n"}},
    {"case_without_selector", {"case of"}},
    {"other", {"other "}},
    {"for", {"for "}},
    {"return", {"return "}},
    {"exit", {"then exit"}},
    {"call_with_arguments", {"Put(", "Unit1("}},
    {"conditional_expression", {":= if "}},
    {"or", {" ! "}},
    {"exclusive_or", {" | "}},
    {"and", {" & "}},
    {"not", {"not "}},
    {"complement", {"~"}},
    {"relations", {" # ", " <= ", " >= "}},
    {"word_relations", {" ge ", " le "}},
    {"sum", {" + "}},
    {"product", {" * "}},
    {"quotient", {" / "}},
    {"shift", {" << ", " >> "}},
    {"word_shift", {" lsl ", " lsr "}},
    {"negation", {"[-(,] -[A-Z(]"}, true},
    {"subscripted_factor", {"[ (][A-Z][A-Za-z_]*[0-9]+\\([^)]+, [^)]+\\)"}, true},
    {"element_assignment", {"\\):= "}, true},
    {"address_of", {"[-+*/=(,] addr [A-Z]"}, true},
    {"hexadecimal", {"$"}},
    {"character_literal", {"^A", "^B", "^C"}},
    {"grouped_digits", {"_000"}},
    {"truth_values", {"true", "false"}},
    {"real_exponent", {"E-"}},
    {"string", {"\""}},
    {"string_with_escaped_quote", {"^\""}},
    {"packed_string", {"'"}},
    {"table", {":= ["}},
    {"nested_table", {"[["}},
    {"comment", {"\\ "}},
    {"include", {"include DEFS;"}},
    {"nested_include", {"include CONSTS;"}},
    {"include_from_a_directory", {"include LIB/"}},
    {"include_with_extension", {".MRV;"}},
    {"crlf_line_ends", {"\r\n"}},
};

// Each row becomes a test of its own, so a failure names the construct that is gone; row names
// follow the same rules as those of the sizes.
INSTANTIATE_TEST_SUITE_P(Constructs, GeneratedConstruct, testing::ValuesIn(kConstructs),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(GeneratedProgramFiles, OneUnitIsWrittenInLowerCase) {
  GeneratedProgram program = Generate("medium", 1);
  bool lower = false;
  // The comparison is exact in case, so "UNIT5.MRV" would not count.
  for (const SourceFile& f : program.files) lower = lower || f.name == "unit5.mrv";
  EXPECT_TRUE(lower);
}

}  // namespace
