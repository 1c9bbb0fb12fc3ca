// The loaded image as SX assembly source, code packed into 12-bit data words from PROGLO
// upward.
#pragma once

// Writes the whole text to DEV_FILE: origin, PROGLO, the data words, the closing lines.
void WriteAssembly();
