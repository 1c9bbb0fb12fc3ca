// The compiler's command line: the option letter, the source and ZRC file names.
#pragma once

#include <cstdint>

extern int16_t OutputHandle;  // the ZRC file

// Opens the source (SourceHandle) and creates the ZRC file, binds both to DEV_FILE
// and acts on the option; a failure is the runtime's I/O error.
void ParseCommandLine();

void ResetCommandLine();

// compiler --deps FILE: at the end of each compilation that follows, FILE receives a
// make rule, "ZRC: SOURCE INCLUDE...", naming the files by their names on disk.
// nullptr for none. The name is checked with the others before anything is created.
// The names in the rule are seen from startedFrom, the directory that -C entered as
// named from where the compiler was started ("src" for -C src; nullptr for none): a
// relative name is written after it.
void SetDependencyFile(const char* name, const char* startedFrom);
// Writes the rule, when a file was set; a failure is the runtime's I/O error.
void WriteDependencies();
