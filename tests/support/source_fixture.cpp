// Runs the source input and the scanner in-process on the files of a scratch
// directory, as the compiler opens and binds its source.
#include "tests/support/source_fixture.h"

#include <cstdio>

#include "compiler/driver/compiler_main.h"
#include "compiler/driver/device_record.h"
#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/lexer/literals.h"
#include "compiler/lexer/scanner.h"
#include "runtime/devices.h"
#include "runtime/files.h"
#include "tests/support/program_run.h"

namespace {

SourceReader CurrentReader = nullptr;
bool ListOnConsole = false;
SourceRun* Recording = nullptr;

// The devices of the record's start, the listing on the console with option L; the ZRC
// output has no file, and nothing here writes to it.
void SourceBody() {
  ResetCompiler();
  if (ListOnConsole) SetDeviceRecordWord(DR_LISTING, DEV_CONSOLE);
  OpenSource("MAIN.MRV");
  FileSelect(SourceHandle, 'I');
  OpenDevices();
  GetChar();
  CurrentReader();
}

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

}  // namespace

SourceRun RunSource(const SourceSetup& setup) {
  ScratchDir dir;
  dir.WriteAll(setup.files);
  SourceRun run;
  CurrentReader = setup.reader;
  ListOnConsole = setup.listOnConsole;
  Recording = &run;
  ProgramRun program = RunInProcess(dir, SourceBody, "compiler", {}, setup.input);
  Recording = nullptr;
  run.status = program.status;
  run.console = program.console;
  run.errors = ReportedErrors(program.console);
  return run;
}

SourceRun& Recorded() { return *Recording; }

void ReadChars() {
  while (CurChar != CH_EOF) {
    Recording->chars += static_cast<char>(CurChar);
    GetChar();
  }
}

void ReadTokens() {
  for (GetToken(); !(TokenClass == TC_SYMBOL && Token == TK_EOF); GetToken())
    Recording->tokens.push_back(TokenText());
}

void ReadTokensKeepRealLit() {
  ReadTokens();
  Recording->chars = RealLitText();
}

std::string TokenText() {
  switch (TokenClass) {
    case TC_SYMBOL: return Sym(Token);
    case TC_NAME: return Name(std::string(NameBuf, NAME_LENGTH));
    case TC_INT: return Int(TokenValue);
    default: return Real(RealLitText().substr(0, 14));
  }
}

std::string Sym(uint16_t code) {
  if (code > 0x20 && code < 0x7F) return std::string("'") + static_cast<char>(code) + "'";
  char text[12];
  std::snprintf(text, sizeof text, "0x%04X", code);
  return text;
}

// Names are shown without the blanks that pad them.
std::string Name(const std::string& upper) {
  return "name " + upper.substr(0, upper.find_last_not_of(' ') + 1);
}

std::string Int(uint16_t value) { return "int " + std::to_string(value); }
std::string Real(const std::string& fiveBytes) { return "real " + fiveBytes; }

std::string RealLitText() {
  std::string text;
  for (int i = 0; i < 8; ++i) text += (i ? " " : "") + Hex2(RealLit[i]);
  return text;
}

std::vector<int> ReportedErrors(const std::string& console) {
  const std::string header = "***** ERROR NO. ";
  std::vector<int> numbers;
  for (size_t at = console.find(header); at != std::string::npos; at = console.find(header, at + 1))
    numbers.push_back(std::stoi(console.substr(at + header.size())));
  return numbers;
}
