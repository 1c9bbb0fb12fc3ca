// The command-line face the tools share: the failure line, the refusal of a command
// line, and numbers in options with their range.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/tool_command_line.h"

namespace {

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
  std::rewind(err);
  char line[128] = "";
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "zrcdis: unknown option --list (zrcdis --help lists the options)\n");
  std::fclose(err);
}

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
