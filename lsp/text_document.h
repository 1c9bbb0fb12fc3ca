// Document texts as the server keeps them: MERVO's bytes, one byte for each UTF-16
// unit the editor counts, so that a protocol position is a byte position. Text from the
// editor arrives as UTF-8: a character from 0 to 255 becomes that byte, any other
// becomes "?" for each UTF-16 unit it takes (one, or two for a surrogate pair).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/analysis.h"

namespace lsp {

std::string StoredText(std::string_view utf8);
// The bytes as UTF-8, each byte taken as a Latin-1 character.
std::string Utf8Text(std::string_view latin1);

// The byte offset of a position: lines end at CR LF, LF or a lone CR; a column past
// the end of its line is the line's end, a line past the last is the end of the text.
size_t OffsetAt(std::string_view text, TextPosition at);

// Replaces the range by the new text (already stored form); false when the range ends
// before it starts.
bool ReplaceRange(std::string& text, TextRange range, std::string_view replacement);

// The offsets at which the lines of a text start, kept beside the text: positions are
// found without a scan, and an edit updates the offsets in place (those before it stay,
// those after it move by the change in length, only the edited lines are read again).
class LineStarts {
 public:
  LineStarts() : starts_{0} {}
  explicit LineStarts(std::string_view text);

  size_t Count() const { return starts_.size(); }
  size_t Start(size_t line) const { return starts_[line]; }
  // Where the line's text ends, before its line break.
  size_t End(std::string_view text, size_t line) const;
  // As OffsetAt, for the text these are the starts of.
  size_t OffsetAt(std::string_view text, TextPosition at) const;
  // The position of an offset (a line end's bytes count to their line).
  TextPosition PositionAt(size_t offset) const;
  // The position with its column cut to the end of its line; a line past the last is
  // left as it is.
  TextPosition Clamped(std::string_view text, TextPosition at) const;
  // As ReplaceRange, keeping the starts in step with the text.
  bool Replace(std::string& text, TextRange range, std::string_view replacement);
  // The bytes from start to end (offsets, start <= end <= the text's size) replaced.
  void ReplaceOffsets(std::string& text, size_t start, size_t end, std::string_view replacement);

 private:
  std::vector<size_t> starts_;
};

// The offsets at which lines start, for repeated look-ups in one text.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text) : text_(text), lines_(text) {}
  // The bytes of the range when it lies inside one line, else nothing.
  std::optional<std::string_view> Slice(TextRange range) const;

 private:
  std::string_view text_;
  LineStarts lines_;
};

}  // namespace lsp
