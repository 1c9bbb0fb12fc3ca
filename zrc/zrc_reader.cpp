// The ZRC reader: marks and data runs read from a block source into the work image,
// with relocation as the words come and the image cut at the end address.
#include "zrc/zrc_reader.h"

#include <cstring>

namespace {

// The character after the last one of the text: no digit and no mark, like the end of
// file character that a file device yields; reading on after it is the fault.
constexpr int END_OF_TEXT = 0x100;
constexpr int NO_DIGIT = -1;
constexpr uint32_t ADDRESS_LIMIT = ZRC_IMAGE_SIZE;  // stores at or above it are dropped

struct Reader {
  ZrcSource& source;
  ZrcImage& image;
  uint16_t base;
  const ZrcRecordSink* sink;
  int ch = 0;                    // the character last read and not yet consumed
  ZrcTextPosition at{0, 1, 1};    // the position of ch
  ZrcTextPosition next{0, 1, 1};  // the position of the character after it
  bool ended = false;         // ch is END_OF_TEXT
  ZrcResult failure = ZRC_OK;
  uint32_t cur = 0;           // the current address
  uint32_t top = 0;           // just past the highest address stored; zero from there on
};

// Reads the next character into ch; false when there is none to read.
bool Advance(Reader& r) {
  if (r.ended) {
    r.failure = ZRC_NO_END_MARK;
    return false;
  }
  r.at = r.next;
  if (r.source.next == r.source.end) {
    ZrcFill fill = r.source.refill ? r.source.refill(r.source) : ZRC_SOURCE_END;
    if (fill == ZRC_SOURCE_FAILED) {
      r.failure = ZRC_READ_FAILED;
      return false;
    }
    if (fill == ZRC_SOURCE_END || r.source.next == r.source.end) {
      r.ended = true;
      r.ch = END_OF_TEXT;
      return true;
    }
  }
  r.ch = *r.source.next++;
  ++r.next.offset;
  if (r.ch == '\n') {
    ++r.next.line;
    r.next.column = 1;
  } else {
    ++r.next.column;
  }
  return true;
}

// Only upper-case digits count: a lower-case one ends a data run like any other mark.
int ReadDigit(Reader& r) {
  if (!Advance(r)) return NO_DIGIT;
  if (r.ch >= '0' && r.ch <= '9') return r.ch - '0';
  if (r.ch >= 'A' && r.ch <= 'F') return r.ch - 'A' + 10;
  return NO_DIGIT;
}

bool Illegal(Reader& r) {
  if (r.failure == ZRC_OK) r.failure = ZRC_ILLEGAL;
  return false;
}

// One byte of a data run: false with no failure when the run has ended.
bool ReadByte(Reader& r, uint8_t& b) {
  int high = ReadDigit(r);
  if (high == NO_DIGIT) return false;
  int low = ReadDigit(r);
  if (low == NO_DIGIT) return Illegal(r);
  b = static_cast<uint8_t>(high << 4 | low);
  return true;
}

// The four digits after a mark, most significant first.
bool ReadWord(Reader& r, uint16_t& w) {
  uint8_t high = 0;
  uint8_t low = 0;
  if (!ReadByte(r, high) || !ReadByte(r, low)) return Illegal(r);
  w = static_cast<uint16_t>(high << 8 | low);
  return true;
}

void Put(Reader& r, uint32_t address, uint8_t b, uint8_t relocated) {
  if (address >= ADDRESS_LIMIT) return;
  r.image.bytes[address] = b;
  r.image.relocated[address] = relocated;
  if (address >= r.top) r.top = address + 1;
}

// The current address counts on past FFFFh (nothing is stored there) and stops at the
// largest count rather than wrapping back into the image.
void Step(Reader& r) {
  if (r.cur != UINT32_MAX) ++r.cur;
}

// Stores bytes at the current address until the run ends; false on a failure.
bool ReadData(Reader& r, ZrcElement& element) {
  element.dataStart = r.cur;
  element.dataCount = 0;
  uint8_t b = 0;
  while (ReadByte(r, b)) {
    Put(r, r.cur, b, 0);
    Step(r);
    ++element.dataCount;
  }
  return r.failure == ZRC_OK;
}

// "*" and "#": the word is a code address; the image holds it relocated, low byte first.
void StoreRelocatedWord(Reader& r, ZrcElement& element) {
  element.value = static_cast<uint16_t>(element.field + r.base);
  Put(r, r.cur, static_cast<uint8_t>(element.value & 0xFF), 1);
  Step(r);
  Put(r, r.cur, static_cast<uint8_t>(element.value >> 8), 1);
  Step(r);
}

// "^": the field receives the relocated address at which the fix-up stands.
void PatchField(Reader& r, ZrcElement& element) {
  element.value = static_cast<uint16_t>(r.cur + r.base);
  Put(r, element.field, static_cast<uint8_t>(element.value & 0xFF), 1);
  Put(r, uint32_t{element.field} + 1, static_cast<uint8_t>(element.value >> 8), 1);
}

// One mark and the data run after it; false on a failure.
bool ReadElement(Reader& r) {
  ZrcElement element{static_cast<char>(r.ch), r.at, 0, r.cur, 0, 0, 0};
  if (element.mark != '%' && !ReadWord(r, element.field)) return false;
  switch (element.mark) {
    case ';': r.cur = element.field; element.address = r.cur; break;
    case '^': PatchField(r, element); break;
    case '*': case '#': StoreRelocatedWord(r, element); break;
    default: break;  // '%' takes no code
  }
  if (!ReadData(r, element)) return false;
  if (r.sink) r.sink->take(r.sink->context, element, r.image);
  return true;
}

// The extra zero byte at the end address; everything from it on is dropped.
ZrcResult CutAtEnd(Reader& r) {
  r.image.stop = r.at;
  if (r.sink) {
    ZrcElement element{'$', r.at, 0, r.cur, 0, r.cur, 0};
    r.sink->take(r.sink->context, element, r.image);
  }
  if (r.cur >= ADDRESS_LIMIT) {
    r.image.length = 0;
    return ZRC_TOO_LONG;
  }
  // The image was cleared when loading began: only stores at or past the end remain.
  if (r.top > r.cur) {
    std::memset(r.image.bytes + r.cur, 0, r.top - r.cur);
    std::memset(r.image.relocated + r.cur, 0, r.top - r.cur);
  }
  r.image.length = r.cur + 1;
  return ZRC_OK;
}

ZrcFill NoMoreText(ZrcSource&) { return ZRC_SOURCE_END; }

}  // namespace

ZrcSource ZrcTextSource(const uint8_t* text, uint32_t size) {
  return ZrcSource{text, text + size, NoMoreText, nullptr};
}

ZrcResult ReadZrc(ZrcSource& source, uint16_t base, ZrcImage& image, const ZrcRecordSink* sink) {
  std::memset(image.bytes, 0, sizeof image.bytes);
  std::memset(image.relocated, 0, sizeof image.relocated);
  image.length = 0;
  image.hostError = 0;
  Reader r{source, image, base, sink};
  bool going = Advance(r);
  while (going && r.ch != '$') {
    switch (r.ch) {
      case ';': case '^': case '*': case '#': case '%': going = ReadElement(r); break;
      default: going = Advance(r);
    }
  }
  if (!going) {
    image.stop = r.at;
    return r.failure;
  }
  return CutAtEnd(r);
}

const char* ZrcResultText(ZrcResult result) {
  switch (result) {
    case ZRC_OK: return "loaded";
    case ZRC_ILLEGAL: return "illegal ZRC file";
    case ZRC_NO_END_MARK:
      return "no end mark \"$\": the file ends before it, as a compilation with errors leaves it";
    case ZRC_READ_FAILED: return "read error";
    case ZRC_TOO_LONG: return "the program runs past address FFFF";
    case ZRC_CANNOT_OPEN: return "cannot open";
    case ZRC_NOT_A_FILE: return "not a regular file";
    case ZRC_BAD_NAME: return "a name the file layer cannot hold";
  }
  return "?";
}
