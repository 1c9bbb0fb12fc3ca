// Keeping the reader's elements with a copy of their data runs (a later record may
// overwrite the image), and writing them as comment lines.
#include "zrcdis/record_log.h"

namespace {

// Keeps what the reader reports while a ZRC text loads and later prints it as comment lines.
// RecordLogSink ties Take to a log, Take adds to it for each element, and WriteRecords walks the
// elements once the load is over. The data runs lie end to end in one vector without offsets of
// their own, so the writer finds each run by adding up the counts before it.
constexpr uint32_t BYTES_PER_LINE = 16;

void Take(void* context, const ZrcElement& element, const ZrcImage& image) {
  RecordLog& log = *static_cast<RecordLog*>(context);
  // Entry words are gathered even when keep is false, because the code map needs them without
  // --records too.
  if (element.mark == '#') log.entryWords.push_back(element.address);
  if (!log.keep) return;
  log.elements.push_back(element);
  for (uint32_t i = 0; i < element.dataCount; ++i) {
    uint32_t at = element.dataStart + i;
    // Offsets past the image are stored as 0 rather than skipped, so that each element owns
    // exactly dataCount bytes and later runs stay in step.
    log.data.push_back(at < ZRC_IMAGE_SIZE ? image.bytes[at] : 0);
  }
}

void WriteEffect(std::FILE* out, const ZrcElement& e) {
  switch (e.mark) {
    case ';': std::fprintf(out, ";%04X  record %04X", e.field, e.address); break;
    case '*': std::fprintf(out, "*%04X  word %04X at %04X", e.field, e.value, e.address); break;
    case '#': std::fprintf(out, "#%04X  entry word %04X at %04X", e.field, e.value, e.address); break;
    case '^':
      std::fprintf(out, "^%04X  fix-up %04X-%04X := %04X", e.field, e.field, e.field + 1u, e.value);
      break;
    case '%': std::fprintf(out, "%%      link at %04X", e.address); break;
    default: std::fprintf(out, "$      end at %04X", e.address); break;
  }
}

void WriteData(std::FILE* out, const ZrcElement& e, const uint8_t* bytes) {
  if (e.dataCount == 0) return;
  // A ';' record has just printed its address, so a colon is enough; after the other marks the
  // run's own start is written.
  std::fprintf(out, e.mark == ';' ? ":" : ", then %04X:", e.dataStart);
  for (uint32_t i = 0; i < e.dataCount; ++i) {
    if (i > 0 && i % BYTES_PER_LINE == 0) std::fprintf(out, "\n;%21s", "");
    std::fprintf(out, " %02X", bytes[i]);
  }
}

}  // namespace

// The sink holds a pointer to the log, which must outlive the reading.
ZrcRecordSink RecordLogSink(RecordLog& log) { return ZrcRecordSink{Take, &log}; }

void WriteRecords(std::FILE* out, const RecordLog& log) {
  std::fprintf(out, "; records as read: line:column, the mark, what it stored\n");
  size_t dataAt = 0;
  for (const ZrcElement& e : log.elements) {
    char place[24];
    // Two 32-bit numbers, the colon and the final zero take at most 10 + 1 + 10 + 1 = 22
    // characters.
    std::snprintf(place, sizeof place, "%u:%u", e.at.line, e.at.column);
    std::fprintf(out, ";  %-12s  ", place);
    WriteEffect(out, e);
    WriteData(out, e, log.data.data() + dataAt);
    std::fprintf(out, "\n");
    dataAt += e.dataCount;
  }
}
