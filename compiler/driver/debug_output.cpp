// The debug information of a compilation. Statement starts make the line table; a
// retraction takes back the entries of code that is gone, and a statement that left no
// code gives its address to the next one. Names are recorded when they are released,
// with their final kinds and values: a procedure's at the end of its text, the main
// program's at the end of the compilation.
#include "compiler/driver/debug_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/source_input.h"
#include "compiler/driver/source_position.h"
#include "compiler/expressions/constants.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/blocks.h"
#include "compiler/names/symbol_table.h"
#include "compiler/statements/statements.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "zrc/debug_info.h"

namespace {

// Where a name was written in its source, so that the information shows it as the
// programmer spelled it (the symbol table keeps it in upper case after its first letter).
struct Spelling {
  uint16_t file;
  uint64_t offset;  // of its first character in the file
  uint32_t length;  // 0: not known
};

struct Gathering {
  DebugInfo info;
  uint16_t slotFile[SOURCE_SLOTS];  // the file each open source slot is reading
  std::vector<int32_t> open;        // the procedures whose text is being compiled
  int32_t closing = GLOBAL_SCOPE;   // whose names are released next
  Spelling slotSpelling[NAME_CAPACITY];  // of the name entered last in each slot
  std::vector<Spelling> procedureSpellings, variableSpellings, constantSpellings;
  uint16_t highest = 0;             // the highest address code was taken back from
};

std::string RequestedPath;
Gathering Run;

// The file's name as the directory holds it: the last part is matched without regard
// to case, as the file layer opened it.
std::string NameOnDisk(const std::string& shown) {
  struct stat info;
  if (stat(shown.c_str(), &info) == 0) return shown;
  size_t slash = shown.rfind('/');
  std::string dir = slash == std::string::npos ? "." : shown.substr(0, slash);
  std::string last = slash == std::string::npos ? shown : shown.substr(slash + 1);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return shown;
  std::string found = shown;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, last.c_str()) != 0) continue;
    found = slash == std::string::npos ? e->d_name : dir + '/' + e->d_name;
    break;
  }
  closedir(d);
  return found;
}

uint16_t AddFile(uint16_t slot) {
  Run.info.files.push_back(NameOnDisk(SourceFileName(slot)));
  return static_cast<uint16_t>(Run.info.files.size() - 1);
}

void SourceSwitched(uint16_t depth) {
  // Into an include file its slot is the new depth; back out, the slot's file stays.
  if (depth > 0 && Run.slotFile[depth] == UINT16_MAX) Run.slotFile[depth] = AddFile(depth);
  for (uint16_t d = static_cast<uint16_t>(depth + 1); d < SOURCE_SLOTS; ++d) Run.slotFile[d] = UINT16_MAX;
}

void DropLinesAbove(uint16_t to) {
  std::vector<DebugLine>& lines = Run.info.lines;
  while (!lines.empty() && lines.back().address > to) lines.pop_back();
}

void StatementStarts() {
  const SourcePlace& place = Positions.tokenStart;
  std::vector<DebugLine>& lines = Run.info.lines;
  DropLinesAbove(LocationCounter);
  // A statement that compiled to nothing, or one that opens a compound statement,
  // gives its address to the statement that follows.
  if (!lines.empty() && lines.back().address == LocationCounter) lines.pop_back();
  uint16_t file = place.source < SOURCE_SLOTS ? Run.slotFile[place.source] : 0;
  lines.push_back({LocationCounter, file == UINT16_MAX ? uint16_t{0} : file, place.line, place.column});
}

// Code taken back stays in the ZRC text, so the loaded program reaches as far as the
// highest address ever written.
void Retracted(uint16_t to, uint16_t from) {
  DropLinesAbove(to);
  if (from > Run.highest) Run.highest = from;
}

void DataWritten(DataKind kind, uint16_t start, uint16_t end) {
  Run.info.data.push_back({start, end, static_cast<DebugDataKind>(kind)});
}

std::string EntryName(uint16_t index) {
  std::string name(SymbolName(index));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

void ProcedureStepped(ProcedureStep step, uint16_t index) {
  if (step == PS_NAMED || step == PS_COMPLETES) {
    DebugProcedure p{};
    p.name = index == 0xFFFF ? "?" : EntryName(index);
    p.entry = LocationCounter;
    p.outer = Run.open.empty() ? GLOBAL_SCOPE : Run.open.back();
    Run.info.procedures.push_back(p);
    Run.procedureSpellings.push_back(index < NAME_CAPACITY ? Run.slotSpelling[index] : Spelling{});
    Run.open.push_back(static_cast<int32_t>(Run.info.procedures.size() - 1));
    return;
  }
  if (step != PS_BLOCK_OVER || Run.open.empty()) return;
  DebugProcedure& p = Run.info.procedures[static_cast<size_t>(Run.open.back())];
  const BlockShape& shape = LastBlockShape();
  p.end = LocationCounter;
  p.frameSize = shape.frameSize;
  p.parameters = shape.headerNames;
  p.level = static_cast<uint8_t>(CurrentLevel);  // still the body's
  if (index != 0xFFFF) {
    uint8_t kind = SymbolKinds[index];
    p.frameless = kind == SK_FRAMELESS_PROC || kind == SK_REAL_FRAMELESS_PROC;
    p.realResult = (kind & 1) == 0;
  }
  Run.closing = Run.open.back();
  Run.open.pop_back();
}

DebugType TypeOfKind(uint8_t kind) {
  if (kind == SK_ADDR_VAR) return DT_ADDR;
  return kind == SK_REAL_VAR || kind == SK_REAL_CONST ? DT_REAL : DT_INT;
}

// The arguments are the first variables of the procedure's block.
void RecordName(uint16_t index, int32_t scope, uint16_t& variablesSeen) {
  uint8_t kind = SymbolKinds[index];
  if (kind == SK_INT_VAR || kind == SK_ADDR_VAR || kind == SK_REAL_VAR) {
    bool parameter = scope != GLOBAL_SCOPE &&
                     variablesSeen < Run.info.procedures[static_cast<size_t>(scope)].parameters;
    ++variablesSeen;
    Run.variableSpellings.push_back(Run.slotSpelling[index]);
    Run.info.variables.push_back({scope, EntryName(index), SymbolLevels[index], SymbolValues[index],
                                  TypeOfKind(kind), parameter});
  } else if (kind == SK_INT_CONST || kind == SK_REAL_CONST) {
    DebugConstant c{scope, EntryName(index), TypeOfKind(kind), SymbolValues[index], {}};
    if (kind == SK_REAL_CONST && SymbolValues[index] < REAL_CONST_CAPACITY) {
      for (int i = 0; i < 5; ++i) c.real[i] = RealConstTable[SymbolValues[index]][i];
    }
    Run.info.constants.push_back(c);
    Run.constantSpellings.push_back(Run.slotSpelling[index]);
  }
}

void RecordNames(uint16_t mark, int32_t scope) {
  uint16_t variablesSeen = 0;
  for (uint16_t i = mark; i < NameCount && i < NAME_CAPACITY; ++i) RecordName(i, scope, variablesSeen);
}

void Entered(uint16_t slot) {
  if (slot >= NAME_CAPACITY) return;
  NamePlace place = CurrentNamePlace();
  bool oneLine = place.end.source == place.start.source && place.end.line == place.start.line &&
                 place.end.column > place.start.column && place.start.source < SOURCE_SLOTS;
  Spelling& s = Run.slotSpelling[slot];
  s = {0, 0, 0};
  if (!oneLine || Run.slotFile[place.start.source] == UINT16_MAX) return;
  s = {Run.slotFile[place.start.source], place.start.lineStart + place.start.column - 1,
       place.end.column - place.start.column};
}

std::string Folded(std::string_view name) {
  std::string folded(name.substr(0, 16));
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return folded;
}

// The spelling replaces the name when the source still holds it there.
void Respell(std::string& name, const Spelling& s, std::vector<std::string>& texts) {
  if (s.length == 0 || s.file >= texts.size()) return;
  const std::string& text = texts[s.file];
  if (s.offset + s.length > text.size()) return;
  std::string spelled = text.substr(s.offset, s.length);
  if (Folded(spelled) == Folded(name)) name = spelled;
}

// Each source file is read once, at the end, for the spellings of its names.
void RespellNames() {
  std::vector<std::string> texts;
  for (const std::string& file : Run.info.files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    texts.push_back(text.str());
  }
  for (size_t i = 0; i < Run.info.procedures.size(); ++i)
    Respell(Run.info.procedures[i].name, Run.procedureSpellings[i], texts);
  for (size_t i = 0; i < Run.info.variables.size(); ++i)
    Respell(Run.info.variables[i].name, Run.variableSpellings[i], texts);
  for (size_t i = 0; i < Run.info.constants.size(); ++i)
    Respell(Run.info.constants[i].name, Run.constantSpellings[i], texts);
}

void Releasing(uint16_t mark) {
  RecordNames(mark, Run.closing);
  Run.closing = Run.open.empty() ? GLOBAL_SCOPE : Run.open.back();
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A source file is never written over by the debug information.
void RefuseSourceFile() {
  struct stat target;
  if (stat(RequestedPath.c_str(), &target) != 0) return;
  for (const std::string& file : Run.info.files) {
    struct stat source;
    if (stat(file.c_str(), &source) == 0 && source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
      NoteIoCause("create", RequestedPath.c_str(), 0, "it is a source file");
      RuntimeError(RTE_IO_ERROR);
    }
  }
}

void FailWriting(const std::string& path, int fd) {
  NoteIoCause("write", path.c_str(), errno);
  if (fd >= 0) close(fd);
  FileDropSideStandIn();
  RuntimeError(RTE_IO_ERROR);
}

}  // namespace

void RequestDebugInfo(const std::string& path) { RequestedPath = path; }

bool DebugInfoRequested() { return !RequestedPath.empty(); }

void StartDebugInfo() {
  Run = Gathering{};
  if (!DebugInfoRequested()) return;
  Run.info.directory = WorkingDirectory();
  for (uint16_t& f : Run.slotFile) f = UINT16_MAX;
  Run.slotFile[0] = AddFile(0);
  Run.info.lines.reserve(4096);
  SetSourceSwitchObserver(SourceSwitched);
  SetStatementStartObserver(StatementStarts);
  SetRetractObserver(Retracted);
  SetDataObserver(DataWritten);
  SetProcedureObserver(ProcedureStepped);
  SetNameObservers({Entered, nullptr, Releasing});
}

void WriteDebugInfoStandIn() {
  if (!DebugInfoRequested()) return;
  RefuseSourceFile();
  DropLinesAbove(LocationCounter);
  RecordNames(0, GLOBAL_SCOPE);
  RespellNames();
  // With the zero byte that the loader appends.
  Run.info.codeLength = uint32_t{std::max(LocationCounter, Run.highest)} + 1;
  // The stand-in is held with the ZRC file's: a signal from here on leaves neither.
  int fd = FileCreateSideStandIn(RequestedPath);
  if (fd < 0) {
    RuntimeError(RTE_IO_ERROR);
    return;
  }
  if (!WriteAll(fd, FormatDebugInfo(Run.info))) return FailWriting(RequestedPath, fd);
  if (close(fd) != 0) return FailWriting(RequestedPath, -1);
}

void PlaceDebugInfo(bool placed) {
  if (!placed) {
    FileDropSideStandIn();
    return;
  }
  if (!FilePutSideStandInPlace()) {
    FileDropSideStandIn();
    RuntimeError(RTE_IO_ERROR);
  }
}
