// The disassembler's command line: options, one file name; then the file is loaded at
// base 0, so that every relocated word holds the code offset it names, and listed.
#include "zrcdis/zrcdis_main.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/tool_command_line.h"
#include "runtime/tool_info.h"
#include "zrc/zrc_file.h"
#include "zrcdis/code_map.h"
#include "zrcdis/listing.h"
#include "zrcdis/record_log.h"

namespace {

const ToolInfo kZrcdis = {
    "zrcdis",
    "Usage: zrcdis [-C DIR] [--records] NAME[.ZRC]\n"
    "Lists the ZRC file NAME.ZRC: every instruction reachable from offset 0 with its\n"
    "offset, bytes, mnemonic and decoded operands, then the inline text, tables and\n"
    "data between the code; every byte of the loaded program appears once.\n"
    "\n"
    "  -C DIR      change to DIR first\n"
    "  --records   first show the records and fix-ups of the ZRC text as read\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 listed; 1 a bad command line, a file that cannot be loaded, or a\n"
    "listing that could not be written.\n"};

struct CommandLine {
  bool records = false;
  std::string name;
};

int BadCommand(std::FILE* err, const std::string& why) { return RefuseCommandLine(err, "zrcdis", why); }

constexpr ToolOption ZRCDIS_OPTIONS[] = {{"--records", false}, CHANGE_DIRECTORY_OPTION};

// Reads the options and the name; a status other than ZRCDIS_LISTED ends the run.
int ReadCommandLine(int argc, const char* const* argv, std::FILE* err, CommandLine& line) {
  std::vector<ToolArgument> arguments;
  if (!ScanToolArguments(argc, argv, ZRCDIS_OPTIONS, arguments, err, "zrcdis")) return ZRCDIS_BAD_COMMAND;
  for (const ToolArgument& arg : arguments) {
    if (arg.option != nullptr) {
      if (arg.option->name == "--records") line.records = true;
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

void AddEntries(CodeMap& map, const ZrcImage& image, const RecordLog& log) {
  for (uint32_t word : log.entryWords)
    if (word >= 1 && IsRelocatedWord(image, word)) AddEntry(map, image, word - 1);
}

}  // namespace

int ZrcdisMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (int status = AnswerInfoRequestAnywhere(argc, argv, kZrcdis); status != INFO_NOT_ASKED) return status;
  CommandLine line;
  int status = ReadCommandLine(argc, argv, err, line);
  if (status != ZRCDIS_LISTED) return status;

  auto image = std::make_unique<ZrcImage>();
  RecordLog log;
  log.keep = line.records;
  ZrcRecordSink sink = RecordLogSink(log);
  ZrcResult result = ReadZrcFile(line.name, 0, *image, &sink);
  if (result != ZRC_OK) {
    std::fprintf(err, "zrcdis: %s\n", ZrcFailureText(line.name, result, *image).c_str());
    return ZRCDIS_CANNOT_LOAD;
  }
  auto map = std::make_unique<CodeMap>();
  ClearCodeMap(*map);
  AddEntries(*map, *image, log);
  TraceCode(*map, *image);
  NameDataWords(*map, *image);

  if (line.records) WriteRecords(out, log);
  errno = 0;
  if (!WriteListing(out, ZrcFileName(line.name).c_str(), *image, *map)) {
    const char* cause = errno != 0 ? std::strerror(errno) : "";
    std::fputs(FailureLine("zrcdis", "standard output", "cannot write", cause).c_str(), err);
    return ZRCDIS_BAD_COMMAND;
  }
  return ZRCDIS_LISTED;
}
