// The tools' shared command-line face: exit statuses, failure lines and option numbers.
#include "runtime/tool_command_line.h"

namespace {

// The value of one digit in the radix, or -1.
int DigitValue(char c, unsigned radix) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  return d >= 0 && static_cast<unsigned>(d) < radix ? d : -1;
}

}  // namespace

std::string FailureLine(std::string_view program, std::string_view file, std::string_view what,
                        std::string_view cause) {
  std::string line(program);
  if (!file.empty()) line.append(": ").append(file);
  line.append(": ").append(what);
  if (!cause.empty()) line.append(": ").append(cause);
  line += '\n';
  return line;
}

int RefuseCommandLine(std::FILE* err, std::string_view program, std::string_view why) {
  std::fprintf(err, "%.*s: %.*s (%.*s --help lists the options)\n", static_cast<int>(program.size()),
               program.data(), static_cast<int>(why.size()), why.data(),
               static_cast<int>(program.size()), program.data());
  return TOOL_FAILURE;
}

bool ParseOptionNumber(std::string_view text, unsigned radix, uint64_t max, uint64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    int d = DigitValue(c, radix);
    if (d < 0 || static_cast<uint64_t>(d) > max) return false;
    // value * radix + d must stay at most max, checked before it could wrap.
    if (value > (max - static_cast<uint64_t>(d)) / radix) return false;
    value = value * radix + static_cast<uint64_t>(d);
  }
  return true;
}
