// The host services through the runner's body, each bound on the command line: what
// they write, what they read, and their effect on the stack. The ZRC texts are written
// by hand; "*" words are code offsets that the reader relocates.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/program_run.h"
#include "tests/zrcrun/zrcrun_fixture.h"
#include "zrcrun/zrcrun_main.h"

namespace {

// Both options are given on every run. Number 10 drops a fixed two bytes, 11 is bound to a name
// that is no service, and 12 stays unbound for the case that calls it. Cases that leave 11 alone
// still end normally, so a wrong name counts only when it is called.
const std::vector<std::string> kBindings = {
    "--intr", "1=putdec,2=putc,3=newline,4=puts,5=putpacked,6=putreal,7=getdec,8=getc,9=puthex",
    "--intr", "10=discard:2,11=nosuchservice"};

// The cases name their fields, which C++ accepts only in the order declared here. A case that
// gives neither status nor err expects a normal end and an empty standard error.
struct ServiceCase {
  std::string name;
  std::string zrc;  // the records after ";0000", without the end mark
  std::string input;
  std::string out;
  int status = ZRCRUN_END;
  std::string err;
};

std::string CaseName(const testing::TestParamInfo<ServiceCase>& info) { return info.param.name; }

class Services : public testing::TestWithParam<ServiceCase> {};

TEST_P(Services, OutputInputAndErrors) {
  const ServiceCase& c = GetParam();
  ScratchDir dir;
  dir.Write("PROG.ZRC", "\r\n;0000" + c.zrc + "$");
  std::vector<std::string> args = kBindings;
  args.push_back("PROG");
  RunnerResult run = RunRunner(dir, args, c.input);
  EXPECT_EQ(Visible(run.out), Visible(c.out));
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
}

// Operands stand low byte first: 0B 42 01 pushes 0142h, of which putc writes 42h, 'B'. A "*" word
// has its high digits first, so 26*0005 at offset 0 goes to 5, past a two-byte text at 3. Packed
// text holds three codes a word, the first one lowest: 18 x 1600 + 37 x 40 + 17 = 30297 = 7659h,
// stored as 59 76. Code 39 ends it, so 'AA' (10, 10, 39) fits one word. For 2^40 the exponent byte
// is A8h = 168: 2^30 x 2^(168 - 158).
INSTANTIATE_TEST_SUITE_P(Output, Services, testing::Values(
    ServiceCase{.name = "Putc", .zrc = "24410C02", .out = "A"},
    ServiceCase{.name = "PutcLowByte", .zrc = "0B42010C02", .out = "B"},
    ServiceCase{.name = "PutdecMinimum", .zrc = "0B00800C01", .out = "-32768"},
    ServiceCase{.name = "PutdecNoPadding", .zrc = "410C01480C01", .out = "07"},
    ServiceCase{.name = "Puthex", .zrc = "0BAB0F0C09", .out = "0FAB"},
    ServiceCase{.name = "Newline", .zrc = "0C03", .out = "\n"},
    // JSR over the text 41 C2 leaves its address.
    ServiceCase{.name = "PutsUpToTheMarkedByte", .zrc = "26*000541C20C04", .out = "AB"},
    ServiceCase{.name = "PutsEmptyString", .zrc = "26*0004800C04", .out = ""},
    ServiceCase{.name = "PutsThroughAPointerNeverSet", .zrc = "410C04", .status = ZRCRUN_RUNTIME_ERROR,
                .err = "zrcrun: runtime error 8: ADDRESS OUT OF RANGE at 0001 (step 2)\n"},
    // 'Hi' is 17, 37, 18, 39: the words 30297 and 39.
    ServiceCase{.name = "PutpackedSetSwitch", .zrc = "26*000759762700" "0C05", .out = "Hi"},
    // 'AAAA' is 10, 38, 31, 39: a repeat of three more.
    ServiceCase{.name = "PutpackedRepeat", .zrc = "26*0007BAC72700" "0C05", .out = "AAAA"},
    ServiceCase{.name = "PutpackedOneWord", .zrc = "26*00055AF5" "0C05", .out = "AA"},
    // 'a!' is 37, 10, 38 in the first word (61237) and 7, 39 in the second (1567).
    ServiceCase{.name = "PutpackedEscape", .zrc = "26*000735EF1F06" "0C05", .out = "a!"},
    // 38 followed by 29 (the word 1198) is no code of a packed string.
    ServiceCase{.name = "PutpackedNotAPackedString", .zrc = "26*0005AE04" "0C05", .status = ZRCRUN_RUNTIME_ERROR,
                .err = "zrcrun: runtime error 13: SERVICE ERROR at 0005 (step 2)\n"},
    ServiceCase{.name = "PutrealOneAndAHalf", .zrc = "2C80600000000C06", .out = "1.5"},
    ServiceCase{.name = "PutrealOneTenth", .zrc = "2C7C666666660C06", .out = "0.1"},
    ServiceCase{.name = "PutrealTwoToTheForty", .zrc = "2CA8400000000C06", .out = "1.09951163E+12"},
    ServiceCase{.name = "PutrealMinusOne", .zrc = "2C7F800000000C06", .out = "-1"}), CaseName);

// Getdec skips blanks and line ends, takes a sign and digits and leaves the first character after
// them for getc; with no digits it gives 0 and leaves the "a" unread. 70000 - 65536 = 4464. At the
// end of input getc gives 1Ah and getdec 0.
INSTANTIATE_TEST_SUITE_P(Input, Services, testing::Values(
    ServiceCase{.name = "Getc", .zrc = "0C080C02", .input = "Q", .out = "Q"},
    ServiceCase{.name = "GetcAtTheEnd", .zrc = "0C080C02", .input = "", .out = "\x1A"},
    ServiceCase{.name = "GetdecLeavesTheNextCharacter", .zrc = "0C070C01" "0C080C02", .input = "  -123x",
                .out = "-123x"},
    ServiceCase{.name = "GetdecSkipsLineEnds", .zrc = "0C070C01", .input = "\r\n\t+42\n", .out = "42"},
    ServiceCase{.name = "GetdecWraps", .zrc = "0C070C01", .input = "70000", .out = "4464"},
    ServiceCase{.name = "GetdecWithoutDigits", .zrc = "0C070C01" "0C080C02", .input = "abc", .out = "0a"},
    ServiceCase{.name = "GetdecAtTheEnd", .zrc = "0C070C01", .input = "", .out = "0"}), CaseName);

// 42 and 43 push the words 1 and 2, so dropping two bytes leaves the 1. An error's place is the
// offset of the failing instruction, and its step counts that instruction too: after the one-byte
// 42, INTR 12 fails at 0001 in step 2.
INSTANTIATE_TEST_SUITE_P(Stack, Services, testing::Values(
    ServiceCase{.name = "DiscardTwoBytes", .zrc = "42430C0A0C01", .out = "1"},
    ServiceCase{.name = "DiscardBelowTheStack", .zrc = "0C0A", .status = ZRCRUN_RUNTIME_ERROR,
                .err = "zrcrun: runtime error 5: STACK UNDERFLOW at 0000 (step 1)\n"},
    ServiceCase{.name = "PutcWithoutItsArgument", .zrc = "0C02", .status = ZRCRUN_RUNTIME_ERROR,
                .err = "zrcrun: runtime error 5: STACK UNDERFLOW at 0000 (step 1)\n"},
    ServiceCase{.name = "UnknownServiceName", .zrc = "0C0B", .status = ZRCRUN_RUNTIME_ERROR,
                .err = "zrcrun: runtime error 13: SERVICE ERROR at 0000 (step 1)\n"},
    ServiceCase{.name = "UnboundIntrNamesItsNumber", .zrc = "420C0C", .status = ZRCRUN_RUNTIME_ERROR,
                .err = "zrcrun: runtime error 11: UNBOUND INTR 12 at 0001 (step 2)\n"},
    ServiceCase{.name = "UnboundCallxNamesItsAddress", .zrc = "29001A", .status = ZRCRUN_RUNTIME_ERROR,
                .err = "zrcrun: runtime error 12: UNBOUND CALLX 1A00 at 0000 (step 1)\n"}), CaseName);

// What the program wrote is out before it reads: the read sees the "A" already flushed.
struct WatchedInput {
  // Points at the size that open_memstream keeps, which is sure to be up to date only after a
  // flush or a close.
  size_t* outSize;
  size_t seenAtRead = 0;
  bool read = false;
};

ssize_t ReadWatched(void* cookie, char* buffer, size_t size) {
  auto& w = *static_cast<WatchedInput*>(cookie);
  // One character, then end of input, however often stdio asks again.
  if (w.read || size == 0) return 0;
  w.read = true;
  w.seenAtRead = *w.outSize;
  buffer[0] = 'x';
  return 1;
}

TEST(ServiceOutput, FlushedBeforeInputIsRead) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", "\r\n;000024410C020C080C02$");  // putc 'A'; getc; putc
  char* data = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  WatchedInput watched{&size};
  FILE* in = fopencookie(&watched, "r", cookie_io_functions_t{ReadWatched, nullptr, nullptr, nullptr});
  std::string path = dir.Path() + "/PROG";
  const char* argv[] = {"zrcrun", "--intr", "2=putc,8=getc", path.c_str()};
  EXPECT_EQ(ZrcrunMain(4, argv, {in, out, stderr}), ZRCRUN_END);
  std::fclose(in);
  // Closing brings data and size up to date; the buffer is then the test's to free.
  std::fclose(out);
  EXPECT_EQ(std::string(data, size), "Ax");
  EXPECT_EQ(watched.seenAtRead, 1u);
  std::free(data);
}

TEST(ServiceOutput, WriteFailureIsStatusFour) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", "\r\n;000024410C02$");
  // Writes to /dev/full fail for want of space. Stdio can hold the byte back until a flush, so the
  // failure may show only there and not at the putc.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::string path = dir.Path() + "/PROG";
  const char* argv[] = {"zrcrun", "--intr", "2=putc", path.c_str()};
  EXPECT_EQ(ZrcrunMain(4, argv, {stdin, full, stderr}), ZRCRUN_OUTPUT_FAILED);
  std::fclose(full);
}

}  // namespace
