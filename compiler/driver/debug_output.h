// The debug information of a compilation (compiler --debug-info NAME): gathered through
// the observers of the source input, the statements, the emitter, the constants, the
// blocks and the symbol table, and written beside the ZRC file when it replaces its
// file. Without the request no observer is set and nothing changes.
#pragma once

#include <string>

// The host path of the file to write, or "" for none. A host option: it lasts over
// ResetCompiler and every later run until it is changed.
void RequestDebugInfo(const std::string& path);
// Whether the run's debug information is being gathered.
bool DebugInfoRequested();

// Sets the observers; called after the source is open (the main file is file 0).
void StartDebugInfo();
// Writes the information to a stand-in beside its file; an I/O error ends the run.
void WriteDebugInfoStandIn();
// The stand-in replaces its file (after the ZRC file has replaced its own), or is
// removed when placed is false.
void PlaceDebugInfo(bool placed);
