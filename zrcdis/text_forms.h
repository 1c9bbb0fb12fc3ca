// The two forms of text in ZRC code: a plain string, one byte per character with bit 7
// set on the last, and a packed string, three codes from 0 to 39 in each 16-bit word,
// with its character sets, escapes and repeats. Both are shown with C-like escapes.
#pragma once

#include <cstdint>

// Text being shown: a fixed buffer, never allocated.
struct ShownText {
  char chars[1024];
  uint32_t length;
};

// True when the bytes are a plain string: every byte but the last below 80h, the last
// with bit 7 set, all of them showable (80h alone is the empty string).
bool IsPlainText(const uint8_t* bytes, uint32_t count);
// Appends the bytes as characters, bit 7 of each cleared.
void ShowPlainText(ShownText& shown, const uint8_t* bytes, uint32_t count);

// The decoding state of a packed string, carried from word to word.
struct PackedState {
  int set = 0;           // character set 0 or 1
  bool escape = false;   // the code before was the escape
  int previous = -1;     // the last character, for repeats
  bool ended = false;    // the end code has been read
  bool valid = true;
};
// True when the bytes are exactly one packed string: whole words, the end code in the
// last word with nothing after it, every code meaningful where it stands.
bool IsPackedText(const uint8_t* bytes, uint32_t count);
// Decodes whole words (count even) and appends their characters.
void ShowPackedText(ShownText& shown, PackedState& state, const uint8_t* bytes, uint32_t count);
