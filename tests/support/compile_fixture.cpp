// The in-process fixture shared by the symbol-table and expression tests.
#include "tests/support/compile_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/compiler_main.h"
#include "compiler/driver/device_record.h"
#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/expressions/expressions.h"
#include "compiler/lexer/literals.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/blocks.h"
#include "compiler/names/symbol_table.h"
#include "compiler/statements/statements.h"
#include "runtime/devices.h"
#include "runtime/files.h"
#include "tests/support/program_run.h"

void SetCurrentName(const std::string& name) {
  HeldName held;
  unsigned hash = 0;
  for (int k = 0; k < NAME_LENGTH; ++k) {
    // Characters beyond NAME_LENGTH are dropped, so names that differ only there become one.
    held.text[k] = k < static_cast<int>(name.size()) ? name[k] : ' ';
    hash += static_cast<uint8_t>(held.text[k]);
  }
  // The padding counts in the sum: with 16 positions, AB gives 65 + 66 + 14 * 32 = 579, and 579 %
  // 256 leaves 67.
  held.hash = static_cast<uint16_t>(hash % 256);
  MakeNameCurrent(held);
}

namespace {

// RunInProcess takes a plain function pointer, which can carry no captures, so RunCompilePiece
// hands its arguments and result to PieceBody through these. They point at objects that hold good
// only while that run lasts, so runs must not be nested.
const CompileSetup* activeSetup = nullptr;
const std::function<void()>* activePiece = nullptr;
CompileResult* activeResult = nullptr;

int16_t ZrcHandle = NO_HANDLE;

// The files and devices as the command line leaves them: T.MRV and T.ZRC on the disk
// file device, the listing in the ring.
void OpenFiles(bool optimize) {
  OpenSource("T.MRV");
  ZrcHandle = FileOpen("T.ZRC", 1);
  FileSelect(SourceHandle, 'I');
  FileSelect(ZrcHandle, 'O');
  SetDeviceRecordWord(DR_OPTIMIZE, optimize ? OPTIMIZE_ON : OPTIMIZE_OFF);
  OpenDevices();
}

// EnterName is given no name: it enters the current one, so SetCurrentName goes before each call.
// That overwrites the scanner's name, so all of this happens before PieceBody reads the first
// token.
void Declare(const CompileSetup& setup) {
  for (const Declared& d : setup.names) {
    SetCurrentName(d.name);
    EnterName(d.kind, d.level, d.value);
  }
  for (const auto& bytes : setup.realConsts) {
    // A constant listed with fewer than eight bytes is filled up with zeros: 80 40 is entered as
    // 80 40 00 00 00 00 00 00.
    uint8_t real[8] = {};
    std::memcpy(real, bytes.data(), bytes.size());
    EnterRealConstant(real);
  }
}

// Copies the compiler's globals out after the piece has returned. A run that ends inside the piece
// never gets here, and the result keeps its defaults, such as 0xFFFF for exprType.
void RecordResult(CompileResult& r) {
  r.exprType = ExprType;
  r.locationCounter = LocationCounter;
  r.tokenClass = TokenClass;
  r.token = Token;
  r.tokenValue = TokenValue;
  r.realLit.assign(RealLit, RealLit + 5);
}

// Writing out the stage and closing the disk-file device keep what was written, so
// that the text written before a first error (after which OutputDevice is the null
// device) is seen.
void PieceBody() {
  ResetCompiler();
  OpenFiles(activeSetup->optimize);
  Declare(*activeSetup);
  SetCurrentLevel(activeSetup->level);
  GetChar();
  GetToken();
  if (*activePiece)
    (*activePiece)();
  else
    CompileExpression();
  RecordResult(*activeResult);
  WriteStagedOutput();  // the writer's last record, as the end mark would write it
  DevClose(DEV_FILE);
  FileClose(ZrcHandle);
  FileClose(SourceHandle);
}

}  // namespace

CompileResult RunCompilePiece(const CompileSetup& setup, const std::function<void()>& piece) {
  ScratchDir dir;
  dir.Write("T.MRV", setup.source);
  std::string answers = setup.answers;
  // An empty text stands for 64 Y lines, however many errors the case expects, so it cannot be
  // used to run a piece with no console input.
  if (answers.empty()) {
    for (int i = 0; i < 64; ++i) answers += "Y\n";
  }
  CompileResult result;
  activeSetup = &setup;
  activePiece = &piece;
  activeResult = &result;
  ProgramRun run = RunInProcess(dir, PieceBody, "compiler", {}, answers);
  result.status = run.status;
  result.console = run.console;
  result.zrc = run.files.count("T.ZRC") ? run.files["T.ZRC"] : "(no file)";
  return result;
}

namespace {

// ErrorTranscript looks numbers up with at(), which throws for one not listed, so a case that
// expects another error needs its message added here.
const std::map<uint16_t, std::string> MESSAGES = {
    {1, "TOO MANY VARIABLES"},
    {3, "TOO MANY NAMES"},
    {10, "UNDECLARED NAME"},
    {11, "NAME ALREADY DECLARED"},
    {22, "'THEN' EXPECTED BUT NOT FOUND"},
    {26, "ILLEGAL FACTOR"},
    {30, "'ELSE' EXPECTED BUT NOT FOUND"},
    {42, "CONSTANT EXPECTED BUT NOT FOUND"},
    {43, "VARIABLE EXPECTED BUT NOT FOUND"},
    {44, "\")\" EXPECTED BUT NOT FOUND"},
    {45, "NAME EXPECTED BUT NOT FOUND"},
    {46, "MIXED MODE"},
    {47, "INTEGER EXPECTED BUT NOT FOUND"},
    {50, "\"]\" EXPECTED BUT NOT FOUND"},
    {51, "NO ARGUMENTS DECLARED"},
    {63, "EOF INSIDE A STRING"},
    {64, "ILLEGAL CHARACTER IN A STRING"},
};

}  // namespace

std::string ErrorTranscript(const std::vector<ExpectedError>& errors) {
  std::vector<Reported> reports;
  for (const ExpectedError& e : errors)
    reports.push_back({e.replay, e.number, MESSAGES.at(e.number)});
  return TranscriptOf(reports);
}

// The setup is a copy, so one set of names can serve a whole table while source and optimize come
// from the case.
void ExpectPiece(const PieceCase& c, CompileSetup setup) {
  SCOPED_TRACE(c.name + ": " + Visible(c.source));
  setup.source = c.source;
  setup.optimize = c.optimize;
  CompileResult r = RunCompilePiece(setup);
  EXPECT_EQ(r.status, 0) << "the run went on to its end";
  EXPECT_EQ(Visible(r.zrc), Visible(ZrcLines(c.zrc)));
  EXPECT_EQ(Visible(r.console), Visible(ErrorTranscript(c.errors)));
  if (c.type != NOT_CHECKED) {
    EXPECT_EQ(r.exprType, c.type) << "ExprType";
  }
  if (c.locationCounter >= 0) {
    EXPECT_EQ(r.locationCounter, c.locationCounter) << "LocationCounter";
  }
  EXPECT_EQ(r.tokenClass, c.nextClass) << "class of the token after the expression";
  // For any other class nextToken is ignored, so a case may leave it at its default.
  if (c.nextClass == 0) {
    EXPECT_EQ(r.token, c.nextToken) << "token after the expression";
  }
}
