// Conversions between the editor's UTF-8 and UTF-16 positions and the stored bytes.
#include "lsp/text_document.h"

#include <algorithm>

namespace lsp {

namespace {

// The length of the UTF-8 sequence that starts with this byte and the bits it carries,
// or 0 for a byte that starts none.
int SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII characters, and lead bytes above 0xF4
  // would pass U+10FFFF, so they count as starting nothing.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one character at pos; its code is -1 when the bytes are no UTF-8.
int32_t DecodeAt(std::string_view utf8, size_t& pos) {
  uint8_t lead = static_cast<uint8_t>(utf8[pos]);
  int length = SequenceLength(lead);
  // The length is checked before the loop reads ahead. A failure moves on by one byte only, so a
  // text cut off after E2 82 gives two failures, one for each byte.
  if (length == 0 || pos + static_cast<size_t>(length) > utf8.size()) {
    ++pos;
    return -1;
  }
  static constexpr uint8_t LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  int32_t code = lead & LEAD_BITS[length];
  for (int k = 1; k < length; ++k) {
    uint8_t next = static_cast<uint8_t>(utf8[pos + static_cast<size_t>(k)]);
    // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh: C3 41
    // is stored as "?A".
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return -1;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  pos += static_cast<size_t>(length);
  return code;
}

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// The offset just past the line break at pos (CR LF counts as one).
size_t SkipLineBreak(std::string_view text, size_t pos) {
  if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') return pos + 2;
  return pos + 1;
}

}  // namespace

std::string StoredText(std::string_view utf8) {
  std::string stored;
  stored.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    int32_t code = DecodeAt(utf8, pos);
    // The test for -1 matters: a failed decode must reach the last branch and become a single "?".
    if (code >= 0 && code <= 0xFF) stored += static_cast<char>(code);
    else if (code > 0xFFFF) stored += "??";
    else stored += '?';
  }
  return stored;
}

std::string Utf8Text(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (char c : latin1) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      // Two bytes are enough for 0x80 to 0xFF: 0xE9 becomes C3 A9.
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

size_t OffsetAt(std::string_view text, TextPosition at) {
  size_t pos = 0;
  for (uint32_t line = 0; line < at.line; ++line) {
    while (pos < text.size() && !IsLineBreak(text[pos])) ++pos;
    if (pos == text.size()) return pos;
    pos = SkipLineBreak(text, pos);
  }
  for (uint32_t column = 0; column < at.column; ++column) {
    // Stopping at the CR keeps a clamped column from landing between CR and LF.
    if (pos == text.size() || IsLineBreak(text[pos])) break;
    ++pos;
  }
  return pos;
}

bool ReplaceRange(std::string& text, TextRange range, std::string_view replacement) {
  // Both offsets are taken before the text changes, since the replacement would shift the second.
  size_t start = OffsetAt(text, range.start);
  size_t end = OffsetAt(text, range.end);
  // The clamped offsets are compared, so a reversed range whose ends clamp to the same place is an
  // insertion.
  if (end < start) return false;
  text.replace(start, end - start, replacement);
  return true;
}

// Whether a line starts at pos: just past a line feed, or past a carriage return that
// no line feed follows.
bool StartsLine(std::string_view text, size_t pos) {
  if (pos == 0 || pos > text.size()) return false;
  char before = text[pos - 1];
  return before == '\n' || (before == '\r' && (pos == text.size() || text[pos] != '\n'));
}

// The line breaks are found by searches for the next line feed and the next carriage
// return; each is searched for again only once the lines have passed it.
LineStarts::LineStarts(std::string_view text) : starts_{0} {
  size_t lf = text.find('\n');
  size_t cr = text.find('\r');
  while (lf != std::string_view::npos || cr != std::string_view::npos) {
    size_t pos = SkipLineBreak(text, std::min(lf, cr));
    starts_.push_back(pos);
    if (lf < pos) lf = text.find('\n', pos);
    if (cr < pos) cr = text.find('\r', pos);
  }
}

size_t LineStarts::End(std::string_view text, size_t line) const {
  size_t end = line + 1 < starts_.size() ? starts_[line + 1] : text.size();
  while (end > starts_[line] && IsLineBreak(text[end - 1])) --end;
  return end;
}

size_t LineStarts::OffsetAt(std::string_view text, TextPosition at) const {
  if (at.line >= starts_.size()) return text.size();
  size_t end = End(text, at.line);
  return std::min(starts_[at.line] + at.column, end);
}

TextPosition LineStarts::PositionAt(size_t offset) const {
  auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  auto line = static_cast<size_t>(next - starts_.begin()) - 1;
  return {static_cast<uint32_t>(line), static_cast<uint32_t>(offset - starts_[line])};
}

TextPosition LineStarts::Clamped(std::string_view text, TextPosition at) const {
  if (at.line >= starts_.size()) return at;
  size_t length = End(text, at.line) - starts_[at.line];
  if (at.column > length) at.column = static_cast<uint32_t>(length);
  return at;
}

// Whether a line starts at a place depends on the two bytes around it, so the starts
// from the first replaced byte to just past the new text are found again; those after
// keep their lines and move by the change in length.
bool LineStarts::Replace(std::string& text, TextRange range, std::string_view replacement) {
  size_t start = OffsetAt(text, range.start);
  size_t end = OffsetAt(text, range.end);
  if (end < start) return false;
  ReplaceOffsets(text, start, end, replacement);
  return true;
}

void LineStarts::ReplaceOffsets(std::string& text, size_t start, size_t end,
                                std::string_view replacement) {
  text.replace(start, end - start, replacement);
  auto first = std::lower_bound(starts_.begin() + 1, starts_.end(), start);
  auto last = std::upper_bound(first, starts_.end(), end);
  size_t newEnd = start + replacement.size();
  for (auto moved = last; moved != starts_.end(); ++moved) *moved = *moved - end + newEnd;
  std::vector<size_t> found;
  for (size_t pos = std::max<size_t>(start, 1); pos <= newEnd; ++pos)
    if (StartsLine(text, pos)) found.push_back(pos);
  auto at = starts_.erase(first, last);
  starts_.insert(at, found.begin(), found.end());
}

std::optional<std::string_view> LineIndex::Slice(TextRange range) const {
  if (range.start.line != range.end.line || range.start.line >= lines_.Count() ||
      range.end.column < range.start.column)
    return std::nullopt;
  size_t start = lines_.Start(range.start.line) + range.start.column;
  size_t end = lines_.Start(range.start.line) + range.end.column;
  if (end > lines_.End(text_, range.start.line)) return std::nullopt;
  return text_.substr(start, end - start);
}

}  // namespace lsp
