// The token scanner: one current token, read by every parser. Reserved words are
// recognised by a code made of their first three letters; names are folded to upper
// case, cut to 16 characters and hashed; include statements are carried out here.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/driver/source_position.h"

enum : uint16_t {
  TC_SYMBOL = 0,  // reserved word, operator, punctuation, string opener, end of file
  TC_NAME = 1,
  TC_INT = 2,
  TC_REAL = 3,
};

constexpr int NAME_LENGTH = 16;

// Reserved-word code: first character + 256 x second + third (when lower case).
constexpr uint16_t WordCode(char c1, char c2, char c3 = 0) {
  return static_cast<uint16_t>(static_cast<uint8_t>(c1) + 256 * static_cast<uint8_t>(c2) +
                               static_cast<uint8_t>(c3));
}

enum : uint16_t {
  TK_EOF = 0x1A,
  TK_ADDR = WordCode('a', 'd', 'd'),
  TK_BEGIN = WordCode('b', 'e', 'g'),
  TK_CASE = WordCode('c', 'a', 's'),
  TK_CHAR = WordCode('c', 'h', 'a'),
  TK_CODE = WordCode('c', 'o', 'd'),
  TK_DEFINE = WordCode('d', 'e', 'f'),
  TK_DO = WordCode('d', 'o'),
  TK_EFUNC = WordCode('e', 'f', 'u'),
  TK_ELSE = WordCode('e', 'l', 's'),
  TK_END = WordCode('e', 'n', 'd'),
  TK_EPROC = WordCode('e', 'p', 'r'),
  TK_EXIT = WordCode('e', 'x', 'i'),
  TK_EXT = WordCode('e', 'x', 't'),
  TK_FALSE = WordCode('f', 'a', 'l'),
  TK_FFUNC = WordCode('f', 'f', 'u'),
  TK_FOR = WordCode('f', 'o', 'r'),
  TK_FPROC = WordCode('f', 'p', 'r'),
  TK_FUNC = WordCode('f', 'u', 'n'),
  TK_IF = WordCode('i', 'f'),
  TK_INCLUDE = WordCode('i', 'n', 'c'),
  TK_INT = WordCode('i', 'n', 't'),
  TK_LINK = WordCode('l', 'i', 'n'),
  TK_LOOP = WordCode('l', 'o', 'o'),
  TK_NOT = WordCode('n', 'o', 't'),
  TK_OF = WordCode('o', 'f'),
  TK_OTHER = WordCode('o', 't', 'h'),
  TK_PROC = WordCode('p', 'r', 'o'),
  TK_QUIT = WordCode('q', 'u', 'i'),
  TK_REAL = WordCode('r', 'e', 'a'),
  TK_REPEAT = WordCode('r', 'e', 'p'),
  TK_RETURN = WordCode('r', 'e', 't'),
  TK_THEN = WordCode('t', 'h', 'e'),
  TK_TRUE = WordCode('t', 'r', 'u'),
  TK_UNTIL = WordCode('u', 'n', 't'),
  TK_WHILE = WordCode('w', 'h', 'i'),
  // The two-character operators share the codes of the words get, ge, le, lsl, lsr.
  TK_ASSIGN = WordCode('g', 'e', 't'),  // :=
  TK_GE = WordCode('g', 'e'),           // >=
  TK_LE = WordCode('l', 'e'),           // <=
  TK_SHL = WordCode('l', 's', 'l'),     // <<
  TK_SHR = WordCode('l', 's', 'r'),     // >>
};

static_assert(TK_ADDR == 0x64C5 && TK_BEGIN == 0x65C9 && TK_WHILE == 0x68E0);
static_assert(TK_ASSIGN == 0x65DB && TK_GE == 0x6567 && TK_LE == 0x656C);
static_assert(TK_SHL == 0x73D8 && TK_SHR == 0x73DE && TK_INCLUDE == 0x6ECC);

// Any other character is its own token code (for class TC_SYMBOL).

extern uint16_t TokenClass;
extern uint16_t Token;       // class 0: the code; classes 1 to 3: 0
extern uint16_t TokenValue;  // class 2: the value
extern char NameBuf[NAME_LENGTH];  // class 1: upper case, padded with blanks
extern uint16_t NameHash;          // sum of the 16 characters of NameBuf, modulo 256

void GetToken();

// True when the current token is the symbol (class TC_SYMBOL) with this code.
inline bool IsSymbolToken(uint16_t code) { return TokenClass == TC_SYMBOL && Token == code; }
// The expected symbol is taken; any other token is error n and stays current, for the
// caller to go on from.
void TakeSymbolOrKeepToken(uint16_t code, uint16_t n);
// The token is taken whatever it is, as if it were the expected symbol; error n when it
// is not.
void TakeTokenAsSymbol(uint16_t code, uint16_t n);

// Reads tokens until the current one is the end of file, ";", end, "]", begin or "[".
void SkipToRecovery();
// Error n, then SkipToRecovery: the statement or declaration ends at the error.
void SkipAfterError(uint16_t n);

// Where a name stands in the source: its first character, and just past its last.
struct NamePlace {
  SourcePlace start;
  SourcePlace end;
};

// The current name, held while the tokens after it are read, and made current again.
struct HeldName {
  char text[NAME_LENGTH];
  uint16_t hash;
  NamePlace place;
};
HeldName HoldName();
void MakeNameCurrent(const HeldName& name);

// The place of the current name: the current token's, or, while the token that was
// current when a held name was made current again still is, the held name's. For the
// observers of declarations and uses.
NamePlace CurrentNamePlace();
// Held names keep their places only while this is on (off after the reset): deriving a
// place costs a search of the text, which a run without name observers never asks for.
void KeepNamePlaces(bool keep);

// The reserved words as the scanner reads them (it tells them apart by their first
// three letters), in alphabetical order; "true" and "false" among them.
std::span<const char* const> ReservedWords();

// A constant's value takes the place of the current token's (a sign, a named constant).
void SetTokenValue(uint16_t value);

void ResetScanner();
