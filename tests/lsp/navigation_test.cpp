// Finding one's way with the compiler's analysis: references, highlights, rename and its
// refusals, signature help, workspace symbols, folding, selection ranges, include links,
// semantic tokens and the quick fix of a missing ";". Each answer is worked out from the
// program's text: where its names stand, which block declares them, what they are.
#include "tests/lsp/sequence_case.h"

namespace {

constexpr int REQUEST_FAILED = -32803;
constexpr int WRITE = 3, READ = 2;

// Inner, declared in Outer, uses Outer's argument N and the global Count.
const std::string NESTED =
    "int Count;\n"               // 0: Count 4-9
    "proc Outer(N); int N;\n"    // 1: proc 0, Outer 5-10, header "(N)", N 19-20
    "  proc Inner;\n"            // 2: proc 2, Inner 7-12
    "    Count:= N;\n"           // 3: Count 4-9, N 12-13, ";" 13
    "  Inner;\n"                 // 4: Inner 2-7, ";" 7
    "begin Outer(1) end\n";      // 5: Outer 6-11, "(" 11, ")" 13

const std::string ADD =
    "proc Add(A, B); int A, B;\n"  // 0: Add 5-8, A 20-21, B 23-24
    "  A:= B;\n"                   // 1: A 2-3, B 6-7
    "begin Add(1, 2) end\n";       // 2: Add 6-9, "(" 9, "1" 10, "," 11, "2" 13

// A case with a compound arm, inside the main program's compound statement.
const std::string CASE =
    "int X, Y;\n"          // 0
    "begin\n"              // 1: begin 0
    "  X:= 2;\n"           // 2
    "  case X of\n"        // 3
    "    1, 2: begin\n"    // 4: begin 10
    "      Y:= 10\n"       // 5: Y 6-7
    "    end;\n"           // 6: end 4-7
    "    3:    Y:= 20\n"   // 7
    "  other Y:= 0\n"      // 8
    "end\n";               // 9: end 0-3

// Two lines of comments, and a note after a declaration.
const std::string NOTES =
    "\\ The counter \\\n"      // 0: comment 0-15
    "\\ counts up\n"            // 1: comment 0-11, to the line end
    "int Count; \\ a note \\\n"  // 2: Count 4-9, comment 11-21
    "begin Count:= 1 end\n";      // 3: Count 6-11

// MAIN includes LIB, which includes DEEP.
const std::string MAIN = "include LIB;\nbegin X:= W end\n";  // X 6-7, W 10-11
const std::string LIB = "include DEEP;\nint W;\n";             // W 4-5 on line 1
const std::string DEEP = "int X Y Z;\ndefine A, B;\n";         // X 4-5

SequenceCase Asking(std::string name, const std::string& text, const json& request, json answer) {
  return {.name = std::move(name),
          .steps = Started({Send(Open("A.MRV", text)), Send(request)}),
          .expected = StartedAnswers({Published("A.MRV", json::array(), 1), Result(1, std::move(answer))})};
}

SequenceCase Refusing(std::string name, const std::string& text, const json& request) {
  return {.name = std::move(name),
          .steps = Started({Send(Open("A.MRV", text)), Send(request)}),
          .expected = StartedAnswers({Published("A.MRV", json::array(), 1), Error(1, REQUEST_FAILED)})};
}

// MAIN open with its include files on disk.
SequenceCase AskingMain(std::string name, const json& request, json answer) {
  return {.name = std::move(name),
          .disk = {{"LIB.MRV", LIB}, {"DEEP.MRV", DEEP}},
          .steps = Started({Send(Open("MAIN.MRV", MAIN)), Send(request)}),
          .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1), Result(1, std::move(answer))})};
}

json References(const std::string& file, int line, int column, bool withDeclaration) {
  json params = AtPosition(file, line, column);
  params["context"] = {{"includeDeclaration", withDeclaration}};
  return Request(1, "textDocument/references", params);
}

json Rename(const std::string& file, int line, int column, const std::string& newName) {
  json params = AtPosition(file, line, column);
  params["newName"] = newName;
  return Request(1, "textDocument/rename", params);
}

json Edit(int line, int column1, int column2, const std::string& text) {
  return {{"range", Range(line, column1, line, column2)}, {"newText", text}};
}

json Highlight(int line, int column1, int column2, int kind) {
  return {{"range", Range(line, column1, line, column2)}, {"kind", kind}};
}

json OnDocument(const std::string& method, json members = json::object()) {
  members["textDocument"] = {{"uri", Uri("A.MRV")}};
  return Request(1, method, std::move(members));
}

class Uses : public testing::TestWithParam<SequenceCase> {};
TEST_P(Uses, AreWhereTheCompilerResolvedTheName) { RunWithTheCompiler(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Navigation, Uses,
    testing::Values(
        Asking("ReferencesWithTheDeclaration", NESTED, References("A.MRV", 3, 12, true),
               {Location("A.MRV", 1, 19, 20), Location("A.MRV", 3, 12, 13)}),
        Asking("ReferencesWithoutTheDeclaration", NESTED, References("A.MRV", 0, 5, false),
               {Location("A.MRV", 3, 4, 9)}),
        Asking("ReferencesOfAProcedureFromItsCall", NESTED, References("A.MRV", 5, 7, true),
               {Location("A.MRV", 1, 5, 10), Location("A.MRV", 5, 6, 11)}),
        Asking("NoReferencesOffAName", NESTED, References("A.MRV", 1, 1, true), json::array()),
        AskingMain("ReferencesIntoAnIncludeFile", References("MAIN.MRV", 1, 6, true),
                   {Location("DEEP.MRV", 0, 4, 5), Location("MAIN.MRV", 1, 6, 7)}),
        // The declaration and an assignment write; a use in an expression reads.
        Asking("HighlightsOfAnAssignedName", NESTED, Request(1, "textDocument/documentHighlight", AtPosition("A.MRV", 3, 5)),
               {Highlight(0, 4, 9, WRITE), Highlight(3, 4, 9, WRITE)}),
        Asking("HighlightsOfAReadName", NESTED, Request(1, "textDocument/documentHighlight", AtPosition("A.MRV", 1, 19)),
               {Highlight(1, 19, 20, WRITE), Highlight(3, 12, 13, READ)}),
        // A for loop's variable is stored to; an array element's variable is only read.
        Asking("HighlightsOfAForVariable", "int I, T;\nbegin\n  for I:= 1, 3 do T:= T + I\nend\n",
               Request(1, "textDocument/documentHighlight", AtPosition("A.MRV", 2, 6)),
               {Highlight(0, 4, 5, WRITE), Highlight(2, 6, 7, WRITE), Highlight(2, 26, 27, READ)}),
        Asking("HighlightsOfAnArrayVariable", "int A, I;\nbegin\n  A(I):= 1;\n  I:= A\nend\n",
               Request(1, "textDocument/documentHighlight", AtPosition("A.MRV", 2, 2)),
               {Highlight(0, 4, 5, WRITE), Highlight(2, 2, 3, READ), Highlight(3, 6, 7, READ)}),
        Asking("TheDeclarationOfAForwardProcedureIsItsStub",
               "fproc Down;\nproc Up;\n  Down;\nproc Down;\n  Up;\nbegin Up end\n",
               Request(1, "textDocument/declaration", AtPosition("A.MRV", 2, 3)), {Location("A.MRV", 0, 6, 10)})),
    CaseName);

class Renames : public testing::TestWithParam<SequenceCase> {};
TEST_P(Renames, EditEveryPlaceOrRefuse) { RunWithTheCompiler(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Navigation, Renames,
    testing::Values(
        Asking("PrepareGivesTheNameAndItsSpelling", NESTED,
               Request(1, "textDocument/prepareRename", AtPosition("A.MRV", 3, 5)),
               {{"range", Range(3, 4, 3, 9)}, {"placeholder", "Count"}}),
        Asking("PrepareOnAReservedWordIsNull", NESTED,
               Request(1, "textDocument/prepareRename", AtPosition("A.MRV", 1, 1)), nullptr),
        Asking("AGlobalUsedInANestedProcedure", NESTED, Rename("A.MRV", 3, 5, "Total"),
               {{"changes", {{Uri("A.MRV"), {Edit(0, 4, 9, "Total"), Edit(3, 4, 9, "Total")}}}}}),
        Asking("AProcedureFromItsCall", NESTED, Rename("A.MRV", 4, 3, "Deeper"),
               {{"changes", {{Uri("A.MRV"), {Edit(2, 7, 12, "Deeper"), Edit(4, 2, 7, "Deeper")}}}}}),
        Asking("OnlyTheCaseChanges", NESTED, Rename("A.MRV", 0, 4, "COUNT"),
               {{"changes", {{Uri("A.MRV"), {Edit(0, 4, 9, "COUNT"), Edit(3, 4, 9, "COUNT")}}}}}),
        Refusing("ALowerCaseNewNameIsAWord", NESTED, Rename("A.MRV", 3, 5, "total")),
        Refusing("AReservedWordIsNoName", NESTED, Rename("A.MRV", 3, 5, "begin")),
        Refusing("ANewNameWithABlank", NESTED, Rename("A.MRV", 3, 5, "To tal")),
        // N is visible where Count is used, inside Inner.
        Refusing("ANameVisibleWhereItIsUsed", NESTED, Rename("A.MRV", 0, 5, "N")),
        // Outer is declared in the same block as Count.
        Refusing("ANameOfTheSameBlock", NESTED, Rename("A.MRV", 0, 5, "Outer")),
        // Inside Inner, Count would name N.
        Refusing("AUseThatWouldNameTheRenamedOne", NESTED, Rename("A.MRV", 1, 19, "Count")),
        // Only the first 16 characters of a name count: the new name is the other one
        // of the same block.
        Refusing("ANameThatIsTheSameInItsFirst16Characters",
                 "int LongNameNumberOne, Other;\nbegin LongNameNumberOne:= Other end\n",
                 Rename("A.MRV", 0, 25, "LongNameNumberOnX"))),
    CaseName);

// X is declared in DEEP.MRV, which the editor does not hold.
INSTANTIATE_TEST_SUITE_P(
    NavigationInIncludeFiles, Renames,
    testing::Values(SequenceCase{.name = "ANameFromAFileNotOpenIsRefused",
                                 .disk = {{"LIB.MRV", LIB}, {"DEEP.MRV", DEEP}},
                                 .steps = Started({Send(Open("MAIN.MRV", MAIN)), Send(Rename("MAIN.MRV", 1, 6, "Xs"))}),
                                 .expected = StartedAnswers({Published("MAIN.MRV", json::array(), 1),
                                                             Error(1, REQUEST_FAILED)})},
                    SequenceCase{.name = "ANameFromAnOpenIncludeFileIsRenamedThere",
                                 .disk = {{"LIB.MRV", LIB}, {"DEEP.MRV", DEEP}},
                                 .steps = Started({Send(Open("MAIN.MRV", MAIN)), Send(Open("DEEP.MRV", DEEP)),
                                                   Send(Rename("MAIN.MRV", 1, 6, "Xs"))}),
                                 .expected = StartedAnswers(
                                     {Published("MAIN.MRV", json::array(), 1), Published("MAIN.MRV", json::array(), 1),
                                      Published("DEEP.MRV", json::array(), 1),
                                      Result(1, {{"changes", {{Uri("DEEP.MRV"), {Edit(0, 4, 5, "Xs")}},
                                                              {Uri("MAIN.MRV"), {Edit(1, 6, 7, "Xs")}}}}})})}),
    CaseName);

json Signature(const std::string& label, const std::string& documentation, std::vector<std::string> parameters,
               int active) {
  json labels = json::array();
  for (const std::string& parameter : parameters) labels.push_back({{"label", parameter}});
  return {{"signatures", {{{"label", label}, {"documentation", documentation}, {"parameters", labels}}}},
          {"activeSignature", 0},
          {"activeParameter", active}};
}

json SignatureAt(int line, int column) {
  return Request(1, "textDocument/signatureHelp", AtPosition("A.MRV", line, column));
}

class Signatures : public testing::TestWithParam<SequenceCase> {};
TEST_P(Signatures, NameTheParametersOfTheOpenCall) { RunWithTheCompiler(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Navigation, Signatures,
    testing::Values(
        Asking("JustAfterTheParenthesis", NESTED, SignatureAt(5, 12),
               Signature("Outer(N: integer variable)", "procedure", {"N: integer variable"}, 0)),
        Asking("AfterTheFirstComma", ADD, SignatureAt(2, 13),
               Signature("Add(A: integer variable, B: integer variable)", "procedure",
                         {"A: integer variable", "B: integer variable"}, 1)),
        Asking("AfterTheCallIsClosed", NESTED, SignatureAt(5, 14), nullptr),
        Asking("OutsideAnyCall", NESTED, SignatureAt(3, 8), nullptr)),
    CaseName);

class Shapes : public testing::TestWithParam<SequenceCase> {};
TEST_P(Shapes, FollowTheProgram) { RunWithTheCompiler(GetParam()); }

// Outer runs from its keyword (1,0) to past the ";" after its block (4,8), Inner from (2,2)
// to (3,14); the text ends after line 5.
INSTANTIATE_TEST_SUITE_P(
    Navigation, Shapes,
    testing::Values(
        Asking("FoldingRangesOfTheProcedures", NESTED, OnDocument("textDocument/foldingRange"),
               {{{"startLine", 1}, {"endLine", 4}}, {{"startLine", 2}, {"endLine", 3}}}),
        Asking("SelectionRangesFromTheNameOutwards", NESTED,
               OnDocument("textDocument/selectionRange", {{"positions", {{{"line", 3}, {"character", 5}}}}}),
               {{{"range", Range(3, 4, 3, 9)},
                 {"parent",
                  {{"range", Range(2, 2, 3, 14)},
                   {"parent", {{"range", Range(1, 0, 4, 8)}, {"parent", {{"range", Range(0, 0, 6, 0)}}}}}}}}}),
        // The main program's compound statement, the case's arms from its "of" to the end
        // of the other arm (the "end" after it starts its line), the arm's compound.
        Asking("FoldingRangesOfCompoundStatementsAndCaseArms", CASE, OnDocument("textDocument/foldingRange"),
               {{{"startLine", 1}, {"endLine", 9}}, {{"startLine", 3}, {"endLine", 8}}, {{"startLine", 4}, {"endLine", 6}}}),
        // The ";" after the other arm stands on its last line.
        Asking("FoldingACaseWhoseLastArmEndsBeforeASemicolon",
               "int X, Y;\nbegin\n  case X of\n    1: Y:= 1\n  other Y:= 2;\n  X:= 3\nend\n",
               OnDocument("textDocument/foldingRange"),
               {{{"startLine", 1}, {"endLine", 6}}, {{"startLine", 2}, {"endLine", 4}}}),
        Asking("SelectionRangesThroughCompoundStatements", CASE,
               OnDocument("textDocument/selectionRange", {{"positions", {{{"line", 5}, {"character", 6}}}}}),
               {{{"range", Range(5, 6, 5, 7)},
                 {"parent",
                  {{"range", Range(4, 10, 6, 7)},
                   {"parent", {{"range", Range(1, 0, 9, 3)}, {"parent", {{"range", Range(0, 0, 10, 0)}}}}}}}}}),
        Asking("FoldingARunOfCommentLines", NOTES, OnDocument("textDocument/foldingRange"),
               {{{"startLine", 0}, {"endLine", 1}, {"kind", "comment"}}}),
        // Comments are type 3.
        Asking("SemanticTokensOfComments", NOTES, OnDocument("textDocument/semanticTokens/full"),
               {{"data", {0, 0, 15, 3, 0, 1, 0, 11, 3, 0, 1, 4, 5, 0, 1, 0, 7, 10, 3, 0, 1, 6, 5, 0, 0}}}),
        Asking("ACommentOnACrLfLineEndsAtItsLineEnd", "\\ note\r\nbegin end\r\n",
               OnDocument("textDocument/semanticTokens/full"), {{"data", {0, 0, 6, 3, 0}}}),
        AskingMain("AnIncludeNameLinksToItsFile", Request(1, "textDocument/documentLink", {{"textDocument", {{"uri", Uri("MAIN.MRV")}}}}),
                   {{{"range", Range(0, 8, 0, 11)}, {"target", Uri("LIB.MRV")}}}),
        AskingMain("TheLinksOfAnIncludeFile", Request(1, "textDocument/documentLink", {{"textDocument", {{"uri", Uri("LIB.MRV")}}}}),
                   {{{"range", Range(0, 8, 0, 12)}, {"target", Uri("DEEP.MRV")}}}),
        // line, column, length, type (0 variable, 1 parameter, 2 function), modifiers
        // (1 declaration, 2 read-only), each relative to the token before.
        Asking("SemanticTokensOfTheWholeDocument", NESTED, OnDocument("textDocument/semanticTokens/full"),
               {{"data", {0, 4, 5, 0, 1, 1, 5, 5, 2, 1, 0, 14, 1, 1, 1, 1, 7, 5, 2, 1,
                          1, 4, 5, 0, 0, 0, 8, 1, 1, 0, 1, 2, 5, 2, 0, 1, 6, 5, 2, 0}}}),
        Asking("SemanticTokensOfARange", NESTED, OnDocument("textDocument/semanticTokens/range", {{"range", Range(3, 0, 4, 0)}}),
               {{"data", {3, 4, 5, 0, 0, 0, 8, 1, 1, 0}}}),
        Asking("AConstantIsReadOnly", "define Size = 3;\nint X;\nbegin X:= Size end\n",
               OnDocument("textDocument/semanticTokens/full"),
               {{"data", {0, 7, 4, 0, 3, 1, 4, 1, 0, 1, 1, 6, 1, 0, 0, 0, 4, 4, 0, 2}}}),
        Asking("WorkspaceSymbolsHoldingTheQuery", NESTED, Request(1, "workspace/symbol", {{"query", "er"}}),
               {{{"name", "Outer"}, {"kind", 12}, {"location", Location("A.MRV", 1, 5, 10)}},
                {{"name", "Inner"}, {"kind", 12}, {"location", Location("A.MRV", 2, 7, 12)}, {"containerName", "Outer"}}})),
    CaseName);

// Y follows X:= 1 without a ";" (error 41 at Y); the fix puts it after the 1.
const std::string MISSING_SEMICOLON = "int X, Y;\nbegin\n  X:= 1\n  Y:= 2\nend\n";
const json AT_Y = DiagnosticError(Range(3, 2, 3, 3), 41, "\";\" EXPECTED BUT NOT FOUND");

json CodeAction(json range, json diagnostics) {
  return OnDocument("textDocument/codeAction", {{"range", std::move(range)}, {"context", {{"diagnostics", std::move(diagnostics)}}}});
}

class QuickFixes : public testing::TestWithParam<SequenceCase> {};
TEST_P(QuickFixes, AreOfferedWhereTheFixIsCertain) { RunWithTheCompiler(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Navigation, QuickFixes,
    testing::Values(
        SequenceCase{.name = "AMissingSemicolonGoesAfterTheTextBefore",
                     .steps = Started({Send(Open("A.MRV", MISSING_SEMICOLON)), Send(CodeAction(Range(3, 2, 3, 3), {AT_Y}))}),
                     .expected = StartedAnswers(
                         {Published("A.MRV", {AT_Y}, 1),
                          Result(1, {{{"title", "Insert \";\""}, {"kind", "quickfix"}, {"isPreferred", true},
                                      {"diagnostics", {AT_Y}},
                                      {"edit", {{"changes", {{Uri("A.MRV"), {Edit(2, 7, 7, ";")}}}}}}}})})},
        SequenceCase{.name = "NothingWhereNoSemicolonIsMissing",
                     .steps = Started({Send(Open("A.MRV", MISSING_SEMICOLON)), Send(CodeAction(Range(0, 0, 1, 0), json::array()))}),
                     .expected = StartedAnswers({Published("A.MRV", {AT_Y}, 1), Result(1, json::array())})}),
    CaseName);

}  // namespace
