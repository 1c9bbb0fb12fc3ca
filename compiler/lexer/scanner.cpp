// The token scanner: one current token, read by every parser. Reserved words are coded
// from their first three letters, names are folded, cut to 16 characters and hashed,
// and include statements are carried out here, so that no parser ever sees one.
#include "compiler/lexer/scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/driver/source_position.h"
#include "compiler/lexer/literals.h"
#include "runtime/devices.h"

uint16_t TokenClass = TC_SYMBOL, Token = TK_EOF, TokenValue = 0;
char NameBuf[NAME_LENGTH];
uint16_t NameHash = 0;

namespace {

// A held name made current again, and the token that was current then.
struct HeldPlace {
  bool active;
  SourcePlace token;
  NamePlace place;
};
HeldPlace Held;
// The places of held names are derived only for the name observers that ask for them.
bool NamePlacesKept = false;

// The code of a spelled word, as ScanWord makes it.
constexpr uint16_t CodeOfWord(const char* word) {
  bool third = word[1] != 0 && word[2] >= 'a' && word[2] <= 'z';
  return WordCode(word[0], word[1], third ? word[2] : 0);
}

struct ReservedWord {
  uint16_t code;
  const char* spelling;
};
constexpr ReservedWord RESERVED_WORDS[] = {
    {TK_ADDR, "addr"},     {TK_BEGIN, "begin"},   {TK_CASE, "case"},   {TK_CHAR, "char"},
    {TK_CODE, "code"},     {TK_DEFINE, "define"}, {TK_DO, "do"},       {TK_EFUNC, "efunc"},
    {TK_ELSE, "else"},     {TK_END, "end"},       {TK_EPROC, "eproc"}, {TK_EXIT, "exit"},
    {TK_EXT, "ext"},       {TK_FALSE, "false"},   {TK_FFUNC, "ffunc"}, {TK_FOR, "for"},
    {TK_FPROC, "fproc"},   {TK_FUNC, "func"},     {TK_IF, "if"},       {TK_INCLUDE, "include"},
    {TK_INT, "int"},       {TK_LINK, "link"},     {TK_LOOP, "loop"},   {TK_NOT, "not"},
    {TK_OF, "of"},         {TK_OTHER, "other"},   {TK_PROC, "proc"},   {TK_QUIT, "quit"},
    {TK_REAL, "real"},     {TK_REPEAT, "repeat"}, {TK_RETURN, "return"}, {TK_THEN, "then"},
    {TK_TRUE, "true"},     {TK_UNTIL, "until"},   {TK_WHILE, "while"},
};

constexpr bool SpellingsGiveTheirCodes() {
  for (const ReservedWord& word : RESERVED_WORDS)
    if (CodeOfWord(word.spelling) != word.code) return false;
  return true;
}
static_assert(SpellingsGiveTheirCodes());

constexpr auto SPELLINGS = [] {
  std::array<const char*, std::size(RESERVED_WORDS)> spellings{};
  for (size_t i = 0; i < spellings.size(); ++i) spellings[i] = RESERVED_WORDS[i].spelling;
  return spellings;
}();

bool SamePlace(const SourcePlace& a, const SourcePlace& b) {
  return a.source == b.source && a.line == b.line && a.column == b.column;
}

bool IsLower(uint16_t c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(uint16_t c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// A name's characters after its first, folded to upper case; 0 for every other one.
constexpr auto NAME_FOLD = [] {
  std::array<uint8_t, 256> fold{};
  for (int c = 'A'; c <= 'Z'; ++c) fold[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) fold[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 'A');
  for (int c = '0'; c <= '9'; ++c) fold[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
  fold['_'] = '_';
  return fold;
}();

// The next character when the inline step can take it (in the block, no comment
// there), else 0x100: the caller then takes it with GetChar. A run of characters taken
// this way leaves CurChar behind; the GetChar that ends the run sets it.
uint16_t PeekInBlock() { return Cursor.at < Cursor.last ? Cursor.at[1] : 0x100; }

// The cursor moved on over the blanks after it that the inline step can take. The walk
// is on a copy of the cursor: a store through a character pointer would make the
// compiler read the cursor again at every step.
void SkipBlanksInBlock() {
  const uint8_t* at = Cursor.at;
  const uint8_t* last = Cursor.last;
  while (at < last && at[1] <= ' ' && at[1] != CH_EOF) ++at;
  Cursor.at = at;
}

// Blanks are every character up to 0x20. The end of an include file resumes the file
// that included it; the end of the main file is the end-of-file token, delivered
// without reading on. Returns false in that case.
bool SkipBlanks() {
  while (CurChar <= ' ') {
    if (CurChar != CH_EOF) {
      SkipBlanksInBlock();
      GetChar();
    } else if (IncludeDepth > 0) {
      EndInclude();
      GetChar();
    } else {
      TokenClass = TC_SYMBOL;
      Token = TK_EOF;
      return false;
    }
  }
  return true;
}

// The scanners of words, names and symbols stay functions of their own: GetToken, which
// every token passes, then keeps a small frame.

// word: lower-case letter, any character, then lower-case letters; the code takes
// the first, the second whatever it is, and the third when it is a lower-case letter.
[[gnu::noinline]] void ScanWord() {
  TokenClass = TC_SYMBOL;
  Token = CurChar;
  GetChar();
  Token = static_cast<uint16_t>(Token + 256 * CurChar);
  GetChar();
  if (IsLower(CurChar)) {
    Token = static_cast<uint16_t>(Token + CurChar);
    GetChar();
  }
  while (IsLower(CurChar)) {
    while (IsLower(PeekInBlock())) ++Cursor.at;
    GetChar();
  }
}

// true and false are integer constants; every other word stays a symbol.
void ClassifyWord() {
  if (Token == TK_TRUE || Token == TK_FALSE) {
    TokenValue = Token == TK_TRUE ? 0xFFFF : 0;
    TokenClass = TC_INT;
    Token = 0;
  }
}

// The last character of the run of name characters from the cursor's on, in its block.
// The search is on copies of the cursor: a store through a character pointer would
// make the compiler read the cursor again at every step.
const uint8_t* NameRunEnd() {
  const uint8_t* end = Cursor.at;
  const uint8_t* last = Cursor.last;
  while (end < last && NAME_FOLD[end[1]] != 0) ++end;
  return end;
}

// name: (capital letter | "_") {letter | digit | "_"}, folded to upper case.
[[gnu::noinline]] void ScanName() {
  TokenClass = TC_NAME;
  Token = 0;
  size_t length = 0;
  uint16_t hash = 0;
  static_assert(NAME_LENGTH == 16);
  constexpr uint64_t EIGHT_BLANKS = 0x2020202020202020ull;  // the padding, written first
  std::memcpy(NameBuf, &EIGHT_BLANKS, 8);
  std::memcpy(NameBuf + 8, &EIGHT_BLANKS, 8);
  do {
    // The current character (the cursor's) and the name's characters after it in the
    // block; past the 16th they are only passed over.
    const uint8_t* at = Cursor.at;
    const uint8_t* end = NameRunEnd();
    size_t kept = std::min(static_cast<size_t>(end - at) + 1, size_t{NAME_LENGTH} - length);
    for (size_t i = 0; i < kept; ++i) {
      uint8_t c = NAME_FOLD[at[i]];
      NameBuf[length + i] = static_cast<char>(c);
      hash = static_cast<uint16_t>(hash + c);
    }
    length += kept;
    Cursor.at = end;
    GetChar();  // across the block's edge or a comment, the name may go on
  } while (NAME_FOLD[CurChar & 0xFF] != 0);
  hash = static_cast<uint16_t>(hash + ' ' * (size_t{NAME_LENGTH} - length));
  NameHash = hash % 256;
}

// The string's body is read by the string compiler, without comment removal.
void ScanStringOpener() {
  TokenClass = TC_SYMBOL;
  Token = CurChar;
  GetRawChar();
}

// Only ":=", ">=", "<=", "<<" and ">>" are joined; "<>" and "==" stay two tokens.
[[gnu::noinline]] void ScanSymbol() {
  TokenClass = TC_SYMBOL;
  Token = CurChar;
  GetChar();
  uint16_t joined = 0;
  if (CurChar == '=') joined = Token == ':' ? TK_ASSIGN : Token == '>' ? TK_GE : Token == '<' ? TK_LE : 0;
  else if (CurChar == '<' && Token == '<') joined = TK_SHL;
  else if (CurChar == '>' && Token == '>') joined = TK_SHR;
  if (joined != 0) {
    GetChar();
    Token = joined;
  }
}

void TakeLiteral(Literal literal) {
  TokenClass = literal.isReal ? TC_REAL : TC_INT;
  Token = 0;
  TokenValue = literal.value;
}

void TakeFractionLiteral() {
  ScanFractionLiteral();
  TokenClass = TC_REAL;
  Token = 0;
}

}  // namespace

void GetToken() {
  for (;;) {
    bool more = SkipBlanks();
    MarkTokenStart();  // the end-of-file token starts where the end of file lies
    if (!more) return;
    uint16_t c = CurChar;
    if (IsLower(c)) {
      ScanWord();
      if (Token != TK_INCLUDE) return ClassifyWord();
      // The include statement yields no token: the next one comes from the new file.
      BeginInclude();
      GetChar();
    } else if (IsUpper(c) || c == '_') {
      return ScanName();
    } else if (IsDigit(c)) {
      return TakeLiteral(ScanDecimalLiteral());
    } else if (c == '.') {
      return TakeFractionLiteral();
    } else if (c == '$') {
      return TakeLiteral(ScanHexLiteral());
    } else if (c == '^') {
      return TakeLiteral(ScanCharLiteral());
    } else if (c == '"' || c == '\'') {
      return ScanStringOpener();
    } else {
      return ScanSymbol();
    }
  }
}

void TakeSymbolOrKeepToken(uint16_t code, uint16_t n) {
  if (IsSymbolToken(code)) GetToken();
  else ReportError(n);
}

void TakeTokenAsSymbol(uint16_t code, uint16_t n) {
  if (!IsSymbolToken(code)) ReportError(n);
  GetToken();
}

void SkipToRecovery() {
  while (!IsSymbolToken(TK_EOF) && !IsSymbolToken(';') && !IsSymbolToken(TK_END) &&
         !IsSymbolToken(']') && !IsSymbolToken(TK_BEGIN) && !IsSymbolToken('['))
    GetToken();
}

void SkipAfterError(uint16_t n) {
  ReportError(n);
  SkipToRecovery();
}

HeldName HoldName() {
  HeldName held;
  std::memcpy(held.text, NameBuf, NAME_LENGTH);
  held.hash = NameHash;
  held.place = NamePlacesKept ? CurrentNamePlace() : NamePlace{};
  return held;
}

void MakeNameCurrent(const HeldName& name) {
  std::memcpy(NameBuf, name.text, NAME_LENGTH);
  NameHash = name.hash;
  if (!NamePlacesKept) return;
  // The current token's own name needs no place of its own (held around EnterName).
  Held = {!SamePlace(name.place.start, Positions.tokenStart), Positions.tokenStart, name.place};
}

NamePlace CurrentNamePlace() {
  if (Held.active && SamePlace(Held.token, Positions.tokenStart)) return Held.place;
  return {Positions.tokenStart, Positions.consumed};
}

std::span<const char* const> ReservedWords() { return SPELLINGS; }

void SetTokenValue(uint16_t value) { TokenValue = value; }

void ResetScanner() {
  TokenClass = TC_SYMBOL;
  Token = TK_EOF;
  TokenValue = 0;
  for (char& c : NameBuf) c = ' ';
  NameHash = 0;
  Held = HeldPlace{};
  NamePlacesKept = false;
}

void KeepNamePlaces(bool keep) { NamePlacesKept = keep; }
