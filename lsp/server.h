// The language server: JSON-RPC requests and notifications over framed messages,
// the lifecycle, the open documents, and the diagnostics published after every change.
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/document_store.h"
#include "lsp/program.h"
#include "lsp/protocol.h"

namespace lsp {

// Serves the messages of `in` until exit or the end of input; the result is the exit
// status: 0 when shutdown came before, 1 otherwise.
int RunServer(std::istream& in, std::ostream& out, Analyzer& analyzer);

// The same on the process's standard input and output, read and written in blocks.
int RunServerOnStandardStreams(Analyzer& analyzer);

class Server {
 public:
  Server(std::ostream& out, Analyzer& analyzer) : out_(out), analyzer_(analyzer) {}

  // One message body, and the changes it made compiled; false once the server is to
  // stop (exit, or output lost).
  bool Handle(std::string_view body);
  // The same, with the compilation of changed documents left queued until the next
  // message that is no change, or CompileQueued.
  bool Receive(std::string_view body);
  void CompileQueued();
  // A header that could not be used: answered, and the server goes on.
  void RejectHeader(std::string_view problem);
  int ExitStatus() const { return shutdown_ ? 0 : 1; }

 private:
  std::ostream& out_;
  Analyzer& analyzer_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exit_ = false;
  bool watchFiles_ = false;     // the client watches files when asked
  bool nestedSymbols_ = false;  // the client takes the outline nested
  DocumentStore documents_;
  std::map<std::string, Program> programs_;  // by main document
  std::set<std::string> withDiagnostics_;    // URIs last published with diagnostics
  std::vector<std::string> queued_;          // changed documents not yet compiled

  void Send(const json& message);
  void Respond(const json& id, json result);
  void RespondError(const json& id, int code, const std::string& message);
  void Notify(const char* method, json params);
  void LogWarning(const std::string& text);

  void HandleFailSafe(const json& message);
  void HandleMessage(const json& message);
  void HandleRequest(const json& id, const std::string& method, const json& params);
  void HandleNotification(const std::string& method, const json& params);
  json Dispatch(const std::string& method, const json& params);

  json Initialize(const json& params);
  json Shutdown(const json& params);
  json DocumentSymbol(const json& params);
  json Hover(const json& params);
  json Definition(const json& params);
  json Completion(const json& params);
  json Declaration(const json& params);
  json References(const json& params);
  json DocumentHighlight(const json& params);
  json PrepareRename(const json& params);
  json Rename(const json& params);
  json SignatureHelp(const json& params);
  json WorkspaceSymbol(const json& params);
  json FoldingRange(const json& params);
  json SelectionRange(const json& params);
  json DocumentLink(const json& params);
  json SemanticTokensFull(const json& params);
  json SemanticTokensRange(const json& params);
  json CodeAction(const json& params);
  bool Holds(const std::string& uri);

  void DidOpen(const json& params);
  void DidChange(const json& params);
  void DidSave(const json& params);
  void DidClose(const json& params);
  void DidChangeWatchedFiles(const json& params);
  void Initialized(const json& params);

  // Documents and programs.
  void QueueCompile(const std::string& uri);
  const Program* ProgramOf(const std::string& uri) const;
  std::vector<std::string> ProgramsReading(const std::string& uri) const;
  void Recompile(const std::vector<std::string>& mains, std::vector<std::string>& touched);
  void Settle(std::vector<std::string>& touched);
  void DemoteIncluded(std::vector<std::string>& touched);
  void Refresh(const std::string& uri, bool always);
  void Publish(const std::vector<std::string>& uris, const std::vector<std::string>& always);
  json DiagnosticsFor(const std::string& uri) const;
};

}  // namespace lsp
