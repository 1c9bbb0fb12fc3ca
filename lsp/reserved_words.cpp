// The reserved words, in the order of the guide.
#include "lsp/reserved_words.h"

namespace lsp {

namespace {

constexpr const char* RESERVED_WORDS[] = {
    "addr",  "begin", "case",   "char",    "code",  "define", "do",     "efunc",
    "else",  "end",   "eproc",  "exit",    "ext",   "false",  "ffunc",  "for",
    "fproc", "func",  "if",     "include", "int",   "link",   "loop",   "not",
    "of",    "other", "proc",   "quit",    "real",  "repeat", "return", "then",
    "true",  "until", "while",
};

}  // namespace

std::span<const char* const> ReservedWords() { return RESERVED_WORDS; }

}  // namespace lsp
