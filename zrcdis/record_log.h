// The records and fix-ups of a ZRC text as the reader met them, kept for the listing's
// "--records" part, and the entry stubs that "#" marks name.
#pragma once

#include <cstdio>
#include <vector>

#include "zrc/zrc_reader.h"

struct RecordLog {
  bool keep = false;                   // keep the elements (with --records)
  std::vector<ZrcElement> elements;
  std::vector<uint8_t> data;           // the data runs of all elements, in order
  std::vector<uint32_t> entryWords;    // addresses of the words that "#" stored
};

// The sink that fills the log.
ZrcRecordSink RecordLogSink(RecordLog& log);

// One line per element, each a comment: position, mark and field, what it did, and the
// bytes of the data run after it, sixteen to a line.
void WriteRecords(std::FILE* out, const RecordLog& log);
