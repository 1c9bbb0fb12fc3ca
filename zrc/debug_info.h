// The debug information beside a ZRC file: the source files, a line table from code
// offset to the start of each statement, the procedures, variables, named constants,
// strings and tables of the program. One text record per line, written by the compiler
// (--debug-info) and read here by the host tools that show code as source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The first line of the file; a reader refuses any other version.
constexpr char DEBUG_INFO_HEADER[] = "MERVO-DEBUG 1";

enum DebugType : uint8_t { DT_INT, DT_ADDR, DT_REAL };
// The words the records use for the types, indexed by DebugType.
constexpr const char* DEBUG_TYPE_WORDS[] = {"int", "addr", "real"};

// The words of the data records, indexed like the compiler's DataKind.
enum DebugDataKind : uint8_t { DD_STRING, DD_PACKED_STRING, DD_INT_TABLE, DD_REAL_TABLE };
constexpr const char* DEBUG_DATA_WORDS[] = {"string", "packed", "itable", "rtable"};

constexpr int32_t GLOBAL_SCOPE = -1;  // the main program, in scope fields

struct DebugLine {
  uint16_t address;  // code offset of the statement's first instruction
  uint16_t file;     // index into files
  uint32_t line, column;
};

struct DebugProcedure {
  std::string name;
  uint16_t entry, end;  // code offsets: the block's first byte and the byte after its RTS/RET
  uint8_t level;        // the body's static level (that of its variables)
  uint16_t frameSize;
  bool frameless;  // called by JSR and run in its caller's frame
  bool realResult;
  uint16_t parameters;  // the first variables of its block that receive the arguments
  int32_t outer;        // the procedure it is declared in, or GLOBAL_SCOPE
};

struct DebugVariable {
  int32_t scope;  // procedure index or GLOBAL_SCOPE
  std::string name;
  uint8_t level;
  uint16_t offset;  // in the frame of its level
  DebugType type;
  bool parameter;
};

struct DebugConstant {
  int32_t scope;
  std::string name;
  DebugType type;  // DT_INT or DT_REAL
  uint16_t value;
  uint8_t real[5];  // the 5-byte real of a DT_REAL constant
};

struct DebugData {
  uint16_t start, end;
  DebugDataKind kind;
};

struct DebugInfo {
  std::string directory;  // where the compiler ran: relative file names start there
  uint32_t codeLength = 0;  // the program length of its ZRC file (0: not recorded)
  std::vector<std::string> files;
  std::vector<DebugLine> lines;  // by rising address
  std::vector<DebugProcedure> procedures;
  std::vector<DebugVariable> variables;
  std::vector<DebugConstant> constants;
  std::vector<DebugData> data;
};

// The text of a file holding the information, records in the order of the members.
std::string FormatDebugInfo(const DebugInfo& info);

// Reads the text; false with the line number and what is wrong in error.
bool ParseDebugInfo(std::string_view text, DebugInfo& info, std::string& error);
// Reads the file at the host path.
bool ReadDebugInfo(const std::string& path, DebugInfo& info, std::string& error);

// The debug information of a ZRC file: the file given, or else NAME.dbg (NAME.DBG)
// beside NAME.ZRC when there is one. False with the reason when a file given cannot be
// read, or when the information is not that of a program of this length (the ZRC file
// was compiled again without it): error is then "FILE: what failed: cause". found tells
// whether there was any.
bool LoadDebugInfoFor(const std::string& zrcName, const std::string& given, uint32_t codeLength,
                      DebugInfo& info, bool& found, std::string& error);
// NAME.dbg for NAME.ZRC (NAME.DBG when only that exists).
std::string DebugInfoBeside(const std::string& zrcName);

// The line entry whose statement holds the offset: the last one at or below it, or
// nullptr before the first.
const DebugLine* LineAt(const DebugInfo& info, uint16_t offset);
// The innermost procedure whose code holds the offset, or GLOBAL_SCOPE.
int32_t ProcedureAt(const DebugInfo& info, uint16_t offset);
// The host path of a file of the table: as recorded when absolute, else in directory.
std::string DebugFilePath(const DebugInfo& info, uint16_t file);
// "PROG.MRV:14:7", or "" when no line holds the offset; with ", in procedure NAME"
// when one does and within is true.
std::string SourcePlaceText(const DebugInfo& info, uint16_t offset, bool within);
