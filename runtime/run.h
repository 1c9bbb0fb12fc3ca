// The one start of every run: the runtime's states set afresh, the body called, and
// what a run leaves behind settled. The top of the runtime: it calls every module below.
#pragma once

// Runs a program body as one process run: every runtime state is set afresh, the
// arguments become the command tail, and the result is the exit status.
int RunProgram(void (*body)(), int argc, const char* const* argv);
