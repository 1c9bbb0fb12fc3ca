// The listing of a loaded image: one line per instruction, lines of inline text, tables
// and data, a label line before every labelled offset, and every byte exactly once.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "zrc/zrc_reader.h"
#include "zrcdis/code_map.h"

// Lines written before the instruction at an offset (the source it was compiled from),
// each ending with a line feed.
using ListingNotes = std::map<uint32_t, std::string>;

// Writes the head line and the listing; false when the output could not be written.
bool WriteListing(std::FILE* out, const char* fileName, const ZrcImage& image, const CodeMap& map,
                  const ListingNotes* notes = nullptr);
