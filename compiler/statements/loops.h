// loop with quit, case with and without a selector, and for: the statements that keep
// something (open quit jumps, a selector, a limit) while their inner statements run.
#pragma once

// Each is called with its keyword as the current token.
void CompileLoop();
void CompileQuit();
void CompileCase();
void CompileFor();
