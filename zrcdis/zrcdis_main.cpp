// The disassembler's command line: options, one file name; then the file is loaded at
// base 0, so that every relocated word holds the code offset it names, and listed.
#include "zrcdis/zrcdis_main.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/tool_command_line.h"
#include "runtime/tool_info.h"
#include "zrc/debug_info.h"
#include "zrc/zrc_file.h"
#include "zrcdis/code_map.h"
#include "zrcdis/listing.h"
#include "zrcdis/record_log.h"

namespace {

const ToolInfo kZrcdis = {
    "zrcdis",
    "Usage: zrcdis [-C DIR] [--records] [--source] [--debug-info FILE] NAME[.ZRC]\n"
    "Lists the ZRC file NAME.ZRC: every instruction reachable from offset 0 with its\n"
    "offset, bytes, mnemonic and decoded operands, then the inline text, tables and\n"
    "data between the code; every byte of the loaded program appears once.\n"
    "\n"
    "  -C DIR      change to DIR first\n"
    "  --records   first show the records and fix-ups of the ZRC text as read\n"
    "  --source    show the source lines before the code they compiled to, from the\n"
    "              compiler's debug information (NAME.dbg, or --debug-info FILE)\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 listed; 1 a bad command line, a file that cannot be loaded, or a\n"
    "listing that could not be written.\n"};

struct CommandLine {
  bool records = false;
  bool source = false;
  std::string debugInfo;
  std::string name;
};

int BadCommand(std::FILE* err, const std::string& why) { return RefuseCommandLine(err, "zrcdis", why); }

constexpr ToolOption ZRCDIS_OPTIONS[] = {{"--records", false}, CHANGE_DIRECTORY_OPTION, {"--source", false},
                                        {"--debug-info", true}};

// Reads the options and the name; a status other than ZRCDIS_LISTED ends the run.
int ReadCommandLine(int argc, const char* const* argv, std::FILE* err, CommandLine& line) {
  std::vector<ToolArgument> arguments;
  if (!ScanToolArguments(argc, argv, ZRCDIS_OPTIONS, arguments, err, "zrcdis")) return ZRCDIS_BAD_COMMAND;
  for (const ToolArgument& arg : arguments) {
    if (arg.option != nullptr) {
      if (arg.option->name == "--records") line.records = true;
      if (arg.option->name == "--source") line.source = true;
      if (arg.option->name == "--debug-info") {
        if (arg.text.empty()) return BadCommand(err, "--debug-info needs a file name");
        line.debugInfo = arg.text;
        line.source = true;  // it implies --source
      }
    } else if (!line.name.empty()) {
      return BadCommand(err, "one file name only: " + line.name + " and " + std::string(arg.text));
    } else {
      line.name = arg.text;
    }
  }
  if (line.name.empty()) return BadCommand(err, "no file name given");
  if (!ChangeDirectories(arguments, err, "zrcdis")) return ZRCDIS_BAD_COMMAND;
  return ZRCDIS_LISTED;
}

// The source lines of a file, read once; none when it cannot be read.
std::vector<std::string> SourceLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string text; std::getline(in, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back(text);
  }
  return lines;
}

// Before the first instruction of each statement, the lines of its file from the one
// after the last shown up to the statement's own, as "; FILE:LINE  text".
ListingNotes SourceNotes(const DebugInfo& info) {
  ListingNotes notes;
  std::vector<std::vector<std::string>> files;
  std::vector<uint32_t> shown(info.files.size(), 0);
  for (size_t f = 0; f < info.files.size(); ++f) files.push_back(SourceLines(DebugFilePath(info, static_cast<uint16_t>(f))));
  for (const DebugLine& l : info.lines) {
    const std::vector<std::string>& text = files[l.file];
    uint32_t from = shown[l.file] < l.line ? shown[l.file] + 1 : l.line;
    std::string& note = notes[l.address];
    for (uint32_t n = from; n <= l.line; ++n) {
      note += "; " + info.files[l.file] + ":" + std::to_string(n);
      if (n <= text.size() && !text[n - 1].empty()) note += "  " + text[n - 1];
      note += '\n';
    }
    shown[l.file] = std::max(shown[l.file], l.line);
  }
  return notes;
}

// The notes of --source from the program's debug information; false after a message.
bool ReadSourceNotes(const CommandLine& line, uint32_t length, ListingNotes& notes, std::FILE* err) {
  DebugInfo info;
  bool found = false;
  std::string error;
  std::string beside = DebugInfoBeside(ZrcFileName(line.name));
  if (!LoadDebugInfoFor(ZrcFileName(line.name), line.debugInfo, length, info, found, error)) {
    std::fprintf(err, "zrcdis: %s\n", error.c_str());
    return false;
  }
  if (!found) {
    std::fputs(FailureLine("zrcdis", beside, "no debug information", "compile with --debug-info").c_str(), err);
    return false;
  }
  notes = SourceNotes(info);
  return true;
}

// The image and the code map of the file listed, one of each at a time. They stay in
// static storage, so that a listing neither allocates them nor clears more of them than
// it uses: the reader clears only what an earlier file wrote into the image.
ZrcImage ListedImage;
CodeMap ListedMap;

void AddEntries(CodeMap& map, const ZrcImage& image, const RecordLog& log) {
  // The word is taken as the operand behind a one-byte opcode, so a word at 0101h gives the entry
  // 0100h; a word at 0 has no byte before it and is passed over.
  for (uint32_t word : log.entryWords)
    if (word >= 1 && IsRelocatedWord(image, word)) AddEntry(map, image, word - 1);
}

}  // namespace

int ZrcdisMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (int status = AnswerInfoRequestAnywhere(argc, argv, kZrcdis); status != INFO_NOT_ASKED) return status;
  CommandLine line;
  int status = ReadCommandLine(argc, argv, err, line);
  if (status != ZRCDIS_LISTED) return status;

  ZrcImage* const image = &ListedImage;
  RecordLog log;
  log.keep = line.records;
  ZrcRecordSink sink = RecordLogSink(log);
  ZrcResult result = ReadZrcFile(line.name, 0, *image, &sink);
  if (result != ZRC_OK) {
    std::fprintf(err, "zrcdis: %s\n", ZrcFailureText(line.name, result, *image).c_str());
    return ZRCDIS_CANNOT_LOAD;
  }
  CodeMap* const map = &ListedMap;
  ClearCodeMap(*map);
  AddEntries(*map, *image, log);
  TraceCode(*map, *image);
  NameDataWords(*map, *image);

  ListingNotes notes;
  if (line.source && !ReadSourceNotes(line, image->length, notes, err)) return ZRCDIS_CANNOT_LOAD;
  if (line.records) WriteRecords(out, log);
  errno = 0;
  if (!WriteListing(out, ZrcFileName(line.name).c_str(), *image, *map, line.source ? &notes : nullptr)) {
    const char* cause = errno != 0 ? std::strerror(errno) : "";
    std::fputs(FailureLine("zrcdis", "standard output", "cannot write", cause).c_str(), err);
    return ZRCDIS_BAD_COMMAND;
  }
  return ZRCDIS_LISTED;
}
