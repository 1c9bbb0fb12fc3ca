// Open, change, save and close: the text the analysis is given after each (the fake
// knows only the texts it expects, so a wrong edit shows as an unknown text), and the
// diagnostics published for the document and its include files.
#include "tests/lsp/sequence_case.h"

namespace {

// Drives the server through opening, changing, saving and closing documents, with a scripted
// analysis in the compiler's place. A script entry pairs a main text, and where needed the include
// texts read with it, with the result to report; keeping the buffers, finding the include files
// and publishing are the server's part. Entries with the same main text differ in their include
// texts, so the result tells which file was read. Errors are written in two forms that must agree,
// as the analysis reports them and as the client sees them.
const std::string MISSING_SEMICOLON = "int X, Y;\nbegin\n  X:= 1\n  Y:= 2\nend\n";
const std::string FIXED = "int X, Y;\nbegin\n  X:= 1;\n  Y:= 2\nend\n";
const std::string ERROR_41 = R"({"diagnostics": [{"at": [0, 3, 2, 3], "number": 41,
                                 "message": "\";\" EXPECTED BUT NOT FOUND"}]})";
// The place of ERROR_41 as a range. The file number is gone, since a publication names its
// document.
const json AT_Y = DiagnosticError(Range(3, 2, 3, 3), 41, "\";\" EXPECTED BUT NOT FOUND");

// A main file, an include file and the one that it includes, on disk.
const std::string MAIN = "include LIB;\nbegin X:= W end\n";
// Has no error of its own, and unlike with the real compiler no publication for it is expected in
// these cases.
const std::string LIB = "include DEEP;\nint W;\n";
const std::string DEEP = "int X Y Z;\ndefine A B;\n";
// One case opens this text while the disk still holds DEEP, so that the error appears only when
// the buffer is closed.
const std::string DEEP_FIXED = "int X Y Z;\ndefine A, B;\n";
// The result for MAIN read together with LIB and the given text of DEEP. Used with DEEP and with
// DEEP_FIXED it gives two entries for one main text, and the include text decides between them.
json MainReading(const std::string& deep, const std::string& diagnostics) {
  json entry = Entry(MAIN, diagnostics);
  // Listed in the order of reading. ERROR_24 relies on it: the main file is 0, LIB.MRV 1 and
  // DEEP.MRV 2.
  entry["includes"] = {{{"name", "LIB.MRV"}, {"text", LIB}}, {{"name", "DEEP.MRV"}, {"text", deep}}};
  return entry;
}
const std::string ERROR_24 = R"({"diagnostics": [{"at": [2, 1, 9, 10], "number": 24,
                                 "message": "\",\" EXPECTED BUT NOT FOUND"}]})";
const json AT_B = DiagnosticError(Range(1, 9, 1, 10), 24, "\",\" EXPECTED BUT NOT FOUND");

// A main file that includes DEFS, with the include text it reads.
const std::string USES_Y = "include DEFS;\nbegin Y:= 1 end\n";
// defs is the text of DEFS.MRV, or null when the analysis is to be told that there is no such
// file. members is the result as JSON text; "{}" reports nothing.
json ReadingDefs(const std::string& main, const json& defs, const std::string& members = "{}") {
  json entry = Entry(main, members);
  entry["includes"] = {{{"name", "DEFS.MRV"}, {"text", defs}}};
  return entry;
}
// Fits USES_Y, where "begin " puts Y at columns 6 to 7. Several cases attach it to the reading
// that must not happen, so that a wrong choice of file shows as a diagnostic.
const std::string ERROR_10 = R"({"diagnostics": [{"at": [0, 1, 6, 7], "number": 10,
                                 "message": "UNDECLARED NAME"}]})";
const json Y_UNDECLARED = DiagnosticError(Range(1, 6, 1, 7), 10, "UNDECLARED NAME");
// MAIN2 defines Max before it includes DEFS; the buffer of DEFS uses it, which alone
// is error 42 and within MAIN2 is fine. The DEFS on disk has no Size.
const std::string MAIN2 = "define Max = 10;\ninclude DEFS;\nbegin Y:= Size end\n";
// Max is not defined here, so the result tells whether DEFS was analysed alone or as a part of
// MAIN2.
const std::string DEFS_BUFFER = "define Size = Max;\nint Y;\n";
// The file number is 0 because DEFS, alone, is the main file of its own analysis. "define Size = "
// takes 14 characters, hence Max at 14 to 17.
const std::string ERROR_42 = R"({"diagnostics": [{"at": [0, 0, 14, 17], "number": 42,
                                 "message": "CONSTANT EXPECTED BUT NOT FOUND"}]})";
const json MAX_42 = DiagnosticError(Range(0, 14, 0, 17), 42, "CONSTANT EXPECTED BUT NOT FOUND");
const std::string SIZE_10 = R"({"diagnostics": [{"at": [0, 2, 10, 14], "number": 10,
                                "message": "UNDECLARED NAME"}]})";
const json SIZE_UNDECLARED = DiagnosticError(Range(2, 10, 2, 14), 10, "UNDECLARED NAME");

// The text of B must be the one B.MRV is opened with, or the entry would not match what the server
// hands over.
json ReadingB(const std::string& main) {
  json entry = Entry(main);
  entry["includes"] = {{{"name", "B.MRV"}, {"text", "define Size = Max;\n"}}};
  return entry;
}

class Diagnostics : public testing::TestWithParam<SequenceCase> {};
// The results come from each case's script, so messages need not be real ones: "M" will do where
// only marks and numbers matter.
TEST_P(Diagnostics, ArePublished) { RunSequenceCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Documents, Diagnostics,
    testing::Values(
        SequenceCase{.name = "OpeningADocumentPublishesItsErrors",
                     .script = {Entry(MISSING_SEMICOLON, ERROR_41)},
                     .steps = Started({Send(Open("A.MRV", MISSING_SEMICOLON))}),
                     .expected = StartedAnswers({Published("A.MRV", {AT_Y}, 1)})},
        // The analysis marks past the CR LF, and reports one error twice: the mark stops
        // at the line's end, and the same diagnostic goes out once.
        SequenceCase{.name = "AMarkEndsAtItsLineAndTheSameOneGoesOnce",
                     .script = {Entry("int X;\r\nbegin\r\n  x\r\nend\r\n",
                                      R"({"diagnostics": [{"at": [0, 2, 2, 4], "number": 20, "message": "M"},
                                                          {"at": [0, 2, 2, 4], "number": 20, "message": "M"},
                                                          {"at": [0, 2, 2, 4], "number": 10, "message": "M"},
                                                          {"at": [0, 0, 4, 99], "number": 10, "message": "M"}]})")},
                     .steps = Started({Send(Open("A.MRV", "int X;\r\nbegin\r\n  x\r\nend\r\n"))}),
                     .expected = StartedAnswers({Published("A.MRV",
                                                           {DiagnosticError(Range(2, 2, 2, 3), 20, "M"),
                                                            DiagnosticError(Range(2, 2, 2, 3), 10, "M"),
                                                            DiagnosticError(Range(0, 4, 0, 6), 10, "M")},
                                                           1)})},
        SequenceCase{.name = "AFixClearsTheDiagnostics",
                     .script = {Entry(MISSING_SEMICOLON, ERROR_41), Entry(FIXED)},
                     .steps = Started({Send(Open("A.MRV", MISSING_SEMICOLON)),
                                       Send(ChangeAll("A.MRV", 2, FIXED))}),
                     .expected = StartedAnswers({Published("A.MRV", {AT_Y}, 1),
                                                 Published("A.MRV", json::array(), 2)})},
        SequenceCase{.name = "ClosingADocumentClearsItsDiagnostics",
                     .script = {Entry(MISSING_SEMICOLON, ERROR_41)},
                     .steps = Started({Send(Open("A.MRV", MISSING_SEMICOLON)), Send(Close("A.MRV")),
                                       Send(Hover(1, "A.MRV", 3, 2))}),
                     .expected = StartedAnswers({Published("A.MRV", {AT_Y}, 1),
                                                 Published("A.MRV", json::array()), Result(1, nullptr)})},
        SequenceCase{.name = "AWarningHasSeverity2AndNoNumber",
                     .script = {Entry("real R;\nbegin R:= 1E99 end\n",
                                      R"({"diagnostics": [{"at": [0, 1, 10, 14], "severity": "warning",
                                                           "message": "EXPONENT TOO BIG"}]})")},
                     .steps = Started({Send(Open("A.MRV", "real R;\nbegin R:= 1E99 end\n"))}),
                     .expected = StartedAnswers({Published(
                         "A.MRV",
                         {{{"range", Range(1, 10, 1, 14)}, {"severity", 2}, {"source", "mervo"},
                           {"message", "EXPONENT TOO BIG"}}},
                         1)})},
        SequenceCase{.name = "ARuntimeErrorOfTheCompilerIsOneFatalDiagnostic",
                     .script = {Entry("int A;\nbegin A:= ((((1)))) end\n",
                                      R"({"diagnostics": [{"at": [0, 1, 12, 13], "severity": "fatal",
                                                           "number": 2, "message": "OUT OF MEMORY"}]})")},
                     .steps = Started({Send(Open("A.MRV", "int A;\nbegin A:= ((((1)))) end\n"))}),
                     .expected = StartedAnswers({Published(
                         "A.MRV",
                         {{{"range", Range(1, 12, 1, 13)}, {"severity", 1}, {"code", "fatal"},
                           {"source", "mervo"}, {"message", "OUT OF MEMORY"}}},
                         1)})},
        SequenceCase{.name = "AnAnalysisThatFailsIsOneFatalDiagnostic",
                     .script = {Entry("begin end\n", R"({"throw": "no memory left"})")},
                     .steps = Started({Send(Open("A.MRV", "begin end\n")), Send(Hover(1, "A.MRV", 0, 0))}),
                     .expected = StartedAnswers({Published(
                                                     "A.MRV",
                                                     {{{"range", Range(0, 0, 0, 0)}, {"severity", 1},
                                                       {"code", "fatal"}, {"source", "mervo"},
                                                       {"message", "analysis failed: no memory left"}}},
                                                     1),
                                                 Result(1, nullptr)})},
        SequenceCase{.name = "AnErrorTwoIncludeLevelsDeepUntilItIsFixed",
                     .script = {MainReading(DEEP, ERROR_24), MainReading(DEEP_FIXED, "{}")},
                     .disk = {{"LIB.MRV", LIB}, {"DEEP.MRV", DEEP}},
                     .steps = Started({Send(Open("MAIN.MRV", MAIN)), Send(Open("DEEP.MRV", DEEP)),
                                       Send(ChangeAll("DEEP.MRV", 2, DEEP_FIXED))}),
                     .expected = StartedAnswers(
                         {Published("MAIN.MRV", json::array(), 1), Published("DEEP.MRV", {AT_B}),
                          Published("MAIN.MRV", json::array(), 1), Published("DEEP.MRV", {AT_B}, 1),
                          Published("MAIN.MRV", json::array(), 1),
                          Published("DEEP.MRV", json::array(), 2)})},
        // Alone, the include file is a program without errors.
        SequenceCase{.name = "ClosingAnIncludeBufferReadsTheDiskAgain",
                     .script = {MainReading(DEEP, ERROR_24), MainReading(DEEP_FIXED, "{}"), Entry(DEEP_FIXED)},
                     .disk = {{"LIB.MRV", LIB}, {"DEEP.MRV", DEEP}},
                     .steps = Started({Send(Open("DEEP.MRV", DEEP_FIXED)), Send(Open("MAIN.MRV", MAIN)),
                                       Send(Close("DEEP.MRV"))}),
                     .expected = StartedAnswers(
                         {Published("DEEP.MRV", json::array(), 1), Published("MAIN.MRV", json::array(), 1),
                          Published("MAIN.MRV", json::array(), 1), Published("DEEP.MRV", {AT_B})})},
        SequenceCase{.name = "SavingReadsChangedIncludeFilesAgain",
                     .script = {ReadingDefs(USES_Y, "int X, Y;\n"), ReadingDefs(USES_Y, "int X;\n", ERROR_10)},
                     .disk = {{"DEFS.MRV", "int X, Y;\n"}},
                     .steps = Started({Send(Open("MAIN.MRV", USES_Y)), WriteFiles({{"DEFS.MRV", "int X;\n"}}),
                                       Send(Save("MAIN.MRV"))}),
                     .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1),
                                                 Published("MAIN.MRV", {Y_UNDECLARED}, 1)})}),
    CaseName);

class IncludeFiles : public testing::TestWithParam<SequenceCase> {};
TEST_P(IncludeFiles, AreFoundAsTheToolsFindThem) { RunSequenceCase(GetParam()); }

// While DEFS is open, MAIN2 finds Size in the buffer; after the close it reads "int Y;" from disk
// and Size is undeclared. On disk the exact name comes first, then the others in byte order:
// "Defs.Mrv" before "defs.mrv", because "D" is 0x44 and "d" 0x64. The entries for the files that
// must not be chosen carry ERROR_10. A directory named DEFS.MRV does not count as a file, so the
// analysis gets null.
INSTANTIATE_TEST_SUITE_P(
    Documents, IncludeFiles,
    testing::Values(
        // DEFS.MRV is open with a text that is not on disk; alone it is a program of its
        // own, once MAIN includes it its diagnostics are those of MAIN.
        SequenceCase{.name = "AnOpenBufferComesBeforeTheDisk",
                     .script = {ReadingDefs(MAIN2, DEFS_BUFFER), ReadingDefs(MAIN2, "int Y;\n", SIZE_10),
                                Entry(DEFS_BUFFER, ERROR_42)},
                     .disk = {{"DEFS.MRV", "int Y;\n"}},
                     .steps = Started({Send(Open("DEFS.MRV", DEFS_BUFFER)), Send(Open("MAIN.MRV", MAIN2)),
                                       Send(Close("DEFS.MRV"))}),
                     .expected = StartedAnswers({Published("DEFS.MRV", {MAX_42}, 1),
                                                 Published("MAIN.MRV", json::array(), 1),
                                                 Published("DEFS.MRV", json::array(), 1),
                                                 Published("MAIN.MRV", {SIZE_UNDECLARED}, 1)})},
        SequenceCase{.name = "ABufferNotYetOnDiskIsFound",
                     .script = {ReadingDefs(MAIN2, DEFS_BUFFER), Entry(DEFS_BUFFER, ERROR_42)},
                     .steps = Started({Send(Open("DEFS.MRV", DEFS_BUFFER)), Send(Open("MAIN.MRV", MAIN2))}),
                     .expected = StartedAnswers({Published("DEFS.MRV", {MAX_42}, 1),
                                                 Published("MAIN.MRV", json::array(), 1),
                                                 Published("DEFS.MRV", json::array(), 1)})},
        // M includes A, which includes B; when M closes, A is a program again and B is
        // part of it: B alone (error 42) is never published.
        SequenceCase{.name = "IncludeFilesLeftAloneAreOneProgramAgain",
                     .script = {Entry("define Size = Max;\n", ERROR_42), ReadingB("define Max = 10;\ninclude B;\n"),
                                [] {
                                  // ReadingB lists one include file and this entry needs two, so a
                                  // lambda called on the spot builds it. The hover at the end of
                                  // the case marks the point up to which no publication may follow
                                  // the close of M.
                                  json entry = Entry("include A;\nbegin end\n");
                                  // A comes before B because it is A that includes B. Max is
                                  // defined in A before B uses it, so nothing is reported, and A
                                  // and B get no new publication when M opens.
                                  entry["includes"] = {{{"name", "A.MRV"}, {"text", "define Max = 10;\ninclude B;\n"}},
                                                       {{"name", "B.MRV"}, {"text", "define Size = Max;\n"}}};
                                  return entry;
                                }()},
                     .steps = Started({Send(Open("B.MRV", "define Size = Max;\n")),
                                       Send(Open("A.MRV", "define Max = 10;\ninclude B;\n")),
                                       Send(Open("M.MRV", "include A;\nbegin end\n")), Send(Close("M.MRV")),
                                       Send(Hover(1, "B.MRV", 0, 0))}),
                     .expected = StartedAnswers({Published("B.MRV", {MAX_42}, 1), Published("A.MRV", json::array(), 1),
                                                 Published("B.MRV", json::array(), 1),
                                                 Published("M.MRV", json::array(), 1), Result(1, nullptr)})},
        SequenceCase{.name = "ANameOnDiskIsMatchedWithoutRegardToCase",
                     .script = {ReadingDefs(USES_Y, "int X, Y;\n"), ReadingDefs(USES_Y, nullptr, ERROR_10)},
                     .disk = {{"defs.mrv", "int X, Y;\n"}},
                     .steps = Started({Send(Open("MAIN.MRV", USES_Y))}),
                     .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1)})},
        SequenceCase{.name = "TheExactNameComesBeforeOneInAnotherCase",
                     .script = {ReadingDefs(USES_Y, "int X, Y;\n"), ReadingDefs(USES_Y, "int X;\n", ERROR_10)},
                     .disk = {{"DEFS.MRV", "int X, Y;\n"}, {"Defs.mrv", "int X;\n"}, {"defs.MRV", "int X;\n"}},
                     .steps = Started({Send(Open("MAIN.MRV", USES_Y))}),
                     .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1)})},
        SequenceCase{.name = "OfSeveralInOtherCasesTheFirstInByteOrder",
                     .script = {ReadingDefs(USES_Y, "int X, Y;\n"), ReadingDefs(USES_Y, "int X;\n", ERROR_10)},
                     .disk = {{"Defs.Mrv", "int X, Y;\n"}, {"defs.mrv", "int X;\n"}},
                     .steps = Started({Send(Open("MAIN.MRV", USES_Y))}),
                     .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1)})},
        SequenceCase{.name = "BlanksBeforeTheExtensionAreDropped",
                     .script = {[] {
                       json entry = Entry("include DEFS ;\nbegin Y:= 1 end\n");
                       // The entry keeps the name as the analysis asks for it, with the blank,
                       // while the file on disk is DEFS.MRV. The blank is therefore dropped in the
                       // search, not in the name.
                       entry["includes"] = {{{"name", "DEFS .MRV"}, {"text", "int X, Y;\n"}}};
                       return entry;
                     }()},
                     .disk = {{"DEFS.MRV", "int X, Y;\n"}},
                     .steps = Started({Send(Open("MAIN.MRV", "include DEFS ;\nbegin Y:= 1 end\n"))}),
                     .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1)})},
        SequenceCase{.name = "ADirectoryIsNoIncludeFile",
                     .script = {ReadingDefs(USES_Y, nullptr, ERROR_10)},
                     .disk = {{"DEFS.MRV/inside", "int Y;\n"}},
                     .steps = Started({Send(Open("MAIN.MRV", USES_Y))}),
                     .expected = StartedAnswers({Published("MAIN.MRV", {Y_UNDECLARED}, 1)})},
        SequenceCase{.name = "ANameWithADirectoryIsReadBesideTheMainDocument",
                     .script = {[] {
                       json entry = Entry("include LIB/IO.MRV;\nbegin Y:= 1 end\n");
                       // The name stands as the program writes it, directory and extension
                       // included. On disk the file is LIB/io.mrv, so the case of the letters is
                       // disregarded inside a subdirectory as well.
                       entry["includes"] = {{{"name", "LIB/IO.MRV"}, {"text", "int Y;\n"}}};
                       return entry;
                     }()},
                     .disk = {{"LIB/io.mrv", "int Y;\n"}},
                     .steps = Started({Send(Open("MAIN.MRV", "include LIB/IO.MRV;\nbegin Y:= 1 end\n"))}),
                     .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1)})}),
    CaseName);

// The text of the 16-bit characters: é is within Latin-1, € is not and takes one
// UTF-16 unit, the face takes two (a surrogate pair).
const std::string WIDE = "\\ é€😀 \\\nint X;\nbegin X:= 1 end\n";
// A unit outside Latin-1 is stored as one "?": one for the €, two for the face. The stored line
// thus has as many characters as the client's has UTF-16 units, and the client's columns fit
// without conversion: the blank before the last backslash is column 6 in both.
const std::string WIDE_STORED = "\\ é??? \\\nint X;\nbegin X:= 1 end\n";

// Reports no errors for whatever text it is given, so the edit cases can use fragments such as
// "int X;" that are not whole programs.
json Fine(const std::string& text) { return Entry(text); }

class Edits : public testing::TestWithParam<SequenceCase> {};
// The text is checked through the script: both publications are empty only if the analysis was
// given first stored and then result, line ends included.
TEST_P(Edits, GiveTheExpectedText) { RunSequenceCase(GetParam()); }

// opened is what the client sends and stored what the analysis must get for it; they differ only
// where characters lie outside Latin-1. The changes go out in one notification, and result is the
// text after the last of them.
SequenceCase Editing(std::string name, std::string opened, std::string stored, std::vector<json> changes,
                     std::string result) {
  return {.name = std::move(name),
          .script = {Fine(stored), Fine(result)},
          .steps = Started({Send(Open("A.MRV", opened)), Send(Change("A.MRV", 2, std::move(changes)))}),
          .expected = StartedAnswers({Published("A.MRV", json::array(), 1),
                                      Published("A.MRV", json::array(), 2)})};
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Edits,
    testing::Values(
        Editing("ColumnsCountUtf16UnitsAndASurrogatePairIsTwo", WIDE, WIDE_STORED,
                {Edit(0, 6, 0, 7, "X")}, "\\ é???X\\\nint X;\nbegin X:= 1 end\n"),
        Editing("SeveralChangesApplyInOrder", WIDE, WIDE_STORED,
                {Edit(2, 10, 2, 11, "ü2"), Edit(0, 2, 0, 6, ""), Edit(0, 2, 0, 2, "é")},
                "\\ é \\\nint X;\nbegin X:= ü2 end\n"),
        Editing("CrLfIsOneLineEnd", "int X;\r\nbegin X:= 1 end\r\n", "int X;\r\nbegin X:= 1 end\r\n",
                {Edit(1, 10, 1, 11, "2")}, "int X;\r\nbegin X:= 2 end\r\n"),
        Editing("ALoneCrEndsALine", "int X;\rbegin X:= 1 end\r", "int X;\rbegin X:= 1 end\r",
                {Edit(1, 10, 1, 11, "2"), Edit(2, 0, 2, 0, "\\")}, "int X;\rbegin X:= 2 end\r\\"),
        Editing("AnEditAcrossLinesJoinsThem", "int X;\nint Y;\nbegin end\n", "int X;\nint Y;\nbegin end\n",
                {Edit(0, 5, 1, 5, "")}, "int X;\nbegin end\n"),
        Editing("AColumnPastTheLineEndIsTheLineEnd", "int X;\nbegin end\n", "int X;\nbegin end\n",
                {Edit(0, 99, 0, 120, " \\ note"), Edit(99, 0, 99, 5, "\\ tail")},
                "int X; \\ note\nbegin end\n\\ tail"),
        Editing("AChangeWithoutRangeReplacesTheText", "int X;\n", "int X;\n",
                {{{"text", "begin end\n"}}, Edit(0, 0, 0, 0, "int Y;\n")}, "int Y;\nbegin end\n")),
    CaseName);

class Bursts : public testing::TestWithParam<SequenceCase> {};
// Every change is applied though only the last text is compiled, since each builds on the one
// before: Y at 5 turns "int X;" into "int XY;", and Z at 6 then gives "int XYZ;". The publication
// carries the version of the last change. A request behind the changes is answered after the
// compilation, so its result comes second. Documents are counted apart: A is published once with
// version 3, B once with version 2.
TEST_P(Bursts, AreCompiledOnceForTheLatestText) { RunSequenceCase(GetParam()); }

// The fake knows only the first and the last text: compiling one in between would
// publish its unknown-text diagnostic.
INSTANTIATE_TEST_SUITE_P(
    Documents, Bursts,
    testing::Values(
        SequenceCase{.name = "QueuedChangesGiveOnePublication",
                     .script = {Fine("int X;\n"), Fine("int XYZ;\n")},
                     .steps = Started({Send(Open("A.MRV", "int X;\n")),
                                       Burst({Change("A.MRV", 2, {Edit(0, 5, 0, 5, "Y")}),
                                              Change("A.MRV", 3, {Edit(0, 6, 0, 6, "Z")}),
                                              ChangeAll("A.MRV", 4, "int XY;\n"),
                                              Change("A.MRV", 5, {Edit(0, 6, 0, 6, "Z")})})}),
                     .expected = StartedAnswers({Published("A.MRV", json::array(), 1),
                                                 Published("A.MRV", json::array(), 5)})},
        SequenceCase{.name = "ARequestAfterTheChangesSeesThemCompiled",
                     .script = {Fine("int X;\n"), Fine("int XYZ;\n")},
                     .steps = Started({Send(Open("A.MRV", "int X;\n")),
                                       Burst({Change("A.MRV", 2, {Edit(0, 5, 0, 5, "Y")}),
                                              Change("A.MRV", 3, {Edit(0, 6, 0, 6, "Z")}),
                                              Hover(1, "A.MRV", 0, 4)})}),
                     .expected = StartedAnswers({Published("A.MRV", json::array(), 1),
                                                 Published("A.MRV", json::array(), 3), Result(1, nullptr)})},
        SequenceCase{.name = "TwoDocumentsChangedTogetherAreCompiledOnceEach",
                     .script = {Fine("int X;\n"), Fine("int XYZ;\n"), Fine("int Y;\n"), Fine("int YZ;\n")},
                     .steps = Started({Send(Open("A.MRV", "int X;\n")), Send(Open("B.MRV", "int Y;\n")),
                                       Burst({Change("A.MRV", 2, {Edit(0, 5, 0, 5, "Y")}),
                                              Change("B.MRV", 2, {Edit(0, 5, 0, 5, "Z")}),
                                              Change("A.MRV", 3, {Edit(0, 6, 0, 6, "Z")})})}),
                     .expected = StartedAnswers({Published("A.MRV", json::array(), 1),
                                                 Published("B.MRV", json::array(), 1),
                                                 Published("A.MRV", json::array(), 3),
                                                 Published("B.MRV", json::array(), 2)})}),
    CaseName);

class RefusedEdits : public testing::TestWithParam<SequenceCase> {};
// A refused message gives a warning in the log and no publication, and the server goes on with the
// next one.
TEST_P(RefusedEdits, LeaveTheDocumentAsItWas) { RunSequenceCase(GetParam()); }

// In the first case the second edit starts at column 5 and ends at 2, so the change is refused,
// and the insertion before it, valid by itself, must not stay. The next message proves it:
// replacing columns 4 to 5 gives "int Y;" only if the text is still "int X;". Version 3 is
// accepted although version 2 was refused. A missing text is not taken for an empty one: an open
// or a change without it is refused too.
INSTANTIATE_TEST_SUITE_P(
    Documents, RefusedEdits,
    testing::Values(
        SequenceCase{.name = "AllOrNoneOfTheChangesApply",
                     .script = {Fine("int X;\n"), Fine("int Y;\n")},
                     .steps = Started({Send(Open("A.MRV", "int X;\n")),
                                       Send(Change("A.MRV", 2, {Edit(0, 0, 0, 0, "\\a\\"), Edit(0, 5, 0, 2, "x")})),
                                       Send(Change("A.MRV", 3, {Edit(0, 4, 0, 5, "Y")}))}),
                     .expected = StartedAnswers({Published("A.MRV", json::array(), 1), LogWarning(),
                                                 Published("A.MRV", json::array(), 3)})},
        SequenceCase{.name = "AChangeOfADocumentNotOpen",
                     .steps = Started({Send(ChangeAll("A.MRV", 2, "int X;\n"))}),
                     .expected = StartedAnswers({LogWarning()})},
        SequenceCase{.name = "AnOpenWithoutText",
                     .steps = Started({Send(Notification(
                         "textDocument/didOpen",
                         {{"textDocument", {{"uri", Uri("A.MRV")}, {"languageId", "mervo"}, {"version", 1}}}}))}),
                     .expected = StartedAnswers({LogWarning()})},
        SequenceCase{.name = "AChangeWithoutText",
                     .script = {Fine("int X;\n")},
                     .steps = Started({Send(Open("A.MRV", "int X;\n")),
                                       Send(Change("A.MRV", 2, {{{"range", Range(0, 0, 0, 1)}}}))}),
                     .expected = StartedAnswers({Published("A.MRV", json::array(), 1), LogWarning()})}),
    CaseName);

}  // namespace
