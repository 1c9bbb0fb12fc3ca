// Parsing the runner's options: bindings of routines to services, the layout, the step
// limit, and what to show at the end. Numbers are decimal, addresses hexadecimal.
#include "zrcrun/options.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string_view>

#include "runtime/files.h"
#include "runtime/tool_command_line.h"
#include "zrcrun/services.h"

namespace {

// Digits of the base only, at most maxDigits of them, and a value up to limit.
bool ParseNumber(std::string_view text, unsigned radix, size_t maxDigits, uint64_t limit, uint64_t& value) {
  // The digit cap counts leading zeros too: with a cap of 3, "007" passes the length test and
  // "0007" is refused, though both mean 7.
  return text.size() <= maxDigits && ParseOptionNumber(text, radix, limit, value);
}

// Five digits are let through because a limit of ADDRESS_SPACE is written 10000. Callers that take
// an address of at most four digits test the length themselves, or "0FFFF" would pass. On failure
// the value is left as it was.
bool ParseHex(std::string_view text, uint32_t limit, uint32_t& value) {
  uint64_t v = 0;
  if (!ParseNumber(text, 16, 5, limit, v)) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

bool BindIntr(std::string_view number, std::string_view service) {
  uint64_t n = 0;
  if (!ParseNumber(number, 10, 3, INTR_ROUTINES - 1, n)) return false;
  // An unknown service name still binds, as SERVICE_UNKNOWN, so a misspelling gives no error here
  // but a service error when the routine is called.
  Services.intr[n] = ServiceNamed(service);
  return true;
}

bool BindExt(std::string_view address, std::string_view service) {
  uint32_t w = 0;
  if (address.size() > 4 || !ParseHex(address, 0xFFFF, w)) return false;
  Services.ext[w] = ServiceNamed(service);
  return true;
}

// N=SERVICE[,N=SERVICE...]
bool BindList(std::string_view list, bool intr) {
  // Each item takes effect as it is read, so those ahead of a bad one stay bound, and a repeated
  // key keeps its last service. A trailing comma leaves an empty item, which has no '=' and is
  // refused.
  while (true) {
    size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    size_t equals = item.find('=');
    if (equals == std::string_view::npos || equals + 1 == item.size()) return false;
    std::string_view key = item.substr(0, equals), service = item.substr(equals + 1);
    if (!(intr ? BindIntr(key, service) : BindExt(key, service))) return false;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

// HHHH:LEN, the length in decimal; the bytes must end by FFFFh.
bool ParsePeek(std::string_view text, MemoryPeek& peek) {
  size_t colon = text.find(':');
  uint64_t length = 0;
  // The order of the tests matters: the address must be parsed before the sum uses it. The sum is
  // taken in 64 bits and may equal ADDRESS_SPACE: FFF0:16 ends exactly at 10000h and passes,
  // FFF0:17 does not.
  if (colon == std::string_view::npos || colon > 4 || !ParseHex(text.substr(0, colon), 0xFFFF, peek.address) ||
      !ParseNumber(text.substr(colon + 1), 10, 5, ADDRESS_SPACE, length) || length == 0 ||
      peek.address + length > ADDRESS_SPACE)
    return false;
  peek.length = static_cast<uint32_t>(length);
  return true;
}

// The result is false in every case, so that a caller can report and fail in one return statement.
bool Refuse(FILE* err, const std::string& why) {
  RefuseCommandLine(err, "zrcrun", why);
  return false;
}

// The flag says whether the option takes a value. A new option with a value also needs its own
// branch in ApplyOption, where whatever is not matched is read as --steps.
constexpr ToolOption RUN_OPTIONS[] = {
    {"--intr", true}, {"--ext", true},   {"--bindings", true},  {"--unbound", true}, {"--steps", true},
    {"--base", true}, {"--data", true},  {"--data-size", true}, {"--peek", true},    {"--trace", false},
    {"--dump", false}, CHANGE_DIRECTORY_OPTION,
};

// One option with its value; false when the value is not of its form.
bool ApplyOption(std::string_view option, std::string_view value, RunOptions& options, FILE* err) {
  uint64_t n = 0;
  if (option == "--intr") return BindList(value, true);
  if (option == "--ext") return BindList(value, false);
  if (option == "--bindings") return ReadBindingsFile(std::string(value), err);
  if (option == "--unbound") {
    // "nop" in lower case is the one value accepted; the flag doubles as the result.
    Services.unboundNop = value == "nop";
    return Services.unboundNop;
  }
  if (option == "--base") return value.size() <= 4 && ParseHex(value, 0xFFFF, options.layout.base);
  if (option == "--data") return value.size() <= 4 && ParseHex(value, 0xFFFF, options.layout.data);
  if (option == "--data-size") return ParseHex(value, ADDRESS_SPACE, options.layout.dataSize);
  if (option == "--peek") {
    MemoryPeek peek{};
    if (!ParsePeek(value, peek)) return false;
    options.peeks.push_back(peek);
    return true;
  }
  // --steps
  if (!ParseNumber(value, 10, 20, UINT64_MAX - 1, n)) return false;
  // UINT64_MAX itself is NO_STEP_LIMIT, which is why the largest count accepted is one less; 0 is
  // turned into it.
  options.stepLimit = n == 0 ? NO_STEP_LIMIT : n;
  return true;
}

// "intr N SERVICE", "ext HHHH SERVICE", or nothing but blanks and a comment.
bool BindLine(std::string_view text) {
  std::string line(text.substr(0, text.find('#')));
  std::istringstream words(line);
  std::string kind, key, service, extra;
  if (!(words >> kind)) return true;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A fourth word makes the line invalid, so "intr 5 putc x" is refused while "intr 5 putc # x"
  // binds.
  return (words >> key >> service) && !(words >> extra) &&
         ((kind == "intr" && BindIntr(key, service)) || (kind == "ext" && BindExt(key, service)));
}

}  // namespace

// The directory comes first: a bindings file, like the program, is named from it.
bool ParseCommandLine(int argc, const char* const* argv, RunOptions& options, FILE* err) {
  std::vector<ToolArgument> arguments;
  if (!ScanToolArguments(argc, argv, RUN_OPTIONS, arguments, err, "zrcrun")) return false;
  if (!ChangeDirectories(arguments, err, "zrcrun")) return false;
  // Options apply in the order given, so a later --intr, --ext or --bindings overrides an earlier
  // one for the same key.
  for (const ToolArgument& arg : arguments) {
    if (arg.option == nullptr) {
      if (!options.program.empty())
        return Refuse(err, "more than one program named: " + std::string(arg.text));
      options.program = arg.text;
      continue;
    }
    std::string_view option = arg.option->name;
    if (option == CHANGE_DIRECTORY_OPTION.name) continue;
    if (option == "--trace" || option == "--dump") {
      (option == "--trace" ? options.trace : options.dump) = true;
      continue;
    }
    if (!ApplyOption(option, arg.text, options, err)) {
      if (option == "--bindings") return false;  // the file's own message has been written
      return Refuse(err, "bad value for " + std::string(option) + ": " + std::string(arg.text));
    }
  }
  if (options.program.empty()) return Refuse(err, "no program named");
  return true;
}

bool ReadBindingsFile(const std::string& path, FILE* err) {
  std::string text, cause;
  if (!ReadRegularFile(path.c_str(), BINDINGS_FILE_LIMIT, text, cause)) {
    std::fputs(FailureLine("zrcrun", path, "cannot read the bindings file", cause).c_str(), err);
    return false;
  }
  std::string_view rest = text;
  for (int number = 1; !rest.empty(); ++number) {
    // Without a final newline find gives npos, and the minimum makes the rest of the text the last
    // line.
    size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    // Steps over the newline as well; the minimum keeps the prefix within the text when the last
    // line has none.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.size() > BINDINGS_LINE_LIMIT) {
      std::fprintf(err, "zrcrun: %s:%d: the line is longer than %zu bytes\n", path.c_str(), number,
                   BINDINGS_LINE_LIMIT);
      return false;
    }
    if (!BindLine(line)) {
      std::fprintf(err, "zrcrun: %s:%d: not a binding: expected \"intr N SERVICE\" or \"ext HHHH SERVICE\"\n",
                   path.c_str(), number);
      return false;
    }
  }
  return true;
}
