// The command-line face the tools share: the failure line, the refusal of a command
// line, and numbers in options with their range.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/tool_command_line.h"

namespace {

// The parts are joined by ": ", and an empty file name or reason drops out together with its
// separator.
TEST(FailureLines, NameTheProgramTheFileWhatFailedAndWhy) {
  EXPECT_EQ(FailureLine("zrcrun", "P.BIND", "cannot open", "No such file or directory"),
            "zrcrun: P.BIND: cannot open: No such file or directory\n");
  EXPECT_EQ(FailureLine("compiler", "", "no file name given", ""), "compiler: no file name given\n");
  EXPECT_EQ(FailureLine("sxload", "OUT.$$$", "cannot create", ""), "sxload: OUT.$$$: cannot create\n");
}

TEST(CommandLineRefusals, EndInTheHintAndFail) {
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(RefuseCommandLine(err, "zrcdis", "unknown option --list"), TOOL_FAILURE);
  // A stream open for both writing and reading must be repositioned between the two, so the rewind
  // has to come before `fgets`.
  std::rewind(err);
  char line[128] = "";
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "zrcdis: unknown option --list (zrcdis --help lists the options)\n");
  std::fclose(err);
}

// The text a stream took, from its start.
std::string Written(std::FILE* stream) {
  // Needed for more than the position: C allows reading after writing on the same stream only
  // after a flush or a reposition.
  std::rewind(stream);
  std::string text;
  // `c` is an int so that a byte 0xFF is not taken for `EOF`.
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The flag says whether the option takes a value: `--steps` does, `--trace` does not.
constexpr ToolOption kOptions[] = {{"--steps", true}, {"--trace", false}};

// An empty `refusal` means that the scan must succeed; otherwise `found` is not looked at.
struct ScanCase {
  const char* name;
  std::vector<const char*> args;  // after the program's name
  std::string found;              // each argument as "option=value" or "name", then ";"
  std::string refusal;            // standard error, when the scan refuses
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ArgumentScans : public testing::TestWithParam<ScanCase> {};
TEST_P(ArgumentScans, FindOptionsAndNamesInOrder) {
  const ScanCase& c = GetParam();
  // The program's name takes the first place and is not reported as an argument. No null pointer
  // closes the array, so the scan has to stop by the count, also when it looks for the value of a
  // last `--steps`.
  std::vector<const char*> argv = {"tool"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::vector<ToolArgument> found;
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  bool scanned = ScanToolArguments(static_cast<int>(argv.size()), argv.data(), kOptions, found, err, "tool");
  EXPECT_EQ(scanned, c.refusal.empty());
  EXPECT_EQ(Written(err), c.refusal);
  std::fclose(err);
  if (!scanned) return;
  std::string seen;
  // A null `option` marks a plain name. An option without a value comes out like one with an empty
  // value, so `--trace` gives "--trace=;".
  for (const ToolArgument& arg : found)
    seen += (arg.option == nullptr ? std::string(arg.text)
                                   : std::string(arg.option->name) + "=" + std::string(arg.text)) + ";";
  EXPECT_EQ(seen, c.found);
}
const std::string kHint = " (tool --help lists the options)\n";
// An option that needs a value takes the next argument whatever it looks like, so `--steps
// --trace` gives the value "--trace". The "--" itself is not reported, and what follows it is a
// name even with dashes in front. The names of the rows become parts of test names, so they must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ToolCommandLine, ArgumentScans,
    testing::Values(
        ScanCase{"names_and_options_in_order", {"A", "--trace", "--steps", "9", "B"},
                 "A;--trace=;--steps=9;B;", ""},
        ScanCase{"value_after_equals", {"--steps=12", "A"}, "--steps=12;A;", ""},
        ScanCase{"empty_value_after_equals", {"--steps="}, "--steps=;", ""},
        ScanCase{"next_argument_is_the_value", {"--steps", "--trace"}, "--steps=--trace;", ""},
        ScanCase{"double_dash_ends_the_options", {"--", "--trace", "-"}, "--trace;-;", ""},
        ScanCase{"a_lone_dash_is_a_name", {"-"}, "-;", ""},
        ScanCase{"unknown_option", {"A", "--fast"}, "", "tool: unknown option --fast" + kHint},
        ScanCase{"single_dash_option", {"-x"}, "", "tool: unknown option -x" + kHint},
        ScanCase{"value_for_an_option_without_one", {"--trace=1"}, "",
                 "tool: unknown option --trace=1" + kHint},
        ScanCase{"missing_value", {"A", "--steps"}, "", "tool: --steps needs a value" + kHint}),
    [](const auto& row) { return std::string(row.param.name); });

// `value` is compared only in accepted rows; the 0 in a refused row is a filler.
struct NumberCase {
  const char* text;
  unsigned radix;
  uint64_t max;
  bool accepted;
  uint64_t value;
};

class OptionNumbers : public testing::TestWithParam<NumberCase> {};
TEST_P(OptionNumbers, AreReadWithTheirRange) {
  const NumberCase& c = GetParam();
  uint64_t value = 0;
  EXPECT_EQ(ParseOptionNumber(c.text, c.radix, c.max, value), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(value, c.value);
  }
}
constexpr uint64_t MAX64 = UINT64_MAX;
// The whole text must be digits of the radix, so an empty text, a sign or a trailing blank is
// refused, and letters count in either case only in radix 16. `max` itself is still accepted: 127
// passes with a limit of 127, 128 does not. Unchecked 64-bit arithmetic would turn 2^64 + 1 into 1
// and the hexadecimal 1 with sixteen zeros into 0. Length alone is no overflow, as the last row
// shows with its leading zeros.
INSTANTIATE_TEST_SUITE_P(
    ToolCommandLine, OptionNumbers,
    testing::Values(NumberCase{"0", 10, 5, true, 0}, NumberCase{"127", 10, 127, true, 127},
                    NumberCase{"128", 10, 127, false, 0}, NumberCase{"7", 10, 5, false, 0},
                    NumberCase{"", 10, 5, false, 0}, NumberCase{"-1", 10, 5, false, 0},
                    NumberCase{"+1", 10, 5, false, 0}, NumberCase{"1 ", 10, 5, false, 0},
                    NumberCase{"ff", 10, 500, false, 0}, NumberCase{"fFfF", 16, 0xFFFF, true, 0xFFFF},
                    NumberCase{"10000", 16, 0xFFFF, false, 0}, NumberCase{"g", 16, 0xFFFF, false, 0},
                    NumberCase{"18446744073709551614", 10, MAX64 - 1, true, MAX64 - 1},
                    NumberCase{"18446744073709551615", 10, MAX64 - 1, false, 0},
                    NumberCase{"18446744073709551615", 10, MAX64, true, MAX64},
                    // 2^64 + 1 and 2^64 * 10: never wrapped round to a small value.
                    NumberCase{"18446744073709551617", 10, MAX64, false, 0},
                    NumberCase{"184467440737095516160", 10, MAX64, false, 0},
                    NumberCase{"10000000000000000", 16, MAX64, false, 0},
                    NumberCase{"00000000000000000000000001", 10, 1, true, 1}));

}  // namespace
