// The loaded image as SX assembly source, code packed into 12-bit data words from PROGLO
// upward, and the finished file put in place of the previous output, kept as backup.
#pragma once

// Writes the whole text to DEV_FILE: origin, PROGLO, the data words, the closing lines.
void WriteAssembly();

// Closes both files, then the old output becomes the backup and the temporary file the
// output; failures of the delete and the renames are ignored.
void PutOutputInPlace();
