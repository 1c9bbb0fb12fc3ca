// Statements: the dispatch, compound statements, if, while, repeat, return, exit,
// assignments and procedure calls.
#pragma once

// statement: called with its first token current; returns with the token after it.
void CompileStatement();
