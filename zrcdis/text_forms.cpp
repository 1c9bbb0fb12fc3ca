// Plain and packed strings recognised and shown: the packed codes follow the two
// character sets and the escape table of the compiler's packed strings.
#include "zrcdis/text_forms.h"

#include <cstdio>

namespace {

// Recognises the two string forms and turns them into escaped text for display. Plain strings are
// checked and shown byte by byte. Packed strings go through one decoder, DecodeWords, which
// IsPackedText runs without a buffer just to judge the codes and ShowPackedText runs with one to
// collect characters. PackedState carries the character set, a pending escape and the last
// character between codes, so a string may be shown in several calls as long as the same state is
// passed in order.
constexpr uint8_t END_MARK = 0x80;
constexpr int CODE_SPACE = 36;
constexpr int CODE_SWITCH = 37;
constexpr int CODE_ESCAPE = 38;
constexpr int CODE_END = 39;
// Three codes of 39 give 39 + 39 * 40 + 39 * 1600 = 63999; a larger word would have a top code
// above 39.
constexpr uint32_t LARGEST_WORD = 63999;

bool Showable(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 7 && c <= 13); }

void Append(ShownText& shown, const char* text) {
  // One place is kept for the final zero; text that does not fit is dropped silently.
  for (; *text && shown.length + 1 < sizeof shown.chars; ++text) shown.chars[shown.length++] = *text;
  shown.chars[shown.length] = 0;
}

void AppendChar(ShownText& shown, uint8_t c) {
  char text[8];
  switch (c) {
    case '\r': Append(shown, "\\r"); return;
    case '\n': Append(shown, "\\n"); return;
    case '\t': Append(shown, "\\t"); return;
    case '"': Append(shown, "\\\""); return;
    case '\'': Append(shown, "\\'"); return;
    case '\\': Append(shown, "\\\\"); return;
    default: break;
  }
  if (c >= 0x20 && c <= 0x7E) {
    text[0] = static_cast<char>(c);
    text[1] = 0;
  } else {
    std::snprintf(text, sizeof text, "\\x%02X", c);
  }
  Append(shown, text);
}

// The character after an escape: a special character, or -1 for a repeat or a fault.
int EscapedChar(int code) {
  // Codes 0 to 6 give the control characters 7 to 13; the other ranges fill the printable gaps
  // that PlainCode leaves, such as 33 to 37 and 58 to 64.
  if (code <= 6) return 7 + code;
  if (code <= 11) return 33 + code - 7;
  if (code <= 18) return 58 + code - 12;
  if (code <= 24) return 91 + code - 19;
  if (code <= 28) return 123 + code - 25;
  return -1;
}

int PlainCode(int code, int set) {
  // Code 12 is 'C' in set 0 and 'c' in set 1; code 3 is '3' or ')'.
  if (code <= 9) return set == 0 ? '0' + code : 38 + code;
  return set == 0 ? 'A' + code - 10 : 'a' + code - 10;
}

void Emit(ShownText* shown, PackedState& state, int c) {
  state.previous = c;
  if (shown) AppendChar(*shown, static_cast<uint8_t>(c));
}

// One code of a packed string.
void DecodeCode(ShownText* shown, PackedState& state, int code) {
  if (state.ended) {
    // The codes left in the word after the end code must be 0, as padding.
    if (code != 0) state.valid = false;
    return;
  }
  if (state.escape) {
    state.escape = false;
    int c = EscapedChar(code);
    if (c >= 0) return Emit(shown, state, c);
    // Code 29 has no meaning after an escape, nor has 39, and a repeat needs an earlier character.
    if (code < 30 || code > 38 || state.previous < 0) {
      state.valid = false;
      return;
    }
    // The count is for further copies: 'A', escape, 31 emits three more, four in all.
    for (int k = 0; k < code - 28; ++k) Emit(shown, state, state.previous);
    return;
  }
  if (code == CODE_END) state.ended = true;
  else if (code == CODE_ESCAPE) state.escape = true;
  else if (code == CODE_SWITCH) state.set = 1 - state.set;
  else if (code == CODE_SPACE) Emit(shown, state, ' ');
  else Emit(shown, state, PlainCode(code, state.set));
}

void DecodeWords(ShownText* shown, PackedState& state, const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i + 1 < count; i += 2) {
    uint32_t word = bytes[i] | bytes[i + 1] << 8;
    if (word > LARGEST_WORD || state.ended) state.valid = false;
    // The lowest digit in base 40 comes first: 62850 = 10 + 11 * 40 + 39 * 1600 decodes to 'A',
    // 'B' and the end code.
    for (int k = 0; k < 3; ++k, word /= 40) DecodeCode(shown, state, static_cast<int>(word % 40));
  }
}

}  // namespace

bool IsPlainText(const uint8_t* bytes, uint32_t count) {
  if (count == 0) return false;
  if (count == 1 && bytes[0] == END_MARK) return true;
  for (uint32_t i = 0; i + 1 < count; ++i)
    if (bytes[i] >= END_MARK || !Showable(bytes[i])) return false;
  return bytes[count - 1] >= END_MARK && Showable(bytes[count - 1] & 0x7F);
}

void ShowPlainText(ShownText& shown, const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t c = bytes[i] & 0x7F;
    // A lone 80h is the empty string and shows nothing.
    if (c != 0 || bytes[i] != END_MARK || count != 1) AppendChar(shown, c);
  }
}

bool IsPackedText(const uint8_t* bytes, uint32_t count) {
  if (count == 0 || count % 2 != 0) return false;
  PackedState state;
  // With no buffer, Emit still records the previous character, so repeats are judged as they would
  // be when shown.
  DecodeWords(nullptr, state, bytes, count);
  return state.valid && state.ended && !state.escape;
}

void ShowPackedText(ShownText& shown, PackedState& state, const uint8_t* bytes, uint32_t count) {
  DecodeWords(&shown, state, bytes, count);
}
