// The body of the loader: names, base address, loading, assembly output, and the
// finished file put in place of the previous output, kept as backup.
#pragma once

#include <cstdint>

void SxloadMain();

// sxload --base HEX: the runs that follow answer the base-address question with the
// text, as if it were typed (the console shows it after the prompt as a typed answer);
// nullptr or "" for none.
void SetBaseAnswer(const char* answer);

// NUL-terminated file names of 80 bytes each: the ZRC input, the assembly output, the
// temporary output written first, and the backup of the previous output.
extern char* InName;
extern char* OutName;
extern char* TempName;
extern char* BackName;

extern int16_t InHandle;   // the ZRC file; NO_HANDLE while not open
extern int16_t OutHandle;  // the temporary output file; NO_HANDLE while not open
