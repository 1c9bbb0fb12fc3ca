// The language server driven by fuzz inputs: the bytes handed over in reads of a chosen
// size, the output checked to be framed JSON messages.
#include "fuzz/lsp_harness.h"

#include <algorithm>
#include <istream>
#include <sstream>
#include <streambuf>

#include "fuzz/framed_output.h"
#include "lsp/server.h"

namespace {

// SIZE_MAX never splits the input, because underflow caps a piece at the bytes left.
constexpr size_t READ_SIZES[] = {1, 2, 3, 7, 64, 4096, SIZE_MAX};

// Hands out the input a piece at a time, as a pipe would.
class PiecewiseInput : public std::streambuf {
 public:
  PiecewiseInput(std::string text, size_t piece) : text_(std::move(text)), piece_(piece) {}

 protected:
  // Ten bytes with a piece of 7 come out as windows of 7 and 3, then eof. to_int_type keeps a byte
  // 0xFF distinct from eof.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (at_ == text_.size()) return traits_type::eof();
    size_t size = std::min(piece_, text_.size() - at_);
    // The window points straight into text_, so text_ must not change once reading has begun.
    setg(text_.data() + at_, text_.data() + at_, text_.data() + at_ + size);
    at_ += size;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  size_t piece_;
  size_t at_ = 0;
};

class NothingFound : public lsp::Analyzer {
 public:
  lsp::AnalysisResult Analyze(const lsp::SourceText&, lsp::SourceReader&) override { return {}; }
};

LspFuzzRun Serve(std::string input, size_t piece, lsp::Analyzer& analyzer) {
  // Declared before the istream, which keeps only a pointer to it and must not outlive it.
  PiecewiseInput bytes(std::move(input), piece);
  std::istream in(&bytes);
  std::ostringstream out;
  LspFuzzRun run;
  run.status = lsp::RunServer(in, out, analyzer);
  run.output = out.str();
  run.problem = FramedOutputProblem(run.output);
  return run;
}

std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

LspFuzzRun RunMessageStreamInput(const uint8_t* data, size_t size) {
  // An empty input has no first byte to read. A first byte of 9 gives index 2, so reads of 3
  // bytes.
  size_t piece = size == 0 ? SIZE_MAX : READ_SIZES[data[0] % std::size(READ_SIZES)];
  std::string input = size == 0 ? "" : std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  NothingFound analyzer;
  return Serve(std::move(input), piece, analyzer);
}

LspFuzzRun RunSessionInput(const uint8_t* data, size_t size) {
  std::string input = Framed(
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{"textDocument":)"
      R"({"documentSymbol":{"hierarchicalDocumentSymbolSupport":true}}}}})");
  input += Framed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (true) {
    // With no NUL left, substr up to npos takes the remainder. An empty input or a trailing NUL
    // thus still yields an empty body, framed with length 0.
    size_t end = rest.find('\0');
    input += Framed(std::string(rest.substr(0, end)));
    // Must come before remove_prefix: npos + 1 wraps to 0, so nothing would be removed and the
    // loop would never end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // A fuzzed body may itself be a shutdown or exit, which then reaches the server ahead of these
  // two.
  input += Framed(R"({"jsonrpc":"2.0","id":"end","method":"shutdown"})");
  input += Framed(R"({"jsonrpc":"2.0","method":"exit"})");
  std::unique_ptr<lsp::Analyzer> analyzer = lsp::MakeAnalyzer();
  return Serve(std::move(input), SIZE_MAX, *analyzer);
}
