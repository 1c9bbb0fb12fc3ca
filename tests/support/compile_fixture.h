// Runs one piece of the compiler in-process on a one-line source, set up as the
// compiler's body sets itself up before its first block, and returns the ZRC text, the
// console transcript and the state the piece left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/transcripts.h"
#include "tests/support/zrc_text.h"

struct Declared {
  std::string name;  // as the scanner would deliver it: upper case, at most 16 characters
  uint8_t kind;
  uint8_t level;
  uint16_t value;
};

struct CompileSetup {
  std::string source;
  std::vector<Declared> names;
  std::vector<std::vector<uint8_t>> realConsts;  // real-constant slots 0, 1, ...
  bool optimize = true;
  uint16_t level = 0;   // CurrentLevel while the piece runs
  std::string answers;  // console input; one "Y" line per expected error by default
};

struct CompileResult {
  int status = -1;
  std::string zrc;  // everything that reached the ZRC file, also before an error
  std::string console;
  uint16_t exprType = 0xFFFF;
  uint16_t locationCounter = 0;
  uint16_t tokenClass = 0xFFFF;  // the current token afterwards
  uint16_t token = 0;
  uint16_t tokenValue = 0;
  std::vector<uint8_t> realLit;  // the first five bytes
};

// Declares the names through EnterName, reads the first token and runs the piece
// (CompileExpression when none is given).
CompileResult RunCompilePiece(const CompileSetup& setup, const std::function<void()>& piece = {});


struct ExpectedError {
  std::string replay;  // the source characters read when the error is reported
  uint16_t number;
};
// The console transcript of errors reported without option L and answered "Y", each
// with the message of its number.
std::string ErrorTranscript(const std::vector<ExpectedError>& errors);

// Makes the text the scanner's current name: NameBuf padded with blanks, and NameHash.
void SetCurrentName(const std::string& name);

// One case of a table: a source compiled by CompileExpression under the given names,
// and what it must leave. The ZRC text holds what was written before the first error;
// after an error the final location counter shows what was emitted all the same.
struct PieceCase {
  std::string name;
  std::string source;
  std::string zrc;                    // readable form, see Zrc
  uint16_t type = 1;                  // ExprType afterwards; NOT_CHECKED to skip
  std::vector<ExpectedError> errors;  // the whole console transcript
  int locationCounter = -1;           // checked when not -1
  bool optimize = true;
  uint16_t nextClass = 0;  // the token the expression stops at (end of file by default)
  uint16_t nextToken = 0x1A;
};
constexpr uint16_t NOT_CHECKED = 0xFFFF;

void ExpectPiece(const PieceCase& c, CompileSetup setup);
inline std::string CaseName(const PieceCase& c) { return c.name; }
inline void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }
