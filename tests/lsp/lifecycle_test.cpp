// The server's lifecycle and its answers to input that breaks the protocol: each case
// a sequence of messages and bytes, and the answers worked out from the protocol.
#include "tests/lsp/sequence_case.h"

#include <set>

#include "tests/lsp/fake_analysis.h"

namespace {

// These are the codes that JSON-RPC 2.0 reserves. PARSE_ERROR is expected for a body that is no
// JSON or no UTF-8, and INVALID_REQUEST for one that parses but is no well-formed request, for a
// bad header block, and for a request that comes at the wrong time, such as a second initialize or
// a hover after shutdown.
constexpr int PARSE_ERROR = -32700, INVALID_REQUEST = -32600, METHOD_NOT_FOUND = -32601;
// SERVER_NOT_INITIALIZED is a code of the language server protocol, not of JSON-RPC itself.
// INVALID_PARAMS needs a sound request around the bad parameters: hover with the number 5 as
// params is INVALID_REQUEST, while hover with an array or object that lacks a needed field is
// INVALID_PARAMS.
constexpr int INVALID_PARAMS = -32602, SERVER_NOT_INITIALIZED = -32002;

// One case gives this text both to its script and to a didOpen sent before initialize. The later
// symbol request is answered with an empty array, which shows that the early didOpen left no
// trace.
const std::string SHORT = "begin end\n";

// A framed body given as raw text, so that it need not be JSON.
Step Body(const std::string& text) { return Raw(Frame(text)); }

// The fixture holds no state, since a case carries its own script, steps, expected answers and
// exit status. Cases that get a shutdown through set .status = 0. The others leave the member at
// its default, and those named for status 1 rely on that default.
class Lifecycle : public testing::TestWithParam<SequenceCase> {};
// The expected list names what the server writes, in order, so a message that must get no answer
// is tested by its absence. A Shutdown(2) sent after Exit has no entry in .expected: the server
// must stop at exit and not read on. The same holds for unknown notifications and for the client's
// own responses.
TEST_P(Lifecycle, Answers) { RunSequenceCase(GetParam()); }

// Some cases fix which check comes first. A second initialize with null params gives
// INVALID_REQUEST, not INVALID_PARAMS, so the state is looked at before the parameters. Before
// initialize, even shutdown gets SERVER_NOT_INITIALIZED. A request with bad params is answered
// under its id, but a didOpen with null params has no id to answer and yields a logged warning
// instead. Shutdown and exit take null params as none. Once shutdown is answered, later requests,
// a second shutdown among them, are refused, yet the status stays 0.
INSTANTIATE_TEST_SUITE_P(
    Server, Lifecycle,
    testing::Values(
        SequenceCase{.name = "InitializeAnnouncesWhatTheServerDoes",
                     .steps = {Send(Initialize())},
                     .expected = {InitializeResult()}},
        SequenceCase{.name = "AStringIdIsAnsweredWithTheSameId",
                     .steps = {Send(Initialize("first"))},
                     .expected = {InitializeResult("first")}},
        SequenceCase{.name = "ShutdownThenExitEndsWithStatus0",
                     .steps = {Send(Initialize()), Send(Initialized()), Send(Shutdown(1)), Send(Exit()),
                               Send(Shutdown(2))},
                     .expected = {InitializeResult(), Result(1, nullptr)},
                     .status = 0},
        SequenceCase{.name = "NullParamsAreNoParametersForShutdownAndExit",
                     .steps = {Send(Initialize()), Send(WithNullParams(Initialized())),
                               Send(WithNullParams(Shutdown(1))), Send(WithNullParams(Exit())),
                               Send(Shutdown(2))},
                     .expected = {InitializeResult(), Result(1, nullptr)},
                     .status = 0},
        SequenceCase{.name = "ExitWithNullParamsWithoutShutdownEndsWithStatus1",
                     .steps = {Send(Initialize()), Send(WithNullParams(Exit())), Send(Shutdown(2))},
                     .expected = {InitializeResult()}},
        SequenceCase{.name = "NullParamsWhereParametersAreNeededAreInvalidParams",
                     .steps = {Send(Initialize()),
                               Send(WithNullParams(Request(2, "textDocument/hover", nullptr))),
                               Send(WithNullParams(Request(3, "textDocument/documentSymbol", nullptr))),
                               Send(WithNullParams(Notification("textDocument/didOpen", nullptr))),
                               Send(WithNullParams(Request(4, "initialize", nullptr)))},
                     .expected = {InitializeResult(), Error(2, INVALID_PARAMS), Error(3, INVALID_PARAMS),
                                  LogWarning(), Error(4, INVALID_REQUEST)}},
        SequenceCase{.name = "AClientThatWatchesFilesIsAskedToWatchMervoFiles",
                     .steps = {Send(Request(0, "initialize",
                                            {{"capabilities",
                                              {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}}})),
                               Send(Initialized()),
                               Send({{"jsonrpc", "2.0"}, {"id", "register-watchers"}, {"result", nullptr}})},
                     .expected = {InitializeResult(),
                                  Request("register-watchers", "client/registerCapability",
                                          {{"registrations",
                                            {{{"id", "mervo-files"},
                                              {"method", "workspace/didChangeWatchedFiles"},
                                              {"registerOptions", {{"watchers", {{{"globPattern", "**/*.[Mm][Rr][Vv]"}}}}}}}}}})}},
        SequenceCase{.name = "ExitWithoutShutdownEndsWithStatus1",
                     .steps = {Send(Initialize()), Send(Exit()), Send(Shutdown(2))},
                     .expected = {InitializeResult()}},
        SequenceCase{.name = "TheEndOfInputAfterShutdownEndsWithStatus0",
                     .steps = {Send(Initialize()), Send(Shutdown(1))},
                     .expected = {InitializeResult(), Result(1, nullptr)},
                     .status = 0},
        SequenceCase{.name = "ExitBeforeInitializeEndsWithStatus1", .steps = {Send(Exit())}},
        SequenceCase{.name = "ARequestBeforeInitializeIsNotServed",
                     .steps = {Send(Hover(5, "A.MRV", 0, 0)), Send(Shutdown(6)), Send(Initialize())},
                     .expected = {Error(5, SERVER_NOT_INITIALIZED), Error(6, SERVER_NOT_INITIALIZED),
                                  InitializeResult()}},
        SequenceCase{.name = "NotificationsBeforeInitializeAreDropped",
                     .script = {Entry(SHORT)},
                     .steps = {Send(Open("A.MRV", SHORT)), Send(Initialize()), Send(Symbols(1, "A.MRV"))},
                     .expected = {InitializeResult(), Result(1, json::array())}},
        SequenceCase{.name = "InitializeTwiceIsAnInvalidRequest",
                     .steps = {Send(Initialize()), Send(Initialize(1))},
                     .expected = {InitializeResult(), Error(1, INVALID_REQUEST)}},
        SequenceCase{.name = "AnUnknownRequestIsMethodNotFound",
                     .steps = {Send(Initialize()),
                               Send(Request(2, "textDocument/formatting", AtPosition("A.MRV", 0, 0))),
                               Send(Request(3, "$/unknown", json::object()))},
                     .expected = {InitializeResult(), Error(2, METHOD_NOT_FOUND), Error(3, METHOD_NOT_FOUND)}},
        SequenceCase{.name = "UnknownNotificationsAreIgnored",
                     .steps = {Send(Initialize()), Send(Initialized()),
                               Send(Notification("workspace/didChangeConfiguration", {{"settings", nullptr}})),
                               Send(Notification("$/cancelRequest", {{"id", 1}})),
                               Send(Notification("$/setTrace", {{"value", "off"}})), Send(Shutdown(1))},
                     .expected = {InitializeResult(), Result(1, nullptr)},
                     .status = 0},
        SequenceCase{.name = "RequestsAfterShutdownAreInvalid",
                     .steps = {Send(Initialize()), Send(Shutdown(1)), Send(Hover(2, "A.MRV", 0, 0)),
                               Send(Shutdown(3))},
                     .expected = {InitializeResult(), Result(1, nullptr), Error(2, INVALID_REQUEST),
                                  Error(3, INVALID_REQUEST)},
                     .status = 0},
        SequenceCase{.name = "AResponseFromTheClientIsPassedOver",
                     .steps = {Send(Initialize()), Send({{"jsonrpc", "2.0"}, {"id", 7}, {"result", nullptr}}),
                               Send({{"jsonrpc", "2.0"}, {"id", 8}, {"error", {{"code", 1}, {"message", "x"}}}})},
                     .expected = {InitializeResult()}}),
    CaseName);

// Where a case ends with a sound initialize, the answer to it is the real test: it shows that the
// server found the start of the next message again after the bad input. A fault in passing over
// bytes would swallow that message or report further errors before it.
class MalformedInput : public testing::TestWithParam<SequenceCase> {};
// The id in an error depends on what could be read. A request without a method but with id 4 is
// refused under id 4. Where there is no usable id, as with broken JSON, a bad header, a body that
// is no object, or an id such as true, 1.5 or [1], the answer carries null.
TEST_P(MalformedInput, IsAnsweredAndTheServerGoesOn) { RunSequenceCase(GetParam()); }

// With lengths 2 and 3 in one block the body's size is unknown, so the server must look for the
// next header, and "{}" may not raise a second error. With one good length beside a bad line, the
// body is skipped by that length: it is itself a framed Initialize(9), and an answer to id 9 would
// show that it was read. 4294967296 is 2^32 and 99999999999999999999 exceeds 64 bits, so neither
// may wrap round to a small length. The 200000 nested brackets are balanced JSON, hence
// INVALID_REQUEST and not PARSE_ERROR.
INSTANTIATE_TEST_SUITE_P(
    Server, MalformedInput,
    testing::Values(
        SequenceCase{.name = "ABodyThatIsNoJsonIsAParseError",
                     .steps = {Body("{\"jsonrpc\": \"2.0\", \"id\": 1,"), Send(Initialize())},
                     .expected = {Error(nullptr, PARSE_ERROR), InitializeResult()}},
        SequenceCase{.name = "ABodyThatIsNoUtf8IsAParseError",
                     .steps = {Body("{\"jsonrpc\":\"2.0\",\"method\":\"x\",\"params\":{\"a\":\"\xff\"}}"),
                               Send(Initialize())},
                     .expected = {Error(nullptr, PARSE_ERROR), InitializeResult()}},
        SequenceCase{.name = "AMessageThatIsNoObjectIsAnInvalidRequest",
                     .steps = {Body("[1, 2]"), Body("42"), Body("\"initialize\""), Send(Initialize())},
                     .expected = {Error(nullptr, INVALID_REQUEST), Error(nullptr, INVALID_REQUEST),
                                  Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "ARequestWithoutMethodIsInvalidWithItsId",
                     .steps = {Send({{"jsonrpc", "2.0"}, {"id", 4}}), Send(Initialize())},
                     .expected = {Error(4, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "AMethodThatIsNoStringIsInvalid",
                     .steps = {Send({{"jsonrpc", "2.0"}, {"id", 4}, {"method", 5}}), Send(Initialize())},
                     .expected = {Error(4, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "AnotherProtocolVersionIsInvalid",
                     .steps = {Send({{"jsonrpc", "1.0"}, {"id", 4}, {"method", "initialize"}, {"params", json::object()}}),
                               Send({{"id", 5}, {"method", "initialize"}, {"params", json::object()}}),
                               Send(Initialize())},
                     .expected = {Error(4, INVALID_REQUEST), Error(5, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "AnIdThatIsNeitherIntegerNorStringIsInvalid",
                     .steps = {Send(Request(true, "initialize", json::object())),
                               Send(Request(1.5, "initialize", json::object())),
                               Send(Request(json::array({1}), "initialize", json::object())),
                               Send(Initialize())},
                     .expected = {Error(nullptr, INVALID_REQUEST), Error(nullptr, INVALID_REQUEST),
                                  Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "ParamsThatAreNoStructureAreInvalid",
                     .steps = {Send(Initialize()), Send(Request(2, "textDocument/hover", 5))},
                     .expected = {InitializeResult(), Error(2, INVALID_REQUEST)}},
        SequenceCase{.name = "InitializeWithoutParamsIsRefusedAndCanComeAgain",
                     .steps = {Send(Request(0, "initialize", nullptr)), Send(Initialize(1))},
                     .expected = {Error(0, INVALID_PARAMS), InitializeResult(1)}},
        SequenceCase{.name = "MissingOrIllTypedFieldsAreInvalidParams",
                     .steps = {Send(Initialize()),
                               Send(Request(2, "textDocument/hover", {{"textDocument", {{"uri", Uri("A.MRV")}}}})),
                               Send(Request(3, "textDocument/hover", AtPosition("A.MRV", -1, 0))),
                               Send(Request(4, "textDocument/hover",
                                            {{"textDocument", {{"uri", Uri("A.MRV")}}},
                                             {"position", {{"line", 0}, {"character", "3"}}}})),
                               Send(Request(5, "textDocument/definition", {{"textDocument", {{"uri", 7}}}})),
                               Send(Request(6, "textDocument/completion", json::array({1, 2}))),
                               Send(Request(7, "textDocument/documentSymbol", json::object())),
                               Send(Request(8, "textDocument/hover", AtPosition("A.MRV", 0, 0)))},
                     .expected = {InitializeResult(), Error(2, INVALID_PARAMS), Error(3, INVALID_PARAMS),
                                  Error(4, INVALID_PARAMS), Error(5, INVALID_PARAMS),
                                  Error(6, INVALID_PARAMS), Error(7, INVALID_PARAMS), Result(8, nullptr)}},
        SequenceCase{.name = "ALengthThatIsNoNumberIsABadHeader",
                     .steps = {Raw("Content-Length: abc\r\n\r\n{}"), Raw("Content-Length: -1\r\n\r\n{}"),
                               Raw("Content-Length: 12x\r\n\r\n{}"), Send(Initialize())},
                     .expected = {Error(nullptr, INVALID_REQUEST), Error(nullptr, INVALID_REQUEST),
                                  Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        // A bad header block is passed over whole: the message after it is answered.
        SequenceCase{.name = "TwoDifferentLengthsAreOneBadHeader",
                     .steps = {Raw("Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}" + Frame(Initialize().dump()))},
                     .expected = {Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "TwoDifferentLengthsBeforeALongerBody",
                     .steps = {Raw("Content-Length: 30\r\nContent-Length: 2\r\n\r\n{}"), Send(Initialize())},
                     .expected = {Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "BadHeadersBackToBack",
                     .steps = {Raw("Content-Length: 1\r\ncontent-length: 9\r\n\r\nContent-Length: x\r\n\r\n" +
                                   Frame(Initialize().dump()))},
                     .expected = {Error(nullptr, INVALID_REQUEST), Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        // The length is known, so the body is passed over, even one that looks like a message.
        SequenceCase{.name = "ABodyOfAKnownLengthIsPassedOver",
                     .steps = {Raw("Content-Length: " + std::to_string(Frame(Initialize(9).dump()).size()) +
                                   "\r\nno colon here\r\n\r\n" + Frame(Initialize(9).dump()) + Frame(Initialize().dump()))},
                     .expected = {Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "AHeaderWithoutLengthIsBad",
                     .steps = {Raw("Content-Type: application/vscode-jsonrpc\r\n\r\n{}"), Send(Initialize())},
                     .expected = {Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "AHeaderLineWithoutColonIsBad",
                     .steps = {Raw("Content-Length 2\r\n\r\n{}"), Send(Initialize())},
                     .expected = {Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "AHugeLengthIsRefusedWithoutWaitingForIt",
                     .steps = {Raw("Content-Length: 4294967296\r\n\r\n{}"),
                               Raw("Content-Length: 99999999999999999999\r\n\r\n{}"), Send(Initialize())},
                     .expected = {Error(nullptr, INVALID_REQUEST), Error(nullptr, INVALID_REQUEST),
                                  InitializeResult()}},
        SequenceCase{.name = "AHeaderThatNeverEndsIsRefused",
                     .steps = {Raw(std::string(20000, 'x')), Send(Initialize())},
                     .expected = {Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "StrayBytesBeforeAHeaderAreOneBadHeader",
                     .steps = {Raw("garbage" + Frame(Initialize().dump()))},
                     .expected = {Error(nullptr, INVALID_REQUEST), InitializeResult()}},
        SequenceCase{.name = "CaseOfTheHeaderNameAndOtherFieldsDoNotMatter",
                     .steps = {Raw("content-length: " + std::to_string(Initialize().dump().size()) +
                                   "\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" +
                                   Initialize().dump())},
                     .expected = {InitializeResult()}},
        SequenceCase{.name = "AMessageCutOffByTheEndOfInputIsDropped",
                     .steps = {Send(Initialize()), Raw("Content-Length: 100\r\n\r\n{\"jsonrpc\"")},
                     .expected = {InitializeResult()}},
        SequenceCase{.name = "ADeeplyNestedMessageIsRefusedUnparsed",
                     .steps = {Body(std::string(100000, '[') + std::string(100000, ']')), Send(Initialize())},
                     .expected = {Error(nullptr, INVALID_REQUEST), InitializeResult()}}),
    CaseName);

}  // namespace

namespace {

// Every method that the capabilities announce, with a request for it; the table must
// cover every capability the server answers initialize with.
struct MethodCase {
  // A key of the capabilities object in the initialize answer, spelled exactly as there, since the
  // coverage test compares the strings. Two rows may share a key: renameProvider stands for both
  // prepareRename and rename.
  const char* capability;
  // The method that is sent, which need not resemble the capability: workspaceSymbolProvider is
  // served by workspace/symbol.
  const char* method;
  // Complete parameters, because a missing field would turn the answer into INVALID_PARAMS and not
  // a result. The id is not part of the row; the loop that sends the requests hands it out.
  json params;
};

// Adds the document A.MRV to the parameters a method needs besides it. The argument is taken by
// value, so the caller's json stays as it was, and the default is an empty object, which suits
// methods that need the document alone. It must be an object: indexing a json array with a string
// key throws.
json OnA(json members = json::object()) {
  // A braced list of pairs that each start with a string becomes a json object, so this is {"uri":
  // ...} and not an array. A textDocument already in the members would be replaced.
  members["textDocument"] = {{"uri", Uri("A.MRV")}};
  return members;
}

// Both tests below read this table: one sends each row to the server, the other checks its keys
// against the announced capabilities. When the server announces something new, a row belongs here,
// or the coverage test fails. The rows are made for the text "int X;" and share its positions.
std::vector<MethodCase> AnnouncedMethods() {
  // Lines and characters count from 0, so character 4 of "int X;" is the X: "int" takes 0 to 2 and
  // the blank 3. Requests about a name need this spot to have something to find.
  json position = {{"line", 0}, {"character", 4}};
  // The end of a protocol range is exclusive, so ending at character 5 takes in "int X" and leaves
  // out the semicolon.
  json range = Range(0, 0, 0, 5);
  // The rows run in this order in one session on one open document. A rename request only asks for
  // the edits and does not change the open text, so the rows after it still meet X at the same
  // place. workspace/symbol goes without OnA because it names no document. In selectionRange,
  // {position} makes an array of one position, as the plural "positions" demands.
  return {
      {"documentSymbolProvider", "textDocument/documentSymbol", OnA()},
      {"hoverProvider", "textDocument/hover", OnA({{"position", position}})},
      {"definitionProvider", "textDocument/definition", OnA({{"position", position}})},
      {"declarationProvider", "textDocument/declaration", OnA({{"position", position}})},
      {"completionProvider", "textDocument/completion", OnA({{"position", position}})},
      {"referencesProvider", "textDocument/references",
       OnA({{"position", position}, {"context", {{"includeDeclaration", true}}}})},
      {"documentHighlightProvider", "textDocument/documentHighlight", OnA({{"position", position}})},
      {"renameProvider", "textDocument/prepareRename", OnA({{"position", position}})},
      {"renameProvider", "textDocument/rename", OnA({{"position", position}, {"newName", "Y"}})},
      {"signatureHelpProvider", "textDocument/signatureHelp", OnA({{"position", position}})},
      {"workspaceSymbolProvider", "workspace/symbol", {{"query", ""}}},
      {"foldingRangeProvider", "textDocument/foldingRange", OnA()},
      {"selectionRangeProvider", "textDocument/selectionRange", OnA({{"positions", {position}}})},
      {"documentLinkProvider", "textDocument/documentLink", OnA()},
      {"semanticTokensProvider", "textDocument/semanticTokens/full", OnA()},
      {"semanticTokensProvider", "textDocument/semanticTokens/range", OnA({{"range", range}})},
      {"codeActionProvider", "textDocument/codeAction", OnA({{"range", range}, {"context", {{"diagnostics", json::array()}}}})},
  };
}

// X is declared at 0,4-5, so the name requests find a name there.
TEST(Capabilities, EveryAnnouncedMethodIsAnsweredWithAResult) {
  // The same string goes into the script entry and the didOpen, so the scripted declarations
  // belong to the text the server holds. Changing it means changing the 4 and 5 in the entry and
  // the position and range in AnnouncedMethods as well.
  const std::string text = "int X;\n";
  // The real analysis is replaced by this scripted result, so the test depends on the server's
  // answers and not on the compiler. It has to declare X: without a declaration the requests at
  // character 4 would have no name to work on.
  std::vector<json> script = {Entry(text, R"({"declarations": [{"name": "X", "kind": 3, "value": 5, "at": [0, 0, 4, 5]}],
                                              "events": [["declare", 0, 0, 5, 0, 0]]})")};
  // The session must be started and the document open before the first row is sent; a request
  // before initialize would get SERVER_NOT_INITIALIZED in place of a result.
  std::vector<Step> steps = Started({Send(Open("A.MRV", text))});
  // Opening the document makes the server publish diagnostics unasked, here an empty list. That
  // message comes before the answers to the rows, so it has to head them in the expected list too.
  std::vector<json> expected = StartedAnswers({Published("A.MRV", json::array(), 1)});
  // Every row gets its own id, so that an answer can be tied to its request: with the 17 rows
  // above, documentSymbol has id 1 and codeAction id 17.
  int id = 1;
  // Steps and expected answers grow side by side, one of each per row, so a new row in the table
  // needs no change here.
  for (const MethodCase& c : AnnouncedMethods()) {
    // The id is only read here and is raised after the expected answer has used it too, which
    // keeps the pair on the same number.
    steps.push_back(Send(Request(id, c.method, c.params)));
    // "<any>" stands for a result of whatever content, since this test asks only that the method
    // is served. An error response, such as METHOD_NOT_FOUND for a capability announced but not
    // handled, does not match it.
    expected.push_back(Result(id++, "<any>"));
  }
  // The whole exchange is compared in a single run, so all rows share one server. No shutdown is
  // sent, and .status is left at its default as in the other cases without one.
  RunSequenceCase({.name = "EveryAnnouncedMethod", .script = script, .steps = steps, .expected = expected});
}

// The list of capabilities is taken from the server's own answer and not written out again here,
// so one that is newly announced is noticed without a change to this test.
TEST(Capabilities, TheTableCoversEveryCapability) {
  ScratchDir dir;
  // The script is empty because no document is opened and nothing has to be analysed.
  FakeAnalyzer fake("[]");
  ServerRun run = RunInProcess({Send(Initialize())}, fake, dir);
  // This must be an ASSERT: with no message at all, messages[0] below would reach past the end of
  // the vector. Exactly one is right, as initialize alone brings only its result.
  ASSERT_EQ(run.messages.size(), 1u);
  // These two are entered by hand because no request belongs to them: positionEncoding is a
  // setting, and textDocumentSync is about notifications such as didOpen, which get no answer.
  std::set<std::string> covered = {"positionEncoding", "textDocumentSync"};
  // The set folds repeated keys together: the 17 rows give 15 names, since renameProvider and
  // semanticTokensProvider come twice, and the two above make 17.
  for (const MethodCase& c : AnnouncedMethods()) covered.insert(c.capability);
  // Only the key counts, whether the value is a bool or an object of options. EXPECT lets the loop
  // run on, so one run reports all uncovered capabilities by name.
  for (const auto& [capability, value] : run.messages[0]["result"]["capabilities"].items())
    EXPECT_TRUE(covered.count(capability) > 0) << capability << " has no request in the table";
}

}  // namespace
