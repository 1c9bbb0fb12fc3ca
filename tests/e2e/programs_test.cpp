// Whole programs through the real compiler: the code of every statement form, of
// blocks, frames and procedures, byte for byte in the ZRC file, and the errors of
// statements and blocks with their recovery and the full console transcript.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_case.h"
#include "tests/support/program_run.h"

namespace {

const std::string kBanner = "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n";

std::string Summary(int length, int errors) {
  return "\r\nPROGRAM LENGTH:  " + std::to_string(length) + "\r\nERRORS DETECTED: " +
         std::to_string(errors) + "\r\n";
}

// A program that compiles without errors: PROG.MRV gives PROG.ZRC.
E2ECase Clean(const std::string& name, const std::string& source, const std::string& zrc,
              int length) {
  return {.name = name, .given = {{"PROG.MRV", source}}, .args = {"PROG"},
          .console = kBanner + Summary(length, 0), .made = {{"PROG.ZRC", zrc}}};
}

struct Reported {
  std::string replay;  // the source read when the error was found
  int number;
  std::string message;
};

// The reports, each answered "Y"; then the summary, unless the run was abandoned. After
// the first error nothing more reaches the ZRC file, and the buffered records are lost.
E2ECase WithErrors(const std::string& name, const std::string& source,
                   const std::vector<Reported>& reports, int length) {
  E2ECase c{.name = name, .given = {{"PROG.MRV", source}}, .args = {"PROG"}, .console = kBanner,
            .status = 1, .made = {{"PROG.ZRC", ""}}};
  for (const Reported& r : reports) {
    c.input += "Y\n";
    c.console += r.replay + "\r\n\x07\r\n***** ERROR NO. " + std::to_string(r.number) +
                 " *****\r\n" + r.message + "\r\nATTEMPT TO CONTINUE (Y/N)? Y\r\n";
  }
  if (length >= 0) c.console += Summary(length, static_cast<int>(reports.size()));
  return c;
}
constexpr int ABANDONED = -1;

// The source up to and including the first occurrence of marker.
std::string Through(const std::string& source, const std::string& marker) {
  size_t at = source.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return source.substr(0, at + marker.size());
}

// The ring buffer shows the last 255 characters read.
std::string Tail(const std::string& text) {
  return text.size() <= 255 ? text : text.substr(text.size() - 255);
}

std::string Repeat(const std::string& text, int n, const std::string& separator = "") {
  std::string joined;
  for (int i = 0; i < n; ++i) joined += (i > 0 ? separator : "") + text;
  return joined;
}

const std::string kSemicolon = "\";\" EXPECTED BUT NOT FOUND";

// X at offset 5 of the global frame, frame 7: the jump over the procedures part is
// given up and ENTER 07 written over it; 2+3 folds into PUSHS 5; STOS 05; RET.
TEST(Programs, TheWorkedExampleThroughCompilerAndLoader) {
  const std::string zrc = "\r\n;000007*0000\r\n;000009074344\r\n;0002463C0506$";
  ExpectRun(Clean("PROG.MRV", "int X;\r\nbegin X:= 2+3 end\r\n", zrc, 7));
  // The image 09 07 46 3C 05 06 and the appended zero, one byte in each data word.
  ExpectRun({.name = "PROG.ZRC at base 400", .tool = Tool::Sxload, .given = {{"PROG.ZRC", zrc}},
             .args = {"PROG"}, .input = "400\n",
             .console = "\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n"
                        "What is the execution base address (PROGLO)? $400\r\n"
                        "Maximum ZRC program length = 1534\r\n\r\n",
             .made = {{"PROG.ASM",
                       "\r\n\tORG\t0400h\r\nPROGLO\tEQU\t$\r\n"
                       "\tDATA\t0F09h\r\n\tDATA\t0F07h\r\n\tDATA\t0F46h\r\n\tDATA\t0F3Ch\r\n"
                       "\tDATA\t0F05h\r\n\tDATA\t0F06h\r\n\tDATA\t0F00h\r\n"
                       "\r\n\tORG\t7FFh\r\n\tGOTO\tRESET\r\n\tEND\r\n"}}});
}

// The JPF of the false condition and its fix-up lie beyond the final program, ENTER 05,
// RET and the zero byte: at base 7FC (four bytes) it loads. Three words: the halves of
// byte 3 (00) over bytes 0 and 1, then 0F06.
TEST(Programs, CodeTakenBackAtTheEndDoesNotCountAgainstTheLoader) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "begin if false then end");
  ProgramRun compiled = RunExecutable(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
  EXPECT_EQ(compiled.console, kBanner + Summary(4, 0));
  ProgramRun loaded = RunExecutable(dir, ToolPath(Tool::Sxload), {"PROG"}, "7FC\n");
  EXPECT_EQ(loaded.status, 0) << Visible(loaded.console);
  EXPECT_EQ(Visible(loaded.files["PROG.ASM"]),
            Visible("\r\n\tORG\t07FCh\r\nPROGLO\tEQU\t$\r\n"
                    "\tDATA\t0009h\r\n\tDATA\t0005h\r\n\tDATA\t0F06h\r\n"
                    "\r\n\tORG\t7FFh\r\n\tGOTO\tRESET\r\n\tEND\r\n"));
}

TEST(Programs, StatementCode) {
  // X 5, Y 7. 2: LODS 85; 3: PUSHS 1; 4: CASE N2; 7: JMP B1 (its own address until the
  // fix-up); 10 N2: PUSHS 2; 11: CASE A2; 14 B1: Y:= 1; 17 E: JMP END; 20 A2: PUSHS 3;
  // 21: CASE A3; 24: Y:= 2; 27: JMPB 10 to E; 29 A3: Y:= 3; 32 END: DROP; 33: RET.
  const std::string caseExample =
      "\r\n;000007*0000"
      "\r\n;00000909854225*000007*0007"
      "\r\n^00054325*0000"
      "\r\n^0008423C0707*0000"
      "\r\n^000C4425*0000433C07230A"
      "\r\n^0016443C07"
      "\r\n^00122806$";

  // X 5, V 7, R 9, W 14, C 19: frame 21. repeat: the JPF back to the top at 2 keeps its
  // three bytes. V(X, 2): LODS 87, X, IDX, 2, IDXA, 7, STI. W(1): W at an even global
  // offset is short in the main body (8E), 1, FIDXA, LODR 00 09, FSTI. C(3): 3, PUSHB 65,
  // STXBS 13. C:= V: STOS 13. if X then exit: JPF over EXIT. return: RET, and the
  // block's own RET is unreachable.
  const std::string forms =
      "int X, V; real R, W; char C;\r\n"
      "begin\r\n"
      "  repeat X:= X - 1 until X = 0;\r\n"
      "  V(X, 2):= 7;\r\n"
      "  W(1):= R;\r\n"
      "  C(3):= 65;\r\n"
      "  C:= V;\r\n"
      "  if X then exit;\r\n"
      "  return\r\n"
      "end\r\n";
  const std::string formsZrc =
      "\r\n;000007*0000"
      "\r\n;000009158542" "0E3C05" "854112" "08*0002"
      "87852043" "1E481F" "8E42382A00093B" "4424413D13" "873C13" "8508*000000"
      "\r\n^002506$";

  // quit inside a case inside a loop drops the selector before its jump. 2: LODS 85;
  // 3: PUSHS 1; 4: CASE; 7: DROP; 8: JMP (the quit); 11: JMP (first arm's exit);
  // 14: X:= X + 1; 19: DROP; 20: JMPB 18 to the top; the quit lands at 22: RET.
  const std::string quitInCase =
      "int X;\r\nbegin\r\n  loop case X of 1: quit other X:= X + 1\r\nend\r\n";
  const std::string quitInCaseZrc =
      "\r\n;000007*0000"
      "\r\n;00000907854225*00002807*000007*0000"
      "\r\n^000585420D3C05"
      "\r\n^000C282312"
      "\r\n^000906$";

  // return inside a for inside a case: two DROPs, the value into ResultSlot, RET. The
  // FORNEXT after RET is unreachable, but the address of the FORTEST (000F) is still
  // written. F: N (2,0), I (2,2), ENTER 04 at 3.
  const std::string returnInFor =
      "int X;\r\n"
      "func F(N); int N;\r\n"
      "  int I;\r\n"
      "  case N of\r\n"
      "    1: for I:= 1, 10 do return I\r\n"
      "  other return 0;\r\n"
      "begin X:= F(1) end\r\n";
  const std::string returnInForZrc =
      "\r\n;000007*000007*0000"
      "\r\n;0003090480" "4225*0000" "423C024B82" "18*0000" "2828823C0106*000F"
      "\r\n^001007*0000"
      "\r\n^0008" "28413C0106"
      "\r\n^001B2806"
      "\r\n^0001" "0907420522*0003813C0506$";

  // if false, while false: code written, then given up and written over. With an else
  // the code stays.
  const std::string falseConditions =
      "int X;\r\n"
      "begin\r\n"
      "  if false then X:= 1;\r\n"
      "  while false do X:= 2;\r\n"
      "  if false then X:= 3 else X:= 4;\r\n"
      "  X:= 5\r\n"
      "end\r\n";
  const std::string falseRemoved =
      "\r\n;000007*0000"
      "\r\n;000009074108*0000423C05\r\n^0004"
      "\r\n;00024108*0000433C052307\r\n^0004"
      "\r\n;00024108*0000443C0507*0000\r\n^0004453C05\r\n^000A"
      "463C0506$";
  const std::string falseKeptNoOpt =
      "\r\n;000007*0000"
      "\r\n;000009074108*0000423C05"
      "\r\n^00044108*0000433C052307"
      "\r\n^000B4108*0000443C0507*0000"
      "\r\n^0014453C05"
      "\r\n^001A463C0506$";

  // The first if keeps its code: its quit waits for the loop. The second is given up:
  // the inner loop has fixed up its own quit. The quits at 12 and 6 then land at 15.
  const std::string falseWithQuit =
      "int X;\r\n"
      "begin\r\n"
      "  loop begin\r\n"
      "    if false then quit;\r\n"
      "    if false then loop quit;\r\n"
      "    X:= 1;\r\n"
      "    quit\r\n"
      "  end\r\n"
      "end\r\n";
  const std::string falseWithQuitZrc =
      "\r\n;000007*0000"
      "\r\n;000009074108*000007*0000\r\n^0004"
      "4108*000007*0000\r\n^000E\r\n^000B"
      "\r\n;0009423C0507*0000\r\n^000D\r\n^000706$";

  // While X at 2, its JPF at 3, the body from 6: 251 bytes end at 257, 255 bytes behind
  // the top (JMPB FF); 252 bytes end at 258, 256 behind (JMP).
  const std::string x100 = "24643C05";  // X:= 100: PUSHB 100, STOS 05
  const std::string near = "int X;\r\nbegin while X do begin " + Repeat("X:= 100", 62, "; ") +
                           "; X:= 1 end end\r\n";
  const std::string nearZrc = "\r\n;000007*0000\r\n;000009078508*0000" + Repeat(x100, 62) +
                              "423C0523FF\r\n^000406$";
  const std::string far =
      "int X;\r\nbegin while X do begin " + Repeat("X:= 100", 63, "; ") + " end end\r\n";
  const std::string farZrc = "\r\n;000007*0000\r\n;000009078508*0000" + Repeat(x100, 63) +
                             "07*0002\r\n^000406$";

  E2ECase noOpt = Clean("if false and while false kept without optimisation", falseConditions,
                        falseKeptNoOpt, 36);
  noOpt.args = {"PROG", "/O"};
  noOpt.console = kBanner + "non-optimized\r\n" + Summary(36, 0);

  const std::vector<E2ECase> cases = {
      Clean("case with a selector, a label list and chained exits",
            "int X, Y;\r\nbegin\r\n  case X of 1, 2: Y:= 1; 3: Y:= 2 other Y:= 3\r\nend\r\n",
            caseExample, 35),
      Clean("repeat, element targets, exit and return", forms, formsZrc, 42),
      Clean("quit inside case inside loop", quitInCase, quitInCaseZrc, 24),
      Clean("return inside for inside case", returnInFor, returnInForZrc, 48),
      Clean("if false and while false removed", falseConditions, falseRemoved, 20),
      noOpt,
      Clean("if false kept while a quit waits", falseWithQuit, falseWithQuitZrc, 17),
      Clean("while loop 255 bytes long: JMPB", near, nearZrc, 261),
      Clean("while loop 256 bytes long: JMP", far, farZrc, 263),
  };
  for (const auto& c : cases) ExpectRun(c);
}

TEST(Programs, BlocksAndProcedures) {
  // Clear has no frame: body, RTS, no JMP and no ENTER, and its callers use JSR. Inner
  // has an argument, so its frame (ENTER 02) keeps Outer's: Outer has no ENTER and ends
  // with RET, and is called with CALL.
  const std::string frameless =
      "int Count;\r\n"
      "proc Clear; Count:= 0;\r\n"
      "proc Outer;\r\n"
      "  proc Inner(A); int A; Count:= A;\r\n"
      "  Inner(2);\r\n"
      "begin Clear; Outer; Clear end\r\n";
  const std::string framelessZrc =
      "\r\n;000007*000007*0000"
      "\r\n;0003413C052707*000007*0000"
      "\r\n;000A0902803C0506"
      "\r\n^0008430542*000A06"
      "\r\n^0001090726*00030520*000726*000306$";

  // Q calls P through its stub at 3; P's body fixes the stub up to 11 and keeps a frame
  // although it declares nothing (RET); Q itself has none and is reached with JSR.
  const std::string forward =
      "int N;\r\nfproc P;\r\nproc Q; P;\r\nproc P; N:= 1;\r\nbegin Q end\r\n";
  const std::string forwardZrc =
      "\r\n;000007*000007*000307*0000"
      "\r\n;00060520*000327"
      "\r\n^000407*0000"
      "\r\n;000B423C0506"
      "\r\n^0001090726*000606$";

  // Levels 0, 2 and 4: B reaches its own Z with LODS 80, A's X and Y with LOD/STO 02,
  // the global G with STOS 05. CALL bytes: 16 x 4 + 2 for B, 16 x 2 + 2 for A.
  const std::string nested =
      "int G;\r\n"
      "proc A(X); int X;\r\n"
      "  int Y;\r\n"
      "  proc B(Z); int Z;\r\n"
      "    begin Y:= Z + X; G:= Y end;\r\n"
      "  begin Y:= X; B(Y + 1) end;\r\n"
      "begin A(3) end\r\n";
  const std::string nestedZrc =
      "\r\n;000007*000007*000007*0000"
      "\r\n;00060902800102000D0302020102023C0506"
      "\r\n^00040904803C0282420D0542*000606"
      "\r\n^00010907440522*000306$";

  // Inner is compiled while Outer's kind is open and calls it with CALL: Outer keeps
  // its frame so that its RET answers that CALL (JSR Inner and RTS would have become a
  // jump).
  const std::string calledFromInside =
      "proc Outer;\r\n  proc Inner; Outer;\r\n  Inner;\r\nbegin Outer end\r\n";
  const std::string calledFromInsideZrc =
      "\r\n;000007*000007*000007*0000"
      "\r\n;00060520*000327"
      "\r\n^000426*000606"
      "\r\n^000109050520*000306$";

  // Offsets 5, 7, 9, 14 (frame 16) in the main program and 0, 2, 4, 9 (frame 11) in P.
  // In P, N at the odd offset 9 is reached with STO 02 09; in the main body N at the even
  // offset 14 is in the current frame: STOS 0E.
  const std::string offsets =
      "int A, B; real R; int N;\r\n"
      "proc P; int A, B; real R; int N;\r\n"
      "  begin A:= 1; B:= 2; R:= R; N:= 3 end;\r\n"
      "begin A:= 1; B:= 2; R:= R; N:= 3; P end\r\n";
  const std::string offsetsZrc =
      "\r\n;000007*000007*0000"
      "\r\n;0003090B423C00433C022A02042B02044403020906"
      "\r\n^00010910423C05433C072A00092B0009443C0E0520*000306$";

  std::string names50;
  for (int i = 1; i <= 50; ++i) names50 += (i > 1 ? ", R" : "R") + std::to_string(i);

  const std::vector<E2ECase> cases = {
      Clean("frameless procedures and a frame kept by a nested one", frameless, framelessZrc,
            36),
      Clean("fproc with a later body", forward, forwardZrc, 22),
      Clean("nested procedures with arguments and locals", nested, nestedZrc, 44),
      Clean("a procedure called from inside keeps its frame", calledFromInside,
            calledFromInsideZrc, 23),
      Clean("declaration offsets", offsets, offsetsZrc, 45),
      // The link mark stands before the procedure, which keeps a frame.
      Clean("link proc", "link proc P; ;\r\nbegin P end\r\n",
            "\r\n;000007*0000%07*0000\r\n;000306\r\n^000109050520*000306$", 12),
      // An entry stub jumps to its own address in the entry form; no body is missing.
      Clean("eproc without a body", "eproc E;\r\nbegin end\r\n",
            "\r\n;000007*000007#0003\r\n^0001090506$", 10),
      Clean("a frame of 255 bytes", "real " + names50 + ";\r\nbegin end\r\n",
            "\r\n;000007*0000\r\n;000009FF06$", 4),
  };
  for (const auto& c : cases) ExpectRun(c);
}

TEST(Programs, StatementErrors) {
  const std::string compound = "int X;\r\nbegin X:= 1 X:= 2; else X:= 3; other X:= 4 end\r\n";
  const std::string until = "int X;\r\nbegin X:= 1 until X:= 2 end\r\n";
  const std::string eofInBlock = "int X;\r\nbegin X:= 1; begin X:= 2 end";
  const std::string simple =
      "int X; real R; define K = 1;\r\n"
      "begin 5; Y:= 1; K:= 2; X = 1; R:= 1; X(1:= 2 end\r\n";
  const std::string conditions = "int X;\r\nbegin if X X:= 1; while X X:= 2; repeat X:= 3 end";
  const std::string arms = "int X;\r\ncase X of 1: X:= 1; other X:= 2";
  const std::string selector = "int X; real R;\r\nbegin case R X:= 1 end\r\n";
  const std::string loops =
      "int X; real R;\r\n"
      "begin for R:= 1, 2 do X:= 1; for X 1; for X:= 1 2; for X:= 1, 2 X:= 3; for 5 end\r\n";
  const std::string quits = "begin loop begin " + Repeat("quit", 101, "; ") + " end end\r\n";
  const std::string outside = "proc P; quit;\r\nbegin P end\r\n";

  const std::vector<E2ECase> cases = {
      // The missing ";" is assumed; else and other at a statement's start are passed over.
      WithErrors("compound statement", compound,
                 {{Through(compound, "1 X:"), 41, kSemicolon},
                  {Through(compound, "else "), 52, "STATEMENT STARTING WITH 'ELSE'"},
                  {Through(compound, "other "), 53, "STATEMENT STARTING WITH 'OTHER'"}},
                 16),
      WithErrors("until in a compound statement is passed over", until,
                 {{Through(until, "until "), 41, kSemicolon}}, 10),
      WithErrors("end of file inside a block", eofInBlock,
                 {{eofInBlock, 62, "EOF INSIDE A BLOCK"}}, ABANDONED),
      WithErrors("simple statements", simple,
                 {{Through(simple, "5;"), 20, "ILLEGAL START OF A STATEMENT"},
                  {Through(simple, "Y:"), 10, "UNDECLARED NAME"},
                  {Through(simple, "K:"), 27, "STATEMENT STARTING WITH A CONSTANT"},
                  {Through(simple, "X = "), 21, "\":=\" EXPECTED BUT NOT FOUND"},
                  {Through(simple, "R:= 1; "), 46, "MIXED MODE"},
                  {Through(simple, "X(1:= "), 44, "\")\" EXPECTED BUT NOT FOUND"}},
                 16),
      WithErrors("if, while and repeat", conditions,
                 {{Through(conditions, "if X X:"), 22, "'THEN' EXPECTED BUT NOT FOUND"},
                  {Through(conditions, "while X X:"), 23, "'DO' EXPECTED BUT NOT FOUND"},
                  {conditions, 28, "'UNTIL' EXPECTED BUT NOT FOUND"}},
                 15),
      // The ";" starts an arm whose label is other; its statement is skipped as the
      // arm has no ":", and the end of file stands in place of other.
      WithErrors("a semicolon before other", arms,
                 {{Through(arms, "other "), 26, "ILLEGAL FACTOR"},
                  {Through(arms, "other X:"), 49, "\":\" EXPECTED BUT NOT FOUND"},
                  {arms, 29, "'OTHER' EXPECTED BUT NOT FOUND"}},
                 21),
      WithErrors("a real selector without of", selector,
                 {{Through(selector, "R X:"), 47, "INTEGER EXPECTED BUT NOT FOUND"},
                  {Through(selector, "R X:"), 48, "'OF' EXPECTED BUT NOT FOUND"}},
                 7),
      WithErrors("for statements", loops,
                 {{Through(loops, "for R:"), 33, "INTEGER VARIABLE EXPECTED BUT NOT FOUND"},
                  {Through(loops, "for X 1;"), 21, "\":=\" EXPECTED BUT NOT FOUND"},
                  {Through(loops, "1 2;"), 24, "\",\" EXPECTED BUT NOT FOUND"},
                  {Through(loops, "2 X:"), 23, "'DO' EXPECTED BUT NOT FOUND"},
                  {Through(loops, "for 5 "), 33, "INTEGER VARIABLE EXPECTED BUT NOT FOUND"}},
                 27),
      // The 101st quit takes the last slot; the loop still fixes up all it holds.
      WithErrors("101 quits in one loop", quits,
                 {{Tail(quits.substr(0, quits.rfind("quit") + 5)), 4, "TOO MANY 'QUITS'"}},
                 307),
      WithErrors("quit outside a loop", outside,
                 {{Through(outside, "quit;\r"), 60, "'QUIT' NOT IN A 'LOOP'"},
                  {outside, 60, "'QUIT' NOT IN A 'LOOP'"}},
                 13),
  };
  for (const auto& c : cases) ExpectRun(c);
}

TEST(Programs, BlockErrors) {
  std::string names51;
  for (int i = 1; i <= 51; ++i) names51 += (i > 1 ? ", R" : "R") + std::to_string(i);
  const std::string bigFrame = "real " + names51 + ";\r\nbegin end\r\n";
  const std::string deep =
      "proc A; proc B; proc C; proc D; proc E; proc F; proc G; proc H; ;;;;;;;;\r\n"
      "begin end\r\n";
  const std::string headerCr = "int N;\r\nproc P(A)\r\nint A; N:= A;\r\nbegin P(1) end\r\n";
  const std::string headerLf = "int N;\nproc P(A)\nint A; N:= A;\nbegin P(1) end\n";
  // The nameless procedure enters nothing and rewrites no entry: Q, entry 0, stays a
  // procedure with a frame, so the main program's call of it is a 4-byte CALL.
  const std::string nameless =
      "proc Q; int A; A:= 1;\r\nproc (X); Q;\r\nbegin Q end\r\n";
  const std::string mixed = "ffunc real F;\r\nfunc F; return 1;\r\nbegin end\r\n";
  const std::string levels = "fproc P;\r\nproc Q;\r\n  proc P; ;\r\n  ;\r\nbegin end\r\n";
  const std::string missing = "fproc P;\r\nbegin end\r\n";
  const std::string linkAlone = "link begin end\r\n";
  const std::string notGlobal =
      "proc P;\r\n  link proc Q; ;\r\n  ;\r\nproc R;\r\n  eproc E;\r\nbegin end\r\n";

  const std::vector<E2ECase> cases = {
      WithErrors("a frame of 260 bytes", bigFrame,
                 {{Tail(Through(bigFrame, "begin ")), 1, "TOO MANY VARIABLES"}}, 4),
      WithErrors("a procedure at level 16", deep,
                 {{Through(deep, "proc H;"), 5, "TOO MANY STATIC LEVELS"}}, 36),
      WithErrors("a header line without its semicolon", headerCr,
                 {{Through(headerCr, "(A)\r"), 41, kSemicolon}}, 18),
      WithErrors("a header line ended by a line feed", headerLf,
                 {{Through(headerLf, "(A)\n"), 41, kSemicolon}}, 18),
      WithErrors("a procedure without a name", nameless,
                 {{Through(nameless, "proc (X"), 45, "NAME EXPECTED BUT NOT FOUND"}}, 22),
      WithErrors("ffunc real completed by an integer func", mixed,
                 {{Through(mixed, "func F;"), 46, "MIXED MODE"}}, 14),
      // Completed one level down, the stub still counts as pending in its own block.
      WithErrors("fproc and its proc at different levels", levels,
                 {{Through(levels, "  proc P;"), 65, "'FPROC' & ITS 'PROC' NOT AT SAME LEVEL"},
                  {levels, 66, "'FPROC' REFERENCE NOT FOUND"}},
                 15),
      WithErrors("fproc without a body", missing,
                 {{missing, 66, "'FPROC' REFERENCE NOT FOUND"}}, 10),
      WithErrors("link without proc", linkAlone,
                 {{Through(linkAlone, "begin "), 67,
                   "'PROC' OR 'FUNC' EXPECTED BUT NOT FOUND"}},
                 4),
      WithErrors("link and eproc inside a procedure", notGlobal,
                 {{Through(notGlobal, "link "), 68, "'EPROC'S AND 'LINK'S MUST BE GLOBAL"},
                  {Through(notGlobal, "eproc "), 68, "'EPROC'S AND 'LINK'S MUST BE GLOBAL"}},
                 13),
  };
  for (const auto& c : cases) ExpectRun(c);
}

}  // namespace
