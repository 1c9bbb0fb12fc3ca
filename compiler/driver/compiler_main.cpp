// The body of the compiler: the files and devices of a run, the main block (and a
// second one after stray text), the end mark and the two summary lines.
#include "compiler/driver/compiler_main.h"

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/command_line.h"
#include "compiler/driver/device_record.h"
#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/expressions/expressions.h"
#include "compiler/expressions/factors.h"
#include "compiler/lexer/literals.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/blocks.h"
#include "compiler/names/symbol_table.h"
#include "compiler/statements/loops.h"
#include "compiler/statements/statements.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"

// Every module's state as at the start of a run; the tables are fixed arrays.
void ResetCompiler() {
  ResetDeviceRecord();
  ResetSourceInput();
  ResetErrorReport();
  ResetScanner();
  ResetLiterals();
  ResetSymbolTable();
  ResetZrcWriter();
  ResetEmitter();
  ResetExpressions();
  ResetFactors();
  ResetLoops();
  ResetStatements();
  ResetBlocks();
  ResetCommandLine();
}

namespace {

// program: block {";"} [block], where text after the first block is error 61.
void CompileProgram() {
  GetChar();
  GetToken();
  CompileBlock(0);
  while (IsSymbolToken(';')) GetToken();
  if (!IsSymbolToken(TK_EOF)) {
    ReportError(ERR_EOF_EXPECTED);
    CompileBlock(0);
  }
}

// The program length counts the zero byte that the loader appends, so it reaches
// 65536; both numbers are written unsigned, as a count cannot be negative.
void WriteSummary() {
  DevWriteText(DEV_CONSOLE, "\r\nPROGRAM LENGTH:  ");
  DevWriteUnsigned(DEV_CONSOLE, uint32_t{LocationCounter} + 1);
  DevWriteText(DEV_CONSOLE, "\r\nERRORS DETECTED: ");
  DevWriteUnsigned(DEV_CONSOLE, ErrorCount);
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
  if (DeviceRecord[DR_OPTIMIZE] != OPTIMIZE_ON) DevWriteText(DEV_CONSOLE, "non-optimized\r\n");
  // From here to the end mark a runtime error is also told where the source was reached.
  SetRuntimeErrorObserver(ReportRuntimeErrorAtSource);
  CompileProgram();
  WriteEndMark();
  SetRuntimeErrorObserver(nullptr);
  WriteSummary();
  // A make rule must be able to stop on a program with errors.
  if (ErrorCount > 0) SetExitStatus(1);
  CloseFiles();
  if (!FilePutStandInPlace()) RuntimeError(RTE_IO_ERROR);
  WriteDependencies();
}

void CompileOpenSource(int16_t handle, const char* shownName) {
  SetDeviceRecordWord(DR_OUTPUT, DEV_NULL);
  OpenSourceHandle(handle, shownName);
  FileSelect(SourceHandle, 'I');
  OpenDevices();
  SetRuntimeErrorObserver(ReportRuntimeErrorAtSource);
  CompileProgram();
  SetRuntimeErrorObserver(nullptr);
  FileClose(SourceHandle);
}
