/*
 * Builds JSON-RPC messages as plain values, without sending or checking anything. Request,
 * Notification, Result and Error make the envelopes. The named builders fill in one method's
 * params or one answer's result, sharing Uri and Range so that both sides of a case spell files
 * and positions alike. Started and StartedAnswers then put the opening handshake in front of a
 * case's steps and its expected answers, and have to be used as a pair.
 */
#include "tests/lsp/messages.h"

#include <cstdio>

namespace {

// The reserved words of the language guide, in its order.
const char* const GUIDE_WORDS[] = {
    "addr",  "begin", "case",  "char",    "code", "define", "do",     "efunc", "else",
    "end",   "eproc", "exit",  "ext",     "false", "ffunc", "for",    "fproc", "func",
    "if",    "include", "int", "link",    "loop", "not",    "of",     "other", "proc",
    "quit",  "real",  "repeat", "return", "then", "true",   "until",  "while",
};

// Zero padding makes text order equal numeric order: 2 gives "00002", before "00010", where plain
// "2" would sort after "10". This holds up to 99999, since "100000" sorts before "99999".
std::string SortText(size_t n) {
  char text[8];
  std::snprintf(text, sizeof text, "%05zu", n);
  return text;
}

json Document(const std::string& name) { return {{"uri", Uri(name)}}; }

}  // namespace

// "${DIR}" stays in the string as literal text; none of these builders expands it.
std::string Uri(const std::string& name) { return "${DIR}/" + name; }

// Null params leave the key out altogether, which is how Shutdown gets a message with no "params".
// An empty object is not null and is kept, as in Initialized.
json Request(const json& id, const std::string& method, json params) {
  json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) message["params"] = std::move(params);
  return message;
}

json Notification(const std::string& method, json params) {
  json message = {{"jsonrpc", "2.0"}, {"method", method}};
  if (!params.is_null()) message["params"] = std::move(params);
  return message;
}

// Puts back as an explicit null the key that Request and Notification drop, and replaces any
// params already there.
json WithNullParams(json message) {
  message["params"] = nullptr;
  return message;
}

// The nulls inside params survive, because only a params value that is null as a whole is dropped.
// The capability set here goes with the nested "children" that Symbol builds.
json Initialize(const json& id) {
  json capabilities = {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}};
  return Request(id, "initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities}});
}
json Initialized() { return Notification("initialized", json::object()); }
json Shutdown(const json& id) { return Request(id, "shutdown", nullptr); }
json Exit() { return Notification("exit", nullptr); }

json Open(const std::string& name, const std::string& text, int version) {
  return Notification("textDocument/didOpen",
                      {{"textDocument",
                        {{"uri", Uri(name)}, {"languageId", "mervo"}, {"version", version}, {"text", text}}}});
}

// A change without a "range" replaces the whole text; Edit makes the kind that has one.
json ChangeAll(const std::string& name, int version, const std::string& text) {
  return Change(name, version, {{{"text", text}}});
}

json Change(const std::string& name, int version, std::vector<json> changes) {
  return Notification("textDocument/didChange",
                      {{"textDocument", {{"uri", Uri(name)}, {"version", version}}},
                       {"contentChanges", changes}});
}

json Edit(int line1, int column1, int line2, int column2, const std::string& text) {
  return {{"range", Range(line1, column1, line2, column2)}, {"text", text}};
}

json Save(const std::string& name) {
  return Notification("textDocument/didSave", {{"textDocument", Document(name)}});
}
json Close(const std::string& name) {
  return Notification("textDocument/didClose", {{"textDocument", Document(name)}});
}

// Bare params without an envelope, so a caller can add members such as "newName" before passing
// them to Request.
json AtPosition(const std::string& name, int line, int column) {
  return {{"textDocument", Document(name)}, {"position", {{"line", line}, {"character", column}}}};
}
json Hover(const json& id, const std::string& name, int line, int column) {
  return Request(id, "textDocument/hover", AtPosition(name, line, column));
}
json Definition(const json& id, const std::string& name, int line, int column) {
  return Request(id, "textDocument/definition", AtPosition(name, line, column));
}
json Completion(const json& id, const std::string& name, int line, int column) {
  return Request(id, "textDocument/completion", AtPosition(name, line, column));
}
json Symbols(const json& id, const std::string& name) {
  return Request(id, "textDocument/documentSymbol", {{"textDocument", Document(name)}});
}

json Range(int line1, int column1, int line2, int column2) {
  return {{"start", {{"line", line1}, {"character", column1}}},
          {"end", {{"line", line2}, {"character", column2}}}};
}
// A location within one line, with column2 just past the last character: a five-letter name at
// column 4 runs from 4 to 9.
json Location(const std::string& name, int line, int column1, int column2) {
  return {{"uri", Uri(name)}, {"range", Range(line, column1, line, column2)}};
}

// The order in the legend carries meaning: semantic token data gives a type as its index in
// tokenTypes, so "comment" is 3, and modifiers as bits, so "declaration" is 1 and "readonly" is 2.
// Reordering either list changes what the numbers in the token tests mean.
json InitializeResult(const json& id) {
  json capabilities = {
      {"positionEncoding", "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"documentSymbolProvider", true},
      {"hoverProvider", true},
      {"definitionProvider", true},
      {"declarationProvider", true},
      {"completionProvider", {{"resolveProvider", false}}},
      {"referencesProvider", true},
      {"documentHighlightProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
      {"workspaceSymbolProvider", true},
      {"foldingRangeProvider", true},
      {"selectionRangeProvider", true},
      {"documentLinkProvider", {{"resolveProvider", false}}},
      {"semanticTokensProvider",
       {{"legend", {{"tokenTypes", {"variable", "parameter", "function", "comment"}},
                    {"tokenModifiers", {"declaration", "readonly"}}}},
        {"full", true},
        {"range", true}}},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}};
  return Result(id, {{"capabilities", capabilities},
                     {"serverInfo", {{"name", "mervo-lsp"}, {"version", "<any>"}}}});
}

json Result(const json& id, json result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json Error(const json& id, int code) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", "<any>"}}}};
}

// A negative version leaves the "version" key out, while 0 is still written.
json Published(const std::string& name, json diagnostics, int version) {
  json params = {{"uri", Uri(name)}, {"diagnostics", std::move(diagnostics)}};
  if (version >= 0) params["version"] = version;
  return Notification("textDocument/publishDiagnostics", std::move(params));
}

json DiagnosticError(json range, int number, const std::string& message) {
  return {{"range", std::move(range)}, {"severity", 1}, {"code", number}, {"source", "mervo"},
          {"message", message}};
}

// The message appears twice: after the prefix in the diagnostic itself, as in "error in included
// file DEFS.MRV:2:10: " plus the message, and bare in the single related entry. The caller passes
// where, file and place separately, so they must agree with each other.
json IncludedError(json range, int number, const std::string& where, const std::string& message,
                   const std::string& file, json place) {
  json diagnostic = DiagnosticError(std::move(range), number, "error in included file " + where + ": " + message);
  diagnostic["relatedInformation"] = {{{"location", {{"uri", Uri(file)}, {"range", std::move(place)}}},
                                       {"message", message}}};
  return diagnostic;
}

json LogWarning() { return Notification("window/logMessage", {{"type", 2}, {"message", "<any>"}}); }

json HoverText(const std::string& text, json range) {
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}}, {"range", std::move(range)}};
}

json Symbol(const std::string& name, const std::string& detail, int kind, json range,
            json selection, std::vector<json> children) {
  json symbol = {{"name", name}, {"detail", detail}, {"kind", kind}, {"range", std::move(range)},
                 {"selectionRange", std::move(selection)}};
  // A symbol without children has no "children" key at all, rather than an empty array.
  if (!children.empty()) symbol["children"] = children;
  return symbol;
}

// Each sortText is the number of items already in the list, so numbering starts at "00000" and
// runs on from the names into the reserved words. With two names, "addr" gets "00002". The order
// of GUIDE_WORDS is therefore part of the expected answer.
json CompletionList(const std::vector<Item>& names) {
  json items = json::array();
  for (const Item& name : names)
    items.push_back({{"label", name.label}, {"kind", name.kind}, {"detail", name.detail},
                     {"sortText", SortText(items.size())}});
  for (const char* word : GUIDE_WORDS)
    items.push_back({{"label", word}, {"kind", 14}, {"detail", "reserved word"},
                     {"sortText", SortText(items.size())}});
  return {{"isIncomplete", false}, {"items", items}};
}

// Initialize must come before Initialized, and both before the case's own steps. It takes id 0 by
// default, which leaves 1 and up for the case's requests.
std::vector<Step> Started(std::vector<Step> steps) {
  steps.insert(steps.begin(), {Send(Initialize()), Send(Initialized())});
  return steps;
}

// Adds one answer for the two steps of Started, because "initialized" is a notification and gets
// no response. The default id 0 here has to match the one in Initialize.
std::vector<json> StartedAnswers(std::vector<json> answers) {
  answers.insert(answers.begin(), InitializeResult());
  return answers;
}
