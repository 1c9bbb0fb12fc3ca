// The protocol's framing: each message is a header ("Content-Length: N", CR LF, an
// empty line) and N bytes of JSON. The reader takes the input in blocks, never holds
// more than one header or one message, and after a header it cannot use passes over
// that header block (and its body, when its length can be read) and finds its way back
// by looking for the next "Content-Length".
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace lsp {

// Limits: a header block, and a message body (far beyond any source text).
constexpr size_t MAX_HEADER_BYTES = 8192;
constexpr size_t MAX_MESSAGE_BYTES = 16u << 20;

enum class Framing { MESSAGE, BAD_HEADER, END };

class MessageReader {
 public:
  explicit MessageReader(std::istream& in) : in_(in) {}
  // The next message's body, or BAD_HEADER with the reason, or END at the end of input
  // (a message cut off by the end is dropped).
  Framing Next(std::string& body, std::string& problem);
  // Whether input is ready to be read without waiting: bytes held, or bytes the stream
  // has arrived.
  bool MoreReady() const;

 private:
  std::istream& in_;
  std::string pending_;  // bytes read and not yet used, from start_ on
  size_t start_ = 0;
  bool resync_ = false;  // looking for the next header after a bad one
  size_t skip_ = 0;      // bytes of a bad header's body still to pass over

  bool Fill();
  void Consume(size_t count);
  size_t Available() const { return pending_.size() - start_; }
  bool Resynchronise();
  bool ReadHeader(size_t& length, std::string& problem);
  bool SkipBody();
};

// Writes one message with its header and flushes it.
void WriteMessage(std::ostream& out, std::string_view body);

}  // namespace lsp
