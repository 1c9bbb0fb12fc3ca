// Whole MERVO programs through the real compiler, optimised and with /O, run by the
// runner with the standard bindings: each gives its known output in both forms, and the
// two runs leave the same global frame.
#include <gtest/gtest.h>

#include "tests/support/program_run.h"
#include "tests/zrcrun/zrcrun_fixture.h"
#include "zrcrun/zrcrun_main.h"

namespace {

// One program and what it must give. Many cases are filled by position, so the first four fields
// have to stay name, source, out, input. A case with neither err nor errStart demands an empty
// standard error.
struct ProgramCase {
  std::string name;
  std::string source;  // after the standard code declarations
  std::string out;
  std::string input = "";
  int status = ZRCRUN_END;
  std::string err = "";       // standard error exactly, or
  std::string errStart = "";  // its beginning, when the place depends on the layout
  // Added after the standard bindings, as "--steps 1000" is to stop EndlessLoop soon.
  std::vector<std::string> args = {};
  // Global variables that hold addresses, with the number of bytes to compare where each points.
  // The two forms can place strings and tables differently, so the addresses themselves need not
  // agree.
  std::vector<CodePointer> pointers = {};
};

std::string CaseName(const testing::TestParamInfo<ProgramCase>& info) { return info.param.name; }

// A program that stops at a runtime error; the error line begins with errStart.
ProgramCase Failing(const std::string& name, const std::string& source, const std::string& out,
                    const std::string& errStart, const std::vector<std::string>& args = {}) {
  // err stays empty, which makes the test compare just the beginning of the error line. The offset
  // and step after "at" can change with optimisation, so errStart stops before them.
  return {.name = name, .source = source, .out = out, .status = ZRCRUN_RUNTIME_ERROR, .errStart = errStart,
          .args = args};
}

class WholePrograms : public testing::TestWithParam<ProgramCase> {};

// Both forms of one source run with the same arguments and input, each is held to the expected
// text on its own, and then the two are compared with each other. The last comparison finds a
// difference in the globals that the program does not print.
TEST_P(WholePrograms, KnownOutputOptimisedAndNot) {
  const ProgramCase& c = GetParam();
  std::vector<std::string> args = kStandardBindings;
  args.insert(args.end(), c.args.begin(), c.args.end());
  // Slot 0 holds the optimised run and slot 1 the plain one, the order ExpectSameResults takes.
  CompiledRun runs[2];
  for (bool optimise : {true, false}) {
    SCOPED_TRACE(optimise ? "optimised" : "with /O");
    CompiledRun& run = runs[optimise ? 0 : 1];
    // The declarations give the source the names PutDec, PutC and so on, under the same numbers
    // that the bindings in args use.
    run = CompileAndRun(kStandardRoutines + c.source, optimise, args, c.input);
    // An ASSERT leaves the test at once, so a failed compile in either form does not reach the
    // comparison of the two.
    ASSERT_TRUE(run.compiled);
    EXPECT_EQ(Visible(run.result.out), Visible(c.out));
    EXPECT_EQ(run.result.status, c.status);
    // Three ways: with err given, compare it whole; with neither given, compare with the empty
    // err, so that any message fails; with errStart alone, compare that many characters.
    if (!c.err.empty() || c.errStart.empty()) {
      EXPECT_EQ(run.result.err, c.err);
    } else {
      // A message shorter than errStart gives a shorter substr and fails too; the whole line is
      // printed then.
      EXPECT_EQ(run.result.err.substr(0, c.errStart.size()), c.errStart) << run.result.err;
    }
  }
  ExpectSameResults(runs[0], runs[1], c.pointers);
}

// Names("A", 3) gives "A1, A2, A3", fit for a parameter list and its declaration alike; n = 0
// gives an empty string. FrameOverflow declares fifty reals with it, 50 x 5 = 250 bytes a call, so
// the frames run out before the call depth does, while the single integer in CallDepth lets the
// depth run out first.
std::string Names(const std::string& stem, int n) {
  std::string list;
  for (int i = 1; i <= n; ++i) list += (i > 1 ? ", " : "") + stem + std::to_string(i);
  return list;
}

// Arguments to match Names: Numbers(3) gives "1, 2, 3". A1 to A20 then add up to 20 x 21 / 2 =
// 210, and one argument lost or taken twice changes the sum.
std::string Numbers(int n) {
  std::string list;
  for (int i = 1; i <= n; ++i) list += (i > 1 ? ", " : "") + std::to_string(i);
  return list;
}

// Sum("A", 3) gives "A1 + A2 + A3", an expression that reads each parameter once.
std::string Sum(const std::string& stem, int n) {
  std::string sum;
  for (int i = 1; i <= n; ++i) sum += (i > 1 ? " + " : "") + stem + std::to_string(i);
  return sum;
}

INSTANTIATE_TEST_SUITE_P(Statements, WholePrograms, testing::Values(
    // 300 x 300 = 90000 - 65536; $F0F0 & $FF00 = $F000; $0F0F ! $00F0 = $0FFF;
    // $FFFF | $0F0F = $F0F0.
    ProgramCase{"ArithmeticEdges",
                "int A, B;\n"
                "begin\n"
                "  A:= 32767; B:= A + 1; PutDec(B); NewLine;\n"
                "  A:= -32768; PutDec(A - 1); NewLine;\n"
                "  A:= 300; PutDec(A * A); NewLine;\n"
                "  A:= -7; PutDec(A / 2); NewLine;\n"
                "  A:= 7; B:= -2; PutDec(A / B); NewLine;\n"
                "  A:= -32768; B:= -1; PutDec(A / B); NewLine;\n"
                "  A:= 1; PutDec(A << 15); NewLine;\n"
                "  A:= -1; PutDec(A >> 15); NewLine;\n"
                "  B:= 16; PutDec(A << B); NewLine;\n"
                "  PutDec(-A); NewLine;\n"
                "  PutDec(A = -1); NewLine;\n"
                "  PutDec(A < 0); NewLine;\n"
                "  PutDec(5 # 3); NewLine;\n"
                "  PutDec($F0F0 & $FF00); NewLine;\n"
                "  PutDec($0F0F ! $00F0); NewLine;\n"
                "  PutDec($FFFF | $0F0F); NewLine;\n"
                "  PutDec(~0); NewLine;\n"
                "  PutDec(65535); NewLine;\n"
                "  PutDec(2 + 3 * 4 - 20 / 3); NewLine\n"
                "end\n",
                "-32768\n32767\n24464\n-3\n-3\n-32768\n-32768\n1\n0\n1\n-1\n-1\n-1\n-4096\n4095\n-3856\n-1\n-1\n8\n"},
    ProgramCase{"EveryStatement",
                "int I, N, S;\n"
                "proc Show(V); int V; begin PutDec(V); NewLine end;\n"
                "begin\n"
                "  N:= 4; S:= 0; I:= 1;\n"
                "  while I <= N do [ S:= S + I; I:= I + 1 ];\n"
                "  Show(S);\n"
                "  repeat I:= I - 1 until I = 2;\n"
                "  Show(I);\n"
                "  if S > 5 then Show(1) else Show(0);\n"
                "  if S < 5 then Show(2);\n"
                "  loop begin I:= I + 1; if I = 7 then quit end;\n"
                "  Show(I);\n"
                "  S:= 0;\n"
                "  for I:= 1, 5 do S:= S + I;\n"
                "  Show(S); Show(I);\n"
                "  S:= (if I > 3 then 100 else 200) + 1;\n"
                "  Show(S);\n"
                "  exit;\n"
                "  Show(99)\n"
                "end\n",
                "10\n2\n1\n7\n15\n6\n101\n"},
    ProgramCase{"CaseWithAndWithoutSelector",
                "int X;\n"
                "proc Kind(V); int V;\n"
                "  case V of\n"
                "    1, 2: PutC(^A);\n"
                "    3: PutC(^B)\n"
                "  other PutC(^C);\n"
                "proc Sign(V); int V;\n"
                "  case of\n"
                "    V < 0: PutC(^-);\n"
                "    V = 0: PutC(^0)\n"
                "  other PutC(^+);\n"
                "begin\n"
                "  for X:= 0, 4 do Kind(X);\n"
                "  NewLine;\n"
                "  Sign(-5); Sign(0); Sign(9);\n"
                "  NewLine\n"
                "end\n",
                "CAABC\n-0+\n"},
    // The limit is computed once, after the start value is stored; assignments to the
    // control variable count; a complete loop leaves it at the limit + 1.
    ProgramCase{"ForLoops",
                "int I, N, C;\n"
                "proc Show; begin PutDec(C); PutC(^ ); PutDec(I); NewLine end;\n"
                "begin\n"
                "  N:= 3; C:= 0;\n"
                "  for I:= 1, N do begin N:= 10; C:= C + 1 end;\n"
                "  Show;\n"
                "  C:= 0;\n"
                "  for I:= 5, 1 do C:= C + 1;\n"
                "  Show;\n"
                "  C:= 0;\n"
                "  for I:= 1, 10 do begin C:= C + 1; I:= I + 1 end;\n"
                "  Show;\n"
                "  for I:= 1, I do C:= C + 1;\n"
                "  Show\n"
                "end\n",
                "3 4\n0 5\n5 11\n6 2\n"},
    // quit and return inside case and for drop what those keep.
    ProgramCase{"QuitAndReturnInsideCaseAndFor",
                "int I, R;\n"
                "func Find(K); int K;\n"
                "  int J;\n"
                "  for J:= 1, 100 do\n"
                "    case J of K: return J * 10 other ;\n"
                "begin\n"
                "  loop case I of 3: quit other I:= I + 1;\n"
                "  R:= Find(7);\n"
                "  PutDec(I); PutC(^ ); PutDec(R); NewLine\n"
                "end\n",
                "3 70\n"}), CaseName);

// Up and Down take N from 5 to 0 by turns with one Bump each, and Twice adds two: T = 7. In
// NestingToLevelFourteen each call passes its parameter plus one, so the seven parameters hold 1
// to 7 and one value read from a wrong frame changes the sum. Mixed puts a 5-byte real between two
// integers; 3 x 100 + 4 = 304 and 1.25 x 2.0 = 2.5 come out only if the offsets allow for the
// different sizes.
INSTANTIATE_TEST_SUITE_P(Procedures, WholePrograms, testing::Values(
    // 8! = 40320 wraps to -25216.
    ProgramCase{"Recursion",
                "int R;\n"
                "func Fact(N); int N;\n"
                "  if N <= 1 then return 1 else return N * Fact(N - 1);\n"
                "func Fib(N); int N;\n"
                "  if N < 2 then return N else return Fib(N - 1) + Fib(N - 2);\n"
                "begin\n"
                "  PutDec(Fact(7)); NewLine;\n"
                "  PutDec(Fib(15)); NewLine;\n"
                "  R:= Fact(8); PutDec(R); NewLine\n"
                "end\n",
                "5040\n610\n-25216\n"},
    // L7's body is at level 14 and reads every enclosing frame: 1 + 2 + ... + 7.
    ProgramCase{"NestingToLevelFourteen",
                "int G;\n"
                "proc L1(A); int A;\n"
                "  proc L2(B); int B;\n"
                "    proc L3(C); int C;\n"
                "      proc L4(D); int D;\n"
                "        proc L5(E); int E;\n"
                "          proc L6(F); int F;\n"
                "            proc L7(H); int H;\n"
                "              G:= A + B + C + D + E + F + H;\n"
                "            L7(F + 1);\n"
                "          L6(E + 1);\n"
                "        L5(D + 1);\n"
                "      L4(C + 1);\n"
                "    L3(B + 1);\n"
                "  L2(A + 1);\n"
                "begin L1(1); PutDec(G); NewLine end\n",
                "28\n"},
    // Bump and Twice have no frame; Twice's last call becomes a jump when optimised.
    // Up and Down recurse through Down's forward declaration.
    ProgramCase{"FramelessAndForward",
                "int N, T;\n"
                "fproc Down;\n"
                "proc Bump; T:= T + 1;\n"
                "proc Twice; begin Bump; Bump end;\n"
                "proc Up;\n"
                "  if N > 0 then begin N:= N - 1; Bump; Down end;\n"
                "proc Down;\n"
                "  if N > 0 then begin N:= N - 1; Bump; Up end;\n"
                "begin\n"
                "  N:= 5; T:= 0; Up; Twice;\n"
                "  PutDec(T); PutC(^ ); PutDec(N); NewLine\n"
                "end\n",
                "7 0\n"},
    // Twenty integers take 40 bytes (ARGS); X, R and Y take 2, 5 and 2.
    ProgramCase{"LongArgumentLists",
                "int S; real Q;\n"
                "proc Sum(" + Names("A", 20) + "); int " + Names("A", 20) + ";\n"
                "  S:= " + Sum("A", 20) + ";\n"
                "proc Mixed(X, R, Y); int X; real R; int Y;\n"
                "  begin S:= X * 100 + Y; Q:= R * 2.0 end;\n"
                "begin\n"
                "  Sum(" + Numbers(20) + "); PutDec(S); NewLine;\n"
                "  Mixed(3, 1.25, 4); PutDec(S); NewLine; PutReal(Q); NewLine\n"
                "end\n",
                "210\n304\n2.5\n"}), CaseName);

// The first variable is at offset 5 and integers take two bytes, so Msg is at 5, Len at 7 and C at
// 9. Msg and C both point at the 12 characters of "Hello, world"; the last has bit 7 set, which
// stops the count at Len = 11. In Tables T covers 5 x 2 = 10 bytes and R 3 x 5 = 15. G has length
// 0 because its table holds the addresses of its rows, which can differ. In ReadsItsInput the
// first GetC takes the line end that GetDec left, the second the z.
INSTANTIATE_TEST_SUITE_P(Data, WholePrograms, testing::Values(
    ProgramCase{.name = "StringsAndPackedStrings",
                .source =
                "int Msg, Len; char C;\n"
                "begin\n"
                "  Msg:= \"Hello, world\"; PutS(Msg); NewLine;\n"
                "  PutS(\"say ^\"hi^\"\"); NewLine;\n"
                "  PutS(\"\"); PutC(^|); NewLine;\n"
                "  PutPacked('Hello, World 123 (ok)'); NewLine;\n"
                "  PutPacked('aaaaaaaaaaaaaaaa'); NewLine;\n"
                "  PutPacked(''); PutC(^|); NewLine;\n"
                "  C:= Msg; Len:= 0;\n"
                "  while (C(Len) & $80) = 0 do Len:= Len + 1;\n"
                "  PutDec(Len + 1); NewLine\n"
                "end\n",
                .out = "Hello, world\nsay \"hi\"\n|\nHello, World 123 (ok)\naaaaaaaaaaaaaaaa\n|\n12\n",
                .pointers = {{5, 12}, {9, 12}}},
    // 5 - 3 + 10 + 200; G(1, 2) * 10 + G(0, 1); 1.5 + -2.25 x 4.0.
    ProgramCase{.name = "Tables",
                .source =
                "int T, G, I, S; real R;\n"
                "begin\n"
                "  T:= [5, -3, 10, 200, -32768];\n"
                "  S:= 0; for I:= 0, 3 do S:= S + T(I); PutDec(S); NewLine;\n"
                "  PutDec(T(4)); NewLine;\n"
                "  G:= [[1, 2], [3, 4, 5]];\n"
                "  PutDec(G(1, 2) * 10 + G(0, 1)); NewLine;\n"
                "  T(1):= 7; PutDec(T(1)); NewLine;\n"
                "  R:= [1.5, -2.25, 4.0];\n"
                "  PutReal(R(0) + R(1) * R(2)); NewLine;\n"
                "  R(2):= 0.5; PutReal(R(2)); NewLine\n"
                "end\n",
                .out = "212\n-32768\n52\n7\n-7.5\n0.5\n", .pointers = {{5, 10}, {7, 0}, {13, 15}}},
    // 1/3 is 55555555h x 2^-32; three times it truncates to 7FFFFFFFh x 2^-31, printed
    // to nine digits as 1; 0.1 + 0.2 is 4CCCCCCCh x 2^-32.
    ProgramCase{"Reals",
                "real X, Y; int B;\n"
                "begin\n"
                "  X:= 1.0 / 3.0; PutReal(X); NewLine;\n"
                "  Y:= X * 3.0; PutReal(Y); NewLine;\n"
                "  X:= 2.5E3; PutReal(-X); NewLine;\n"
                "  B:= X > 2000.0; PutDec(B); NewLine;\n"
                "  B:= X = 2500.0; PutDec(B); NewLine;\n"
                "  PutReal(0.1 + 0.2); NewLine\n"
                "end\n",
                "0.333333333\n1\n-2500\n-1\n-1\n0.3\n"},
    ProgramCase{"ReadsItsInput",
                "int N, S; char C;\n"
                "begin\n"
                "  S:= 0;\n"
                "  repeat N:= GetDec; S:= S + N until N = 0;\n"
                "  PutDec(S); NewLine;\n"
                "  C:= GetC; C:= GetC; PutC(C); NewLine\n"
                "end\n",
                "10\nz\n", "5 7\n-2\n0\nz"}), CaseName);

// ENTER 7, PUSHS 1, LODS 5, DIV: the division is at offset 4, the fourth step.
INSTANTIATE_TEST_SUITE_P(RuntimeErrors, WholePrograms, testing::Values(
    ProgramCase{.name = "DivisionByZero", .source = "int X;\nbegin X:= 1 / X end\n", .out = "",
                .status = ZRCRUN_RUNTIME_ERROR, .err = "zrcrun: runtime error 6: DIVISION BY ZERO at 0004 (step 4)\n"},
    Failing("PointerNeverSet", "int P;\nbegin PutDec(1); P(3):= 1 end\n", "1", "zrcrun: runtime error 8: ADDRESS OUT OF RANGE at "),
    Failing("UnboundRoutine", "code Beep = 20;\nbegin PutC(^x); Beep end\n", "x", "zrcrun: runtime error 11: UNBOUND INTR 20 at "),
    Failing("UnboundFixedAddress", "ext Flash = $1234;\nbegin Flash end\n", "", "zrcrun: runtime error 12: UNBOUND CALLX 1234 at "),
    Failing("EndlessLoop", "begin loop begin end end\n", "", "zrcrun: runtime error 1: STEP LIMIT at ", {"--steps", "1000"}),
    Failing("CallDepth", "proc R(N); int N; R(N);\nbegin R(1) end\n", "", "zrcrun: runtime error 3: CALL DEPTH at "),
    Failing("FrameOverflow", "proc R; real " + Names("A", 50) + "; R;\nbegin R end\n", "",
            "zrcrun: runtime error 4: FRAME OVERFLOW at "),
    Failing("RealOverflow", "real X;\nbegin X:= 1E38; X:= X * X end\n", "", "zrcrun: runtime error 7: REAL OVERFLOW at "),
    Failing("RealDivisionByZero", "real X;\nbegin X:= 1.0 / X end\n", "", "zrcrun: runtime error 6: DIVISION BY ZERO at ")), CaseName);

}  // namespace
