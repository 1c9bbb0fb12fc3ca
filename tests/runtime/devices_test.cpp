// The console on scripted input, the ring buffer, the null and unused devices, and the
// number formats written and read through the devices.
#include <gtest/gtest.h>

#include "tests/support/program_run.h"

#include "runtime/devices.h"
#include "runtime/errors.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/transcripts.h"

namespace {

struct ConsoleCase {
  const char* what;
  std::string input;
  std::string chars;   // what DevReadChar returns, up to the second 0x1A
  std::string screen;  // the console transcript
};
// GoogleTest finds PrintTo through the argument's namespace and shows its text for a failing row.
// The label is easier to tell apart than the input, which may be empty or all control characters.
void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.what; }


class LinesAreHandedOutOneCharacterAtATimeAndEchoed : public testing::TestWithParam<ConsoleCase> {};
TEST_P(LinesAreHandedOutOneCharacterAtATimeAndEchoed, Holds) {
  const ConsoleCase& c = GetParam();
  ScratchDir dir;
  std::string chars;
  // Reading on to a second 0x1A shows that the end of input can be read again and does not block
  // or end the run.
  ProgramRun run = RunPiece(dir, [&] { ReadUntilEnd(DEV_CONSOLE, chars, 2); }, c.input);
  EXPECT_EQ(Visible(chars), Visible(c.chars));
  EXPECT_EQ(Visible(run.console), Visible(c.screen));
  EXPECT_EQ(run.status, 0);
}
// Each 0x1A read also puts CR LF on the screen, so a transcript has two more line ends than there
// are lines. "Q" without its end still gives a CR to the reader and one line end on the screen,
// then two more for the two reads at the end.
std::vector<ConsoleCase> LinesAreHandedOutOneCharacterAtATimeAndEchoedRows() {
  const std::string x127(127, 'x');
  return {
      {"LF and CR LF ends", "AB\r\nCD\n", "AB\rCD\r\x1A\x1A", "AB\r\nCD\r\n\r\n\r\n"},
      {"empty lines", "\n\r\n", "\r\r\x1A\x1A", "\r\n\r\n\r\n\r\n"},
      {"last line without its end", "Q", "Q\r\x1A\x1A", "Q\r\n\r\n\r\n"},
      {"no input at all", "", "\x1A\x1A", "\r\n\r\n"},
      {"127 characters are kept", x127 + "\n", x127 + "\r\x1A\x1A", x127 + "\r\n\r\n\r\n"},
      {"the rest of a longer line is dropped", x127 + "yyy\nZ\n", x127 + "\rZ\r\x1A\x1A",
       x127 + "\r\nZ\r\n\r\n\r\n"},
      {"a lone CR ends a line", "A\rB\n", "A\rB\r\x1A\x1A", "A\r\nB\r\n\r\n\r\n"},
  };
}
INSTANTIATE_TEST_SUITE_P(Console, LinesAreHandedOutOneCharacterAtATimeAndEchoed,
                         testing::ValuesIn(LinesAreHandedOutOneCharacterAtATimeAndEchoedRows()));

// The first read takes in and echoes the whole line, its end included, before it returns the Y.
// The exclamation mark therefore lands after CR LF although the program has read only one
// character.
TEST(Console, OutputBeforeAReadComesBeforeTheEcho) {
  ScratchDir dir;
  ProgramRun run = RunPiece(dir, [] {
    DevWriteText(DEV_CONSOLE, "? ");
    DevReadChar(DEV_CONSOLE);
    DevWriteText(DEV_CONSOLE, "!");
  }, "Y\n");
  EXPECT_EQ(Visible(run.console), Visible("? Y\r\n!"));
}

// By the time A is returned, ABC is already on the screen, so dropping BC changes what is read but
// not the transcript. DEF is still waiting as input and gives the D.
TEST(Console, OpenForInputDropsTheRestOfTheLineButKeepsWaitingLines) {
  ScratchDir dir;
  std::string chars;
  ProgramRun run = RunPiece(dir, [&] {
    chars += static_cast<char>(DevReadChar(DEV_CONSOLE));
    DevOpenInput(DEV_CONSOLE);
    chars += static_cast<char>(DevReadChar(DEV_CONSOLE));
  }, "ABC\nDEF\n");
  EXPECT_EQ(chars, "AD");
  EXPECT_EQ(Visible(run.console), Visible("ABC\r\nDEF\r\n"));
}

// A whole line at once: the rest of the line being read, else the next line; at most
// 127 characters are given, and whether there were more; at the end of input, nothing.
TEST(Console, ReadLineGivesOneLineAndTellsWhetherItWasCut) {
  struct Row {
    std::string name, input, first, second;
    bool firstCut;
  };
  // In the last row the first call takes 4096 of the 4100 zero bytes, gives 127 of them and drops
  // 3969, which leaves 4 for the second call. The strings are built with a count because a plain
  // literal would stop at its first zero.
  const Row rows[] = {
      {"two lines", "400\n7FC\r\n", "400", "7FC", false},
      {"an empty line", "\nX\n", "", "X", false},
      {"no input", "", "", "", false},
      {"130 characters", std::string(130, 'x') + "\nY\n", std::string(127, 'x'), "Y", true},
      // 4096 bytes end a line without a line end; the rest is the next line.
      {"no line end", std::string(4100, '\0'), std::string(127, '\0'), std::string(4, '\0'), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScratchDir dir;
    std::string first, second;
    // The second flag starts as true, so the check for false also proves that ConsoleReadLine sets
    // it when nothing was cut.
    bool firstCut = false, secondCut = true;
    RunPiece(dir, [&] {
      first = std::string(ConsoleReadLine(firstCut));
      second = std::string(ConsoleReadLine(secondCut));
    }, r.input);
    EXPECT_EQ(Visible(first), Visible(r.first));
    EXPECT_EQ(firstCut, r.firstCut);
    EXPECT_EQ(Visible(second), Visible(r.second));
    EXPECT_FALSE(secondCut);
  }
}

TEST(Console, FormFeedOffATerminalIsACarriageReturn) {
  ScratchDir dir;
  ProgramRun run = RunPiece(dir, [] {
    DevWriteChar(DEV_CONSOLE, 'A');
    DevWriteChar(DEV_CONSOLE, 0x0C);
    DevWriteChar(DEV_CONSOLE, 'B');
  });
  EXPECT_EQ(Visible(run.console), Visible("A\rB"));
}

TEST(Console, OutputLongerThanAnyBufferArrivesWhole) {
  ScratchDir dir;
  std::string expected;
  // The alphabet repeats every 26 characters, which does not divide a power of two, so blocks of
  // such a size that arrive in the wrong order show up as well as lost ones.
  for (int i = 0; i < 10000; ++i) expected += static_cast<char>('a' + i % 26);
  ProgramRun run = RunPiece(dir, [&] {
    for (char c : expected) DevWriteChar(DEV_CONSOLE, static_cast<uint8_t>(c));
  });
  EXPECT_EQ(run.console, expected);
}

struct HexReadCase {
  const char* what;
  std::string input;
  uint16_t value;
  std::string screen;
};
void PrintTo(const HexReadCase& c, std::ostream* os) { *os << c.what; }


class ReadHexStopsAtTheFirstNonDigit : public testing::TestWithParam<HexReadCase> {};
TEST_P(ReadHexStopsAtTheFirstNonDigit, Holds) {
  const HexReadCase& c = GetParam();
  ScratchDir dir;
  // No row expects 0xFFFF, so the rows that expect 0 can't pass on a value that was never
  // assigned.
  uint16_t value = 0xFFFF;
  ProgramRun run = RunPiece(dir, [&] { value = DevReadHex(DEV_CONSOLE); }, c.input);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(Visible(run.console), Visible(c.screen));
}
// Characters before the first digit are passed over, line ends included; only after a digit does a
// non-digit end the number. "xyz" therefore reads on to the end of input, whose echo is the second
// CR LF, and gives 0. Each digit moves the value up four bits, so the fifth digit of 12345 pushes
// out the 1 and leaves 0x2345.
const HexReadCase kReadHexStopsAtTheFirstNonDigitRows[] = {
    {"blanks and a dollar sign first", "  $7a0\n", 0x7A0, "  $7a0\r\n"},
    {"an empty line waits for the next", "\n1F\n", 0x1F, "\r\n1F\r\n"},
    {"both cases of letters", "aBcD\n", 0xABCD, "aBcD\r\n"},
    {"only the low 16 bits are kept", "12345\n", 0x2345, "12345\r\n"},
    {"end of input with no digit", "", 0, "\r\n"},
    {"end of input after blanks", " \n", 0, " \r\n\r\n"},
    {"a digit-less line, then the end", "xyz\n", 0, "xyz\r\n\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Console, ReadHexStopsAtTheFirstNonDigit,
                         testing::ValuesIn(kReadHexStopsAtTheFirstNonDigitRows));

TEST(Devices, ReadHexConsumesItsTerminatorAndIgnoresBitSeven) {
  ScratchDir dir;
  uint16_t first = 0, second = 0;
  uint8_t after = 0;
  RunPiece(dir, [&] {
    DevOpenOutput(DEV_RING);
    // The x is skipped, and '1' with bit seven set is the byte 0xB1, which still counts as the
    // digit 1. The comma ends 0x12 and is used up, so the next single read gives Z.
    for (uint8_t c : {uint8_t('x'), uint8_t('1' | 0x80), uint8_t('2'), uint8_t(','),
                      uint8_t('Z'), uint8_t('a'), uint8_t('b')})
      DevWriteChar(DEV_RING, c);
    DevOpenInput(DEV_RING);
    first = DevReadHex(DEV_RING);
    after = DevReadChar(DEV_RING);
    second = DevReadHex(DEV_RING);  // the ring's end ends the number
  });
  EXPECT_EQ(first, 0x12);
  EXPECT_EQ(after, 'Z');
  EXPECT_EQ(second, 0xAB);
}

TEST(Devices, RingKeepsTheLast255CharactersWritten) {
  ScratchDir dir;
  std::string written, read;
  for (int i = 0; i < 300; ++i) written += static_cast<char>('A' + i % 26);
  RunPiece(dir, [&] {
    DevOpenOutput(DEV_RING);
    for (char c : written) DevWriteChar(DEV_RING, static_cast<uint8_t>(c));
    DevOpenInput(DEV_RING);
    ReadUntilEnd(DEV_RING, read, 2);
  });
  // Of 300 characters the first 45 are pushed out, leaving 255. The second 0x1A shows that an
  // emptied ring goes on answering with the end.
  EXPECT_EQ(read, written.substr(45) + "\x1A\x1A");
}

TEST(Devices, RingReadsRestartAtTheOldestAndOpenForOutputEmptiesIt) {
  ScratchDir dir;
  std::string read;
  RunPiece(dir, [&] {
    DevOpenOutput(DEV_RING);
    DevWriteText(DEV_RING, "ABC");
    DevOpenInput(DEV_RING);
    read += static_cast<char>(DevReadChar(DEV_RING));
    DevOpenInput(DEV_RING);
    ReadUntilEnd(DEV_RING, read);
    DevOpenOutput(DEV_RING);
    DevOpenInput(DEV_RING);
    ReadUntilEnd(DEV_RING, read);
  });
  // The first A comes from the read before the reopening, and ABC with its 0x1A from the read that
  // starts over. The last 0x1A is all that is left once opening for output has emptied the ring.
  EXPECT_EQ(read, "AABC\x1A\x1A");
}

// Writes and reads of the ring in turn. The character written n-th (from 0) is
// Letter(n); every write that reaches the next character to read, 256 places on,
// moves the reading on with the oldest kept character.
char Letter(int n) { return static_cast<char>('A' + n % 26); }

// Both ends are included, so Letters(0, 254) is 255 characters long.
std::string Letters(int from, int to) {  // the characters written from-th to to-th
  std::string text;
  for (int n = from; n <= to; ++n) text += Letter(n);
  return text;
}

struct RingTurnsCase {
  const char* what;
  int first;     // characters written after the ring is emptied
  int reads;     // then read after open for input
  int then;      // then written
  std::string expected;  // the reads, then everything read up to the end
};
void PrintTo(const RingTurnsCase& c, std::ostream* os) { *os << c.what; }

class RingReadsAndWritesInTurn : public testing::TestWithParam<RingTurnsCase> {};
TEST_P(RingReadsAndWritesInTurn, Holds) {
  const RingTurnsCase& c = GetParam();
  ScratchDir dir;
  std::string read;
  RunPiece(dir, [&] {
    DevOpenOutput(DEV_RING);
    // The count runs on through both write loops, so the later letters continue the sequence and a
    // gap in what is read tells exactly which characters were lost.
    int n = 0;
    for (; n < c.first; ++n) DevWriteChar(DEV_RING, static_cast<uint8_t>(Letter(n)));
    DevOpenInput(DEV_RING);
    for (int i = 0; i < c.reads; ++i) read += static_cast<char>(DevReadChar(DEV_RING));
    for (; n < c.first + c.then; ++n) DevWriteChar(DEV_RING, static_cast<uint8_t>(Letter(n)));
    ReadUntilEnd(DEV_RING, read);
  });
  EXPECT_EQ(Visible(read), Visible(c.expected));
}
// With 10, 3 and 300, characters 0 to 309 are written and the last 255 are 55 to 309. The next one
// to read was 3, which is gone, so reading resumes at 55. With 3, 4 and 256, the fourth read meets
// the end at place 3; writing 3 to 258 then keeps 4 to 258, and character 3 is never seen.
const RingTurnsCase kRingReadsAndWritesInTurnRows[] = {
    {"255 characters are all kept", 255, 0, 0, Letters(0, 254) + "\x1A"},
    {"the 256th pushes out the first", 256, 0, 0, Letters(1, 255) + "\x1A"},
    {"a read the writes did not reach goes on where it was", 5, 2, 2,
     Letters(0, 1) + Letters(2, 6) + "\x1A"},
    {"a read the writes reached goes on at the oldest kept", 10, 3, 300,
     Letters(0, 2) + Letters(55, 309) + "\x1A"},
    {"a read that met the end is overtaken later", 3, 4, 256,
     Letters(0, 2) + "\x1A" + Letters(4, 258) + "\x1A"},
};
INSTANTIATE_TEST_SUITE_P(Devices, RingReadsAndWritesInTurn,
                         testing::ValuesIn(kRingReadsAndWritesInTurnRows));

TEST(Devices, NullAndUnusedDevicesReadEndAndSwallowWrites) {
  ScratchDir dir;
  std::string read;
  ProgramRun run = RunPiece(dir, [&] {
    // The list leaves out 0, 3 and 8. Each device is read after it is closed, and the answer is
    // still 0x1A rather than an error.
    for (uint16_t dev : std::initializer_list<uint16_t>{1, 2, 4, 5, 6, 7}) {
      DevOpenInput(dev);
      DevOpenOutput(dev);
      DevWriteChar(dev, 'X');
      DevClose(dev);
      read += static_cast<char>(DevReadChar(dev));
    }
    DevClose(DEV_CONSOLE);
    DevOpenOutput(DEV_CONSOLE);
  });
  EXPECT_EQ(read, std::string(6, '\x1A'));
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.status, 0);
}

TEST(Devices, NumberAboveEightIsAnIoError) {
  // 9 is the first number above the range, and 0xFFFF would be -1 in a signed comparison and pass
  // an upper bound. The error ends the run, so each number needs a run of its own.
  for (uint16_t dev : std::initializer_list<uint16_t>{9, 0xFFFF}) {
    ScratchDir dir;
    ProgramRun run = RunPiece(dir, [&] {
      DevWriteChar(dev, 'X');
      DevWriteText(DEV_CONSOLE, "not reached");
    });
    EXPECT_EQ(Visible(run.console), Visible(RuntimeErrorReport("3: I/O ERROR ")));
    EXPECT_EQ(run.status, 1);
  }
}

struct FormatCase {
  // The write is kept as a function because the table is built before any run exists; RunPiece
  // calls it once the console is being captured.
  std::function<void()> write;
  std::string text;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << Visible(c.text); }


class NumberAndTextFormats : public testing::TestWithParam<FormatCase> {};
TEST_P(NumberAndTextFormats, Holds) {
  const FormatCase& c = GetParam();
  ScratchDir dir;
  ProgramRun run = RunPiece(dir, c.write);
  EXPECT_EQ(Visible(run.console), Visible(c.text));
}
// -32768 has its own row because its positive counterpart does not fit in 16 bits. In the text
// row, 0xC3 is C with bit seven set, which marks the last character, so DEF is not written. The
// literal is split there because D, E and F would otherwise be read as more digits of the hex
// escape.
const FormatCase kNumberAndTextFormatsRows[] = {
    {[] { DevWriteDecimal(DEV_CONSOLE, 0); }, "0"},
    {[] { DevWriteDecimal(DEV_CONSOLE, -5); }, "-5"},
    {[] { DevWriteDecimal(DEV_CONSOLE, 100); }, "100"},
    {[] { DevWriteDecimal(DEV_CONSOLE, 32767); }, "32767"},
    {[] { DevWriteDecimal(DEV_CONSOLE, -32768); }, "-32768"},
    {[] { DevWriteHex(DEV_CONSOLE, 0xF3A); }, "0F3A"},
    {[] { DevWriteHex(DEV_CONSOLE, 0); }, "0000"},
    {[] { DevWriteHex(DEV_CONSOLE, 0xABCD); }, "ABCD"},
    {[] { DevNewLine(DEV_CONSOLE); }, "\r\n"},
    {[] { DevWriteText(DEV_CONSOLE, "AB\xC3" "DEF"); }, "ABC"},
    {[] { DevWriteText(DEV_CONSOLE, "no end mark"); }, "no end mark"},
};
INSTANTIATE_TEST_SUITE_P(Devices, NumberAndTextFormats,
                         testing::ValuesIn(kNumberAndTextFormatsRows));

}  // namespace
