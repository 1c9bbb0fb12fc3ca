// The compiler's command line: the option letter, the source and ZRC file names.
#pragma once

#include <cstdint>

extern int16_t OutputHandle;  // the ZRC file

// Opens the source (SourceHandle) and creates the ZRC file, binds both to DEV_FILE
// and acts on the option; a failure is the runtime's I/O error.
void ParseCommandLine();

void ResetCommandLine();
