// Statements: the dispatch, compound statements, if, while, repeat, return, exit,
// assignments and procedure calls.
#pragma once

#include <cstdint>

// statement: called with its first token current; returns with the token after it.
void CompileStatement();

// For an embedding that follows the structure (the language server): told when a
// compound statement opens (its "begin" or "[" current) and when it closes (its "end"
// or "]" current, before the token after it is read); when the arms of a case open
// (its "of" current) and when they are over (the token after the other arm's
// statement current); and when the name just looked up is a variable that the
// statement stores to (an assignment's target, a for loop's control variable; its ":="
// not yet taken). nullptr unless set after the reset.
enum StatementStep : uint8_t {
  SS_COMPOUND_OPENS, SS_COMPOUND_CLOSES, SS_CASE_OPENS, SS_CASE_CLOSES, SS_NAME_ASSIGNED,
};
using StatementObserver = void (*)(StatementStep step);
void SetStatementObserver(StatementObserver observer);
// Tells the observer, if any (the statement parsers call it).
void NoteStatementStep(StatementStep step);

void ResetStatements();
