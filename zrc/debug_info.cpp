// The debug information's text form. Records, one a line, after the header line:
//   dir PATH                      the directory the compiler ran in
//   code LENGTH                   the program length of the ZRC file, in decimal
//   file PATH                     a source file read; numbered from 0 in order
//   proc NAME ENTRY END LEVEL FRAME frame|frameless int|real PARAMS OUTER
//   var SCOPE NAME LEVEL OFFSET TYPE param|local
//   const SCOPE NAME int VALUE    or    const SCOPE NAME real HHHHHHHHHH
//   data START END KIND
//   L ADDRESS LINE COLUMN [FILE]  a statement's start; FILE left out for file 0
// Addresses and offsets are four hexadecimal digits; SCOPE and OUTER a procedure's
// number (from 0 in the order of the proc records) or "-" for the main program.
#include "zrc/debug_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Works from the highest digit down, so the width is fixed and short values get leading zeros: 1Fh
// with 4 digits is shifted by 12, 8, 4 and 0 and gives 001F. Bits above the requested digits are
// dropped.
void AppendHex(std::string& out, uint32_t v, int digits) {
  static const char HEX[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += HEX[(v >> shift) & 0xF];
}

void AppendScope(std::string& out, int32_t scope) {
  out += scope == GLOBAL_SCOPE ? std::string("-") : std::to_string(scope);
}

// Writes ten words, counting the tag, which ReadProcedure takes by position. A change of order or
// number here has to be made there too.
void FormatProcedure(std::string& out, const DebugProcedure& p) {
  out += "proc " + p.name + ' ';
  AppendHex(out, p.entry, 4);
  out += ' ';
  AppendHex(out, p.end, 4);
  out += ' ' + std::to_string(p.level) + ' ' + std::to_string(p.frameSize);
  out += p.frameless ? " frameless" : " frame";
  out += p.realResult ? " real " : " int ";
  out += std::to_string(p.parameters) + ' ';
  AppendScope(out, p.outer);
  out += '\n';
}

void FormatVariable(std::string& out, const DebugVariable& v) {
  out += "var ";
  AppendScope(out, v.scope);
  out += ' ' + v.name + ' ' + std::to_string(v.level) + ' ';
  AppendHex(out, v.offset, 4);
  out += ' ';
  out += DEBUG_TYPE_WORDS[v.type];
  out += v.parameter ? " param\n" : " local\n";
}

void FormatConstant(std::string& out, const DebugConstant& c) {
  out += "const ";
  AppendScope(out, c.scope);
  out += ' ' + c.name + (c.type == DT_REAL ? " real " : " int ");
  if (c.type == DT_REAL) {
    for (uint8_t b : c.real) AppendHex(out, b, 2);
  } else {
    // The value is kept as an unsigned word but written signed, so FFFFh becomes -1, which
    // ReadConstant parses back to the same word.
    out += std::to_string(static_cast<int16_t>(c.value));
  }
  out += '\n';
}

void FormatLine(std::string& out, const DebugLine& l) {
  out += "L ";
  AppendHex(out, l.address, 4);
  out += ' ' + std::to_string(l.line) + ' ' + std::to_string(l.column);
  if (l.file != 0) out += ' ' + std::to_string(l.file);
  out += '\n';
}

// ---- reading

struct Fields {
  // The words are views into the line being split, so they are usable only while the text lives.
  // Twelve slots are more than the ten words of the longest record, so a surplus word still shows
  // in count and fails the reader's exact check.
  std::string_view words[12];
  int count = 0;
  std::string_view rest;  // the line after its first word and one blank
};

// Runs of blanks produce no empty words, but rest keeps the line as written. That is how a path
// with blanks survives: "file MY DIR/A" splits into three words while rest is "MY DIR/A".
Fields Split(std::string_view line) {
  Fields f;
  size_t space = line.find(' ');
  f.rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
  size_t at = 0;
  while (at < line.size() && f.count < 12) {
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) f.words[f.count++] = line.substr(at, end - at);
    at = end + 1;
  }
  return f;
}

// Succeeds only when the whole text is one number that fits T. "12x" stops before the x and fails,
// a value too large for T fails, and so does an empty word.
template <typename T>
bool Number(std::string_view s, T& v, int base = 10) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size() && !s.empty();
}

// Four upper-case hexadecimal digits, as the writer and the ZRC text write them.
bool Address(std::string_view s, uint16_t& v) {
  // The digits are checked first because from_chars would also take lower-case ones. "01FF" gives
  // 511, while "1FF" and "01ff" are refused.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return s.size() == 4 && Number(s, v, 16);
}

// The limit is the number of procedures read so far, so a scope can only name an earlier record:
// after two procedures "0" and "1" pass and "2" fails. Accepted numbers can therefore index the
// procedures directly.
bool Scope(std::string_view s, int32_t& v, size_t limit) {
  if (s == "-") {
    v = GLOBAL_SCOPE;
    return true;
  }
  return Number(s, v) && v >= 0 && static_cast<size_t>(v) < limit;
}

// The position in DEBUG_TYPE_WORDS is the enum's value, and FormatVariable indexes the same table,
// so the words must stay in the order of DebugType.
bool Type(std::string_view s, DebugType& t) {
  for (uint8_t i = 0; i < 3; ++i) {
    if (s == DEBUG_TYPE_WORDS[i]) {
      t = static_cast<DebugType>(i);
      return true;
    }
  }
  return false;
}

bool ReadProcedure(const Fields& f, DebugInfo& info) {
  DebugProcedure p{};
  if (f.count != 10) return false;
  p.name = std::string(f.words[1]);
  // The flag is true for one exact word; the return expression demands the other exact word when
  // it is false, so a misspelling is an error and not a default. The record is appended as the
  // last operand, after every field has passed.
  p.frameless = f.words[6] == "frameless";
  p.realResult = f.words[7] == "real";
  // A procedure's outer one comes before it: the records follow the declarations, and
  // the chain of outer procedures ends.
  return Address(f.words[2], p.entry) && Address(f.words[3], p.end) && Number(f.words[4], p.level) &&
         Number(f.words[5], p.frameSize) && (p.frameless || f.words[6] == "frame") &&
         (p.realResult || f.words[7] == "int") && Number(f.words[8], p.parameters) &&
         Scope(f.words[9], p.outer, info.procedures.size()) && (info.procedures.push_back(p), true);
}

bool ReadVariable(const Fields& f, DebugInfo& info) {
  DebugVariable v{};
  if (f.count != 7) return false;
  v.name = std::string(f.words[2]);
  v.parameter = f.words[6] == "param";
  return Scope(f.words[1], v.scope, info.procedures.size()) && Number(f.words[3], v.level) &&
         Address(f.words[4], v.offset) && Type(f.words[5], v.type) &&
         (v.parameter || f.words[6] == "local") && (info.variables.push_back(v), true);
}

bool ReadConstant(const Fields& f, DebugInfo& info) {
  DebugConstant c{};
  if (f.count != 5) return false;
  c.name = std::string(f.words[2]);
  if (!Scope(f.words[1], c.scope, info.procedures.size()) || !Type(f.words[3], c.type)) return false;
  if (c.type == DT_REAL) {
    if (f.words[4].size() != 10) return false;
    for (int i = 0; i < 5; ++i)
      if (!Number(f.words[4].substr(2 * static_cast<size_t>(i), 2), c.real[i], 16)) return false;
  } else {
    // Parsed as signed 16 bits to match the writer: "-1" is stored as FFFFh, and "40000" is out of
    // range and refused. Type accepts three words, but a constant may have only the integer or the
    // real one.
    int16_t v = 0;
    if (c.type != DT_INT || !Number(f.words[4], v)) return false;
    c.value = static_cast<uint16_t>(v);
  }
  info.constants.push_back(c);
  return true;
}

bool ReadData(const Fields& f, DebugInfo& info) {
  DebugData d{};
  if (f.count != 4 || !Address(f.words[1], d.start) || !Address(f.words[2], d.end)) return false;
  for (uint8_t i = 0; i < 4; ++i) {
    if (f.words[3] == DEBUG_DATA_WORDS[i]) {
      d.kind = static_cast<DebugDataKind>(i);
      info.data.push_back(d);
      return true;
    }
  }
  return false;
}

bool ReadLine(const Fields& f, DebugInfo& info) {
  DebugLine l{};
  if (f.count != 4 && f.count != 5) return false;
  if (!Address(f.words[1], l.address) || !Number(f.words[2], l.line) || !Number(f.words[3], l.column))
    return false;
  if (f.count == 5 && !Number(f.words[4], l.file)) return false;
  // File records must come before the lines that use them. This also holds for the implied file 0,
  // so a line record with no file read yet is bad.
  if (l.file >= info.files.size()) return false;
  // Addresses must rise strictly, since LineAt searches the lines by bisection; a repeated address
  // is refused as well.
  if (!info.lines.empty() && info.lines.back().address >= l.address) return false;
  info.lines.push_back(l);
  return true;
}

bool ReadRecord(std::string_view line, DebugInfo& info) {
  Fields f = Split(line);
  if (f.count == 0) return false;
  std::string_view tag = f.words[0];
  if (tag == "L") return ReadLine(f, info);
  if (tag == "dir") return info.directory = std::string(f.rest), true;
  if (tag == "code") return f.count == 2 && Number(f.words[1], info.codeLength);
  if (tag == "file") return !f.rest.empty() && (info.files.emplace_back(f.rest), true);
  if (tag == "proc") return ReadProcedure(f, info);
  if (tag == "var") return ReadVariable(f, info);
  if (tag == "const") return ReadConstant(f, info);
  if (tag == "data") return ReadData(f, info);
  return false;
}

}  // namespace

// The order of the groups matters to the reader: files precede lines, and procedures precede the
// variables and constants whose scopes are checked against them. A code length of 0 means unknown
// and writes no record.
std::string FormatDebugInfo(const DebugInfo& info) {
  std::string out = DEBUG_INFO_HEADER;
  out += "\ndir " + info.directory + '\n';
  if (info.codeLength != 0) out += "code " + std::to_string(info.codeLength) + '\n';
  for (const std::string& f : info.files) out += "file " + f + '\n';
  for (const DebugProcedure& p : info.procedures) FormatProcedure(out, p);
  for (const DebugVariable& v : info.variables) FormatVariable(out, v);
  for (const DebugConstant& c : info.constants) FormatConstant(out, c);
  for (const DebugData& d : info.data) {
    out += "data ";
    AppendHex(out, d.start, 4);
    out += ' ';
    AppendHex(out, d.end, 4);
    out += ' ';
    out += DEBUG_DATA_WORDS[d.kind];
    out += '\n';
  }
  for (const DebugLine& l : info.lines) FormatLine(out, l);
  return out;
}

bool ParseDebugInfo(std::string_view text, DebugInfo& info, std::string& error) {
  // Starts from empty, but a bad record leaves the ones read before it in info; LoadDebugInfoFor
  // clears them on failure.
  info = DebugInfo{};
  uint32_t number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its newline. When it has one, at equals the text's size afterwards
    // and the loop ends without seeing an extra empty line, which would be a bad record.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (number == 1) {
      if (line == DEBUG_INFO_HEADER) continue;
      error = "line 1: not debug information of this version";
      return false;
    }
    if (!ReadRecord(line, info)) {
      error = "line " + std::to_string(number) + ": a bad record";
      return false;
    }
  }
  if (number == 0) {
    error = "line 1: not debug information of this version";
    return false;
  }
  return true;
}

bool ReadDebugInfo(const std::string& path, DebugInfo& info, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string("cannot read the debug information: ") + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (ParseDebugInfo(text.str(), info, error)) return true;
  error = "not debug information: " + error;
  return false;
}

namespace {

bool RegularFile(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

}  // namespace

std::string DebugInfoBeside(const std::string& zrcName) {
  size_t slash = zrcName.rfind('/') + 1;  // 0 without a directory part
  // A dot counts as an extension only after the last slash: in "out.d/PROG" the dot is at 3 and
  // the name starts at 6, so the stem is the whole text.
  size_t dot = zrcName.rfind('.');
  std::string stem = dot != std::string::npos && dot >= slash ? zrcName.substr(0, dot) : zrcName;
  // The upper-case name is chosen only when it alone exists. With both or neither present the
  // answer is the lower-case one, so the result need not exist.
  return RegularFile(stem + ".DBG") && !RegularFile(stem + ".dbg") ? stem + ".DBG" : stem + ".dbg";
}

bool LoadDebugInfoFor(const std::string& zrcName, const std::string& given, uint32_t codeLength,
                      DebugInfo& info, bool& found, std::string& error) {
  info = DebugInfo{};
  std::string path = given.empty() ? DebugInfoBeside(zrcName) : given;
  // A path given by the caller counts as found without a look at the disk, so a missing file
  // becomes a read error. A missing file beside the program is no error: the result is true with
  // found false and info empty.
  found = !given.empty() || RegularFile(path);
  if (!found) return true;
  if (!ReadDebugInfo(path, info, error)) {
    error = path + ": " + error;
    info = DebugInfo{};
    return false;
  }
  // A length of 0 comes from information without a code record, and then the check is passed over.
  if (info.codeLength != 0 && info.codeLength != codeLength) {
    error = path + ": debug information of another compilation: its program has " +
            std::to_string(info.codeLength) + " bytes, " + zrcName + " " + std::to_string(codeLength);
    info = DebugInfo{};
    return false;
  }
  return true;
}

// Finds the first line that starts after the offset and steps back one. With lines at 0010h and
// 0018h, offset 0017h gives the first, 0018h the second and 000Fh null. The last line covers
// everything after it. The pointer is into info.lines and lasts until that vector changes.
const DebugLine* LineAt(const DebugInfo& info, uint16_t offset) {
  auto after = std::upper_bound(info.lines.begin(), info.lines.end(), offset,
                                [](uint16_t a, const DebugLine& l) { return a < l.address; });
  return after == info.lines.begin() ? nullptr : &*(after - 1);
}

// The end is exclusive, and among ranges that hold the offset the shortest wins, which picks the
// inner of two nested procedures: for 0030h, 0020h to 0040h beats 0000h to 0100h. With equal
// lengths the later record wins.
int32_t ProcedureAt(const DebugInfo& info, uint16_t offset) {
  int32_t best = GLOBAL_SCOPE;
  for (size_t i = 0; i < info.procedures.size(); ++i) {
    const DebugProcedure& p = info.procedures[i];
    if (offset < p.entry || offset >= p.end) continue;
    if (best == GLOBAL_SCOPE || p.end - p.entry <= info.procedures[static_cast<size_t>(best)].end -
                                                       info.procedures[static_cast<size_t>(best)].entry)
      best = static_cast<int32_t>(i);
  }
  return best;
}

// Only a relative name is joined to the compiler's directory; an absolute one, or any name when no
// directory is recorded, is returned as it stands. An unknown file number gives an empty string.
std::string DebugFilePath(const DebugInfo& info, uint16_t file) {
  if (file >= info.files.size()) return "";
  const std::string& name = info.files[file];
  if (name.empty() || name[0] == '/' || info.directory.empty()) return name;
  return info.directory + '/' + name;
}

// Gives text such as "A.MRV:12:3, in procedure P", with the file name as recorded, not joined to
// the directory. An offset before the first line gives an empty string, even when a procedure
// covers it.
std::string SourcePlaceText(const DebugInfo& info, uint16_t offset, bool within) {
  const DebugLine* line = LineAt(info, offset);
  if (line == nullptr || line->file >= info.files.size()) return "";
  std::string text = info.files[line->file] + ':' + std::to_string(line->line) + ':' +
                     std::to_string(line->column);
  int32_t proc = ProcedureAt(info, offset);
  if (within && proc != GLOBAL_SCOPE) text += ", in procedure " + info.procedures[static_cast<size_t>(proc)].name;
  return text;
}
