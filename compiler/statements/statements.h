// Statements: the dispatch, compound statements, if, while, repeat, return, exit,
// assignments and procedure calls.
#pragma once

#include <cstdint>

// statement: called with its first token current; returns with the token after it.
void CompileStatement();

// For an embedding that follows the structure (the language server): told when a
// compound statement opens (its "begin" or "[" current) and when it closes (its "end"
// or "]" current, before the token after it is read). nullptr unless set after the reset.
enum CompoundStep : uint8_t { CS_OPENS, CS_CLOSES };
using CompoundObserver = void (*)(CompoundStep step);
void SetCompoundObserver(CompoundObserver observer);

void ResetStatements();
