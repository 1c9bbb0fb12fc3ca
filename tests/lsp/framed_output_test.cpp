// The check that the fuzz targets make of what the language server wrote: whole framed
// messages, each body one JSON object, and where the first fault lies.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/framed_output.h"

namespace {

struct FramedCase {
  const char* name;
  std::string output;
  std::string problem;  // "" when the output is sound
};

// "Content-Length: 2\r\n\r\n" is 21 bytes, so a second message after "{}" begins at 23.
const FramedCase kFramed[] = {
    {"NothingWritten", "", ""},
    {"OneObject", "Content-Length: 2\r\n\r\n{}", ""},
    {"TwoObjects", "Content-Length: 2\r\n\r\n{}Content-Length: 7\r\n\r\n{\"a\":1}", ""},
    {"BlanksAroundTheObject", "Content-Length: 6\r\n\r\n \r\n{}\t", ""},
    {"AnArray", "Content-Length: 2\r\n\r\n[]", "no JSON object at byte 0"},
    {"AnObjectLeftOpen", "Content-Length: 1\r\n\r\n{", "no JSON object at byte 0"},
    {"AnEmptyBody", "Content-Length: 0\r\n\r\n", "no JSON object at byte 0"},
    {"TextAfterTheObject", "Content-Length: 3\r\n\r\n{}x", "no JSON object at byte 0"},
    {"TwoObjectsInOneBody", "Content-Length: 4\r\n\r\n{}{}", "no JSON object at byte 0"},
    {"NoUtf8InAString", "Content-Length: 9\r\n\r\n{\"a\":\"\xff\"}", "no JSON object at byte 0"},
    {"AControlCharacterInAString", "Content-Length: 9\r\n\r\n{\"a\":\"\x01\"}", "no JSON object at byte 0"},
    {"TheSecondBodyAnArray", "Content-Length: 2\r\n\r\n{}Content-Length: 2\r\n\r\n[]", "no JSON object at byte 23"},
    {"ALengthPastTheEnd", "Content-Length: 3\r\n\r\n{}", "a message cut off at byte 0"},
    {"ALengthNotDigits", "Content-Length: x\r\n\r\n{}", "a bad length at byte 0"},
    {"NoLength", "Content-Length: \r\n\r\n{}", "a bad length at byte 0"},
    {"ALengthOfTenDigits", "Content-Length: 0000000002\r\n\r\n{}", "a bad length at byte 0"},
    {"AnotherHeader", "Content-Type: 2\r\n\r\n{}", "no header at byte 0"},
    {"NoBlankLine", "Content-Length: 2\r\n{}", "no header at byte 0"},
    {"StrayBytesAfterAMessage", "Content-Length: 2\r\n\r\n{}\r\n", "no header at byte 23"},
};

TEST(FramedOutput, FindsTheFirstFault) {
  for (const FramedCase& c : kFramed) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FramedOutputProblem(c.output), c.problem);
  }
}

}  // namespace
