// The server's messages: checking each one, answering requests, and keeping the
// documents and their programs up to date with the diagnostics they give.
#include "lsp/server.h"

#include <algorithm>
#include <exception>

#include "framing/message_stream.h"
#include "lsp/language_features.h"
#include "lsp/navigation.h"
#include "lsp/text_document.h"
#include "runtime/tool_info.h"

namespace lsp {

namespace {

// No message of the protocol nests deeper; a deeper one is refused before it is parsed,
// so that a hostile one cannot fill the memory with nested values.
constexpr int MAX_NESTING = 256;
constexpr int SYNC_INCREMENTAL = 2;
constexpr int LOG_WARNING = 2;

bool NestedTooDeeply(std::string_view body) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : body) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > MAX_NESTING) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

bool IsValidId(const json& id) { return id.is_string() || id.is_number_integer(); }

bool IsResponse(const json& message) {
  return !message.contains("method") && message.contains("id") &&
         (message.contains("result") || message.contains("error"));
}

// What is wrong with the members of a request or notification, or "".
std::string MemberProblem(const json& message) {
  auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0") return "'jsonrpc' must be \"2.0\"";
  auto method = message.find("method");
  if (method == message.end()) return "'method' is missing";
  if (!method->is_string()) return "'method' must be a string";
  auto id = message.find("id");
  if (id != message.end() && !IsValidId(*id)) return "'id' must be an integer or a string";
  // null stands for no parameters, as absent does: clients send it for shutdown and exit.
  auto params = message.find("params");
  if (params != message.end() && !params->is_null() && !params->is_object() && !params->is_array())
    return "'params' must be an object or an array";
  return "";
}

json Capabilities() {
  return {{"positionEncoding", "utf-16"},
          {"textDocumentSync",
           {{"openClose", true}, {"change", SYNC_INCREMENTAL}, {"save", {{"includeText", false}}}}},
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
          {"semanticTokensProvider", {{"legend", SemanticTokensLegend()}, {"full", true}, {"range", true}}},
          {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}};
}

json DiagnosticJson(const Diagnostic& found) {
  json diagnostic = {{"range", ToJson(found.where.range)},
                     {"severity", found.severity == Severity::WARNING ? 2 : 1},
                     {"source", "mervo"},
                     {"message", Utf8Text(found.message)}};
  if (found.severity == Severity::ERROR) diagnostic["code"] = found.number;
  if (found.severity == Severity::FATAL) diagnostic["code"] = "fatal";
  return diagnostic;
}

// An include file's diagnostic shown on the include statement that read it (directly,
// or through the include files between): where it is, with the place itself as related
// information.
json IncludedDiagnosticJson(const Diagnostic& found, const std::string& fileUri, TextRange statement) {
  json diagnostic = DiagnosticJson(found);
  std::string where = ShownName(fileUri) + ":" + std::to_string(found.where.range.start.line + 1) + ":" +
                      std::to_string(found.where.range.start.column + 1);
  const char* kind = found.severity == Severity::WARNING ? "warning" : "error";
  diagnostic["range"] = ToJson(statement);
  diagnostic["message"] = std::string(kind) + " in included file " + Utf8Text(where) + ": " +
                          diagnostic["message"].get<std::string>();
  diagnostic["relatedInformation"] = {
      {{"location", LocationJson(fileUri, found.where.range)}, {"message", Utf8Text(found.message)}}};
  return diagnostic;
}

// By file number: the inclusion that read it, or -1 (the main document).
std::vector<int> Includers(const Program& program) {
  std::vector<int> includers(program.files.size(), -1);
  const auto& inclusions = program.result.inclusions;
  for (size_t i = 0; i < inclusions.size(); ++i)
    if (inclusions[i].file < includers.size() && inclusions[i].statement.file != inclusions[i].file)
      includers[inclusions[i].file] = static_cast<int>(i);
  return includers;
}

// Whether the client's capabilities hold true at the path given.
bool ClientOffers(const json& params, std::initializer_list<const char*> path) {
  auto capabilities = params.find("capabilities");
  if (capabilities == params.end()) return false;
  const json* value = &*capabilities;
  for (const char* key : path) {
    if (!value->is_object()) return false;
    auto found = value->find(key);
    if (found == value->end()) return false;
    value = &*found;
  }
  return *value == true;
}

void AddOnce(std::vector<std::string>& list, const std::string& uri) {
  if (std::find(list.begin(), list.end(), uri) == list.end()) list.push_back(uri);
}

// What a change took away, so that it can be put back.
struct TakenBack {
  size_t start, length;
  std::string removed;
};

// One entry of contentChanges: a range and its new text, or the whole text.
void ApplyChange(Document& document, const json& change, std::vector<TakenBack>* undo) {
  std::string replacement = StoredText(RequireString(change, "text"));
  size_t start = 0, end = document.text.size();
  if (change.contains("range")) {
    TextRange range = RequireRange(change, "range");
    start = document.lines.OffsetAt(document.text, range.start);
    end = document.lines.OffsetAt(document.text, range.end);
    if (end < start) throw ProtocolError{INVALID_PARAMS, "a change's range ends before it starts"};
  }
  if (undo != nullptr) undo->push_back({start, replacement.size(), document.text.substr(start, end - start)});
  document.lines.ReplaceOffsets(document.text, start, end, replacement);
}

void AddFiles(const Program& program, std::vector<std::string>& list) {
  for (const SourceText& file : program.files) AddOnce(list, file.uri);
}

}  // namespace

// ---- messages

void Server::Send(const json& message) { WriteMessage(out_, DumpMessage(message)); }

void Server::Respond(const json& id, json result) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::RespondError(const json& id, int code, const std::string& message) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::Notify(const char* method, json params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void Server::LogWarning(const std::string& text) {
  Notify("window/logMessage", {{"type", LOG_WARNING}, {"message", text}});
}

void Server::RejectHeader(std::string_view problem) {
  RespondError(nullptr, INVALID_REQUEST, "bad header: " + std::string(problem));
}

bool Server::Handle(std::string_view body) {
  bool goOn = Receive(body);
  CompileQueued();
  return goOn && out_.good();
}

bool Server::Receive(std::string_view body) {
  if (NestedTooDeeply(body)) {
    RespondError(nullptr, INVALID_REQUEST, "message nested too deeply");
  } else {
    json message = json::parse(body.begin(), body.end(), nullptr, false);
    if (message.is_discarded()) RespondError(nullptr, PARSE_ERROR, "the message is no JSON text");
    else if (!message.is_object()) RespondError(nullptr, INVALID_REQUEST, "a message is a JSON object");
    else HandleFailSafe(message);
  }
  return !exit_ && out_.good();
}

// Whatever fails in handling a message (memory, say) is answered, and the next one read.
void Server::HandleFailSafe(const json& message) {
  try {
    HandleMessage(message);
  } catch (const std::exception& failure) {
    RespondError(nullptr, INTERNAL_ERROR, std::string("the message could not be handled: ") + failure.what());
  }
}

// A request or a notification; a response from the client is passed over, since the
// server sends no requests that would wait for one.
void Server::HandleMessage(const json& message) {
  if (IsResponse(message)) return;
  auto id = message.find("id");
  bool hasId = id != message.end();
  std::string problem = MemberProblem(message);
  if (!problem.empty())
    return RespondError(hasId && IsValidId(*id) ? *id : json(nullptr), INVALID_REQUEST, problem);
  const std::string& method = message.at("method").get_ref<const std::string&>();
  // Changes that came in a row are compiled once, before anything else is handled.
  if (method != "textDocument/didChange") CompileQueued();
  json params = message.value("params", json(nullptr));
  if (hasId) HandleRequest(*id, method, params);
  else HandleNotification(method, params);
}

void Server::HandleRequest(const json& id, const std::string& method, const json& params) {
  if (!initialized_ && method != "initialize")
    return RespondError(id, SERVER_NOT_INITIALIZED, "the server is not initialized");
  if (shutdown_) return RespondError(id, INVALID_REQUEST, "the server is shut down");
  try {
    Respond(id, Dispatch(method, params));
  } catch (const ProtocolError& error) {
    RespondError(id, error.code, error.message);
  } catch (const std::exception& failure) {
    RespondError(id, INTERNAL_ERROR, failure.what());
  }
}

json Server::Dispatch(const std::string& method, const json& params) {
  using Handler = json (Server::*)(const json&);
  static const std::map<std::string, Handler, std::less<>> REQUESTS = {
      {"initialize", &Server::Initialize},
      {"shutdown", &Server::Shutdown},
      {"textDocument/documentSymbol", &Server::DocumentSymbol},
      {"textDocument/hover", &Server::Hover},
      {"textDocument/definition", &Server::Definition},
      {"textDocument/completion", &Server::Completion},
      {"textDocument/declaration", &Server::Declaration},
      {"textDocument/references", &Server::References},
      {"textDocument/documentHighlight", &Server::DocumentHighlight},
      {"textDocument/prepareRename", &Server::PrepareRename},
      {"textDocument/rename", &Server::Rename},
      {"textDocument/signatureHelp", &Server::SignatureHelp},
      {"workspace/symbol", &Server::WorkspaceSymbol},
      {"textDocument/foldingRange", &Server::FoldingRange},
      {"textDocument/selectionRange", &Server::SelectionRange},
      {"textDocument/documentLink", &Server::DocumentLink},
      {"textDocument/semanticTokens/full", &Server::SemanticTokensFull},
      {"textDocument/semanticTokens/range", &Server::SemanticTokensRange},
      {"textDocument/codeAction", &Server::CodeAction},
  };
  auto handler = REQUESTS.find(method);
  if (handler == REQUESTS.end()) throw ProtocolError{METHOD_NOT_FOUND, "unknown method " + method};
  return (this->*handler->second)(params);
}

void Server::HandleNotification(const std::string& method, const json& params) {
  if (method == "exit") {
    exit_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;
  using Handler = void (Server::*)(const json&);
  static const std::map<std::string, Handler, std::less<>> NOTIFICATIONS = {
      {"textDocument/didOpen", &Server::DidOpen},
      {"textDocument/didChange", &Server::DidChange},
      {"textDocument/didSave", &Server::DidSave},
      {"textDocument/didClose", &Server::DidClose},
      {"workspace/didChangeWatchedFiles", &Server::DidChangeWatchedFiles},
      {"initialized", &Server::Initialized},
  };
  auto handler = NOTIFICATIONS.find(method);
  if (handler == NOTIFICATIONS.end()) return;
  try {
    (this->*handler->second)(params);
  } catch (const ProtocolError& error) {
    LogWarning(method + " ignored: " + error.message);
  } catch (const std::exception& failure) {
    LogWarning(method + " failed: " + failure.what());
  }
}

// ---- lifecycle

// With the initialization option "includeFrom": "workspace", include names are read from
// the workspace root (the first workspace folder, else rootUri), as by a compiler started
// there; otherwise beside each document, as by a compiler started in its directory.
static std::string IncludeRootOf(const json& params) {
  const json* options = params.contains("initializationOptions") ? &params["initializationOptions"] : nullptr;
  if (options == nullptr || !options->is_object() || options->value("includeFrom", json()) != "workspace")
    return "";
  const json* uri = nullptr;
  if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
      !params["workspaceFolders"].empty() && params["workspaceFolders"][0].is_object() &&
      params["workspaceFolders"][0].contains("uri"))
    uri = &params["workspaceFolders"][0]["uri"];
  else if (params.contains("rootUri"))
    uri = &params["rootUri"];
  if (uri == nullptr || !uri->is_string()) return "";
  std::optional<std::string> path = UriToPath(uri->get<std::string>());
  return path ? *path : "";
}

json Server::Initialize(const json& params) {
  if (initialized_) throw ProtocolError{INVALID_REQUEST, "the server is initialized already"};
  if (!params.is_object()) throw ProtocolError{INVALID_PARAMS, "initialize needs its parameters"};
  initialized_ = true;
  watchFiles_ = ClientOffers(params, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"});
  nestedSymbols_ = ClientOffers(params, {"textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport"});
  documents_.SetIncludeRoot(IncludeRootOf(params));
  return {{"capabilities", Capabilities()},
          {"serverInfo", {{"name", "mervo-lsp"}, {"version", ToolChainVersion()}}}};
}

// A client that can watch files for the server is asked to watch the MERVO files.
void Server::Initialized(const json&) {
  if (!watchFiles_) return;
  json watcher = {{"globPattern", "**/*.[Mm][Rr][Vv]"}};
  json registration = {{"id", "mervo-files"},
                       {"method", "workspace/didChangeWatchedFiles"},
                       {"registerOptions", {{"watchers", {watcher}}}}};
  Send({{"jsonrpc", "2.0"},
        {"id", "register-watchers"},
        {"method", "client/registerCapability"},
        {"params", {{"registrations", {registration}}}}});
}

json Server::Shutdown(const json&) {
  shutdown_ = true;
  return nullptr;
}

// ---- requests on documents

json Server::DocumentSymbol(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  const Program* program = ProgramOf(uri);
  if (program == nullptr) return json::array();
  return nestedSymbols_ ? DocumentSymbols(*program, uri) : FlatDocumentSymbols(*program, uri);
}

json Server::Hover(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextPosition at = RequirePosition(params, "position");
  const Program* program = ProgramOf(uri);
  return program != nullptr ? HoverAt(*program, uri, at) : json(nullptr);
}

json Server::Definition(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextPosition at = RequirePosition(params, "position");
  const Program* program = ProgramOf(uri);
  return program != nullptr ? DefinitionAt(*program, uri, at) : json(nullptr);
}

json Server::Completion(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextPosition at = RequirePosition(params, "position");
  return CompletionAt(ProgramOf(uri), uri, at);
}

json Server::Declaration(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextPosition at = RequirePosition(params, "position");
  const Program* program = ProgramOf(uri);
  return program != nullptr ? DeclarationAt(*program, uri, at) : json(nullptr);
}

// ---- navigation

json Server::References(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextPosition at = RequirePosition(params, "position");
  bool withDeclaration = false;
  if (params.contains("context")) {
    const json& context = RequireObject(params, "context");
    withDeclaration = context.value("includeDeclaration", false) == true;
  }
  const Program* program = ProgramOf(uri);
  return program != nullptr ? ReferencesAt(*program, uri, at, withDeclaration) : json::array();
}

json Server::DocumentHighlight(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextPosition at = RequirePosition(params, "position");
  const Program* program = ProgramOf(uri);
  return program != nullptr ? HighlightsAt(*program, uri, at) : json::array();
}

bool Server::Holds(const std::string& uri) { return documents_.Find(uri) != nullptr; }

json Server::PrepareRename(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextPosition at = RequirePosition(params, "position");
  const Program* program = ProgramOf(uri);
  if (program == nullptr) return nullptr;
  return PrepareRenameAt(*program, uri, at, [this](const std::string& file) { return Holds(file); });
}

json Server::Rename(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextPosition at = RequirePosition(params, "position");
  const std::string& newName = RequireString(params, "newName");
  const Program* program = ProgramOf(uri);
  if (program == nullptr) throw ProtocolError{INVALID_PARAMS, "the document is not open: " + uri};
  return RenameAt(*program, uri, at, newName, [this](const std::string& file) { return Holds(file); });
}

json Server::SignatureHelp(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextPosition at = RequirePosition(params, "position");
  const Program* program = ProgramOf(uri);
  return program != nullptr ? SignatureHelpAt(*program, uri, at) : json(nullptr);
}

json Server::WorkspaceSymbol(const json& params) {
  const std::string& query = RequireString(params, "query");
  std::vector<const Program*> programs;
  for (const auto& [main, program] : programs_) programs.push_back(&program);
  return WorkspaceSymbols(programs, query);
}

json Server::FoldingRange(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  const Program* program = ProgramOf(uri);
  return program != nullptr ? FoldingRanges(*program, uri) : json::array();
}

json Server::SelectionRange(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  std::vector<TextPosition> positions;
  for (const json& position : RequireArray(params, "positions")) {
    json holder = {{"position", position}};
    positions.push_back(RequirePosition(holder, "position"));
  }
  const Program* program = ProgramOf(uri);
  if (program == nullptr) return json::array();
  return SelectionRanges(*program, uri, positions);
}

json Server::DocumentLink(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  const Program* program = ProgramOf(uri);
  return program != nullptr ? DocumentLinks(*program, uri) : json::array();
}

json Server::SemanticTokensFull(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  const Program* program = ProgramOf(uri);
  return program != nullptr ? SemanticTokens(*program, uri, nullptr) : json{{"data", json::array()}};
}

json Server::SemanticTokensRange(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextRange range = RequireRange(params, "range");
  const Program* program = ProgramOf(uri);
  return program != nullptr ? SemanticTokens(*program, uri, &range) : json{{"data", json::array()}};
}

json Server::CodeAction(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  TextRange range = RequireRange(params, "range");
  json diagnostics = json::array();
  if (params.contains("context")) diagnostics = RequireObject(params, "context").value("diagnostics", json::array());
  const Program* program = ProgramOf(uri);
  return program != nullptr ? CodeActions(*program, uri, range, diagnostics) : json::array();
}

// ---- document notifications

void Server::DidOpen(const json& params) {
  const json& document = RequireObject(params, "textDocument");
  const std::string& uri = RequireString(document, "uri");
  RequireString(document, "languageId");
  int64_t version = RequireInteger(document, "version");
  documents_.ForgetDisk();  // opening a file is a moment to look at the disk again
  documents_.Open(uri, version, StoredText(RequireString(document, "text")));
  Refresh(uri, true);
}

// The changes are applied in order, in place; a change that cannot be applied takes
// back those before it, so that the document stays as it was.
void Server::DidChange(const json& params) {
  const json& identifier = RequireObject(params, "textDocument");
  const std::string& uri = RequireString(identifier, "uri");
  int64_t version = RequireInteger(identifier, "version");
  const json& changes = RequireArray(params, "contentChanges");
  Document* document = documents_.Find(uri);
  if (document == nullptr) throw ProtocolError{INVALID_PARAMS, "the document is not open: " + uri};
  std::vector<TakenBack> undo;
  try {
    for (const json& change : changes) ApplyChange(*document, change, changes.size() > 1 ? &undo : nullptr);
  } catch (...) {
    for (auto step = undo.rbegin(); step != undo.rend(); ++step)
      document->lines.ReplaceOffsets(document->text, step->start, step->start + step->length, step->removed);
    throw;
  }
  document->version = version;
  QueueCompile(uri);
}

// Include files on disk may have changed: every program is compiled again.
void Server::DidSave(const json& params) {
  RequireDocumentUri(params);
  documents_.ForgetDisk();
  std::vector<std::string> mains, touched;
  for (const auto& [main, program] : programs_) mains.push_back(main);
  Recompile(mains, touched);
  Settle(touched);
  Publish(touched, {});
}

// Files changed on disk by other hands: the programs that read them or missed them are
// compiled again.
void Server::DidChangeWatchedFiles(const json& params) {
  documents_.ForgetDisk();
  std::vector<std::string> mains, touched;
  for (const json& change : RequireArray(params, "changes"))
    for (const std::string& main : ProgramsReading(RequireString(change, "uri"))) AddOnce(mains, main);
  Recompile(mains, touched);
  Settle(touched);
  Publish(touched, {});
}

void Server::DidClose(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  documents_.Close(uri);
  documents_.ForgetDisk();  // the file is read from disk again, as it is now
  Refresh(uri, false);
}

// ---- programs and diagnostics

void Server::QueueCompile(const std::string& uri) { AddOnce(queued_, uri); }

void Server::CompileQueued() {
  std::vector<std::string> queued = std::move(queued_);
  queued_.clear();
  for (const std::string& uri : queued)
    if (documents_.Find(uri) != nullptr) Refresh(uri, true);
}

const Program* Server::ProgramOf(const std::string& uri) const {
  auto own = programs_.find(uri);
  if (own != programs_.end()) return &own->second;
  for (const auto& [main, program] : programs_)
    if (program.Reads(uri)) return &program;
  return nullptr;
}

// Compiles the main documents again (a closed one is dropped); touched gains the files
// they read now and before.
void Server::Recompile(const std::vector<std::string>& mains, std::vector<std::string>& touched) {
  for (const std::string& main : mains) {
    auto old = programs_.find(main);
    if (const Document* document = documents_.Find(main)) {
      Program program = CompileProgram(*document, documents_, analyzer_);
      AddFiles(program, touched);
      if (old != programs_.end()) AddFiles(old->second, touched);
      programs_.insert_or_assign(main, std::move(program));
    } else if (old != programs_.end()) {
      AddFiles(old->second, touched);
      programs_.erase(old);
    }
  }
}

// A main document that another program reads has become one of its include files
// (unless each reads the other); an open document that no program reads is a main
// document of its own, which may in turn read one that was alone too.
void Server::Settle(std::vector<std::string>& touched) {
  DemoteIncluded(touched);
  std::vector<std::string> alone;
  for (const auto& [uri, document] : documents_.All())
    if (ProgramOf(uri) == nullptr) alone.push_back(uri);
  Recompile(alone, touched);
  DemoteIncluded(touched);
}

void Server::DemoteIncluded(std::vector<std::string>& touched) {
  std::vector<std::string> included;
  for (const auto& [main, program] : programs_)
    for (const auto& [other, reader] : programs_)
      if (other != main && reader.Reads(main) && !program.Reads(other)) {
        included.push_back(main);
        break;
      }
  for (const std::string& main : included) {
    AddFiles(programs_.at(main), touched);
    programs_.erase(main);
  }
}

// The main documents whose programs read the file, or looked for it and did not find it.
std::vector<std::string> Server::ProgramsReading(const std::string& uri) const {
  std::optional<std::string> path = UriToPath(uri);
  std::vector<std::string> mains;
  for (const auto& [main, program] : programs_)
    if (program.Reads(uri) || (path && program.Misses(*path))) mains.push_back(main);
  return mains;
}

// After a change of the document: the programs that read it are compiled again, or the
// document itself when it is a main document.
void Server::Refresh(const std::string& uri, bool changed) {
  std::vector<std::string> mains = ProgramsReading(uri);
  if (documents_.Find(uri) != nullptr && ProgramOf(uri) == nullptr) mains.push_back(uri);
  std::vector<std::string> touched;
  Recompile(mains, touched);
  Settle(touched);
  std::vector<std::string> always;
  for (const std::string& main : mains)
    if (documents_.Find(main) != nullptr) AddOnce(always, main);
  if (changed) AddOnce(always, uri);
  Publish(touched, always);
}

// Publishes each URI that has diagnostics, had them, or must be answered in any case.
void Server::Publish(const std::vector<std::string>& uris, const std::vector<std::string>& always) {
  std::vector<std::string> order = always;
  for (const std::string& uri : uris) AddOnce(order, uri);
  for (const std::string& uri : order) {
    json diagnostics = DiagnosticsFor(uri);
    bool had = withDiagnostics_.count(uri) > 0;
    bool must = std::find(always.begin(), always.end(), uri) != always.end();
    if (diagnostics.empty() && !had && !must) continue;
    json params = {{"uri", uri}, {"diagnostics", diagnostics}};
    if (const Document* document = documents_.Find(uri)) params["version"] = document->version;
    Notify("textDocument/publishDiagnostics", std::move(params));
    if (diagnostics.empty()) withDiagnostics_.erase(uri);
    else withDiagnostics_.insert(uri);
  }
}

// The diagnostics of every program in that file, each one once (a second program that
// reads the file, or the compiler reporting the same error twice at one place, adds
// nothing). One the analysis placed in no file it read goes to the main document.
json Server::DiagnosticsFor(const std::string& uri) const {
  json diagnostics = json::array();
  std::set<std::string> seen;
  auto add = [&](json diagnostic) {
    if (seen.insert(diagnostic.dump()).second) diagnostics.push_back(std::move(diagnostic));
  };
  for (const auto& [main, program] : programs_) {
    std::vector<int> includers = Includers(program);
    for (const Diagnostic& found : program.result.diagnostics) {
      const SourceText* file = program.FileOf(found.where.file);
      if ((file != nullptr ? file->uri : main) == uri) add(DiagnosticJson(found));
      if (file == nullptr) continue;
      // Up the chain of include statements; a cycle cannot be, but is never followed far.
      uint32_t at = found.where.file;
      for (size_t step = 0; step < includers.size() && includers[at] >= 0; ++step) {
        const Inclusion& inclusion = program.result.inclusions[static_cast<size_t>(includers[at])];
        const SourceText* including = program.FileOf(inclusion.statement.file);
        if (including == nullptr) break;
        if (including->uri == uri) add(IncludedDiagnosticJson(found, file->uri, inclusion.statement.range));
        at = inclusion.statement.file;
      }
    }
  }
  return diagnostics;
}

// ---- running

int RunServer(std::istream& in, std::ostream& out, Analyzer& analyzer) {
  MessageReader reader(in);
  Server server(out, analyzer);
  std::string body, problem;
  while (out.good()) {
    // Changes wait while more input is ready: a burst of them is compiled once.
    if (!reader.MoreReady()) server.CompileQueued();
    Framing framing = reader.Next(body, problem);
    if (framing == Framing::END) {
      server.CompileQueued();
      break;
    }
    if (framing == Framing::BAD_HEADER) server.RejectHeader(problem);
    else if (!server.Receive(body)) break;
  }
  return server.ExitStatus();
}

}  // namespace lsp
