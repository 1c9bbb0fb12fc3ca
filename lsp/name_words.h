// What a declared name is, in the words of the language guide: its kind ("integer
// variable", "real function", "built-in routine 8"), its level and its frame offset or
// value; and the editor's symbol and completion kinds for it.
#pragma once

#include <string>
#include <string_view>

#include "lsp/analysis.h"

namespace lsp {

std::string KindWords(const Declaration& name);
// "frame offset 5", "value 10", "code address $0003", or nothing.
std::string ValueWords(const Declaration& name);
// "level 0 (main program)", "level 2 (in Sum)".
std::string LevelWords(const Declaration& name, std::string_view procedure);
// The hover text: the name and its kind (with the parameters of a routine, as
// "(N: integer variable)"), then its level and its offset or value.
std::string DescribeName(const Declaration& name, std::string_view spelling,
                         std::string_view procedure, std::string_view parameters = "");

bool IsRoutine(const Declaration& name);
int SymbolKindOf(const Declaration& name);      // the protocol's SymbolKind
int CompletionKindOf(const Declaration& name);  // the protocol's CompletionItemKind

}  // namespace lsp
