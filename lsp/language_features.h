// The answers drawn from a program's analysis: the outline of a document, hover,
// definition and completion at a position. Each takes the program that read the
// document and the document's URI; positions are the stored text's.
#pragma once

#include <string>

#include "lsp/program.h"
#include "lsp/protocol.h"

namespace lsp {

json DocumentSymbols(const Program& program, const std::string& uri);
json HoverAt(const Program& program, const std::string& uri, TextPosition at);
json DefinitionAt(const Program& program, const std::string& uri, TextPosition at);
// program may be nullptr: the reserved words alone.
json CompletionAt(const Program* program, const std::string& uri, TextPosition at);

}  // namespace lsp
