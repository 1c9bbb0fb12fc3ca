// The reserved words offered by completion, as the language guide lists them.
// TODO: the scanner keeps its words only as token codes and exposes no
// table of their spellings; when it does, read the list from there and drop this one.
#pragma once

#include <span>

namespace lsp {

std::span<const char* const> ReservedWords();

}  // namespace lsp
