// Reading and writing framed messages.
#include "framing/message_stream.h"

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

// The Content-Length of a header block (without its empty line), or false with the reason.
bool ParseHeader(std::string_view block, size_t& length, std::string& problem) {
  bool haveLength = false;
  while (true) {
    size_t lineEnd = block.find("\r\n");
    std::string_view line = block.substr(0, lineEnd);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      problem = "header line without ':'";
      return false;
    }
    if (EqualsIgnoringCase(Trimmed(line.substr(0, colon)), LENGTH_FIELD)) {
      size_t value = 0;
      if (!ParseLength(Trimmed(line.substr(colon + 1)), value, problem)) return false;
      if (haveLength && value != length) {
        problem = "two different Content-Length fields";
        return false;
      }
      length = value;
      haveLength = true;
    }
    if (lineEnd == std::string_view::npos) break;
    block.remove_prefix(lineEnd + 2);
  }
  if (!haveLength) problem = "header without Content-Length";
  return haveLength;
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
// reason at the end of input. After an unusable one the search for the next header
// starts one byte on.
bool MessageReader::ReadHeader(size_t& length, std::string& problem) {
  size_t searched = 0;
  while (true) {
    std::string_view rest(pending_.data() + start_, Available());
    size_t end = rest.find(HEADER_END, searched);
    if ((end != std::string_view::npos ? end : Available()) > MAX_HEADER_BYTES) {
      problem = "header too long";
      Consume(1);
      return false;
    }
    if (end != std::string_view::npos) {
      if (!ParseHeader(rest.substr(0, end), length, problem)) {
        // The next header may hide inside this one (after stray bytes): look from here.
        Consume(1);
        return false;
      }
      Consume(end + HEADER_END.size());
      return true;
    }
    searched = Available() < HEADER_END.size() ? 0 : Available() - HEADER_END.size() + 1;
    if (!Fill()) return false;
  }
}

Framing MessageReader::Next(std::string& body, std::string& problem) {
  problem.clear();
  if (resync_ && !Resynchronise()) return Framing::END;
  size_t length = 0;
  if (!ReadHeader(length, problem)) {
    if (problem.empty()) return Framing::END;
    resync_ = true;
    return Framing::BAD_HEADER;
  }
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
