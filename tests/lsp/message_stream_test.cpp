// Framing: messages come out whole however the input is cut into reads, and the
// reader takes what a read brings at once instead of a character at a time.
#include <gtest/gtest.h>

#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "framing/message_stream.h"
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

}  // namespace
