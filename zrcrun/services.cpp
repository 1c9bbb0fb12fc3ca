// The host services: output of characters, numbers, strings and reals, input of
// characters and numbers, and the services that only adjust the stack.
#include "zrcrun/services.h"

#include <algorithm>
#include <string>

#include "runtime/name_match.h"
#include "zrc/real_format.h"
#include "zrcrun/machine.h"

ServiceState Services;

namespace {

constexpr uint8_t END_OF_INPUT = 0x1A;
constexpr uint8_t END_MARK = 0x80;

struct NamedService {
  const char* name;
  ServiceKind kind;
};
constexpr NamedService SERVICE_NAMES[] = {
    {"nop", SERVICE_NOP},         {"putc", SERVICE_PUTC},       {"putdec", SERVICE_PUTDEC},
    {"puthex", SERVICE_PUTHEX},   {"puts", SERVICE_PUTS},       {"putpacked", SERVICE_PUTPACKED},
    {"putreal", SERVICE_PUTREAL}, {"newline", SERVICE_NEWLINE}, {"getc", SERVICE_GETC},
    {"getdec", SERVICE_GETDEC},
};
constexpr std::string_view DISCARD_PREFIX = "discard:";

// "discard:N" with N decimal, 0 to 65535.
ServiceBinding DiscardNamed(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return {SERVICE_UNKNOWN};
  uint32_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {SERVICE_UNKNOWN};
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n > 0xFFFF) return {SERVICE_UNKNOWN};
  return {SERVICE_DISCARD, static_cast<uint16_t>(n)};
}

void Put(uint8_t b) { std::putc(b, Services.out); }

void PutText(const char* text) { std::fputs(text, Services.out); }

int ReadInput() {
  std::fflush(Services.out);
  if (Services.beforeRead != nullptr) Services.beforeRead();
  return std::getc(Services.in);
}

// The bytes from a up to the first with bit 7 set, that one without it; a final 80h
// alone (the empty string) writes nothing. A text that never ends in the whole address
// space cannot be written.
uint8_t PutString(uint16_t a) {
  for (uint32_t i = 0; i < ADDRESS_SPACE; ++i) {
    uint8_t b = 0;
    if (uint8_t error = ReadMemoryByte((a + i) & 0xFFFF, b)) return error;
    if (b == END_MARK) return RUN_OK;
    Put(b & 0x7F);
    if (b & END_MARK) return RUN_OK;
  }
  return RUN_SERVICE_ERROR;
}

// Decoding state of a packed string: three codes of 0 to 39 in each word.
struct PackedReader {
  int set = 0;
  bool escape = false;
  int last = -1;  // the character written last, for repeats
  bool ended = false;
};

constexpr char SET1_PUNCTUATION_FIRST = 38;  // & ' ( ) * + , - . /
constexpr char ESCAPED[] = {7,  8,  9,  10, 11, 12, 13, '!', '"', '#', '$', '%', ':', ';', '<',
                            '=', '>', '?', '@', '[', '\\', ']', '^', '_', '`', '{', '|', '}', '~'};
constexpr int ESCAPED_COUNT = sizeof ESCAPED;  // codes 0 to 28 after an escape
constexpr int REPEAT_BASE = 28;                // 28 + k: k more of the last character

void PutChar(PackedReader& r, int c) {
  Put(static_cast<uint8_t>(c));
  r.last = c;
}

// One code; false when the bytes are no packed string.
bool DecodeCode(PackedReader& r, int code) {
  if (r.escape) {
    r.escape = false;
    if (code < ESCAPED_COUNT) {
      PutChar(r, ESCAPED[code]);
      return true;
    }
    if (code < REPEAT_BASE + 2 || code > REPEAT_BASE + 10 || r.last < 0) return false;
    for (int k = code - REPEAT_BASE; k > 0; --k) Put(static_cast<uint8_t>(r.last));
    return true;
  }
  if (code < 10) PutChar(r, r.set == 0 ? '0' + code : SET1_PUNCTUATION_FIRST + code);
  else if (code < 36) PutChar(r, (r.set == 0 ? 'A' : 'a') + code - 10);
  else if (code == 36) PutChar(r, ' ');
  else if (code == 37) r.set = 1 - r.set;
  else if (code == 38) r.escape = true;
  else if (code == 39) r.ended = true;
  else return false;
  return true;
}

uint8_t PutPacked(uint16_t a) {
  PackedReader r;
  for (uint32_t i = 0; i < ADDRESS_SPACE / 2; ++i) {
    uint32_t at = (a + 2 * i) & 0xFFFF;
    uint8_t low = 0, high = 0;
    if (!MachineMapped(at, 2)) return RUN_ADDRESS_OUT_OF_RANGE;
    ReadMemoryByte(at, low);
    ReadMemoryByte(at + 1, high);
    uint32_t word = uint32_t{high} << 8 | low;
    for (int k = 0; k < 3 && !r.ended; ++k, word /= 40)
      if (!DecodeCode(r, static_cast<int>(k < 2 ? word % 40 : word))) return RUN_SERVICE_ERROR;
    if (r.ended) return r.escape ? RUN_SERVICE_ERROR : RUN_OK;
  }
  return RUN_SERVICE_ERROR;
}

uint8_t PutReal() {
  uint8_t r[REAL_BYTES];
  if (uint8_t error = PopBytes(r, REAL_BYTES)) return error;
  std::fprintf(Services.out, "%.9G", DecodeReal(r));
  return RUN_OK;
}

// Blanks, tabs and line ends are passed over; then an optional sign and the digits.
// The first character after them stays unread.
uint16_t GetDecimal() {
  int c = ReadInput();
  while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = std::getc(Services.in);
  bool negative = c == '-';
  if (c == '-' || c == '+') c = std::getc(Services.in);
  uint16_t value = 0;
  for (; c >= '0' && c <= '9'; c = std::getc(Services.in))
    value = static_cast<uint16_t>(value * 10 + (c - '0'));
  if (c != EOF) std::ungetc(c, Services.in);
  return negative ? static_cast<uint16_t>(-value) : value;
}

uint8_t Output(ServiceKind kind) {
  uint16_t v = 0;
  if (uint8_t error = PopWord(v)) return error;
  char text[8];
  switch (kind) {
    case SERVICE_PUTC: Put(static_cast<uint8_t>(v & 0xFF)); return RUN_OK;
    case SERVICE_PUTDEC:
      std::snprintf(text, sizeof text, "%d", static_cast<int16_t>(v));
      PutText(text);
      return RUN_OK;
    case SERVICE_PUTHEX:
      std::snprintf(text, sizeof text, "%04X", v);
      PutText(text);
      return RUN_OK;
    case SERVICE_PUTS: return PutString(v);
    default: return PutPacked(v);
  }
}

}  // namespace

void ResetServices(FILE* in, FILE* out, void (*beforeRead)()) {
  for (ServiceBinding& b : Services.intr) b = {};
  std::fill(Services.ext + Services.extFirst, Services.ext + Services.extEnd, ServiceBinding{});
  Services.extFirst = Services.extEnd = 0;
  Services.unboundNop = false;
  Services.in = in;
  Services.out = out;
  Services.beforeRead = beforeRead;
}

void BindExternal(uint16_t address, ServiceBinding binding) {
  if (Services.extFirst == Services.extEnd) Services.extFirst = Services.extEnd = address;
  Services.extFirst = std::min<uint32_t>(Services.extFirst, address);
  Services.extEnd = std::max<uint32_t>(Services.extEnd, address + 1u);
  Services.ext[address] = binding;
}

ServiceBinding ServiceNamed(std::string_view name) {
  for (const NamedService& s : SERVICE_NAMES)
    if (SameIgnoringCase(name, s.name)) return {s.kind};
  if (name.size() >= DISCARD_PREFIX.size() &&
      SameIgnoringCase(name.substr(0, DISCARD_PREFIX.size()), DISCARD_PREFIX))
    return DiscardNamed(name.substr(DISCARD_PREFIX.size()));
  return {SERVICE_UNKNOWN};
}

uint8_t RunService(const ServiceBinding& service) {
  switch (service.kind) {
    case SERVICE_UNBOUND:
    case SERVICE_NOP: return RUN_OK;
    case SERVICE_PUTC:
    case SERVICE_PUTDEC:
    case SERVICE_PUTHEX:
    case SERVICE_PUTS:
    case SERVICE_PUTPACKED: return Output(service.kind);
    case SERVICE_PUTREAL: return PutReal();
    case SERVICE_NEWLINE: Put('\n'); return RUN_OK;
    case SERVICE_GETC: {
      int c = ReadInput();
      return PushWord(c == EOF ? END_OF_INPUT : static_cast<uint16_t>(c));
    }
    case SERVICE_GETDEC: return PushWord(GetDecimal());
    case SERVICE_DISCARD: return DropBytes(service.count);
    case SERVICE_UNKNOWN: break;
  }
  return RUN_SERVICE_ERROR;
}
