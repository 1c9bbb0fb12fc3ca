// The listing of a loaded image: one line per instruction, lines of inline text, tables
// and data, a label line before every labelled offset, and every byte exactly once.
#pragma once

#include <cstdio>

#include "zrc/zrc_reader.h"
#include "zrcdis/code_map.h"

// Writes the head line and the listing; false when the output could not be written.
bool WriteListing(std::FILE* out, const char* fileName, const ZrcImage& image, const CodeMap& map);
