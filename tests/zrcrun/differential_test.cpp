// The optimiser changes no result: every example, every program of the suite's
// whole-program tables and every sample of the language guide, compiled optimised and
// with /O, gives the same output, the same end and the same final global frame under the
// runner. A global that holds a string's or table's code address differs with the
// layout; such variables are listed with each program and compared by what they point at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/program_run.h"
#include "tests/zrcrun/zrcrun_fixture.h"

namespace {

namespace fs = std::filesystem;

struct DifferentialCase {
  std::string name;
  std::string source;
  std::vector<CodePointer> pointers = {};
  std::vector<std::string> args = {};
};

std::string CaseName(const testing::TestParamInfo<DifferentialCase>& info) { return info.param.name; }

class OptimiserChangesNoResult : public testing::TestWithParam<DifferentialCase> {};

TEST_P(OptimiserChangesNoResult, SameOutputAndGlobalFrame) {
  const DifferentialCase& c = GetParam();
  CompiledRun optimised = CompileAndRun(c.source, true, c.args, "");
  CompiledRun plain = CompileAndRun(c.source, false, c.args, "");
  ExpectSameResults(optimised, plain, c.pointers);
  EXPECT_FALSE(optimised.stepLimit) << "an endless program proves nothing";
}

std::string Repeat(const std::string& text, int n, const std::string& separator = "") {
  std::string joined;
  for (int i = 0; i < n; ++i) joined += (i > 0 ? separator : "") + text;
  return joined;
}

std::string RealNames(int n) {
  std::string names;
  for (int i = 1; i <= n; ++i) names += (i > 1 ? ", R" : "R") + std::to_string(i);
  return names;
}

// The clean programs of the end-to-end tables of the compiler and the loader. Some
// stop at a runtime error (V(X, 2) through a V never set); both forms must stop alike.
INSTANTIATE_TEST_SUITE_P(SuitePrograms, OptimiserChangesNoResult, testing::Values(
    DifferentialCase{"WorkedExample", "int X;\r\nbegin X:= 2+3 end\r\n"},
    DifferentialCase{"EmptyProgram", "begin end"},
    DifferentialCase{"EmptySource", ""},
    DifferentialCase{"FalseConditionAtTheEnd", "begin if false then end"},
    DifferentialCase{"RealTooBig", "real R;\r\nbegin R:= 1E39 end"},
    DifferentialCase{"CaseWithLabelList",
                     "int X, Y;\r\nbegin\r\n  case X of 1, 2: Y:= 1; 3: Y:= 2 other Y:= 3\r\nend\r\n"},
    DifferentialCase{"RepeatElementTargetsExitReturn",
                     "int X, V; real R, W; char C;\r\nbegin\r\n  repeat X:= X - 1 until X = 0;\r\n"
                     "  V(X, 2):= 7;\r\n  W(1):= R;\r\n  C(3):= 65;\r\n  C:= V;\r\n  if X then exit;\r\n"
                     "  return\r\nend\r\n"},
    DifferentialCase{"QuitInsideCaseInsideLoop",
                     "int X;\r\nbegin\r\n  loop case X of 1: quit other X:= X + 1\r\nend\r\n"},
    DifferentialCase{"ReturnInsideForInsideCase",
                     "int X;\r\nfunc F(N); int N;\r\n  int I;\r\n  case N of\r\n"
                     "    1: for I:= 1, 10 do return I\r\n  other return 0;\r\nbegin X:= F(1) end\r\n"},
    DifferentialCase{"FalseIfAndWhile",
                     "int X;\r\nbegin\r\n  if false then X:= 1;\r\n  while false do X:= 2;\r\n"
                     "  if false then X:= 3 else X:= 4;\r\n  X:= 5\r\nend\r\n"},
    DifferentialCase{"FalseIfWithWaitingQuit",
                     "int X;\r\nbegin\r\n  loop begin\r\n    if false then quit;\r\n"
                     "    if false then loop quit;\r\n    X:= 1;\r\n    quit\r\n  end\r\nend\r\n"},
    DifferentialCase{"WhileLoopOf255Bytes",
                     "int X;\r\nbegin while X do begin " + Repeat("X:= 100", 62, "; ") + "; X:= 1 end end\r\n"},
    DifferentialCase{"WhileLoopOf256Bytes",
                     "int X;\r\nbegin while X do begin " + Repeat("X:= 100", 63, "; ") + " end end\r\n"},
    DifferentialCase{"FramelessAndKeptFrame",
                     "int Count;\r\nproc Clear; Count:= 0;\r\nproc Outer;\r\n  proc Inner(A); int A; Count:= A;\r\n"
                     "  Inner(2);\r\nbegin Clear; Outer; Clear end\r\n"},
    DifferentialCase{"ForwardProcedure", "int N;\r\nfproc P;\r\nproc Q; P;\r\nproc P; N:= 1;\r\nbegin Q end\r\n"},
    DifferentialCase{"NestedWithArgumentsAndLocals",
                     "int G;\r\nproc A(X); int X;\r\n  int Y;\r\n  proc B(Z); int Z;\r\n"
                     "    begin Y:= Z + X; G:= Y end;\r\n  begin Y:= X; B(Y + 1) end;\r\nbegin A(3) end\r\n"},
    DifferentialCase{"CalledFromInside",
                     "proc Outer;\r\n  proc Inner; Outer;\r\n  Inner;\r\nbegin Outer end\r\n"},
    DifferentialCase{"DeclarationOffsets",
                     "int A, B; real R; int N;\r\nproc P; int A, B; real R; int N;\r\n"
                     "  begin A:= 1; B:= 2; R:= R; N:= 3 end;\r\nbegin A:= 1; B:= 2; R:= R; N:= 3; P end\r\n"},
    DifferentialCase{"LinkProc", "link proc P; ;\r\nbegin P end\r\n"},
    DifferentialCase{"EprocWithoutBody", "eproc E;\r\nbegin end\r\n"},
    DifferentialCase{"FrameOf255Bytes", "real " + RealNames(50) + ";\r\nbegin end\r\n"},
    DifferentialCase{"EntryAndLink",
                     "int Ticks;\neproc Tick;\nproc Tick;\n  Ticks:= Ticks + 1;\nlink proc Reset;\n  Ticks:= 0;\n"
                     "begin\n  Reset;\n  Tick\nend\n"}), CaseName);

// Every example, run with its bindings file when it has one.
std::vector<DifferentialCase> Examples() {
  // Globals holding the code address of a table or string: bubble_sort's List (eight
  // integers), strings' Greeting (14 characters) and Banner (packed).
  const std::map<std::string, std::vector<CodePointer>> pointers = {
      {"bubble_sort", {{5, 16}}}, {"strings", {{5, 14}, {7, 0}}}};
  std::vector<DifferentialCase> cases;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".mrv") continue;
    std::string stem = entry.path().stem().string();
    DifferentialCase c{stem, ReadFileBytes(entry.path().string())};
    if (pointers.count(stem)) c.pointers = pointers.at(stem);
    fs::path bind = entry.path();
    bind.replace_extension(".bind");
    if (fs::exists(bind)) c.args = {"--bindings", bind.string()};
    cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Examples, OptimiserChangesNoResult, testing::ValuesIn(Examples()), CaseName);

// The language guide's samples, with its routines bound: Put = 8 and NewLine = 9 write,
// Beep at 1000h does nothing.
std::vector<DifferentialCase> GuideSamples() {
  // Strings and tables held in globals, found by a line of the sample.
  const std::map<std::string, std::vector<CodePointer>> pointers = {
      {"Msg:= \"Hello, world\"", {{5, 12}, {7, 0}, {9, 8}}},
      {"Primes:= [2, 3, 5, 7, 11]", {{5, 10}, {7, 0}, {15, 3}}}};
  std::string guide = ReadFileBytes(DOCS_DIR "/language.md");
  std::vector<DifferentialCase> cases;
  std::istringstream lines(guide);
  std::string line, block;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!inside && line == "```mervo") {
      inside = true;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      DifferentialCase c{"Sample" + std::to_string(cases.size() + 1), block};
      for (const auto& [marker, list] : pointers)
        if (block.find(marker) != std::string::npos) c.pointers = list;
      c.args = {"--intr", "8=putdec,9=newline", "--ext", "1000=nop", "--unbound", "nop"};
      cases.push_back(c);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LanguageGuide, OptimiserChangesNoResult, testing::ValuesIn(GuideSamples()), CaseName);

// The examples' results, worked from their sources: the sorted table, Parity(7) false,
// the square root of 2 within the program's epsilon, the string's length 14, and the
// traffic light back at red after three cycles of four ticks.
class ExampleResults : public testing::Test {
 protected:
  CompiledRun Run(const std::string& stem, const std::vector<std::string>& args = {}) {
    return CompileAndRun(ReadFileBytes(std::string(EXAMPLES_DIR) + "/" + stem + ".mrv"), true, args, "");
  }
  static std::string Frame(const CompiledRun& run, uint32_t offset, uint32_t n) {
    return HexText(run.memory.data() + run.data + offset, n);
  }
  static uint16_t Word(const CompiledRun& run, uint32_t offset) {
    return static_cast<uint16_t>(run.memory[run.data + offset] | run.memory[run.data + offset + 1] << 8);
  }
};

TEST_F(ExampleResults, BubbleSortSortsItsTable) {
  CompiledRun run = Run("bubble_sort");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(Frame(run, 7, 2), "08 00");
  EXPECT_EQ(HexText(run.memory.data() + Word(run, 5), 16), "03 00 04 00 05 00 09 00 0F 00 1A 00 1F 00 3A 00");
}

TEST_F(ExampleResults, ParityOfSevenIsFalse) {
  CompiledRun run = Run("parity");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(Frame(run, 0, 7), "00 00 00 00 00 00 00");
}

TEST_F(ExampleResults, RealsFindsTheSquareRootOfTwo) {
  CompiledRun run = Run("reals");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(Frame(run, 5, 5), "81 40 00 00 00");
  uint8_t* root = run.memory.data() + run.data + 10;
  int32_t m = static_cast<int32_t>(uint32_t{root[1]} << 24 | uint32_t{root[2]} << 16 | uint32_t{root[3]} << 8 | root[4]);
  EXPECT_NEAR(std::ldexp(static_cast<double>(m), root[0] - 158), std::sqrt(2.0), 1e-6);
}

TEST_F(ExampleResults, StringsMeasuresItsGreeting) {
  CompiledRun run = Run("strings");
  EXPECT_EQ(Frame(run, 9, 2), "0E 00");
  EXPECT_EQ(Visible(std::string(reinterpret_cast<const char*>(run.memory.data() + Word(run, 5)), 14)),
            Visible("Hello, \"world\xA2"));
}

TEST_F(ExampleResults, TrafficLightRunsThreeCycles) {
  CompiledRun run = Run("traffic_light");
  EXPECT_EQ(Frame(run, 5, 6), "00 00 0C 00 03 00");
}

TEST_F(ExampleResults, PrimesWritesThePrimesBelowFifty) {
  CompiledRun run = Run("primes", {"--bindings", std::string(EXAMPLES_DIR) + "/primes.bind"});
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.out, "2 3 5 7 11 13 17 19 23 29 31 37 41 43 47 \n");
}

// The dump shows the frame as the guide shows it for traffic_light.
TEST_F(ExampleResults, DumpOfTheGlobalFrame) {
  CompiledRun run = Run("traffic_light", {"--dump"});
  EXPECT_EQ(run.result.err, "global frame at 8000, 11 bytes:\n8000: 00 00 00 00 00 00 00 0C 00 03 00\n");
}

}  // namespace
