// The server's messages: checking each one, answering requests, and keeping the
// documents and their programs up to date with the diagnostics they give.
#include "lsp/server.h"

#include <algorithm>
#include <exception>

#include "framing/message_stream.h"
#include "lsp/language_features.h"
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
  auto params = message.find("params");
  if (params != message.end() && !params->is_object() && !params->is_array())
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
          {"completionProvider", {{"resolveProvider", false}}}};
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

void AddOnce(std::vector<std::string>& list, const std::string& uri) {
  if (std::find(list.begin(), list.end(), uri) == list.end()) list.push_back(uri);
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

json Server::Initialize(const json& params) {
  if (initialized_) throw ProtocolError{INVALID_REQUEST, "the server is initialized already"};
  if (!params.is_object()) throw ProtocolError{INVALID_PARAMS, "initialize needs its parameters"};
  initialized_ = true;
  return {{"capabilities", Capabilities()},
          {"serverInfo", {{"name", "mervo-lsp"}, {"version", ToolChainVersion()}}}};
}

json Server::Shutdown(const json&) {
  shutdown_ = true;
  return nullptr;
}

// ---- requests on documents

json Server::DocumentSymbol(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  const Program* program = ProgramOf(uri);
  return program != nullptr ? DocumentSymbols(*program, uri) : json::array();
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

// ---- document notifications

void Server::DidOpen(const json& params) {
  const json& document = RequireObject(params, "textDocument");
  const std::string& uri = RequireString(document, "uri");
  RequireString(document, "languageId");
  int64_t version = RequireInteger(document, "version");
  documents_.Open(uri, version, StoredText(RequireString(document, "text")));
  Refresh(uri, true);
}

// The changes are applied in order to a copy; a change that cannot be applied leaves
// the document as it was.
void Server::DidChange(const json& params) {
  const json& identifier = RequireObject(params, "textDocument");
  const std::string& uri = RequireString(identifier, "uri");
  int64_t version = RequireInteger(identifier, "version");
  const json& changes = RequireArray(params, "contentChanges");
  Document* document = documents_.Find(uri);
  if (document == nullptr) throw ProtocolError{INVALID_PARAMS, "the document is not open: " + uri};
  std::string text = document->text;
  for (const json& change : changes) {
    std::string replacement = StoredText(RequireString(change, "text"));
    if (!change.contains("range")) text = std::move(replacement);
    else if (!ReplaceRange(text, RequireRange(change, "range"), replacement))
      throw ProtocolError{INVALID_PARAMS, "a change's range ends before it starts"};
  }
  document->text = std::move(text);
  document->version = version;
  Refresh(uri, true);
}

// Include files on disk may have changed: every program is compiled again.
void Server::DidSave(const json& params) {
  RequireDocumentUri(params);
  std::vector<std::string> mains, touched;
  for (const auto& [main, program] : programs_) mains.push_back(main);
  Recompile(mains, touched);
  Settle(touched);
  Publish(touched, {});
}

void Server::DidClose(const json& params) {
  const std::string& uri = RequireDocumentUri(params);
  documents_.Close(uri);
  Refresh(uri, false);
}

// ---- programs and diagnostics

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

// After a change of the document: the programs that read it are compiled again, or the
// document itself when it is a main document.
void Server::Refresh(const std::string& uri, bool changed) {
  std::vector<std::string> mains;
  for (const auto& [main, program] : programs_)
    if (program.Reads(uri)) mains.push_back(main);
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

// The diagnostics of every program in that file; those of a second program that reads
// the file too are added when the first had not given them. One the analysis placed in
// no file it read goes to the main document.
json Server::DiagnosticsFor(const std::string& uri) const {
  json diagnostics = json::array();
  for (const auto& [main, program] : programs_) {
    size_t before = diagnostics.size();
    for (const Diagnostic& found : program.result.diagnostics) {
      const SourceText* file = program.FileOf(found.where.file);
      if ((file != nullptr ? file->uri : main) != uri) continue;
      json diagnostic = DiagnosticJson(found);
      auto earlier = diagnostics.begin() + static_cast<std::ptrdiff_t>(before);
      if (std::find(diagnostics.begin(), earlier, diagnostic) == earlier)
        diagnostics.push_back(std::move(diagnostic));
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
    Framing framing = reader.Next(body, problem);
    if (framing == Framing::END) break;
    if (framing == Framing::BAD_HEADER) server.RejectHeader(problem);
    else if (!server.Handle(body)) break;
  }
  return server.ExitStatus();
}

}  // namespace lsp
