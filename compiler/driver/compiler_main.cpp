// The body of the compiler: the files and devices of a run, the main block (and a
// second one after stray text), the end mark and the two summary lines.
#include "compiler/driver/compiler_main.h"

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/command_line.h"
#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/expressions/expressions.h"
#include "compiler/lexer/literals.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/blocks.h"
#include "compiler/names/symbol_table.h"
#include "compiler/statements/statements.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"

uint16_t DeviceRecord[4] = {DEV_FILE, DEV_RING, DEV_FILE, 0xFFFF};
uint16_t OutputDevice = DEV_FILE, ListingDevice = DEV_RING, SourceDevice = DEV_FILE;
bool OptimizeFlag = true;

// Every module's state as at the start of a run; the tables are fixed arrays.
void ResetCompiler() {
  ResetSourceInput();
  ResetErrorReport();
  ResetScanner();
  ResetLiterals();
  ResetSymbolTable();
  ResetBlocks();
  ResetStatements();
  ResetZrcWriter();
  ResetEmitter();
  ResetExpressions();
  ResetCommandLine();
  const uint16_t deviceRecordStart[4] = {DEV_FILE, DEV_RING, DEV_FILE, 0xFFFF};
  for (int i = 0; i < 4; ++i) DeviceRecord[i] = deviceRecordStart[i];
  // A run before may have silenced the output, listed on the console or turned the
  // optimisation off.
  OutputDevice = DEV_FILE;
  ListingDevice = DEV_RING;
  SourceDevice = DEV_FILE;
  OptimizeFlag = true;
}

namespace {

void OpenDevices() {
  OutputDevice = DeviceRecord[0];
  ListingDevice = DeviceRecord[1];
  SourceDevice = DeviceRecord[2];
  OptimizeFlag = DeviceRecord[3] != 0;
  DevOpenOutput(OutputDevice);
  DevOpenOutput(ListingDevice);
  DevOpenInput(SourceDevice);
  if (DeviceRecord[3] != 0xFFFF) DevWriteText(DEV_CONSOLE, "non-optimized\r\n");
}

void SetCompilationStart() {
  LocationCounter = 0;
  CurrentLevel = 0;
  RecordEnd = -1;
  StackDepth = 0;
  NameCount = 0;
  RealConstCount = 0;
  QuitCount = 0;
  for (int16_t& head : HashHeads) head = -1;
  ErrorCount = 0;
}

bool TokenIs(uint16_t code) { return TokenClass == TC_SYMBOL && Token == code; }

// program: block {";"} [block], where text after the first block is error 61.
void CompileProgram() {
  GetChar();
  GetToken();
  FramelessFlag = false;
  CompileBlock(0);
  while (TokenIs(';')) GetToken();
  if (!TokenIs(TK_EOF)) {
    ReportError(61);
    CompileBlock(0);
  }
}

// The program length counts the zero byte that the loader appends.
void WriteSummary() {
  DevWriteText(DEV_CONSOLE, "\r\nPROGRAM LENGTH:  ");
  DevWriteDecimal(DEV_CONSOLE, static_cast<int16_t>(LocationCounter + 1));
  DevWriteText(DEV_CONSOLE, "\r\nERRORS DETECTED: ");
  DevWriteDecimal(DEV_CONSOLE, static_cast<int16_t>(ErrorCount));
  DevNewLine(DEV_CONSOLE);
}

void CloseFiles() {
  DevClose(OutputDevice);
  DevClose(ListingDevice);
  FileClose(OutputHandle);
  FileClose(SourceHandle);
}

}  // namespace

void CompilerMain() {
  ResetCompiler();
  ParseCommandLine();
  DevWriteText(DEV_CONSOLE, "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n");
  OpenDevices();
  SetCompilationStart();
  CompileProgram();
  WriteEndMark();
  WriteSummary();
  // A make rule must be able to stop on a program with errors.
  if (ErrorCount > 0) ExitStatus = 1;
  CloseFiles();
}
