// Statements: the dispatch, compound statements, if, while, repeat, return, exit,
// assignments and procedure calls.
#pragma once

// statement: called with its first token current; returns with the token after it.
void CompileStatement();

// For an embedding that maps code to source (the debug information): told at the start
// of every statement that is not empty, with its first token current (the scanner's
// place) and LocationCounter where its code will begin. nullptr unless set after the
// reset.
using StatementObserver = void (*)();
void SetStatementObserver(StatementObserver observer);

void ResetStatements();
