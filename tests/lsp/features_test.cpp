// Outline, hover, definition and completion on programs whose analysis the fake
// gives as the compiler would report it: names, kinds, levels, values and ranges.
#include "tests/lsp/sequence_case.h"

namespace {

// The protocol numbers symbol kinds and completion item kinds in two separate lists, so a variable
// is 13 in an outline but 6 in a completion list. The two sets must not be mixed.
constexpr int SYMBOL_FUNCTION = 12, SYMBOL_VARIABLE = 13, SYMBOL_CONSTANT = 14;
constexpr int ITEM_FUNCTION = 3, ITEM_VARIABLE = 6, ITEM_CONSTANT = 21;

// Lines from 0: the names' columns are those of the declarations and uses below.
const std::string SHOW =
    "int Count;\n"                        // 0: Count 4-9
    "code Put = 8;\n"                     // 1: Put 5-8
    "define Size = 10, Pi = 3.14159;\n"   // 2: Size 7-11, Pi 18-20
    "ext Beep = $1000;\n"                 // 3: Beep 4-8
    "proc Show(N); int N;\n"              // 4: Show 5-9, N 18-19
    "  Put(N + Size);\n"                  // 5: Put 2-5, N 6-7, Size 10-14, ";" 15
    "begin\n"                             // 6
    "  Count:= Size;\n"                   // 7: Count 2-7, Size 10-14
    "  Show(Count)\n"                     // 8: Show 2-6, Count 7-12
    "end\n";
const std::string SHOW_ANALYSIS = R"({
  "declarations": [
    {"name": "COUNT", "kind": 3, "value": 5, "at": [0, 0, 4, 9]},
    {"name": "PUT", "kind": 13, "value": 8, "at": [0, 1, 5, 8]},
    {"name": "SIZE", "kind": 5, "value": 10, "at": [0, 2, 7, 11]},
    {"name": "PI", "kind": 6, "value": 0, "real": 3.14159, "at": [0, 2, 18, 20]},
    {"name": "BEEP", "kind": 15, "value": 4096, "at": [0, 3, 4, 8]},
    {"name": "SHOW", "kind": 7, "value": 3, "at": [0, 4, 5, 9], "extent": [4, 0, 5, 16]},
    {"name": "N", "kind": 3, "level": 2, "value": 0, "at": [0, 4, 18, 19], "parent": 5}],
  "references": [
    {"at": [0, 5, 2, 5], "declaration": 1}, {"at": [0, 5, 6, 7], "declaration": 6},
    {"at": [0, 5, 10, 14], "declaration": 2}, {"at": [0, 7, 2, 7], "declaration": 0},
    {"at": [0, 7, 10, 14], "declaration": 2}, {"at": [0, 8, 2, 6], "declaration": 5},
    {"at": [0, 8, 7, 12], "declaration": 0}],
  "events": [["declare", 0, 0, 9, 0, 0], ["declare", 0, 1, 8, 1, 1], ["declare", 0, 2, 11, 2, 2],
             ["declare", 0, 2, 20, 3, 3], ["declare", 0, 3, 8, 4, 4], ["declare", 0, 4, 9, 5, 5],
             ["declare", 0, 4, 19, 6, 6], ["release", 0, 5, 16, 6]]})";

// A local X hides the global one inside P.
const std::string SHADOW = "int X;\nproc P; int X;\n  X:= 1;\nbegin X:= 2 end\n";
// Two declarations share the name X, at indexes 0 and 2, and only the index in a reference tells
// them apart: 2:2 leads to the local one, 3:6 to the global one. The release at 2:8 frees slot 2,
// after which the X in slot 0 is the only one left.
const std::string SHADOW_ANALYSIS = R"({
  "declarations": [
    {"name": "X", "kind": 3, "value": 5, "at": [0, 0, 4, 5]},
    {"name": "P", "kind": 7, "value": 3, "at": [0, 1, 5, 6], "extent": [1, 0, 2, 8]},
    {"name": "X", "kind": 3, "level": 2, "value": 0, "at": [0, 1, 12, 13], "parent": 1}],
  "references": [{"at": [0, 2, 2, 3], "declaration": 2}, {"at": [0, 3, 6, 7], "declaration": 0}],
  "events": [["declare", 0, 0, 5, 0, 0], ["declare", 0, 1, 6, 1, 1], ["declare", 0, 1, 13, 2, 2],
             ["release", 0, 2, 8, 2]]})";

// Down is declared forward, called from Up, and completed after it; Up has no frame.
const std::string FORWARD =
    "int Depth;\n"                    // 0: Depth 4-9
    "fproc Down;\n"                   // 1: Down 6-10
    "proc Up;\n"                      // 2: Up 5-7
    "  if Depth > 0 then Down;\n"     // 3: Depth 5-10, Down 20-24, ";" 24
    "proc Down;\n"                    // 4: Down 5-9
    "  Depth:= Depth - 1;\n"          // 5: Depth 2-7, Depth 10-15, ";" 19
    "begin Up end\n";                 // 6: Up 6-8
// Down is one declaration with two places: "at" is the name in the fproc line, "body" the name at
// 4:5, and the extent covers the later procedure only. Both releases carry mark 3, above the slots
// 0 to 2 in use, so they drop nothing; the body of Down takes no slot of its own. Its value 17 is
// the $0011 in the hover text.
const std::string FORWARD_ANALYSIS = R"({
  "declarations": [
    {"name": "DEPTH", "kind": 3, "value": 5, "at": [0, 0, 4, 9]},
    {"name": "DOWN", "kind": 7, "value": 17, "form": "forward", "at": [0, 1, 6, 10],
     "body": [0, 4, 5, 9], "extent": [4, 0, 5, 20]},
    {"name": "UP", "kind": 11, "value": 6, "at": [0, 2, 5, 7], "extent": [2, 0, 3, 25]}],
  "references": [
    {"at": [0, 3, 5, 10], "declaration": 0}, {"at": [0, 3, 20, 24], "declaration": 1},
    {"at": [0, 5, 2, 7], "declaration": 0}, {"at": [0, 5, 10, 15], "declaration": 0},
    {"at": [0, 6, 6, 8], "declaration": 2}],
  "events": [["declare", 0, 0, 9, 0, 0], ["declare", 0, 1, 10, 1, 1], ["declare", 0, 2, 7, 2, 2],
             ["release", 0, 3, 25, 3], ["release", 0, 5, 20, 3]]})";

const std::string ENTRY =
    "int Ticks;\n"                  // 0: Ticks 4-9
    "eproc Tick;\n"                 // 1: Tick 6-10
    "proc Tick;\n"                  // 2: Tick 5-9
    "  Ticks:= Ticks + 1;\n"        // 3: ";" 19
    "link proc Reset;\n"            // 4: Reset 10-15
    "  Ticks:= 0;\n"                // 5: ";" 11
    "begin Reset; Tick end\n";      // 6: Reset 6-11, Tick 13-17
// Tick has a body place and so appears twice in an outline, whereas the link procedure Reset has a
// single place. The uses of Ticks are left out of the references and there are no events, because
// the cases on this program ask only for the outline and about Tick and Reset. A completion case
// would need events first.
const std::string ENTRY_ANALYSIS = R"({
  "declarations": [
    {"name": "TICKS", "kind": 3, "value": 5, "at": [0, 0, 4, 9]},
    {"name": "TICK", "kind": 7, "value": 6, "form": "entry", "at": [0, 1, 6, 10],
     "body": [0, 2, 5, 9], "extent": [2, 0, 3, 20]},
    {"name": "RESET", "kind": 7, "value": 14, "form": "link", "at": [0, 4, 10, 15],
     "extent": [4, 0, 5, 12]}],
  "references": [{"at": [0, 6, 6, 11], "declaration": 2}, {"at": [0, 6, 13, 17], "declaration": 1}]})";

const std::string KINDS =
    "char Text;\n"                   // 0: Text 5-9
    "real R;\n"                      // 1: R 5-6
    "code real Sqrt = 20;\n"         // 2: Sqrt 10-14
    "ext real Fast = $2000;\n"       // 3: Fast 9-13
    "func real Area(X); real X;\n"   // 4: Area 10-14, X 24-25
    "  return X * X;\n"              // 5: ";" 14
    "begin\n"
    "  R:= Area(Sqrt(2.0));\n"
    "  Text:= \"A\"\n"
    "end\n";
// With no references here, the hovers on this program land on declarations, which checks that a
// name is found where it is declared as well as where it is used. The kind number picks the words:
// 1 gives an address variable, 4 a real variable, 14 a real built-in routine. X has parent 4, the
// index of AREA, and appears as the argument in the text for Area.
const std::string KINDS_ANALYSIS = R"({
  "declarations": [
    {"name": "TEXT", "kind": 1, "value": 5, "at": [0, 0, 5, 9]},
    {"name": "R", "kind": 4, "value": 7, "at": [0, 1, 5, 6]},
    {"name": "SQRT", "kind": 14, "value": 20, "at": [0, 2, 10, 14]},
    {"name": "FAST", "kind": 16, "value": 8192, "at": [0, 3, 9, 13]},
    {"name": "AREA", "kind": 8, "value": 3, "at": [0, 4, 10, 14], "extent": [4, 0, 5, 15]},
    {"name": "X", "kind": 4, "level": 2, "value": 0, "at": [0, 4, 24, 25], "parent": 4}]})";

// An fproc whose body never comes (error 66 aside) keeps its stub.
const std::string PENDING = "fproc Later;\nbegin Later end\n";
// There is no body and no extent, so the fake takes the name's own range as the extent. The value
// 3 is reported as "stub at code address $0003", where a procedure with a body gets plain "code
// address".
const std::string PENDING_ANALYSIS = R"({
  "declarations": [{"name": "LATER", "kind": 9, "value": 3, "form": "forward", "at": [0, 0, 6, 11]}],
  "references": [{"at": [0, 1, 6, 11], "declaration": 0}]})";

// MAIN reads defs.mrv from disk (the include name matched without regard to case).
const std::string USES_DEFS = "include DEFS;\nbegin X:= 1 end\n";
const std::string DEFS = "int X;\nproc Q; X:= 0;\n";
// File 1 is the include file, as the first one found, and file 0 the main text; each holds one use
// of X. The read events mark where reading moves: into file 1 at 0:0, and back to file 0 at 0:13,
// just past the ";" of the include line. Both declare events come between, so Q and X are known to
// the rest of the main text.
json UsesDefs() {
  json entry = Entry(USES_DEFS, R"({
    "declarations": [
      {"name": "X", "kind": 3, "value": 5, "at": [1, 0, 4, 5]},
      {"name": "Q", "kind": 11, "value": 3, "at": [1, 1, 5, 6], "extent": [1, 0, 1, 14]}],
    "references": [{"at": [1, 1, 8, 9], "declaration": 0}, {"at": [0, 1, 6, 7], "declaration": 0}],
    "events": [["read", 1, 0, 0], ["declare", 1, 0, 5, 0, 0], ["declare", 1, 1, 6, 1, 1],
               ["release", 1, 1, 14, 2], ["read", 0, 0, 13]]})");
  // The outer braces make a list of one object. The name is the one asked of the reader, DEFS.MRV,
  // while the cases put the file on disk as defs.mrv.
  entry["includes"] = {{{"name", "DEFS.MRV"}, {"text", DEFS}}};
  return entry;
}

// A case that opens one program and sends one request.
SequenceCase Asking(std::string name, const std::string& text, const std::string& analysis,
                    const json& request, json answer) {
  // The request has to name A.MRV and carry id 1, as the document is opened and the answer
  // expected under these. Opening publishes an empty diagnostic list for version 1 ahead of the
  // answer, so an analysis passed in here must hold no diagnostics.
  return {.name = std::move(name),
          .script = {Entry(text, analysis)},
          .steps = Started({Send(Open("A.MRV", text)), Send(request)}),
          .expected = StartedAnswers({Published("A.MRV", json::array(), 1), Result(1, std::move(answer))})};
}

SequenceCase AskingDefs(std::string name, const json& request, json answer) {
  // Only MAIN.MRV is opened. The include file is found on disk, so a request about defs.mrv asks
  // for a document the client never opened, and no diagnostics are expected for it.
  return {.name = std::move(name),
          .script = {UsesDefs()},
          .disk = {{"defs.mrv", DEFS}},
          .steps = Started({Send(Open("MAIN.MRV", USES_DEFS)), Send(request)}),
          .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1), Result(1, std::move(answer))})};
}

json Selection(int line, int column1, int column2) { return Range(line, column1, line, column2); }

class Outline : public testing::TestWithParam<SequenceCase> {};
TEST_P(Outline, ShowsTheDeclarations) { RunSequenceCase(GetParam()); }

// Symbols come in the order of their places, not of the declarations: in FORWARD the body of Down
// is listed after Up, though Down was declared before it. A procedure's body has the whole
// procedure as its range and the name as its selection; a stub has the name for both. N is a child
// of Show through its parent index. A file shows only what it declares itself, so MAIN.MRV gets an
// empty list, as does a document that no program reads.
INSTANTIATE_TEST_SUITE_P(
    Features, Outline,
    testing::Values(
        Asking("EveryKindOfDeclarationWithAProceduresNames", SHOW, SHOW_ANALYSIS, Symbols(1, "A.MRV"),
               {Symbol("Count", "integer variable", SYMBOL_VARIABLE, Selection(0, 4, 9), Selection(0, 4, 9)),
                Symbol("Put", "built-in routine 8", SYMBOL_FUNCTION, Selection(1, 5, 8), Selection(1, 5, 8)),
                Symbol("Size", "integer constant", SYMBOL_CONSTANT, Selection(2, 7, 11), Selection(2, 7, 11)),
                Symbol("Pi", "real constant", SYMBOL_CONSTANT, Selection(2, 18, 20), Selection(2, 18, 20)),
                Symbol("Beep", "routine at code address $1000", SYMBOL_FUNCTION, Selection(3, 4, 8),
                       Selection(3, 4, 8)),
                Symbol("Show", "procedure", SYMBOL_FUNCTION, Range(4, 0, 5, 16), Selection(4, 5, 9),
                       {Symbol("N", "integer variable", SYMBOL_VARIABLE, Selection(4, 18, 19),
                               Selection(4, 18, 19))})}),
        Asking("AForwardProcedureShowsItsStubAndItsBody", FORWARD, FORWARD_ANALYSIS, Symbols(1, "A.MRV"),
               {Symbol("Depth", "integer variable", SYMBOL_VARIABLE, Selection(0, 4, 9), Selection(0, 4, 9)),
                Symbol("Down", "forward declaration", SYMBOL_FUNCTION, Selection(1, 6, 10), Selection(1, 6, 10)),
                Symbol("Up", "procedure without a frame", SYMBOL_FUNCTION, Range(2, 0, 3, 25), Selection(2, 5, 7)),
                Symbol("Down", "forward procedure", SYMBOL_FUNCTION, Range(4, 0, 5, 20), Selection(4, 5, 9))}),
        Asking("AnEntryProcedureShowsItsStubAndItsBody", ENTRY, ENTRY_ANALYSIS, Symbols(1, "A.MRV"),
               {Symbol("Ticks", "integer variable", SYMBOL_VARIABLE, Selection(0, 4, 9), Selection(0, 4, 9)),
                Symbol("Tick", "entry declaration", SYMBOL_FUNCTION, Selection(1, 6, 10), Selection(1, 6, 10)),
                Symbol("Tick", "entry procedure", SYMBOL_FUNCTION, Range(2, 0, 3, 20), Selection(2, 5, 9)),
                Symbol("Reset", "link procedure", SYMBOL_FUNCTION, Range(4, 0, 5, 12), Selection(4, 10, 15))}),
        AskingDefs("AnIncludeFileShowsWhatItDeclares", Symbols(1, "defs.mrv"),
                   {Symbol("X", "integer variable", SYMBOL_VARIABLE, Selection(0, 4, 5), Selection(0, 4, 5)),
                    Symbol("Q", "procedure without a frame", SYMBOL_FUNCTION, Range(1, 0, 1, 14),
                           Selection(1, 5, 6))}),
        AskingDefs("TheMainFileShowsNoneOfItsIncludeFile", Symbols(1, "MAIN.MRV"), json::array()),
        AskingDefs("ADocumentNoProgramReadsHasNoOutline", Symbols(1, "OTHER.MRV"), json::array())),
    CaseName);

// Hovering at each place: the name's kind, level, and offset or value.
SequenceCase Hovering(std::string name, const std::string& text, const std::string& analysis, int line,
                      int column, const std::string& words, json range) {
  // The range expected is that of the whole name, not the position asked about: 8:9 inside Count
  // gives 8:7 to 8:12.
  return Asking(std::move(name), text, analysis, Hover(1, "A.MRV", line, column),
                HoverText(words, std::move(range)));
}

class Hovers : public testing::TestWithParam<SequenceCase> {};
TEST_P(Hovers, SayWhatTheNameIs) { RunSequenceCase(GetParam()); }

// The second line of a text depends on the kind: variables give a frame offset, constants a value,
// procedures a code address in four hexadecimal digits, so 14 becomes $000E. Built-in routines and
// those at a fixed address carry their number in the first line and give only the level in the
// second. The words after the level name the enclosing procedure. Column 7 still finds Count at 2
// to 7, because a cursor just past a name counts as on it. 6:2 lies in the word begin, so the
// answer there is null.
INSTANTIATE_TEST_SUITE_P(
    Features, Hovers,
    testing::Values(
        Hovering("AGlobalVariable", SHOW, SHOW_ANALYSIS, 8, 9,
                 "Count: integer variable\nlevel 0 (main program), frame offset 5", Selection(8, 7, 12)),
        Hovering("JustPastTheName", SHOW, SHOW_ANALYSIS, 7, 7,
                 "Count: integer variable\nlevel 0 (main program), frame offset 5", Selection(7, 2, 7)),
        Hovering("AnArgumentInItsProcedure", SHOW, SHOW_ANALYSIS, 5, 6,
                 "N: integer variable\nlevel 2 (in Show), frame offset 0", Selection(5, 6, 7)),
        Hovering("AnIntegerConstant", SHOW, SHOW_ANALYSIS, 7, 12,
                 "Size: integer constant\nlevel 0 (main program), value 10", Selection(7, 10, 14)),
        Hovering("ARealConstantAtItsDeclaration", SHOW, SHOW_ANALYSIS, 2, 19,
                 "Pi: real constant\nlevel 0 (main program), value 3.14159", Selection(2, 18, 20)),
        Hovering("ABuiltInRoutine", SHOW, SHOW_ANALYSIS, 5, 3,
                 "Put: built-in routine 8\nlevel 0 (main program)", Selection(5, 2, 5)),
        Hovering("ARoutineAtAFixedAddress", SHOW, SHOW_ANALYSIS, 3, 5,
                 "Beep: routine at code address $1000\nlevel 0 (main program)", Selection(3, 4, 8)),
        Hovering("AProcedure", SHOW, SHOW_ANALYSIS, 8, 3,
                 "Show: procedure (N: integer variable)\nlevel 0 (main program), code address $0003", Selection(8, 2, 6)),
        Hovering("ALocalThatHidesAGlobal", SHADOW, SHADOW_ANALYSIS, 2, 2,
                 "X: integer variable\nlevel 2 (in P), frame offset 0", Selection(2, 2, 3)),
        Hovering("TheGlobalOutsideTheProcedure", SHADOW, SHADOW_ANALYSIS, 3, 6,
                 "X: integer variable\nlevel 0 (main program), frame offset 5", Selection(3, 6, 7)),
        Hovering("AForwardProcedure", FORWARD, FORWARD_ANALYSIS, 3, 21,
                 "Down: forward procedure\nlevel 0 (main program), code address $0011", Selection(3, 20, 24)),
        Hovering("AForwardProcedureAtItsBody", FORWARD, FORWARD_ANALYSIS, 4, 6,
                 "Down: forward procedure\nlevel 0 (main program), code address $0011", Selection(4, 5, 9)),
        Hovering("AProcedureWithoutAFrame", FORWARD, FORWARD_ANALYSIS, 6, 6,
                 "Up: procedure without a frame\nlevel 0 (main program), code address $0006", Selection(6, 6, 8)),
        Hovering("AnEntryProcedure", ENTRY, ENTRY_ANALYSIS, 6, 14,
                 "Tick: entry procedure\nlevel 0 (main program), code address $0006", Selection(6, 13, 17)),
        Hovering("ALinkProcedure", ENTRY, ENTRY_ANALYSIS, 6, 7,
                 "Reset: link procedure\nlevel 0 (main program), code address $000E", Selection(6, 6, 11)),
        Hovering("AForwardDeclarationWithoutBody", PENDING, PENDING_ANALYSIS, 1, 8,
                 "Later: forward procedure\nlevel 0 (main program), stub at code address $0003",
                 Selection(1, 6, 11)),
        Hovering("AnAddressVariable", KINDS, KINDS_ANALYSIS, 0, 6,
                 "Text: address variable\nlevel 0 (main program), frame offset 5", Selection(0, 5, 9)),
        Hovering("ARealVariable", KINDS, KINDS_ANALYSIS, 1, 5,
                 "R: real variable\nlevel 0 (main program), frame offset 7", Selection(1, 5, 6)),
        Hovering("ARealBuiltInRoutine", KINDS, KINDS_ANALYSIS, 2, 11,
                 "Sqrt: real built-in routine 20\nlevel 0 (main program)", Selection(2, 10, 14)),
        Hovering("ARealRoutineAtAFixedAddress", KINDS, KINDS_ANALYSIS, 3, 10,
                 "Fast: real routine at code address $2000\nlevel 0 (main program)", Selection(3, 9, 13)),
        Hovering("ARealFunction", KINDS, KINDS_ANALYSIS, 4, 12,
                 "Area: real function (X: real variable)\nlevel 0 (main program), code address $0003", Selection(4, 10, 14)),
        Hovering("ARealArgument", KINDS, KINDS_ANALYSIS, 4, 24,
                 "X: real variable\nlevel 2 (in Area), frame offset 0", Selection(4, 24, 25)),
        Asking("NoNameAtThePosition", SHOW, SHOW_ANALYSIS, Hover(1, "A.MRV", 6, 2), nullptr),
        AskingDefs("ANameFromAnIncludeFile", Hover(1, "MAIN.MRV", 1, 6),
                   HoverText("X: integer variable\nlevel 0 (main program), frame offset 5", Selection(1, 6, 7)))),
    CaseName);

class Definitions : public testing::TestWithParam<SequenceCase> {};
TEST_P(Definitions, LeadToTheDeclaration) { RunSequenceCase(GetParam()); }

// A name that is found gives a list even for one location; a forward or entry procedure gives the
// stub first and the body second. N leads to 4:18, where int N declares it, and not to the N in
// the brackets at 4:10. Where there is no name, or the document belongs to no program, the answer
// is null, unlike the empty list of an outline.
INSTANTIATE_TEST_SUITE_P(
    Features, Definitions,
    testing::Values(
        Asking("OfAVariable", SHOW, SHOW_ANALYSIS, Definition(1, "A.MRV", 8, 8), {Location("A.MRV", 0, 4, 9)}),
        Asking("OfAnArgument", SHOW, SHOW_ANALYSIS, Definition(1, "A.MRV", 5, 6), {Location("A.MRV", 4, 18, 19)}),
        Asking("OfTheLocalThatHidesAGlobal", SHADOW, SHADOW_ANALYSIS, Definition(1, "A.MRV", 2, 3),
               {Location("A.MRV", 1, 12, 13)}),
        Asking("OfAForwardProcedureAreItsStubAndBody", FORWARD, FORWARD_ANALYSIS, Definition(1, "A.MRV", 3, 22),
               {Location("A.MRV", 1, 6, 10), Location("A.MRV", 4, 5, 9)}),
        Asking("OfAnEntryProcedureAreItsStubAndBody", ENTRY, ENTRY_ANALYSIS, Definition(1, "A.MRV", 6, 13),
               {Location("A.MRV", 1, 6, 10), Location("A.MRV", 2, 5, 9)}),
        Asking("OfADeclarationIsItself", SHOW, SHOW_ANALYSIS, Definition(1, "A.MRV", 0, 5),
               {Location("A.MRV", 0, 4, 9)}),
        Asking("OfNoName", SHOW, SHOW_ANALYSIS, Definition(1, "A.MRV", 9, 1), nullptr),
        AskingDefs("InAnIncludeFile", Definition(1, "MAIN.MRV", 1, 6), {Location("defs.mrv", 0, 4, 5)}),
        AskingDefs("FromWithinAnIncludeFile", Definition(1, "defs.mrv", 1, 8), {Location("defs.mrv", 0, 4, 5)}),
        AskingDefs("InADocumentNoProgramReads", Definition(1, "OTHER.MRV", 1, 6), nullptr)),
    CaseName);

// The names stand from slot 5 down to slot 0, the reverse of the order of their declare events,
// since the newest name is offered first.
const std::vector<Item> SHOW_GLOBALS = {
    {"Show", ITEM_FUNCTION, "procedure (N: integer variable)"},   {"Beep", ITEM_FUNCTION, "routine at code address $1000"},
    {"Pi", ITEM_CONSTANT, "real constant"}, {"Size", ITEM_CONSTANT, "integer constant"},
    {"Put", ITEM_FUNCTION, "built-in routine 8"}, {"Count", ITEM_VARIABLE, "integer variable"}};

// The first list is taken by value, so the append works on a copy, and the shared SHOW_GLOBALS
// passed as rest stays as it is for the other cases.
std::vector<Item> Then(std::vector<Item> first, const std::vector<Item>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

class Completions : public testing::TestWithParam<SequenceCase> {};
TEST_P(Completions, OfferTheVisibleNamesInnermostFirst) { RunSequenceCase(GetParam()); }

// The events up to the position asked decide what is visible. At 5:2 the release at 5:16 has not
// come, so N leads the list; at 7:2 it has, and N is gone. At 1:0 only the declare at 0:9 has
// passed, which leaves Count. In SHADOW at 2:2 the slots hold X, P, X; read from the newest, the
// second X is dropped as hidden. P is described as plain "procedure", since its X is a local and
// not an argument. In defs.mrv at 1:0 the name Q, declared at 1:6, is not yet there.
INSTANTIATE_TEST_SUITE_P(
    Features, Completions,
    testing::Values(
        Asking("InsideAProcedure", SHOW, SHOW_ANALYSIS, Completion(1, "A.MRV", 5, 2),
               CompletionList(Then({{"N", ITEM_VARIABLE, "integer variable"}}, SHOW_GLOBALS))),
        Asking("AfterTheProcedureItsNamesAreGone", SHOW, SHOW_ANALYSIS, Completion(1, "A.MRV", 7, 2),
               CompletionList(SHOW_GLOBALS)),
        Asking("BeforeADeclarationItsNameIsNotYetThere", SHOW, SHOW_ANALYSIS, Completion(1, "A.MRV", 1, 0),
               CompletionList({{"Count", ITEM_VARIABLE, "integer variable"}})),
        Asking("AtTheStartOnlyTheReservedWords", SHOW, SHOW_ANALYSIS, Completion(1, "A.MRV", 0, 0),
               CompletionList({})),
        Asking("AHiddenGlobalIsLeftOut", SHADOW, SHADOW_ANALYSIS, Completion(1, "A.MRV", 2, 2),
               CompletionList({{"X", ITEM_VARIABLE, "integer variable"}, {"P", ITEM_FUNCTION, "procedure"}})),
        Asking("ForwardProceduresAreVisibleBeforeTheirBody", FORWARD, FORWARD_ANALYSIS,
               Completion(1, "A.MRV", 3, 2),
               CompletionList({{"Up", ITEM_FUNCTION, "procedure without a frame"},
                               {"Down", ITEM_FUNCTION, "forward procedure"},
                               {"Depth", ITEM_VARIABLE, "integer variable"}})),
        AskingDefs("InAnIncludeFile", Completion(1, "defs.mrv", 1, 0),
                   CompletionList({{"X", ITEM_VARIABLE, "integer variable"}})),
        AskingDefs("AfterTheIncludeStatement", Completion(1, "MAIN.MRV", 1, 6),
                   CompletionList({{"Q", ITEM_FUNCTION, "procedure without a frame"},
                                   {"X", ITEM_VARIABLE, "integer variable"}})),
        AskingDefs("InADocumentNoProgramReads", Completion(1, "OTHER.MRV", 0, 0), CompletionList({}))),
    CaseName);

}  // namespace
