// Runs the source input and the scanner in-process on the files of a scratch
// directory: MAIN.MRV is opened and bound as the compiler binds its source, and a
// reader routine pulls characters or tokens and records what it saw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

struct SourceRun {
  int status = -1;
  std::string console;              // everything written to the console
  std::string chars;                // characters recorded by the reader
  std::vector<std::string> tokens;  // tokens recorded by the reader, as TokenText gives them
  std::vector<int> errors;          // numbers of the compile errors reported
};

using SourceReader = void (*)();

struct SourceSetup {
  FileSet files;                 // MAIN.MRV and any include files
  SourceReader reader;
  std::string input;             // console input (the answers to the prompt)
  bool listOnConsole = false;    // option L: the listing device is the console
};

SourceRun RunSource(const SourceSetup& setup);

// The run being recorded, for readers written by the tests themselves.
SourceRun& Recorded();

// Readers. Each starts with CurChar on the first source character.
void ReadChars();   // GetChar up to the end of file
void ReadTokens();  // GetToken up to the end-of-file token (not recorded)
void ReadTokensKeepRealLit();  // ReadTokens, then RealLit's bytes into chars

// The current token in the form the expectations below produce.
std::string TokenText();
std::string Sym(uint16_t code);  // a symbol: 'c' for a printable character, else 0xHHHH
std::string Name(const std::string& upper);
std::string Int(uint16_t value);
std::string Real(const std::string& fiveBytes);  // "80 40 00 00 00"

// RealLit's eight bytes as "80 40 00 00 00 00 00 00".
std::string RealLitText();

// The error numbers in a console transcript, in order.
std::vector<int> ReportedErrors(const std::string& console);
