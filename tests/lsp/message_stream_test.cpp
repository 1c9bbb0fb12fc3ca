// Framing: messages come out whole however the input is cut into reads, and the
// reader takes what a read brings at once instead of a character at a time.
#include <gtest/gtest.h>

#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "lsp/message_stream.h"
#include "tests/lsp/protocol_driver.h"

namespace {

// Hands out its text in pieces of a fixed size, one piece per read, and counts the reads.
class PiecewiseInput : public std::streambuf {
 public:
  PiecewiseInput(std::string text, size_t piece) : text_(std::move(text)), piece_(piece) {}
  int reads = 0;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (at_ == text_.size()) return traits_type::eof();
    ++reads;
    size_t size = std::min(piece_, text_.size() - at_);
    setg(text_.data() + at_, text_.data() + at_, text_.data() + at_ + size);
    at_ += size;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  size_t piece_;
  size_t at_ = 0;
};

std::vector<std::string> ReadAll(PiecewiseInput& input) {
  std::istream in(&input);
  lsp::MessageReader reader(in);
  std::vector<std::string> bodies;
  std::string body, problem;
  while (reader.Next(body, problem) == lsp::Framing::MESSAGE) bodies.push_back(body);
  return bodies;
}

const std::string SMALL = R"({"jsonrpc":"2.0","method":"initialized","params":{}})";
const std::string LARGE = "{\"text\":\"" + std::string(300000, 'x') + "\"}";

class Pieces : public testing::TestWithParam<size_t> {};

TEST_P(Pieces, GiveTheMessagesWhole) {
  PiecewiseInput input(Frame(SMALL) + Frame(LARGE) + Frame(SMALL), GetParam());
  EXPECT_EQ(ReadAll(input), (std::vector<std::string>{SMALL, LARGE, SMALL}));
}

INSTANTIATE_TEST_SUITE_P(MessageReader, Pieces, testing::Values(1, 2, 3, 5, 16, 17, 4096, 65536, 1 << 20));

// Each read of the input is taken in one piece, up to the reader's block of 64 KiB.
TEST(MessageReader, ReadsTheInputInBlocks) {
  std::string text = Frame(SMALL) + Frame(LARGE) + Frame(SMALL);
  PiecewiseInput byBlock(text, 4096);
  ReadAll(byBlock);
  EXPECT_EQ(byBlock.reads, static_cast<int>((text.size() + 4095) / 4096));
  PiecewiseInput whole(text, text.size());
  ReadAll(whole);
  EXPECT_EQ(whole.reads, 1);
}

// A framing fault is reported once and the message after it is read.
TEST(MessageReader, FindsTheNextHeaderAfterABadOne) {
  PiecewiseInput input("Content-Length: 99999999999\r\n\r\n{}" + Frame(SMALL), 5);
  std::istream in(&input);
  lsp::MessageReader reader(in);
  std::string body, problem;
  EXPECT_EQ(reader.Next(body, problem), lsp::Framing::BAD_HEADER);
  EXPECT_EQ(problem, "message too large: 99999999999");
  EXPECT_EQ(reader.Next(body, problem), lsp::Framing::MESSAGE);
  EXPECT_EQ(body, SMALL);
  EXPECT_EQ(reader.Next(body, problem), lsp::Framing::END);
}

// Each malformed header form is one fault, however the input is cut, and the message
// after it comes whole.
struct MalformedCase {
  const char* name;
  std::string bytes;
};

class MalformedHeaders : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedHeaders, AreOneFaultEachAndTheNextMessageIsRead) {
  for (size_t piece : {size_t{1}, size_t{3}, size_t{1} << 20}) {
    PiecewiseInput input(GetParam().bytes + Frame(SMALL), piece);
    std::istream in(&input);
    lsp::MessageReader reader(in);
    std::string body, problem;
    EXPECT_EQ(reader.Next(body, problem), lsp::Framing::BAD_HEADER) << "pieces of " << piece;
    EXPECT_NE(problem, "");
    EXPECT_EQ(reader.Next(body, problem), lsp::Framing::MESSAGE) << "pieces of " << piece;
    EXPECT_EQ(body, SMALL);
    EXPECT_EQ(reader.Next(body, problem), lsp::Framing::END);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MessageReader, MalformedHeaders,
    testing::Values(MalformedCase{"TwoDifferentLengths", "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}"},
                    MalformedCase{"TwoDifferentLengthsAndNoBody", "Content-Length: 7\r\nContent-Length: 9\r\n\r\n"},
                    MalformedCase{"ALengthThatIsNoNumber", "Content-Length: 1x\r\n\r\n{}"},
                    MalformedCase{"ALengthTooLarge", "Content-Length: 99999999999\r\n\r\n{}"},
                    MalformedCase{"NoLength", "Content-Type: text/plain\r\n\r\n{}"},
                    MalformedCase{"ALineWithoutColonBesideALength",
                                  "Content-Length: 2\r\nbad line\r\n\r\n{}"},
                    MalformedCase{"ABodyOfKnownLengthThatHoldsAHeader",
                                  "Content-Length: 22\r\nx\r\n\r\nContent-Length: 1\r\n\r\n{"},
                    MalformedCase{"StrayBytesBeforeTheHeader", "junk"},
                    MalformedCase{"AHeaderThatNeverEnds", std::string(9000, 'h')}),
    RowName<MalformedCase>);

}  // namespace
