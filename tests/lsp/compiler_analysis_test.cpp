// The server with the compiler's own analysis: the diagnostics, outline, hover,
// definition and completion that a compilation of the buffers gives, worked out from
// the language's rules (positions, kinds, levels, frame offsets and code addresses).
#include "tests/lsp/sequence_case.h"

namespace {

// Opens small programs in a server that runs the compiler's own analysis and compares the messages
// it sends back with lists worked out by hand. A case names the files on disk, the steps and the
// expected messages; Asking and AskingMain build those that open one document and then send one
// request. The program texts are shared, and the expected columns are counted from them, so a
// character added to a text moves the ranges of the cases that use it. Lines and columns count
// from 0, and a range ends one past its last character.
constexpr int SYMBOL_FUNCTION = 12, SYMBOL_VARIABLE = 13;
// The protocol numbers symbol kinds and completion item kinds apart: a function is 12 in an
// outline and 3 in a completion list, so the two sets must not be mixed. A constant, written below
// as a plain number, is 14 in the one and 21 in the other.
constexpr int ITEM_FUNCTION = 3, ITEM_VARIABLE = 6;

// The quotes belong to the message. It must stay above AT_Y, which reads it, because objects at
// namespace scope are initialized in the order of their definitions.
const std::string EXPECTED_41 = "\";\" EXPECTED BUT NOT FOUND";

// Y follows X:= 1 without a ";" (error 41 at Y); the fix adds it.
const std::string MISSING_SEMICOLON = "int X, Y;\nbegin\n  X:= 1\n  Y:= 2\nend\n";
const std::string FIXED = "int X, Y;\nbegin\n  X:= 1;\n  Y:= 2\nend\n";
const json AT_Y = DiagnosticError(Range(3, 2, 3, 3), 41, EXPECTED_41);

// MAIN includes LIB, which includes DEEP: "define A B" lacks its "," (error 24 at B).
const std::string MAIN = "include LIB;\nbegin X:= W end\n";  // X 6-7, W 10-11
const std::string LIB = "include DEEP;\nint W;\n";             // W 4-5 on line 1
// The names after "int" need no commas, as DEEP_FIXED compiles without errors; those after
// "define" do. "define A " takes 9 characters, which puts the error at column 9.
const std::string DEEP = "int X Y Z;\ndefine A B;\n";          // X 4-5; B 9-10 on line 1
// The added comma moves B from column 9 to 10, where the outline of DEEP expects it.
const std::string DEEP_FIXED = "int X Y Z;\ndefine A, B;\n";
const std::string EXPECTED_24 = "\",\" EXPECTED BUT NOT FOUND";
const json AT_B = DiagnosticError(Range(1, 9, 1, 10), 24, EXPECTED_24);
// The mark covers LIB's include statement with its ";", 13 characters. The place in words counts
// from 1, so (1,9) reads 2:10, while the linked range counts from 0.
const json IN_LIB = IncludedError(Range(0, 0, 0, 13), 24, "DEEP.MRV:2:10", EXPECTED_24, "DEEP.MRV", Range(1, 9, 1, 10));
// MAIN does not include DEEP itself, yet its diagnostic names DEEP and not LIB: the mark is where
// the chain starts, the link goes straight to the error.
const json IN_MAIN = IncludedError(Range(0, 0, 0, 12), 24, "DEEP.MRV:2:10", EXPECTED_24, "DEEP.MRV", Range(1, 9, 1, 10));

// Inner, declared in Outer, uses Outer's argument; Inner has no frame of its own.
const std::string NESTED =
    "int Count;\n"               // 0: Count 4-9
    "proc Outer(N); int N;\n"    // 1: Outer 5-10, N 19-20
    "  proc Inner;\n"            // 2: proc 2, Inner 7-12
    "    Count:= N;\n"           // 3: Count 4-9, N 12-13, ";" 13
    "  Inner;\n"                 // 4: Inner 2-7, ";" 7
    "begin Outer(1) end\n";      // 5: Outer 6-11

// Down is declared forward, called from Up before its body comes.
const std::string FORWARD =
    "int Depth;\n"                 // 0: Depth 4-9
    "fproc Down;\n"                // 1: Down 6-10
    "proc Up;\n"                   // 2: Up 5-7
    "  if Depth > 0 then Down;\n"  // 3: Depth 5-10, Down 20-24
    "proc Down;\n"                 // 4: Down 5-9
    "  Depth:= Depth - 1;\n"       // 5: ";" 19
    "begin Up end\n";              // 6: Up 6-8

// One name with two places, the stub at (1,6) and the body at (2,5). The ";" at column 19 closes
// the body, so the procedure's range ends at column 20.
const std::string ENTRY =
    "int Ticks;\n"            // 0: Ticks 4-9
    "eproc Tick;\n"           // 1: Tick 6-10
    "proc Tick;\n"            // 2: Tick 5-9
    "  Ticks:= Ticks + 1;\n"  // 3: ";" 19
    "begin Tick end\n";       // 4: Tick 6-10

// The text must compile without errors, since an empty publication for version 1 is expected ahead
// of the answer. The request has to carry id 1, under which the result is expected.
SequenceCase Asking(std::string name, const std::string& text, const json& request, json answer) {
  return {.name = std::move(name),
          .steps = Started({Send(Open("A.MRV", text)), Send(request)}),
          .expected = StartedAnswers({Published("A.MRV", json::array(), 1), Result(1, std::move(answer))})};
}

// Only MAIN.MRV is opened; LIB and the corrected DEEP are on disk, and the request may still name
// one of them. With DEEP in place of DEEP_FIXED, error 24 would spoil the expected empty
// publication.
SequenceCase AskingMain(std::string name, const json& request, json answer) {
  return {.name = std::move(name),
          .disk = {{"LIB.MRV", LIB}, {"DEEP.MRV", DEEP_FIXED}},
          .steps = Started({Send(Open("MAIN.MRV", MAIN)), Send(request)}),
          .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1), Result(1, std::move(answer))})};
}

json Selection(int line, int column1, int column2) { return Range(line, column1, line, column2); }

class CompilerDiagnostics : public testing::TestWithParam<SequenceCase> {};
TEST_P(CompilerDiagnostics, AreWhereTheCompilerFindsThem) { RunWithTheCompiler(GetParam()); }

// An open document is published with its version, a file known from disk without one, and the open
// ones come first: once DEEP is open it moves ahead of LIB. The edits of one change apply in turn:
// Q replaces Y at 2 to 3, R goes in at 3, and the undeclared QR is marked 2 to 4. Error 70 is
// marked up to the end of the name, 11 characters for "include LIB", while an error inside the
// include file marks the statement with its ";", 12 characters.
INSTANTIATE_TEST_SUITE_P(
    CompilerAnalysis, CompilerDiagnostics,
    testing::Values(
        SequenceCase{.name = "AnErrorInTheMainFile",
                     .steps = Started({Send(Open("A.MRV", MISSING_SEMICOLON))}),
                     .expected = StartedAnswers({Published("A.MRV", {AT_Y}, 1)})},
        // On CR LF lines a mark never takes in the CR: a one-letter word, an include name.
        SequenceCase{.name = "AMarkOnACrLfLineEndsAtTheLineEnd",
                     .steps = Started({Send(Open("A.MRV", "begin\r\n  a\r\nend\r\n"))}),
                     .expected = StartedAnswers({Published(
                         "A.MRV", {DiagnosticError(Range(1, 2, 1, 3), 20, "ILLEGAL START OF A STATEMENT")}, 1)})},
        SequenceCase{.name = "AnIncludeNameOnACrLfLineEndsAtTheLineEnd",
                     .steps = Started({Send(Open("A.MRV", "include nolib\r\n;begin end\r\n"))}),
                     .expected = StartedAnswers({Published(
                         "A.MRV", {DiagnosticError(Range(0, 0, 0, 13), 70, "BAD FILE SPEC")}, 1)})},
        SequenceCase{.name = "AFixClearsTheDiagnostics",
                     .steps = Started({Send(Open("A.MRV", MISSING_SEMICOLON)), Send(ChangeAll("A.MRV", 2, FIXED))}),
                     .expected = StartedAnswers({Published("A.MRV", {AT_Y}, 1), Published("A.MRV", json::array(), 2)})},
        SequenceCase{.name = "AnIncrementalEditThatAddsTheSemicolon",
                     .steps = Started({Send(Open("A.MRV", MISSING_SEMICOLON)),
                                       Send(Change("A.MRV", 2, {Edit(2, 7, 2, 7, ";")}))}),
                     .expected = StartedAnswers({Published("A.MRV", {AT_Y}, 1), Published("A.MRV", json::array(), 2)})},
        SequenceCase{.name = "IncrementalEditsThatMakeAnUndeclaredName",
                     .steps = Started({Send(Open("A.MRV", FIXED)),
                                       Send(Change("A.MRV", 2, {Edit(3, 2, 3, 3, "Q"), Edit(3, 3, 3, 3, "R")}))}),
                     .expected = StartedAnswers(
                         {Published("A.MRV", json::array(), 1),
                          Published("A.MRV", {DiagnosticError(Range(3, 2, 3, 4), 10, "UNDECLARED NAME")}, 2)})},
        // The error shows in DEEP, and on the include statements that lead to it: LIB's
        // (0,0)-(0,13) and MAIN's (0,0)-(0,12), until the fix clears all three.
        SequenceCase{.name = "AnErrorTwoIncludeLevelsDeepUntilItIsFixed",
                     .disk = {{"LIB.MRV", LIB}, {"DEEP.MRV", DEEP}},
                     .steps = Started({Send(Open("MAIN.MRV", MAIN)), Send(Open("DEEP.MRV", DEEP)),
                                       Send(ChangeAll("DEEP.MRV", 2, DEEP_FIXED))}),
                     .expected = StartedAnswers(
                         {Published("MAIN.MRV", {IN_MAIN}, 1), Published("LIB.MRV", {IN_LIB}),
                          Published("DEEP.MRV", {AT_B}), Published("MAIN.MRV", {IN_MAIN}, 1),
                          Published("DEEP.MRV", {AT_B}, 1), Published("LIB.MRV", {IN_LIB}),
                          Published("MAIN.MRV", json::array(), 1), Published("DEEP.MRV", json::array(), 2),
                          Published("LIB.MRV", json::array())})},
        // The include file is not open: its error is seen in the file that includes it,
        // under the name it has on disk.
        SequenceCase{.name = "AnErrorInAnIncludeFileThatIsNotOpen",
                     .disk = {{"defs.mrv", "define A B;\n"}},
                     .steps = Started({Send(Open("MAIN.MRV", "include defs;\nbegin end\n"))}),
                     .expected = StartedAnswers(
                         {Published("MAIN.MRV",
                                    {IncludedError(Range(0, 0, 0, 13), 24, "defs.mrv:1:10", EXPECTED_24, "defs.mrv",
                                                   Range(0, 9, 0, 10))},
                                    1),
                          Published("defs.mrv", {DiagnosticError(Range(0, 9, 0, 10), 24, EXPECTED_24)})})},
        SequenceCase{.name = "AMissingIncludeFileIsError70",
                     .steps = Started({Send(Open("MAIN.MRV", MAIN))}),
                     .expected = StartedAnswers({Published(
                         "MAIN.MRV",
                         {DiagnosticError(Range(0, 0, 0, 11), 70, "BAD FILE SPEC"),
                          DiagnosticError(Range(1, 6, 1, 7), 10, "UNDECLARED NAME")},
                         1)})},
        // The end of the file where the include name should stand: error 61, then
        // reading on past the end ends the compilation with the runtime's I/O error.
        SequenceCase{.name = "AReadPastTheEndIsFatal",
                     .steps = Started({Send(Open("A.MRV", "include"))}),
                     .expected = StartedAnswers({Published(
                         "A.MRV",
                         {DiagnosticError(Range(0, 0, 0, 7), 61, "EOF EXPECTED BUT NOT FOUND"),
                          {{"range", Range(0, 7, 0, 7)}, {"severity", 1}, {"code", "fatal"},
                           {"source", "mervo"}, {"message", "I/O ERROR"}}},
                         1)})}),
    CaseName);

// An include file that could not be read is looked for again when it comes into being:
// opened in the editor, or created on disk as the client tells.
class MissingIncludes : public testing::TestWithParam<SequenceCase> {};
// The text of MAIN is not changed in these cases, so its second publication keeps version 1 and
// comes from compiling it again on account of LIB.
TEST_P(MissingIncludes, AreReadOnceTheyExist) { RunWithTheCompiler(GetParam()); }

// A whole publication, not a single diagnostic. Without LIB nothing declares X or W, but one error
// is expected for the statement, at X; the W at column 10 gets none.
const json MAIN_WITHOUT_LIB = Published(
    "MAIN.MRV", {DiagnosticError(Range(0, 0, 0, 11), 70, "BAD FILE SPEC"),
                 DiagnosticError(Range(1, 6, 1, 7), 10, "UNDECLARED NAME")}, 1);

// A buffer named lib.mrv serves "include LIB", although the letters differ in case. On disk, the
// file is written before the notification goes out, so that the server finds the new text when it
// looks. Type 1 is a created file, type 2 a changed one; in the last case LIB loses X, and a
// correct MAIN gets error 10.
INSTANTIATE_TEST_SUITE_P(
    CompilerAnalysis, MissingIncludes,
    testing::Values(
        SequenceCase{.name = "OpenedInTheEditor",
                     .steps = Started({Send(Open("MAIN.MRV", MAIN)), Send(Open("lib.mrv", "int X, W;\n"))}),
                     .expected = StartedAnswers({MAIN_WITHOUT_LIB, Published("MAIN.MRV", json::array(), 1),
                                                 Published("lib.mrv", json::array(), 1)})},
        SequenceCase{.name = "CreatedOnDiskAsTheClientTells",
                     .steps = Started({Send(Open("MAIN.MRV", MAIN)), WriteFiles({{"LIB.MRV", "int X, W;\n"}}),
                                       Send(Notification("workspace/didChangeWatchedFiles",
                                                         {{"changes", {{{"uri", Uri("LIB.MRV")}, {"type", 1}}}}}))}),
                     .expected = StartedAnswers({MAIN_WITHOUT_LIB, Published("MAIN.MRV", json::array(), 1)})},
        SequenceCase{.name = "ChangedOnDiskAsTheClientTells",
                     .disk = {{"LIB.MRV", "int X, W;\n"}},
                     .steps = Started({Send(Open("MAIN.MRV", MAIN)), WriteFiles({{"LIB.MRV", "int W;\n"}}),
                                       Send(Notification("workspace/didChangeWatchedFiles",
                                                         {{"changes", {{{"uri", Uri("LIB.MRV")}, {"type", 2}}}}}))}),
                     .expected = StartedAnswers(
                         {Published("MAIN.MRV", json::array(), 1),
                          Published("MAIN.MRV", {DiagnosticError(Range(1, 6, 1, 7), 10, "UNDECLARED NAME")}, 1)})}),
    CaseName);

class CompilerOutline : public testing::TestWithParam<SequenceCase> {};
// DEEP.MRV is asked for while only MAIN.MRV is open, so symbols have to be kept apart by file: W,
// which LIB declares, must not appear in that outline.
TEST_P(CompilerOutline, ShowsTheProceduresWithTheirNames) { RunWithTheCompiler(GetParam()); }

// A symbol's first range is its whole declaration, the second its name. Outer runs from "proc" at
// (1,0) to just past the ";" at (4,7), so to (4,8), and holds N and Inner. For a variable, a
// constant or a stub both ranges are the name. The last client announces no capabilities and gets
// the same four symbols as a flat list, where containerName gives the parent.
INSTANTIATE_TEST_SUITE_P(
    CompilerAnalysis, CompilerOutline,
    testing::Values(
        Asking("NestedProcedures", NESTED, Symbols(1, "A.MRV"),
               {Symbol("Count", "integer variable", SYMBOL_VARIABLE, Selection(0, 4, 9), Selection(0, 4, 9)),
                Symbol("Outer", "procedure", SYMBOL_FUNCTION, Range(1, 0, 4, 8), Selection(1, 5, 10),
                       {Symbol("N", "integer variable", SYMBOL_VARIABLE, Selection(1, 19, 20), Selection(1, 19, 20)),
                        Symbol("Inner", "procedure without a frame", SYMBOL_FUNCTION, Range(2, 2, 3, 14),
                               Selection(2, 7, 12))})}),
        Asking("AnEntryProcedureWithItsStubAndBody", ENTRY, Symbols(1, "A.MRV"),
               {Symbol("Ticks", "integer variable", SYMBOL_VARIABLE, Selection(0, 4, 9), Selection(0, 4, 9)),
                Symbol("Tick", "entry declaration", SYMBOL_FUNCTION, Selection(1, 6, 10), Selection(1, 6, 10)),
                Symbol("Tick", "entry procedure", SYMBOL_FUNCTION, Range(2, 0, 3, 20), Selection(2, 5, 9))}),
        AskingMain("AnIncludeFileTwoLevelsDown", Symbols(1, "DEEP.MRV"),
                   {Symbol("X", "integer variable", SYMBOL_VARIABLE, Selection(0, 4, 5), Selection(0, 4, 5)),
                    Symbol("Y", "integer variable", SYMBOL_VARIABLE, Selection(0, 6, 7), Selection(0, 6, 7)),
                    Symbol("Z", "integer variable", SYMBOL_VARIABLE, Selection(0, 8, 9), Selection(0, 8, 9)),
                    Symbol("A", "integer constant", 14, Selection(1, 7, 8), Selection(1, 7, 8)),
                    Symbol("B", "integer constant", 14, Selection(1, 10, 11), Selection(1, 10, 11))}),
        SequenceCase{.name = "AClientWithoutTheNestedFormGetsAFlatList",
                     .steps = {Send(Request(0, "initialize", {{"capabilities", json::object()}})), Send(Initialized()),
                               Send(Open("A.MRV", NESTED)), Send(Symbols(1, "A.MRV"))},
                     .expected = {InitializeResult(), Published("A.MRV", json::array(), 1),
                                  Result(1, {{{"name", "Count"}, {"kind", SYMBOL_VARIABLE}, {"location", Location("A.MRV", 0, 4, 9)}},
                                             {{"name", "Outer"}, {"kind", SYMBOL_FUNCTION},
                                              {"location", {{"uri", Uri("A.MRV")}, {"range", Range(1, 0, 4, 8)}}}},
                                             {{"name", "N"}, {"kind", SYMBOL_VARIABLE},
                                              {"location", Location("A.MRV", 1, 19, 20)}, {"containerName", "Outer"}},
                                             {{"name", "Inner"}, {"kind", SYMBOL_FUNCTION},
                                              {"location", {{"uri", Uri("A.MRV")}, {"range", Range(2, 2, 3, 14)}}},
                                              {"containerName", "Outer"}}})}}),
    CaseName);

// The range is that of the name under the cursor, not of its declaration. The position may fall
// inside the name: column 5 finds Count at 4 to 9.
SequenceCase Hovering(std::string name, const std::string& text, int line, int column, const std::string& words,
                      json range) {
  return Asking(std::move(name), text, Hover(1, "A.MRV", line, column), HoverText(words, std::move(range)));
}

// The level shown is the one the name was declared at: Outer belongs to the main program and shows
// 0, while N and Inner, declared in Outer, show 2 and not 1.
class CompilerHovers : public testing::TestWithParam<SequenceCase> {};
// Outer starts at 3 with its jump over Inner, so Inner's code is at 3 + 3 = $0006. In FORWARD the
// stub of Down takes 3 to 5 and Up follows at $0006. In ENTRY the address is that of Tick's body,
// behind its stub, and not the stub's $0003.
TEST_P(CompilerHovers, SayWhatTheCompilerMadeOfTheName) { RunWithTheCompiler(GetParam()); }

// Code addresses: the main program's jump takes 0 to 2, so the first procedure or stub
// starts at 3; a stub is 3 bytes; Outer's own jump over Inner takes 3 to 5.
INSTANTIATE_TEST_SUITE_P(
    CompilerAnalysis, CompilerHovers,
    testing::Values(
        Hovering("AGlobalUsedInANestedProcedure", NESTED, 3, 5,
                 "Count: integer variable\nlevel 0 (main program), frame offset 5", Selection(3, 4, 9)),
        Hovering("AnArgumentUsedOneLevelDeeper", NESTED, 3, 12,
                 "N: integer variable\nlevel 2 (in Outer), frame offset 0", Selection(3, 12, 13)),
        Hovering("AProcedureMadeFrameless", NESTED, 4, 3,
                 "Inner: procedure without a frame\nlevel 2 (in Outer), code address $0006", Selection(4, 2, 7)),
        Hovering("AProcedureWithAFrame", NESTED, 5, 7,
                 "Outer: procedure (N: integer variable)\nlevel 0 (main program), code address $0003", Selection(5, 6, 11)),
        Hovering("AProcedureAfterAStub", FORWARD, 6, 6,
                 "Up: procedure without a frame\nlevel 0 (main program), code address $0006", Selection(6, 6, 8)),
        Hovering("AnEntryProcedureAtItsBody", ENTRY, 4, 7,
                 "Tick: entry procedure\nlevel 0 (main program), code address $0006", Selection(4, 6, 10)),
        Hovering("AConstantWithoutAValueTakesTheCounter", "define A, B;\nbegin end\n", 0, 10,
                 "B: integer constant\nlevel 0 (main program), value 1", Selection(0, 10, 11)),
        Hovering("ARealConstant", "define Pi = 3.25;\nreal R;\nbegin R:= Pi end\n", 2, 11,
                 "Pi: real constant\nlevel 0 (main program), value 3.25", Selection(2, 10, 12))),
    CaseName);

// A procedure with a stub and a body leads to both, stub first, whether the request comes from a
// call or from the heading of the body itself.
class CompilerDefinitions : public testing::TestWithParam<SequenceCase> {};
TEST_P(CompilerDefinitions, LeadWhereTheNameIsDeclared) { RunWithTheCompiler(GetParam()); }

// The answer may leave the open document: X at (1,6) of MAIN leads to (0,4) of DEEP, and W at
// (1,10) to (1,4) of LIB.
INSTANTIATE_TEST_SUITE_P(
    CompilerAnalysis, CompilerDefinitions,
    testing::Values(
        Asking("OfAnArgument", NESTED, Definition(1, "A.MRV", 3, 12), {Location("A.MRV", 1, 19, 20)}),
        Asking("OfAForwardProcedureAreItsStubAndBody", FORWARD, Definition(1, "A.MRV", 3, 22),
               {Location("A.MRV", 1, 6, 10), Location("A.MRV", 4, 5, 9)}),
        Asking("FromTheBodyOfAForwardProcedure", FORWARD, Definition(1, "A.MRV", 4, 6),
               {Location("A.MRV", 1, 6, 10), Location("A.MRV", 4, 5, 9)}),
        Asking("OfAnEntryProcedureAreItsStubAndBody", ENTRY, Definition(1, "A.MRV", 4, 7),
               {Location("A.MRV", 1, 6, 10), Location("A.MRV", 2, 5, 9)}),
        AskingMain("InAnIncludeFileTwoLevelsDown", Definition(1, "MAIN.MRV", 1, 6), {Location("DEEP.MRV", 0, 4, 5)}),
        AskingMain("InAnIncludeFileOneLevelDown", Definition(1, "MAIN.MRV", 1, 10), {Location("LIB.MRV", 1, 4, 5)})),
    CaseName);

class CompilerCompletions : public testing::TestWithParam<SequenceCase> {};
// The order counts. The lists run backwards through the declarations visible at the position, so
// after the includes W of LIB comes first and X, the first name in DEEP, last.
TEST_P(CompilerCompletions, OfferWhatIsVisibleThereInnermostFirst) { RunWithTheCompiler(GetParam()); }

// Inside Inner all four names of NESTED are offered; in the main body N and Inner are out of
// scope. At (1,0) of LIB the names of DEEP are known, but W is declared further on in that line
// and must be missing.
INSTANTIATE_TEST_SUITE_P(
    CompilerAnalysis, CompilerCompletions,
    testing::Values(
        Asking("InsideANestedProcedure", NESTED, Completion(1, "A.MRV", 3, 4),
               CompletionList({{"Inner", ITEM_FUNCTION, "procedure without a frame"},
                               {"N", ITEM_VARIABLE, "integer variable"},
                               {"Outer", ITEM_FUNCTION, "procedure (N: integer variable)"},
                               {"Count", ITEM_VARIABLE, "integer variable"}})),
        Asking("InTheMainBodyTheProceduresNamesAreGone", NESTED, Completion(1, "A.MRV", 5, 6),
               CompletionList({{"Outer", ITEM_FUNCTION, "procedure (N: integer variable)"}, {"Count", ITEM_VARIABLE, "integer variable"}})),
        AskingMain("AfterTheIncludeFiles", Completion(1, "MAIN.MRV", 1, 6),
                   CompletionList({{"W", ITEM_VARIABLE, "integer variable"},
                                   {"B", 21, "integer constant"},
                                   {"A", 21, "integer constant"},
                                   {"Z", ITEM_VARIABLE, "integer variable"},
                                   {"Y", ITEM_VARIABLE, "integer variable"},
                                   {"X", ITEM_VARIABLE, "integer variable"}})),
        AskingMain("InTheMiddleIncludeFile", Completion(1, "LIB.MRV", 1, 0),
                   CompletionList({{"B", 21, "integer constant"},
                                   {"A", 21, "integer constant"},
                                   {"Z", ITEM_VARIABLE, "integer variable"},
                                   {"Y", ITEM_VARIABLE, "integer variable"},
                                   {"X", ITEM_VARIABLE, "integer variable"}}))),
    CaseName);

}  // namespace

// Include names are read beside the document, as by a compiler started in its directory,
// or from the workspace root when the client asks for it, as by a compiler started there.
class IncludeDirectories : public testing::TestWithParam<SequenceCase> {};
TEST_P(IncludeDirectories, AreThoseOfACompilerRun) { RunWithTheCompiler(GetParam()); }

// Both cases of the group have the same files and the same document, so this message alone makes
// the difference between them.
json InitializeFromTheWorkspace() {
  json message = Initialize();
  message["params"]["rootUri"] = Uri("");
  // The assignment replaces initializationOptions as a whole, so a further option belongs in this
  // list. Setting it before this line would lose it.
  message["params"]["initializationOptions"] = {{"includeFrom", "workspace"}};
  return message;
}

// X is declared only in defs.mrv, so an empty publication shows that the file was found and read.
const std::string SRC_MAIN = "include defs;\nbegin X:= 1 end\n";

// defs.mrv lies one level above src. Beside the document there is no such file, so error 70 marks
// the 12 characters of "include defs" and X is undeclared. The second case writes out its opening
// messages because it needs another initialize, and therefore expects InitializeResult() itself.
INSTANTIATE_TEST_SUITE_P(
    CompilerAnalysis, IncludeDirectories,
    testing::Values(
        SequenceCase{.name = "BesideTheDocument",
                     .disk = {{"defs.mrv", "int X;\n"}},
                     .steps = Started({Send(Open("src/main.mrv", SRC_MAIN))}),
                     .expected = StartedAnswers({Published(
                         "src/main.mrv",
                         {DiagnosticError(Range(0, 0, 0, 12), 70, "BAD FILE SPEC"),
                          DiagnosticError(Range(1, 6, 1, 7), 10, "UNDECLARED NAME")},
                         1)})},
        SequenceCase{.name = "FromTheWorkspaceRootWhenAsked",
                     .disk = {{"defs.mrv", "int X;\n"}},
                     .steps = {Send(InitializeFromTheWorkspace()), Send(Initialized()),
                               Send(Open("src/main.mrv", SRC_MAIN))},
                     .expected = {InitializeResult(), Published("src/main.mrv", json::array(), 1)}}),
    CaseName);
