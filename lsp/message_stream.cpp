// Reading and writing framed messages.
#include "lsp/message_stream.h"

#include <algorithm>
#include <cctype>

namespace lsp {

namespace {

constexpr size_t BLOCK_BYTES = 65536;
constexpr std::string_view LENGTH_FIELD = "content-length";
constexpr std::string_view HEADER_END = "\r\n\r\n";

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A length of decimal digits only, within the limit; else the reason.
bool ParseLength(std::string_view digits, size_t& length, std::string& problem) {
  if (digits.empty() || digits.size() > 12 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    problem = "Content-Length is not a number: " + std::string(digits.substr(0, 40));
    return false;
  }
  length = 0;
  for (char c : digits) length = length * 10 + static_cast<size_t>(c - '0');
  if (length > MAX_MESSAGE_BYTES) {
    problem = "message too large: " + std::string(digits);
    return false;
  }
  return true;
}

// What a header block gives: the length of its body, or the reason it cannot be used,
// and then whether a length could be read all the same (one value, within the limit).
struct HeaderFields {
  size_t length = 0;
  bool lengthKnown = false;
  std::string problem;
};

void NoteProblem(HeaderFields& fields, std::string problem) {
  if (fields.problem.empty()) fields.problem = std::move(problem);
}

// Reads every line of a header block (without its empty line).
HeaderFields ParseHeader(std::string_view block) {
  HeaderFields fields;
  bool haveLength = false, lengthsDiffer = false;
  while (true) {
    size_t lineEnd = block.find("\r\n");
    std::string_view line = block.substr(0, lineEnd);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      NoteProblem(fields, "header line without ':'");
    } else if (EqualsIgnoringCase(Trimmed(line.substr(0, colon)), LENGTH_FIELD)) {
      size_t value = 0;
      std::string problem;
      if (!ParseLength(Trimmed(line.substr(colon + 1)), value, problem)) {
        NoteProblem(fields, problem);
        lengthsDiffer = true;  // no length can be trusted
      } else if (haveLength && value != fields.length) {
        NoteProblem(fields, "two different Content-Length fields");
        lengthsDiffer = true;
      }
      fields.length = value;
      haveLength = true;
    }
    if (lineEnd == std::string_view::npos) break;
    block.remove_prefix(lineEnd + 2);
  }
  if (!haveLength) NoteProblem(fields, "header without Content-Length");
  fields.lengthKnown = haveLength && !lengthsDiffer;
  return fields;
}

// Where a header that stray bytes precede starts inside a block: the first
// "Content-Length" that does not begin a line; npos when there is none before the
// first one that does.
size_t StrayHeaderStart(std::string_view block) {
  auto found = std::search(block.begin(), block.end(), LENGTH_FIELD.begin(), LENGTH_FIELD.end(),
                           [](char x, char y) { return Lower(x) == y; });
  if (found == block.end()) return std::string_view::npos;
  auto at = static_cast<size_t>(found - block.begin());
  bool startsLine = at == 0 || (at >= 2 && block.substr(at - 2, 2) == "\r\n");
  return startsLine ? std::string_view::npos : at;
}

}  // namespace

// Takes what the stream has ready, at least one byte, at most one block.
bool MessageReader::Fill() {
  std::streambuf* buffer = in_.rdbuf();
  if (buffer == nullptr || buffer->sgetc() == std::char_traits<char>::eof()) return false;
  std::streamsize ready = std::clamp<std::streamsize>(buffer->in_avail(), 1, BLOCK_BYTES);
  if (start_ > 0 && start_ >= pending_.size() / 2) {
    pending_.erase(0, start_);
    start_ = 0;
  }
  size_t old = pending_.size();
  pending_.resize(old + static_cast<size_t>(ready));
  std::streamsize got = buffer->sgetn(pending_.data() + old, ready);
  pending_.resize(old + static_cast<size_t>(std::max<std::streamsize>(got, 0)));
  return got > 0;
}

void MessageReader::Consume(size_t count) {
  start_ += count;
  if (start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
}

// Drops input up to the next "Content-Length" (in any case); false at the end of input.
bool MessageReader::Resynchronise() {
  while (true) {
    std::string_view rest(pending_.data() + start_, Available());
    auto found = std::search(rest.begin(), rest.end(), LENGTH_FIELD.begin(), LENGTH_FIELD.end(),
                             [](char x, char y) { return Lower(x) == y; });
    if (found != rest.end()) {
      Consume(static_cast<size_t>(found - rest.begin()));
      resync_ = false;
      return true;
    }
    // Keep a tail that may be the start of the field name.
    size_t keep = std::min(Available(), LENGTH_FIELD.size() - 1);
    Consume(Available() - keep);
    if (!Fill()) return false;
  }
}

// Reads a header block; false with the reason when it is unusable, or with an empty
// reason at the end of input. An unusable block is passed over whole, with its body
// when its length could be read, and the search for the next header starts after it;
// stray bytes before a header are passed over up to it.
bool MessageReader::ReadHeader(size_t& length, std::string& problem) {
  size_t searched = 0;
  while (true) {
    std::string_view rest(pending_.data() + start_, Available());
    size_t end = rest.find(HEADER_END, searched);
    if ((end != std::string_view::npos ? end : Available()) > MAX_HEADER_BYTES) {
      problem = "header too long";
      Consume(1);
      resync_ = true;
      return false;
    }
    if (end != std::string_view::npos) {
      std::string_view block = rest.substr(0, end);
      HeaderFields fields = ParseHeader(block);
      if (!fields.problem.empty()) {
        problem = fields.problem;
        size_t stray = StrayHeaderStart(block);
        if (stray != std::string_view::npos) {
          problem = "stray bytes before a header";
          Consume(stray);
          return false;
        }
        Consume(end + HEADER_END.size());
        if (fields.lengthKnown) skip_ = fields.length;
        resync_ = true;
        return false;
      }
      length = fields.length;
      Consume(end + HEADER_END.size());
      return true;
    }
    searched = Available() < HEADER_END.size() ? 0 : Available() - HEADER_END.size() + 1;
    if (!Fill()) return false;
  }
}

// Passes over the body of a header that could not be used; false at the end of input.
bool MessageReader::SkipBody() {
  while (skip_ > 0) {
    if (Available() == 0 && !Fill()) return false;
    size_t count = std::min(skip_, Available());
    Consume(count);
    skip_ -= count;
  }
  return true;
}

bool MessageReader::MoreReady() const {
  std::streambuf* buffer = in_.rdbuf();
  return Available() > 0 || (buffer != nullptr && buffer->in_avail() > 0);
}

Framing MessageReader::Next(std::string& body, std::string& problem) {
  problem.clear();
  if (!SkipBody()) return Framing::END;
  if (resync_ && !Resynchronise()) return Framing::END;
  size_t length = 0;
  if (!ReadHeader(length, problem)) return problem.empty() ? Framing::END : Framing::BAD_HEADER;
  while (Available() < length)
    if (!Fill()) return Framing::END;
  body.assign(pending_, start_, length);
  Consume(length);
  return Framing::MESSAGE;
}

void WriteMessage(std::ostream& out, std::string_view body) {
  out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  out.flush();
}

}  // namespace lsp
