// The disassembler's command line: options, one file name; then the file is loaded at
// base 0, so that every relocated word holds the code offset it names, and listed.
#include "zrcdis/zrcdis_main.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/tool_info.h"
#include "zrc/debug_info.h"
#include "zrc/zrc_file.h"
#include "zrcdis/code_map.h"
#include "zrcdis/listing.h"
#include "zrcdis/record_log.h"

namespace {

const ToolInfo kZrcdis = {
    "zrcdis",
    "Usage: zrcdis [--records] [--source] [--debug-info FILE] NAME[.ZRC]\n"
    "Lists the ZRC file NAME.ZRC: every instruction reachable from offset 0 with its\n"
    "offset, bytes, mnemonic and decoded operands, then the inline text, tables and\n"
    "data between the code; every byte of the loaded program appears once.\n"
    "\n"
    "  --records   first show the records and fix-ups of the ZRC text as read\n"
    "  --source    show the source lines before the code they compiled to, from the\n"
    "              compiler's debug information (NAME.dbg, or --debug-info FILE)\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 listed; 1 bad command line or output failure; 3 the file\n"
    "cannot be loaded.\n"};

struct CommandLine {
  bool records = false;
  bool source = false;
  std::string debugInfo;
  const char* name = nullptr;
};

int BadCommand(std::FILE* err, const std::string& why) {
  std::fprintf(err, "zrcdis: %s (zrcdis --help tells more)\n", why.c_str());
  return ZRCDIS_BAD_COMMAND;
}

// Reads the options and the name; a status other than ZRCDIS_LISTED ends the run.
int ReadCommandLine(int argc, const char* const* argv, std::FILE* err, CommandLine& line) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && std::strcmp(arg, "--records") == 0) {
      line.records = true;
    } else if (options && std::strcmp(arg, "--source") == 0) {
      line.source = true;
    } else if (options && std::strcmp(arg, "--debug-info") == 0) {
      if (i + 1 == argc || argv[i + 1][0] == '\0') return BadCommand(err, "--debug-info needs a file name");
      line.debugInfo = argv[++i];
      line.source = true;
    } else if (options && arg[0] == '-' && arg[1] != 0) {
      return BadCommand(err, std::string("unknown option ") + arg);
    } else if (line.name != nullptr) {
      return BadCommand(err, std::string("one file name only: ") + line.name + " and " + arg);
    } else {
      line.name = arg;
    }
  }
  if (line.name == nullptr) return BadCommand(err, "no file name given");
  return ZRCDIS_LISTED;
}

// "--help" or "--version" anywhere among the arguments is answered alone.
int AnswerInfo(int argc, const char* const* argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const char* pair[] = {argv[0], argv[i]};
    int status = AnswerInfoRequest(2, pair, kZrcdis);
    if (status != INFO_NOT_ASKED) return status;
  }
  return INFO_NOT_ASKED;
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

void AddEntries(CodeMap& map, const ZrcImage& image, const RecordLog& log) {
  for (uint32_t word : log.entryWords)
    if (word >= 1 && IsRelocatedWord(image, word)) AddEntry(map, image, word - 1);
}

}  // namespace

int ZrcdisMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (int status = AnswerInfo(argc, argv); status != INFO_NOT_ASKED) return status;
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

  ListingNotes notes;
  if (line.source) {
    DebugInfo info;
    bool found = false;
    std::string error;
    if (!LoadDebugInfoFor(ZrcFileName(line.name), line.debugInfo, image->length, info, found, error)) {
      std::fprintf(err, "zrcdis: %s\n", error.c_str());
      return ZRCDIS_CANNOT_LOAD;
    }
    if (!found) {
      std::fprintf(err, "zrcdis: %s: no debug information (compiler --debug-info)\n",
                   DebugInfoBeside(ZrcFileName(line.name)).c_str());
      return ZRCDIS_CANNOT_LOAD;
    }
    notes = SourceNotes(info);
  }
  if (line.records) WriteRecords(out, log);
  if (!WriteListing(out, ZrcFileName(line.name).c_str(), *image, *map, line.source ? &notes : nullptr)) {
    std::fprintf(err, "zrcdis: the listing could not be written\n");
    return ZRCDIS_BAD_COMMAND;
  }
  return ZRCDIS_LISTED;
}
