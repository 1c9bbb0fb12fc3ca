// The tools' shared command-line face: exit statuses, failure lines and option numbers.
#include "runtime/tool_command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The value of one digit in the radix, or -1.
int DigitValue(char c, unsigned radix) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  // Letters get 10 to 15 whatever the radix, so this test is what refuses them in decimal: "A"
  // gives 10, which is not below 10.
  return d >= 0 && static_cast<unsigned>(d) < radix ? d : -1;
}

// The result points into the caller's table, and the scans store it in found, so the table must
// outlive found.
const ToolOption* KnownOption(std::span<const ToolOption> known, std::string_view name) {
  for (const ToolOption& option : known)
    if (option.name == name) return &option;
  return nullptr;
}

bool Refused(std::FILE* err, std::string_view program, const std::string& why) {
  RefuseCommandLine(err, program, why);
  return false;
}

}  // namespace

bool ScanToolArguments(int argc, const char* const* argv, std::span<const ToolOption> known,
                       std::vector<ToolArgument>& found, std::FILE* err, std::string_view program) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // An empty argument is too short to be an option and is kept as a name.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      found.push_back({nullptr, arg});
    } else if (arg == "--") {
      optionsEnded = true;
    } else {
      // Without "=" equals is npos, and substr(0, npos) is then the whole argument.
      size_t equals = arg.find('=');
      const ToolOption* option = KnownOption(known, arg.substr(0, equals));
      // A value after "=" belongs only to an option that takes one.
      if (option == nullptr || (equals != std::string_view::npos && !option->takesValue))
        return Refused(err, program, "unknown option " + std::string(arg));
      std::string_view value;
      // "--steps=" gives an empty value and is accepted. Without "=" the next argument is the
      // value even when it begins with "-", and ++i keeps it from being scanned again.
      if (equals != std::string_view::npos) value = arg.substr(equals + 1);
      else if (option->takesValue && i + 1 < argc) value = argv[++i];
      else if (option->takesValue)
        return Refused(err, program, std::string(option->name) + " needs a value");
      // The text is a view into argv, not a copy. Entries found before a refusal stay in found.
      found.push_back({option, value});
    }
  }
  return true;
}

int ScanLeadingOptions(int argc, const char* const* argv, std::span<const ToolOption> known,
                       std::vector<ToolArgument>& found, std::FILE* err, std::string_view program) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") return i + 1;
    size_t equals = arg.find('=');
    const ToolOption* option = KnownOption(known, arg.substr(0, equals));
    // Unlike in ScanToolArguments, an unknown option is no error here: it starts the tail, and i
    // stays on it.
    if (option == nullptr || (equals != std::string_view::npos && !option->takesValue)) break;
    std::string_view value;
    if (equals != std::string_view::npos) value = arg.substr(equals + 1);
    else if (option->takesValue && i + 1 < argc) value = argv[++i];
    else if (option->takesValue) {
      RefuseCommandLine(err, program, std::string(option->name) + " needs a value");
      return -1;
    }
    found.push_back({option, value});
  }
  return i;
}

bool ChangeDirectories(const std::vector<ToolArgument>& found, std::FILE* err, std::string_view program) {
  for (const ToolArgument& arg : found) {
    // Names are compared, not addresses, because the option points into the caller's own table.
    if (arg.option == nullptr || arg.option->name != CHANGE_DIRECTORY_OPTION.name) continue;
    std::string dir(arg.text);
    // An empty name never reaches chdir, so errno is read below only after a chdir that failed.
    if (!dir.empty() && chdir(dir.c_str()) == 0) continue;
    const char* cause = dir.empty() ? "no directory given" : std::strerror(errno);
    // The changes made for earlier "-C" arguments stay in effect after a failure.
    std::fputs(FailureLine(program, dir, "cannot change to the directory", cause).c_str(), err);
    return false;
  }
  return true;
}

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
  // A string_view need not end in a NUL, so each is printed with its length as the precision.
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
    // A digit above max is refused first, since max - d below would wrap.
    if (d < 0 || static_cast<uint64_t>(d) > max) return false;
    // value * radix + d must stay at most max, checked before it could wrap.
    if (value > (max - static_cast<uint64_t>(d)) / radix) return false;
    // With max 255 in radix 10, "255" passes at its last digit because 25 is not above (255 - 5) /
    // 10 = 25; "256" fails because 25 is above (255 - 6) / 10 = 24. On failure value holds the
    // digits read so far.
    value = value * radix + static_cast<uint64_t>(d);
  }
  return true;
}
