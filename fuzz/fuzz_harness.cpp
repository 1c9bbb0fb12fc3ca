// The in-process runs of both programs on fuzz inputs. The scratch directory is made once
// per process and emptied before every run, which costs a handful of system calls, so
// that a fuzzer keeps thousands of runs a second.
#include "fuzz/fuzz_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "compiler/driver/compiler_main.h"
#include "compiler/driver/debug_output.h"
#include "runtime/devices.h"
#include "runtime/run.h"
#include "sxload/sxload_main.h"
#include "zrc/zrc_reader.h"
#include "zrcdis/zrcdis_main.h"
#include "zrcrun/machine.h"
#include "zrcrun/services.h"

namespace {

struct LaidFile {
  const char* name;
  std::string_view bytes;
};

// The include files a fuzzed source may name; the dictionary carries their include
// statements. IO.MRV includes DEFS.MRV, so two levels are reached without a cycle.
constexpr LaidFile IncludeFiles[] = {
    {"DEFS.MRV",
     "\\ declarations shared by the fuzzed programs\r\n"
     "int Count, Total;\r\nreal Scale;\r\n"
     "define Size = 10, Pi = 3.14159;\r\ncode Put = 8;\r\n"},
    {"LIB/IO.MRV",
     "include DEFS;\r\n"
     "func Twice(N); int N;\r\n  return N + N;\r\n"},
};

// The compiled source has a plain name, so that an input may include it: a file that is
// open in the chain of includes is refused at once, so that such an input ends quickly.
constexpr const char* SourceName = "PROG";
constexpr const char* SourceFile = "PROG.MRV";
constexpr LaidFile EarlierZrc = {"PROG.ZRC", "\r\n;0000090706$"};
constexpr LaidFile EarlierAsm = {"FUZZ.ASM", "\r\n\tORG\t0000h\r\nPROGLO\tEQU\t$\r\n\tEND\r\n"};

// Where the scratch directory goes: a file system in memory where the host has one, since
// on a disk the journal of so many small writes holds the runs back to a few hundred a
// second.
std::filesystem::path ScratchParent() {
  if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// The directory of every run, made once per process. A program only ever creates files at
// its top, so clearing it means removing those and writing the include files again: no
// run sees what another left.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (ScratchParent() / "mervo-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd_ < 0 || mkdirat(fd_, "LIB", 0755) != 0) throw std::runtime_error("scratch failed");
  }
  ~ScratchDirectory() {
    close(fd_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Removes what the last run left and lays out the include files again.
  void Clear() {
    DIR* stream = fdopendir(dup(fd_));
    if (stream == nullptr) throw std::runtime_error("scratch unreadable");
    std::vector<std::string> names;
    while (const dirent* entry = readdir(stream))
      if (entry->d_type != DT_DIR) names.emplace_back(entry->d_name);
    closedir(stream);
    for (const auto& name : names) unlinkat(fd_, name.c_str(), 0);
    for (const auto& file : IncludeFiles) Write(file);
  }

  void Write(const LaidFile& file) const {
    int out = openat(fd_, file.name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) throw std::runtime_error("scratch not writable");
    size_t done = 0;
    while (done < file.bytes.size()) {
      ssize_t n = write(out, file.bytes.data() + done, file.bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(out);
  }

  int Fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

ScratchDirectory& Scratch() {
  static ScratchDirectory scratch;
  return scratch;
}

std::string_view InputText(const uint8_t* data, size_t size) {
  return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
}

// Runs the body in the scratch directory with the console reading the answers given.
FuzzRun RunBody(void (*body)(), const std::vector<const char*>& argv, std::string_view answers) {
  int previous = open(".", O_RDONLY | O_DIRECTORY);
  if (previous < 0 || fchdir(Scratch().Fd()) != 0) throw std::runtime_error("cannot enter scratch");
  ConsoleAttachMemory(answers);
  FuzzRun run;
  run.status = RunProgram(body, static_cast<int>(argv.size()), argv.data());
  run.console = ConsoleTakeOutput();
  ConsoleAttachHost();
  if (fchdir(previous) != 0) throw std::runtime_error("cannot leave scratch");
  close(previous);
  return run;
}

// More "Y" lines than a run of these inputs has prompts; past the last one the console
// is at its end, which continues as well.
const std::string& YesAnswers() {
  static const std::string answers = [] {
    std::string text;
    for (int i = 0; i < 4096; ++i) text += "Y\n";
    return text;
  }();
  return answers;
}

}  // namespace

FuzzRun RunCompilerInput(const uint8_t* data, size_t size) {
  static const char* const Options[] = {nullptr, "/L", "/O", "/o"};
  uint8_t choice = size == 0 ? 0 : data[0];
  Scratch().Clear();
  Scratch().Write({SourceFile, InputText(data, size)});
  if (choice & 4) Scratch().Write(EarlierZrc);
  std::vector<const char*> argv = {"compiler", SourceName};
  if (const char* option = Options[choice & 3]) argv.push_back(option);
  // The debug information is a host option, taken before the command tail is made.
  RequestDebugInfo((choice & 8) != 0 ? "PROG.DBG" : "");
  FuzzRun run = RunBody(CompilerMain, argv, YesAnswers());
  RequestDebugInfo("");
  return run;
}

FuzzRun RunSxloadInput(const uint8_t* data, size_t size) {
  static const std::string_view Bases[] = {"0\n",   "1\n",   "400\n", "7FC\n",
                                           "7FE\n", "7FF\n", "800\n", "FFFF\n"};
  uint8_t choice = size == 0 ? 0 : data[0];
  Scratch().Clear();
  Scratch().Write({"FUZZ.ZRC", InputText(data, size)});
  if (choice & 8) Scratch().Write(EarlierAsm);
  return RunBody(SxloadMain, {"sxload", "FUZZ"}, Bases[choice & 7]);
}

// ---- the runner's machine

namespace {

constexpr size_t LAYOUT_BYTES = 7;
constexpr uint8_t IDLE_CALLS = 0x01;
constexpr uint8_t ZRC_TEXT = 0x02;

// The services the built-in routines are bound to, turned by the input's byte 6.
constexpr const char* ServiceTable[] = {"nop",    "putc",       "putdec",     "puthex",
                                        "puts",   "putpacked",  "putreal",    "newline",
                                        "getc",   "getdec",     "discard:1",  "discard:2",
                                        "discard:5", "nop",     "putc",       "getc"};
constexpr int SERVICE_COUNT = sizeof ServiceTable / sizeof ServiceTable[0];
constexpr char ServiceInput[] = "12 -7 A\nxyz\n";

uint16_t BigEndianWord(const uint8_t* data, size_t size, size_t at) {
  uint16_t high = at < size ? data[at] : 0;
  uint16_t low = at + 1 < size ? data[at + 1] : 0;
  return static_cast<uint16_t>(high << 8 | low);
}

// The image: the input's bytes as they are, or its ZRC text loaded at the base.
bool LoadRunnerImage(const uint8_t* data, size_t size, bool text, uint32_t base, ZrcImage& image) {
  size_t start = std::min(size, LAYOUT_BYTES);
  if (text) {
    ZrcSource source = ZrcTextSource(data + start, static_cast<uint32_t>(size - start));
    return ReadZrc(source, static_cast<uint16_t>(base), image) == ZRC_OK;
  }
  image.length = static_cast<uint32_t>(std::min<size_t>(size - start, ZRC_IMAGE_SIZE));
  std::memcpy(image.bytes, data + start, image.length);
  std::memset(image.relocated, 0, image.length);
  return true;
}

// The bindings for each turn of the table, made once: a run only picks its turn, and no
// fixed address is ever bound.
struct RunnerServices {
  ServiceBinding turns[SERVICE_COUNT][INTR_ROUTINES];
  FILE* in;
  RunnerServices() {
    in = fmemopen(const_cast<char*>(ServiceInput), sizeof ServiceInput - 1, "r");
    ResetServices(in, std::fopen("/dev/null", "w"), nullptr);
    for (int turn = 0; turn < SERVICE_COUNT; ++turn)
      for (int n = 0; n < INTR_ROUTINES; ++n)
        turns[turn][n] = ServiceNamed(ServiceTable[(n + turn) % SERVICE_COUNT]);
  }
};

void BindRunnerServices(uint8_t flags) {
  static RunnerServices bindings;
  Services.unboundNop = (flags & IDLE_CALLS) != 0;
  std::memcpy(Services.intr, bindings.turns[flags >> 4], sizeof Services.intr);
  std::rewind(bindings.in);
  std::fflush(Services.out);
}

// The first invariant that the machine's state breaks after a run, or nullptr.
const char* BrokenInvariant(const RunOutcome& outcome, const MachineLayout& layout) {
  const MachineState& m = Machine;
  const uint32_t dataEnd = layout.data + layout.dataSize;
  if (outcome.error > RUN_SERVICE_ERROR) return "an error number the runner does not have";
  if ((outcome.end == RunEnd::ERROR) != (outcome.error != RUN_OK)) return "an error without its end";
  if (m.depth > STACK_CAPACITY) return "the evaluation stack past its capacity";
  if (m.evalBase > m.depth) return "the stack's floor above its top";
  if (m.callCount > CALL_CAPACITY) return "the call depth past its capacity";
  if (m.fp < layout.data || m.fp > m.ft) return "the frame base outside the frames";
  if (m.ft > dataEnd) return "the frame top outside the data region";
  if (m.globalTop < layout.data || m.globalTop > dataEnd) return "the global frame outside the data region";
  if (m.steps > RUNNER_STEP_BOUND) return "more steps than the bound";
  return nullptr;
}

}  // namespace

FuzzRun RunZrcrunInput(const uint8_t* data, size_t size) {
  static ZrcImage image;
  uint8_t flags = size > LAYOUT_BYTES - 1 ? data[LAYOUT_BYTES - 1] : 0;
  bool text = (flags & ZRC_TEXT) != 0;
  MachineLayout layout{BigEndianWord(data, size, 0), BigEndianWord(data, size, 2),
                       std::min<uint32_t>(BigEndianWord(data, size, 4), RUNNER_DATA_LIMIT)};
  FuzzRun run;
  if (!LoadRunnerImage(data, size, text, layout.base, image)) {
    run.status = 0;
    run.console = "not loaded";
    return run;
  }
  if (LayoutProblem(layout, image.length) != nullptr) {
    layout = {0, image.length, std::min(ZRC_IMAGE_SIZE - image.length, RUNNER_DATA_LIMIT)};
    if (text) LoadRunnerImage(data, size, text, layout.base, image);
  }
  BindRunnerServices(flags);
  ResetMachine(image, layout, RUNNER_STEP_BOUND);
  RunOutcome outcome = RunMachine(nullptr);
  const char* broken = BrokenInvariant(outcome, layout);
  run.status = broken == nullptr ? 0 : -1;
  char line[160];
  std::snprintf(line, sizeof line, "%s; error %u at %04X after %llu steps", broken ? broken : "ended",
                outcome.error, outcome.offset, static_cast<unsigned long long>(Machine.steps));
  run.console = line;
  return run;
}

// ---- the disassembler

namespace {

constexpr size_t LISTING_SIZE = 16u << 20;  // far more than the listing of a 64 KB image

// The value of an upper-case hexadecimal digit, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

bool IsHex(char c) { return HexDigit(c) >= 0; }

// Four upper-case hexadecimal digits at the start of text, or -1.
int32_t Hex4(std::string_view text) {
  if (text.size() < 4) return -1;
  int32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (!IsHex(text[i])) return -1;
    value = value * 16 + HexDigit(text[i]);
  }
  return value;
}

// Two upper-case hexadecimal digits at text[at], or -1.
int HexByte(std::string_view text, size_t at) {
  if (at + 2 > text.size() || !IsHex(text[at]) || !IsHex(text[at + 1])) return -1;
  return HexDigit(text[at]) * 16 + HexDigit(text[at + 1]);
}

// The labels that the rest of a line names, outside its quoted texts, in the order
// they are named (a label named twice is there twice).
void NoteNamedLabels(std::string_view rest, std::vector<uint16_t>& used) {
  char quote = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (quote != 0) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == 'L' && (i == 0 || !IsHex(rest[i - 1]))) {
      int32_t offset = Hex4(rest.substr(i + 1));
      if (offset >= 0) used.push_back(static_cast<uint16_t>(offset));
    }
  }
}

// One row: "XXXX  HH HH ..." and, after two blanks, the form and operands. Its bytes
// must be the image's from next on.
const char* CheckRow(std::string_view line, const ZrcImage& image, uint32_t& next, std::vector<uint16_t>& used) {
  if (Hex4(line) != static_cast<int32_t>(next) || line.substr(4, 2) != "  ") return "a line out of order";
  size_t at = 6;
  while (true) {
    int value = HexByte(line, at);
    if (value < 0) return "a line without its bytes";
    if (next >= image.length) return "a byte past the end of the image";
    if (value != image.bytes[next++]) return "a byte that the image does not hold";
    at += 2;
    if (at >= line.size() || line[at] != ' ' || HexByte(line, at + 1) < 0) break;
    ++at;
  }
  if (at < line.size() && line.substr(at, 2) != "  ") return "bytes not ended by two blanks";
  NoteNamedLabels(line.substr(at), used);
  return nullptr;
}

// The listing after any record lines: the head line, then label lines and rows.
const char* CheckListing(std::string_view listing, const ZrcImage& image) {
  const std::string head = "; FUZZ.ZRC: " + std::to_string(image.length) + " bytes";
  size_t start = listing.compare(0, 12, "; FUZZ.ZRC: ") == 0 ? 0 : listing.find("\n; FUZZ.ZRC: ");
  if (start == std::string_view::npos) return "no head line";
  if (start > 0) ++start;
  if (listing.compare(start, head.size(), head) != 0) return "a head line without the length";
  // An offset has its label line in this listing when its mark is this run's, so that
  // nothing of 64 KB is cleared for every run; the labels named are listed as they come.
  static std::vector<uint32_t> defined(ZRC_IMAGE_SIZE);
  static std::vector<uint16_t> used;
  static uint32_t listingMark = 0;
  if (++listingMark == 0) {
    std::fill(defined.begin(), defined.end(), 0);
    listingMark = 1;
  }
  used.clear();
  uint32_t next = 0;
  size_t end = listing.find('\n', start);
  while (end != std::string_view::npos && end + 1 < listing.size()) {
    size_t from = end + 1;
    end = listing.find('\n', from);
    std::string_view line = listing.substr(from, end == std::string_view::npos ? listing.size() - from : end - from);
    if (line.size() >= 6 && line[0] == 'L' && line[5] == ':') {
      int32_t offset = Hex4(line.substr(1));
      if (offset < 0 || (line.size() > 6 && line.substr(6, 4) != "  ; ")) return "a label line out of form";
      defined[static_cast<size_t>(offset)] = listingMark;
      continue;
    }
    if (const char* fault = CheckRow(line, image, next, used)) return fault;
  }
  if (next != image.length) return "bytes of the image missing from the listing";
  for (uint16_t offset : used)
    if (defined[offset] != listingMark) return "a label named without its label line";
  return nullptr;
}

}  // namespace

FuzzRun RunZrcdisInput(const uint8_t* data, size_t size) {
  static std::vector<char> listing(LISTING_SIZE);
  static ZrcImage image;
  static FILE* const err = std::fopen("/dev/null", "w");
  std::string_view text = InputText(data, size);
  Scratch().Write({"FUZZ.ZRC", text});  // the only file the disassembler opens
  std::vector<const char*> argv = {"zrcdis"};
  if (size > 0 && (data[0] & 1)) argv.push_back("--records");
  argv.push_back("FUZZ");
  FILE* out = fmemopen(listing.data(), listing.size(), "w");
  int previous = open(".", O_RDONLY | O_DIRECTORY);
  if (out == nullptr || previous < 0 || fchdir(Scratch().Fd()) != 0) throw std::runtime_error("cannot enter scratch");
  int status = ZrcdisMain(static_cast<int>(argv.size()), argv.data(), out, err);
  if (fchdir(previous) != 0) throw std::runtime_error("cannot leave scratch");
  close(previous);
  std::fflush(out);
  size_t written = static_cast<size_t>(std::ftell(out));
  std::fclose(out);
  ZrcSource source = ZrcTextSource(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  bool loads = ReadZrc(source, 0, image) == ZRC_OK;
  FuzzRun run;
  const char* fault = nullptr;
  if (status == ZRCDIS_CANNOT_LOAD) fault = loads ? "a loadable file refused" : nullptr;
  else if (status != ZRCDIS_LISTED) fault = "a listing that could not be written";
  else fault = loads ? CheckListing(std::string_view(listing.data(), written), image) : "a file listed that does not load";
  run.status = fault != nullptr ? -1 : status == ZRCDIS_LISTED ? 0 : 1;
  run.console = fault != nullptr ? fault : status == ZRCDIS_LISTED ? "listed" : "not loadable";
  return run;
}
