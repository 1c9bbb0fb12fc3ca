// Finding one's way in a program from its analysis: the uses of a name (references,
// highlights, rename), the calls and their parameters (signature help), the names of
// all open programs, the shape of a document (folding, selection ranges, include
// links, semantic tokens) and the quick fix of a missing ";".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lsp/program.h"
#include "lsp/protocol.h"

namespace lsp {

// Whether the client holds a document of that URI (a rename edits only those).
using HeldDocument = std::function<bool(const std::string& uri)>;

json ReferencesAt(const Program& program, const std::string& uri, TextPosition at,
                  bool withDeclaration);
json HighlightsAt(const Program& program, const std::string& uri, TextPosition at);
// Both throw ProtocolError (REQUEST_FAILED) with the reason when the name cannot be
// renamed; null when no name stands there.
json PrepareRenameAt(const Program& program, const std::string& uri, TextPosition at,
                     const HeldDocument& held);
json RenameAt(const Program& program, const std::string& uri, TextPosition at,
              const std::string& newName, const HeldDocument& held);
json SignatureHelpAt(const Program& program, const std::string& uri, TextPosition at);
// The names of the programs whose spelling holds the query (ignoring case).
json WorkspaceSymbols(const std::vector<const Program*>& programs, const std::string& query);
json FoldingRanges(const Program& program, const std::string& uri);
json SelectionRanges(const Program& program, const std::string& uri,
                     const std::vector<TextPosition>& positions);
json DocumentLinks(const Program& program, const std::string& uri);
// The legend, and the tokens of the whole document or of a range of it.
json SemanticTokensLegend();
json SemanticTokens(const Program& program, const std::string& uri, const TextRange* within);
// Quick fixes for the diagnostics of the range: error 41 gets its ";". The context's
// diagnostics that a fix answers are named in it.
json CodeActions(const Program& program, const std::string& uri, TextRange range,
                 const json& contextDiagnostics);

// A routine's parameters: the names in its header (the text after its name up to ";"
// on that line, which the compiler passes over), each with the kind it is declared
// with in the routine's block, "" when it is declared there as nothing.
struct Parameter {
  std::string spelling;
  std::string kind;
};
std::vector<Parameter> ParametersOf(const Program& program, int declaration);
// "(N: integer variable, M: real variable)", or "" for a routine without parameters.
std::string ParameterWords(const std::vector<Parameter>& parameters);

}  // namespace lsp
