// The session on the machine. The run goes through RunMachineUntil with a map of the
// addresses to stop at: the breakpoints when it continues, the statement starts too
// when it steps; a watched variable makes it go one instruction at a time. Frames are
// the machine's CALL records; a frame's display is the current one with the entries
// that the CALLs above it saved put back.
#include "zrcdbg/debug_session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "zrc/opcodes.h"
#include "zrc/zrc_file.h"
#include "zrcrun/machine.h"
#include "zrcrun/options.h"
#include "zrcrun/services.h"
#include "zrcrun/trace.h"
#include "zrc/real_format.h"

namespace {

// The kinds are separate bits because one address can carry several at once: RebuildStops ORs them
// into the maps, and clearing RETURN_POINT must leave a breakpoint at the same address in place.
constexpr uint8_t BREAK_LINE = 1, BREAK_FUNCTION = 2, BREAK_INSTRUCTION = 4, LINE_START = 8;
// Where the procedure that a step began in returns to: a step ends there too.
constexpr uint8_t RETURN_POINT = 16;
// References below this number stand for a frame and one of its scopes, so a table's reference
// cannot be mistaken for one; Variables tells the two apart by this bound.
constexpr int DATA_REFERENCE = 1 << 24;  // + the data record's index: a table's elements
constexpr uint16_t LOAD_BASE = 0x0100;

// Shared by the whole process, like Machine and Services, so two sessions cannot hold different
// programs at the same time.
ZrcImage LoadedImage;

// Turns a machine address into the program offset that the debug information uses. The subtraction
// wraps at 16 bits: with base 0x0100, address 0x0105 gives 5 and 0x00FF gives 0xFFFF.
uint16_t Offset(uint32_t absolute, uint32_t base) { return static_cast<uint16_t>((absolute - base) & 0xFFFF); }

// The low byte comes first: bytes 34 12 read as 0x1234. A word at 0xFFFF takes its high byte from
// address 0.
uint16_t Word(uint32_t a) {
  return static_cast<uint16_t>(Machine.memory[a & 0xFFFF] | Machine.memory[(a + 1) & 0xFFFF] << 8);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Names are one name when they agree in their first 16 characters without regard to
// case, as the scanner reads them.
std::string NameKey(const std::string& name) { return Upper(name.substr(0, 16)); }

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::string RealText(double r) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", r);
  return text;
}

// A path that cannot be resolved comes back unchanged, so it can still be compared as text. The
// buffer from realpath is allocated by the call and has to be freed here.
std::string CanonicalPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hit condition: "N" or ">=N" (from the Nth hit on), ">N", "==N", "%N" (every Nth).
bool HitConditionHolds(const std::string& condition, uint32_t hits) {
  std::string c = Trim(condition);
  if (c.empty()) return true;
  std::string op;
  // The operator is gathered character by character, so ">=" arrives whole; a combination that the
  // tests below do not know lets the breakpoint stop.
  while (!c.empty() && std::strchr("<>=%!", c[0]) != nullptr) {
    op += c[0];
    c.erase(0, 1);
  }
  char* end = nullptr;
  long n = std::strtol(c.c_str(), &end, 10);
  // Without a number after the operator the condition is ignored and each hit counts.
  if (end == c.c_str()) return true;
  long h = static_cast<long>(hits);
  if (op.empty() || op == ">=") return h >= n;
  if (op == ">") return h > n;
  if (op == "==" || op == "=") return h == n;
  if (op == "<") return h < n;
  if (op == "<=") return h <= n;
  // "%3" holds at hits 3, 6 and 9. The test for n > 0 also keeps a zero from reaching the
  // division.
  if (op == "%") return n > 0 && h % n == 0;
  return true;
}

}  // namespace

// ---- loading

DebugSession::~DebugSession() {
  if (output_ != nullptr) std::fclose(output_);
  // The memory stream's buffer belongs to the session, and closing the stream can still write to
  // it, so it is freed only after the close.
  std::free(outputText_);
  if (input_ != nullptr) std::fclose(input_);
  if (Services.out == output_) Services.out = nullptr;
  if (Services.in == input_) Services.in = nullptr;
}

// The program's output gathers in memory. outputText_ and outputSize_ are up to date only after a
// flush or a close, so TakeOutput flushes before it reads them.
void DebugSession::OpenOutput() {
  output_ = open_memstream(&outputText_, &outputSize_);
  Services.out = output_;
}

std::string DebugSession::TakeOutput() {
  if (output_ == nullptr) return "";
  std::fflush(output_);
  // The copy goes by size, so zero bytes in the output survive. Opening a new stream afterwards
  // makes the next call return only what was written since this one.
  std::string text(outputText_, outputSize_);
  std::fclose(output_);
  std::free(outputText_);
  outputText_ = nullptr;
  outputSize_ = 0;
  OpenOutput();
  return text;
}

// The session counts as launched only once the last step has succeeded, so a failed attempt can be
// repeated with another configuration. The order matters: the image must be read before its length
// can be checked, and the machine must be loaded before its instructions are listed.
bool DebugSession::Launch(const LaunchConfig& config, std::string& error) {
  if (launched_) {
    error = "a program is launched already";
    return false;
  }
  // An earlier attempt that failed may have left its input open.
  if (input_ != nullptr) std::fclose(input_);
  // Without an input file the program reads from the null device and meets the end of input at
  // once.
  input_ = std::fopen(config.input.empty() ? "/dev/null" : config.input.c_str(), "rb");
  if (input_ == nullptr) {
    error = config.input + ": cannot read the input file";
    return false;
  }
  ResetServices(input_, nullptr, nullptr);
  if (output_ == nullptr) OpenOutput();
  // Set after the reset, which was given no output stream.
  Services.out = output_;
  Services.unboundNop = config.unboundNop;
  if (!config.bindings.empty()) {
    char* text = nullptr;
    size_t size = 0;
    // The messages about the bindings file are caught in memory, and only the first line becomes
    // the error text.
    FILE* err = open_memstream(&text, &size);
    bool read = ReadBindingsFile(config.bindings, err);
    std::fclose(err);
    std::string message(text, size);
    std::free(text);
    if (!read) {
      error = Trim(message.substr(0, message.find('\n')));
      return false;
    }
  }
  ZrcResult result = ReadZrcFile(config.program, LOAD_BASE, LoadedImage);
  if (result != ZRC_OK) {
    error = ZrcFailureText(config.program, result, LoadedImage);
    return false;
  }
  MachineLayout layout;
  if (const char* problem = LayoutProblem(layout, LoadedImage.length)) {
    error = ZrcFileName(config.program) + ": " + problem;
    return false;
  }
  bool found = false;
  if (!LoadDebugInfoFor(ZrcFileName(config.program), config.debugInfo, LoadedImage.length, info_, found, error))
    return false;
  // A limit of 0 in the configuration means that the run is not limited.
  ResetMachine(LoadedImage, layout, config.stepLimit == 0 ? NO_STEP_LIMIT : config.stepLimit);
  base_ = layout.base;
  length_ = LoadedImage.length;
  // One list for each source file, in the order of info_.files, so that a file number from FileOf
  // can index it directly.
  fileBreaks_.assign(info_.files.size(), {});
  MarkLineStarts();
  ListInstructions();
  launched_ = true;
  return true;
}

// Needs base_ to be set. lineStarts_ stays as the pattern from which RebuildStops restores
// stepStops_, while breaks_ starts out empty because continuing ignores plain statement starts.
void DebugSession::MarkLineStarts() {
  lineStarts_.assign(ADDRESS_SPACE, 0);
  for (const DebugLine& l : info_.lines) lineStarts_[(base_ + l.address) & 0xFFFF] = LINE_START;
  breaks_.assign(ADDRESS_SPACE, 0);
  stepStops_ = lineStarts_;
  // The maps are fresh, so there are no earlier marks to undo.
  marked_.clear();
  RebuildStops();
}

// Code from offset 0 on, one instruction after the other; the strings and tables that
// the debug information names are passed over.
void DebugSession::ListInstructions() {
  instructions_.clear();
  uint32_t at = 0;
  while (at + 1 < length_) {
    auto data = std::find_if(info_.data.begin(), info_.data.end(),
                             [at](const DebugData& d) { return d.start == at; });
    // A record without any bytes is not skipped: jumping to its end would leave the offset where
    // it is and the loop would never finish.
    if (data != info_.data.end() && data->end > at) {
      at = data->end;
      continue;
    }
    instructions_.push_back(static_cast<uint16_t>(base_ + at));
    // At least one byte is passed even if the description gives size 0, so the loop moves on. The
    // offset only grows, which gives the ascending order that the binary search in
    // SetInstructionBreakpoints relies on.
    at += std::max<uint32_t>(1, OpcodeDescription(Machine.memory[base_ + at]).size);
  }
}

std::string DebugSession::SourcePath(uint16_t file) const { return DebugFilePath(info_, file); }

// ---- breakpoints

int DebugSession::FileOf(const std::string& path) const {
  // The full path is tried against all files first. Only then does the bare file name decide,
  // without regard to case, so sources that were moved to another directory are still found; of
  // two files with the same name the first one wins.
  std::string wanted = CanonicalPath(path);
  for (size_t i = 0; i < info_.files.size(); ++i)
    if (CanonicalPath(SourcePath(static_cast<uint16_t>(i))) == wanted) return static_cast<int>(i);
  for (size_t i = 0; i < info_.files.size(); ++i)
    if (Upper(BaseName(info_.files[i])) == Upper(BaseName(path))) return static_cast<int>(i);
  return -1;
}

void DebugSession::RebuildStops() {
  ClearReturnPoint();
  // The maps differ from the line starts only where a breakpoint was marked, so only
  // those addresses are put back before the breakpoints are marked anew.
  for (uint16_t a : marked_) {
    breaks_[a] = 0;
    stepStops_[a] = lineStarts_[a];
  }
  marked_.clear();
  // An address may enter marked_ more than once; that does no harm, since putting it back twice
  // gives the same result.
  auto mark = [this](uint16_t a, uint8_t kind) {
    breaks_[a] |= kind;
    stepStops_[a] |= kind;
    marked_.push_back(a);
  };
  for (const auto& file : fileBreaks_)
    for (const LineBreakpoint& b : file) mark(b.address, BREAK_LINE);
  for (const LineBreakpoint& b : functionBreaks_) mark(b.address, BREAK_FUNCTION);
  for (uint16_t a : instructionBreaks_) mark(a, BREAK_INSTRUCTION);
}

// A line without code moves to the next line that has some; the first statement of the
// line is where the run stops.
std::vector<BreakpointResult> DebugSession::SetLineBreakpoints(
    const std::string& path, const std::vector<BreakpointRequest>& requests) {
  // The requests replace all earlier breakpoints of the file. Each request gets one result, in the
  // same order, and uses up an id even when no place is found for it.
  std::vector<BreakpointResult> results;
  int file = FileOf(path);
  if (file >= 0) fileBreaks_[static_cast<size_t>(file)].clear();
  for (const BreakpointRequest& r : requests) {
    const DebugLine* best = nullptr;
    for (const DebugLine& l : info_.lines) {
      if (static_cast<int>(l.file) != file || l.line < r.line) continue;
      if (best == nullptr || l.line < best->line || (l.line == best->line && l.address < best->address))
        best = &l;
    }
    int id = nextId_++;
    // An unknown file ends here as well: its number is -1, which no line record matches, so
    // fileBreaks_ below is never indexed with it.
    if (best == nullptr) {
      results.push_back({id, false, r.line, 0, file < 0 ? "no code from this file" : "no code at or after this line"});
      continue;
    }
    // The last field is the hit count, so setting the breakpoints of a file again starts their
    // counts from zero.
    fileBreaks_[static_cast<size_t>(file)].push_back(
        {id, static_cast<uint16_t>(base_ + best->address), r.condition, r.hitCondition, 0});
    results.push_back({id, true, best->line, best->column, ""});
  }
  RebuildStops();
  return results;
}

// A procedure stops at the first statement of its own body.
std::vector<BreakpointResult> DebugSession::SetFunctionBreakpoints(
    const std::vector<BreakpointRequest>& requests) {
  std::vector<BreakpointResult> results;
  functionBreaks_.clear();
  for (const BreakpointRequest& r : requests) {
    int id = nextId_++;
    const DebugLine* first = nullptr;
    // In a function request the condition field carries the procedure's name. That is why the
    // stored breakpoint has an empty condition and keeps only the hit condition.
    std::string wanted = NameKey(r.condition);
    // The search goes on past a matching procedure that has no statement of its own, so a later
    // one of the same name can still be taken.
    for (size_t p = 0; p < info_.procedures.size() && first == nullptr; ++p) {
      if (NameKey(info_.procedures[p].name) != wanted) continue;
      for (const DebugLine& l : info_.lines) {
        if (ProcedureAt(info_, l.address) == static_cast<int32_t>(p)) {
          first = &l;
          break;
        }
      }
    }
    if (first == nullptr) {
      results.push_back({id, false, 0, 0, "no procedure " + r.condition + " with code"});
      continue;
    }
    functionBreaks_.push_back({id, static_cast<uint16_t>(base_ + first->address), "", r.hitCondition, 0});
    results.push_back({id, true, first->line, first->column, ""});
  }
  RebuildStops();
  return results;
}

std::vector<BreakpointResult> DebugSession::SetInstructionBreakpoints(const std::vector<uint16_t>& addresses) {
  std::vector<BreakpointResult> results;
  instructionBreaks_.clear();
  for (uint16_t a : addresses) {
    int id = nextId_++;
    // An address inside an instruction, or in a string or table that was passed over, is reported
    // as not set and gets no mark.
    bool inCode = std::binary_search(instructions_.begin(), instructions_.end(), a);
    // Only the address is kept: these breakpoints have no condition and no hit count, and
    // BreakpointsHit adds no id for them.
    if (inCode) instructionBreaks_.push_back(a);
    const DebugLine* l = LineAt(info_, Offset(a, base_));
    results.push_back({id, inCode, l != nullptr ? l->line : 0, l != nullptr ? l->column : 0,
                       inCode ? "" : "no instruction starts there"});
  }
  RebuildStops();
  return results;
}

void DebugSession::SetWatches(const std::vector<std::pair<uint32_t, uint32_t>>& watches) {
  watches_.clear();
  for (const auto& [address, size] : watches) {
    // At most 5 bytes are followed; of a longer range only the beginning is watched.
    Watch w{address, std::min<uint32_t>(size, 5), {}};
    // The present contents are the starting point, so only later changes stop the run.
    for (uint32_t i = 0; i < w.size; ++i) w.last[i] = Machine.memory[(address + i) & 0xFFFF];
    watches_.push_back(w);
  }
}

bool DebugSession::WatchChanged() {
  bool changed = false;
  // All bytes of all watches are brought up to date even after a change is found. Leaving early
  // would report a second change, made by the same instruction, again at the next one.
  for (Watch& w : watches_) {
    for (uint32_t i = 0; i < w.size; ++i) {
      uint8_t now = Machine.memory[(w.address + i) & 0xFFFF];
      if (now != w.last[i]) changed = true;
      w.last[i] = now;
    }
  }
  return changed;
}

bool DebugSession::ConditionHolds(LineBreakpoint& b) {
  if (!Trim(b.condition).empty()) {
    ShownVariable v;
    std::string error;
    // A condition that cannot be evaluated stops the run, so that it is seen.
    if (Evaluate(b.condition, 0, v, error) && (v.value == "0" || v.value == "false")) return false;
  }
  // Only a hit whose condition holds is counted: with the condition "i > 3" and the hit condition
  // "2", the run stops from the second time on that i is above 3 here.
  ++b.hits;
  return HitConditionHolds(b.hitCondition, b.hits);
}

// ---- running

void DebugSession::Resume(ResumeMode mode) {
  // Without a line table a step by lines is a step of one instruction.
  bool byLine = mode == ResumeMode::NEXT || mode == ResumeMode::STEP_IN;
  mode_ = byLine && info_.lines.empty() ? ResumeMode::INSTRUCTION : mode;
  // Depth and address at the beginning are what StepEnds and StopReasonAt compare with to tell
  // whether the step is over.
  startDepth_ = Machine.callCount;
  startPc_ = Machine.pc;
  // After the program has ended this stays false, and RunSlice returns at once without touching
  // the machine.
  running_ = !ended_;
  // The innermost CALL record tells where the current procedure returns to. In the main program,
  // with no call open, there is no such place.
  if (mode != ResumeMode::CONTINUE && Machine.callCount > 0) {
    returnPoint_ = Machine.calls[Machine.callCount - 1].returnAddress;
    breaks_[returnPoint_] |= RETURN_POINT;
    stepStops_[returnPoint_] |= RETURN_POINT;
  }
}

void DebugSession::ClearReturnPoint() {
  // -1 means that no return point is marked, so calling this twice is harmless.
  if (returnPoint_ < 0) return;
  breaks_[static_cast<size_t>(returnPoint_)] &= static_cast<uint8_t>(~RETURN_POINT);
  stepStops_[static_cast<size_t>(returnPoint_)] &= static_cast<uint8_t>(~RETURN_POINT);
  returnPoint_ = -1;
}

SliceEnd DebugSession::StopAtEntry() {
  running_ = false;
  SliceEnd end;
  end.stop = StopReason::ENTRY;
  return end;
}

// Whether a step by lines (next, stepIn) ends at the statement start the machine stands
// at: next passes over the calls it meets; the statements after the first on the line
// where the step began are passed over, and a jump back to the line is a new round of it.
SliceEnd DebugSession::Start() {
  Resume(ResumeMode::CONTINUE);
  SliceEnd end;
  // This looks at the address where the machine stands before the first instruction has run. The
  // mode is already set, so if nothing is found RunSlice can go on from here.
  if ((breaks_[Machine.pc] & BREAK_INSTRUCTION) == 0) return end;
  running_ = false;
  end.stop = StopReason::INSTRUCTION_BREAKPOINT;
  return end;
}

bool DebugSession::StepEnds() const {
  if (mode_ == ResumeMode::NEXT && Machine.callCount > startDepth_) return false;
  const DebugLine* here = LineAt(info_, Offset(Machine.pc, base_));
  const DebugLine* start = LineAt(info_, Offset(startPc_, base_));
  bool sameLine = here != nullptr && start != nullptr && here->file == start->file && here->line == start->line;
  return !(sameLine && Machine.callCount == startDepth_ && Machine.pc > startPc_);
}

// Takes each outcome other than a stop. A normal end sets only the ended flag; a runtime error is
// reported as an exception, with frames still to be looked at. In both cases ended_ keeps the
// program from being resumed.
SliceEnd DebugSession::Finish(const RunOutcome& outcome) {
  ClearReturnPoint();
  running_ = false;
  ended_ = true;
  SliceEnd end;
  if (outcome.end != RunEnd::ERROR) {
    end.ended = true;
    return end;
  }
  end.text = RuntimeErrorText(outcome, &info_);
  end.stop = StopReason::EXCEPTION;
  end.exitCode = 2;
  // The machine stands at the failed instruction, so that the frames show its place.
  Machine.pc = static_cast<uint16_t>(base_ + outcome.offset);
  return end;
}

// The breakpoints at the address whose conditions hold, with their ids.
StopReason DebugSession::BreakpointsHit(uint16_t at, std::vector<int>& ids) {
  // The bits in the map are a quick filter, so the lists are searched only where a breakpoint of
  // that kind is marked. Ids are gathered from all breakpoints that hold; of their kinds the last
  // one found is the reason, so a line breakpoint outranks a function one and that one an
  // instruction one.
  StopReason reason = StopReason::NONE;
  if ((breaks_[at] & BREAK_INSTRUCTION) != 0) reason = StopReason::INSTRUCTION_BREAKPOINT;
  auto take = [&](LineBreakpoint& b, StopReason kind) {
    if (b.address != at || !ConditionHolds(b)) return;
    reason = kind;
    ids.push_back(b.id);
  };
  if ((breaks_[at] & BREAK_FUNCTION) != 0)
    for (LineBreakpoint& b : functionBreaks_) take(b, StopReason::FUNCTION_BREAKPOINT);
  if ((breaks_[at] & BREAK_LINE) != 0)
    for (auto& file : fileBreaks_)
      for (LineBreakpoint& b : file) take(b, StopReason::BREAKPOINT);
  return reason;
}

// Why the run stops where the machine stopped it, or NONE to go on.
StopReason DebugSession::StopReasonAt(uint16_t at, const uint8_t* map, std::vector<int>& ids) {
  // Comes first, so when a watched value has changed, the conditions at this address are not
  // evaluated and their hit counts stay as they are.
  if (!watches_.empty() && WatchChanged()) return StopReason::DATA_BREAKPOINT;
  StopReason reason = BreakpointsHit(at, ids);
  if (reason != StopReason::NONE) return reason;
  if (mode_ == ResumeMode::INSTRUCTION) return StopReason::STEP;
  bool byLine = mode_ == ResumeMode::NEXT || mode_ == ResumeMode::STEP_IN;
  if (byLine && lineStarts_[at] != 0 && StepEnds()) return StopReason::STEP;
  // The depth has to be below the starting one, because recursion passes the same return address
  // too. For a step begun at depth 3, a call at depth 4 that returns there leaves 3 and the step
  // goes on; only arriving with depth 2 ends it.
  if ((map[at] & RETURN_POINT) != 0 && Machine.callCount < startDepth_) return StopReason::STEP;
  return StopReason::NONE;
}

// Runs at most about the given number of instructions and then returns without a stop reason while
// running_ stays true, so the caller can attend to other things and call again. A stop, an error
// or the program's end clears running_.
SliceEnd DebugSession::RunSlice(uint64_t budget) {
  SliceEnd end;
  if (!running_) return end;
  // A pause takes effect at the start of a slice: the loop below is then skipped and the machine
  // does not move.
  if (pauseRequested_) {
    pauseRequested_ = false;
    end.stop = StopReason::PAUSE;
  }
  uint64_t sliceEnd = Machine.steps + budget;
  while (end.stop == StopReason::NONE) {
    // A watched variable is compared after every instruction.
    bool single = !watches_.empty() || mode_ == ResumeMode::INSTRUCTION;
    // stepStops_ contains the breakpoints as well, so a step is cut short by a breakpoint on its
    // way.
    const uint8_t* map = mode_ == ResumeMode::CONTINUE ? breaks_.data() : stepStops_.data();
    RunOutcome outcome = RunMachineUntil(map, single ? Machine.steps + 1 : sliceEnd);
    if (outcome.end != RunEnd::STOP) return Finish(outcome);
    end.stop = StopReasonAt(Machine.pc, map, end.hitIds);
    // The budget is tested after the stop reason, so a breakpoint reached with the last
    // instruction of the slice is still reported.
    if (end.stop == StopReason::NONE && Machine.steps >= sliceEnd) return end;
  }
  ClearReturnPoint();
  running_ = false;
  return end;
}

// ---- frames and names

std::vector<Frame> DebugSession::Frames() const {
  // The innermost frame comes first. callIndex is the number of CALL records that lie below the
  // frame: with two calls open the frames have 2, 1 and 0, the last being the main program.
  // DisplayAt relies on this numbering.
  std::vector<Frame> frames;
  uint16_t pc = Machine.pc;
  uint16_t offset = Offset(pc, base_);
  const DebugLine* line = LineAt(info_, offset);
  // Before its first statement the main program is shown at that statement.
  if (line == nullptr && !info_.lines.empty()) line = &info_.lines.front();
  frames.push_back({pc, ProcedureAt(info_, offset), Machine.callCount, line});
  for (uint32_t i = Machine.callCount; i-- > 0;) {
    uint16_t ret = Machine.calls[i].returnAddress;
    // The return address may already belong to the next statement, or to the next procedure; one
    // byte earlier the lookup finds the statement that made the call.
    uint16_t site = static_cast<uint16_t>(Offset(ret, base_) - 1);  // within the CALL
    frames.push_back({ret, ProcedureAt(info_, site), i, LineAt(info_, site)});
  }
  return frames;
}

// A level is even and its half is the display slot; an odd or too large one gives UNSET. The
// records are walked from the newest down to callIndex and the last match stays. With three calls
// open, callIndex 1 and records 2 and 1 at this level, the value saved by record 1 is the one the
// frame had.
int32_t DebugSession::DisplayAt(uint32_t callIndex, uint8_t level) const {
  if (level / 2 >= DISPLAY_SIZE || (level & 1) != 0) return UNSET;
  int32_t entry = Machine.display[level / 2];
  for (uint32_t j = Machine.callCount; j-- > callIndex;)
    if (Machine.calls[j].level == level) entry = Machine.calls[j].savedDisplay;
  return entry;
}

// False means that no frame of that level is active, and the address is then left untouched.
// Otherwise the sum wraps within the 64K of memory.
bool DebugSession::VariableAddress(const DebugVariable& v, uint32_t callIndex, uint32_t& address) const {
  int32_t frame = DisplayAt(callIndex, v.level);
  if (frame == UNSET) return false;
  address = static_cast<uint32_t>(frame + v.offset) & 0xFFFF;
  return true;
}

ShownVariable DebugSession::Show(const DebugVariable& v, uint32_t callIndex) const {
  ShownVariable shown;
  shown.name = v.name;
  shown.type = DEBUG_TYPE_WORDS[v.type];
  uint32_t a = 0;
  if (!VariableAddress(v, callIndex, a)) {
    shown.value = "(no frame)";
    return shown;
  }
  shown.address = a;
  shown.hasAddress = true;
  if (v.type == DT_REAL) {
    // The address is held back from the end of memory so that decoding does not read beyond the
    // array.
    shown.value = RealText(DecodeReal(Machine.memory + std::min<uint32_t>(a, ADDRESS_SPACE - REAL_BYTES)));
    return shown;
  }
  uint16_t w = Word(a);
  // The word 0xFFFF is shown as -1 for an int and as 65535 for an address.
  shown.value = v.type == DT_INT ? std::to_string(static_cast<int16_t>(w)) : std::to_string(w);
  // Any word that equals the start of a data record gets that record's contents added, whatever
  // the variable is used for. The first such record is taken.
  for (size_t d = 0; d < info_.data.size(); ++d) {
    const DebugData& data = info_.data[d];
    if (((base_ + data.start) & 0xFFFF) != w) continue;
    if (data.kind == DD_STRING) {
      std::string text;
      // Only the low seven bits of each byte are shown.
      for (uint32_t i = data.start; i < data.end; ++i) text += static_cast<char>(Machine.memory[(base_ + i) & 0xFFFF] & 0x7F);
      shown.value += " \"" + text + "\"";
    } else if (data.kind == DD_INT_TABLE || data.kind == DD_REAL_TABLE) {
      uint32_t size = data.kind == DD_INT_TABLE ? 2 : REAL_BYTES;
      // An int table of 10 bytes counts 5 elements. The reference lets the caller open the table
      // through Variables.
      shown.value += " [" + std::to_string((data.end - data.start) / size) + " elements]";
      shown.reference = DATA_REFERENCE + static_cast<int>(d);
    }
    break;
  }
  return shown;
}

// A frame's reference is 1 + 4 * frame + scope, with scope 0 for parameters, 1 for locals and 2
// for globals. Reference 6 thus means the locals of frame 1. Scope 3 is never valid, and 0 is
// refused as no reference.
bool DebugSession::Variables(int reference, std::vector<ShownVariable>& out) const {
  out.clear();
  if (reference >= DATA_REFERENCE) {
    size_t d = static_cast<size_t>(reference - DATA_REFERENCE);
    if (d >= info_.data.size()) return false;
    const DebugData& data = info_.data[d];
    bool real = data.kind == DD_REAL_TABLE;
    uint32_t size = real ? REAL_BYTES : 2;
    // Bytes at the end that do not fill a whole element are left out.
    for (uint32_t i = 0; data.start + (i + 1) * size <= data.end; ++i) {
      uint32_t a = (base_ + data.start + i * size) & 0xFFFF;
      ShownVariable e;
      e.name = "(" + std::to_string(i) + ")";
      e.type = real ? "real" : "int";
      e.value = real ? RealText(DecodeReal(Machine.memory + std::min<uint32_t>(a, ADDRESS_SPACE - REAL_BYTES)))
                     : std::to_string(static_cast<int16_t>(Word(a)));
      e.address = a;
      e.hasAddress = true;
      out.push_back(e);
    }
    return true;
  }
  if (reference <= 0) return false;
  size_t frameIndex = static_cast<size_t>((reference - 1) / 4);
  int scope = (reference - 1) % 4;
  std::vector<Frame> frames = Frames();
  if (frameIndex >= frames.size() || scope > 2) return false;
  const Frame& frame = frames[frameIndex];
  for (const DebugVariable& v : info_.variables) {
    bool shown = false;
    if (scope == 2) shown = v.scope == GLOBAL_SCOPE;
    else if (v.scope == frame.procedure && frame.procedure != GLOBAL_SCOPE) shown = (scope == 0) == v.parameter;
    if (shown) out.push_back(Show(v, frame.callIndex));
  }
  // The variables of the procedures around this one are in reach too.
  if (scope == 1) {
    // The walk follows the outer links and stops before the globals, which have a scope of their
    // own. Nearer procedures are listed first, so VariableStorage finds the nearest of two
    // variables with the same name.
    for (int32_t p = frame.procedure == GLOBAL_SCOPE ? GLOBAL_SCOPE : info_.procedures[static_cast<size_t>(frame.procedure)].outer;
         p != GLOBAL_SCOPE; p = info_.procedures[static_cast<size_t>(p)].outer) {
      for (const DebugVariable& v : info_.variables)
        if (v.scope == p) out.push_back(Show(v, frame.callIndex));
    }
  }
  return true;
}

const DebugVariable* DebugSession::FindVariable(const std::string& name, const Frame& frame) const {
  std::string wanted = NameKey(name);
  // The global scope is searched before it ends the loop, so the innermost declaration wins and
  // globals come last. The result points into info_ and is valid only as long as that is
  // unchanged.
  for (int32_t p = frame.procedure;; p = info_.procedures[static_cast<size_t>(p)].outer) {
    for (const DebugVariable& v : info_.variables)
      if (v.scope == p && NameKey(v.name) == wanted) return &v;
    if (p == GLOBAL_SCOPE) return nullptr;
  }
}

// Asked only after FindVariable has found nothing, and follows the same path outwards.
const DebugConstant* DebugSession::FindConstant(const std::string& name, const Frame& frame) const {
  std::string wanted = NameKey(name);
  for (int32_t p = frame.procedure;; p = info_.procedures[static_cast<size_t>(p)].outer) {
    for (const DebugConstant& c : info_.constants)
      if (c.scope == p && NameKey(c.name) == wanted) return &c;
    if (p == GLOBAL_SCOPE) return nullptr;
  }
}

// Searches the same list that Variables gives for the reference, so an element of a table is found
// by its name too, such as "(3)". A variable without a frame has no storage and is refused.
bool DebugSession::VariableStorage(int reference, const std::string& name, uint32_t& address, uint32_t& size) const {
  std::vector<ShownVariable> vars;
  if (!Variables(reference, vars)) return false;
  for (const ShownVariable& v : vars) {
    if (NameKey(v.name) != NameKey(name)) continue;
    if (!v.hasAddress) return false;
    address = v.address;
    size = v.type == "real" ? REAL_BYTES : 2;
    return true;
  }
  return false;
}

bool DebugSession::SetVariable(int reference, const std::string& name, const std::string& value,
                               ShownVariable& shown, std::string& error) {
  uint32_t address = 0, size = 0;
  if (!VariableStorage(reference, name, address, size)) {
    error = "no variable " + name + " here";
    return false;
  }
  std::string text = Trim(value);
  char* end = nullptr;
  if (size == REAL_BYTES) {
    double r = std::strtod(text.c_str(), &end);
    uint8_t bytes[REAL_BYTES];
    // The whole text must be a number that fits; this is settled before memory is written, so a
    // refused value changes nothing.
    if (end == text.c_str() || *end != '\0' || EncodeReal(r, bytes) == REAL_TOO_BIG) {
      error = "not a real: " + value;
      return false;
    }
    for (uint32_t i = 0; i < REAL_BYTES; ++i) Machine.memory[(address + i) & 0xFFFF] = bytes[i];
    shown.value = RealText(DecodeReal(bytes));
  } else {
    // Base 0 also accepts hexadecimal with 0x. The range covers both readings of a word: -1 and
    // 65535 store the same two bytes.
    long n = std::strtol(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0' || n < -32768 || n > 65535) {
      error = "not a 16-bit integer: " + value;
      return false;
    }
    Machine.memory[address & 0xFFFF] = static_cast<uint8_t>(n & 0xFF);
    Machine.memory[(address + 1) & 0xFFFF] = static_cast<uint8_t>((n >> 8) & 0xFF);
    shown.value = size == 2 ? std::to_string(static_cast<int16_t>(Word(address))) : std::to_string(n);
  }
  // The variable is listed again so that the caller receives its full display, with type and any
  // text or table it now points to, in place of the bare value set above.
  std::vector<ShownVariable> vars;
  Variables(reference, vars);
  for (const ShownVariable& v : vars)
    if (v.hasAddress && v.address == address) shown = v;
  // The watches take over the new contents, so a change made by the user does not stop the run as
  // if the program had made it.
  for (Watch& w : watches_)
    for (uint32_t i = 0; i < w.size; ++i) w.last[i] = Machine.memory[(w.address + i) & 0xFFFF];
  return true;
}

namespace {

// A value as a 16-bit word: truncated, and wrapped the way the machine wraps; one that
// is no finite number is 0.
int16_t AsWord(double v) {
  if (!std::isfinite(v)) return 0;
  // fmod keeps the sign, so a negative remainder is moved up by 65536 before the conversion. 70000
  // becomes 4464, 40000 becomes -25536 and -1 stays -1.
  double wrapped = std::fmod(std::trunc(v), 65536.0);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(wrapped < 0 ? wrapped + 65536.0 : wrapped)));
}

// number -> digits [. digits] [E exponent] | 0x hex digits
bool NumberTerm(const std::string& term, double& value, bool& isReal, std::string& error) {
  char* end = nullptr;
  value = std::strtod(term.c_str(), &end);
  // A point or an exponent makes the number real: "1e3" is real, while the E in "0x1E" is a hex
  // digit.
  isReal = term.find_first_of(".Ee") != std::string::npos && term.find("0x") == std::string::npos;
  if (*end != '\0') {
    value = static_cast<double>(std::strtol(term.c_str(), &end, 0));
    isReal = false;
  }
  if (*end == '\0') return true;
  error = "not a number: " + term;
  return false;
}

}  // namespace

// The value of a variable, or of the element V(i) of the table it points to: a word of
// an int table, a byte of an addr one, a real of a real one.
bool DebugSession::VariableTerm(const DebugVariable& v, const Frame& frame, const double* index, double& value,
                                bool& isReal, std::string& error) const {
  uint32_t a = 0;
  if (!VariableAddress(v, frame.callIndex, a)) {
    error = v.name + " has no frame now";
    return false;
  }
  isReal = v.type == DT_REAL;
  if (index != nullptr) {
    uint32_t size = v.type == DT_INT ? 2 : v.type == DT_REAL ? REAL_BYTES : 1;
    // The variable's word is the start of the table. For an int table at 0x0200, index 3 reads at
    // 0x0206, and index -1 wraps round to 0x01FE. A fractional index is truncated first.
    a = (Word(a) + size * static_cast<uint16_t>(AsWord(*index))) & 0xFFFF;
    if (v.type == DT_ADDR) {
      value = Machine.memory[a];
      return true;
    }
  }
  if (isReal) value = DecodeReal(Machine.memory + std::min<uint32_t>(a, ADDRESS_SPACE - REAL_BYTES));
  else value = v.type == DT_ADDR && index == nullptr ? Word(a) : static_cast<int16_t>(Word(a));
  return true;
}

// term -> number | "-" name | name | name "(" expression ")"
bool DebugSession::EvaluateTerm(const std::string& termText, const Frame& frame, double& value,
                                bool& isReal, std::string& error) const {
  std::string term = Trim(termText);
  isReal = false;
  if (term.empty()) {
    error = "an empty expression";
    return false;
  }
  // A minus before a name is applied to the value here; one before a digit is left to the number
  // conversion.
  if (term[0] == '-' && term.size() > 1 && std::isalpha(static_cast<unsigned char>(term[1]))) {
    if (!EvaluateTerm(term.substr(1), frame, value, isReal, error)) return false;
    value = -value;
    return true;
  }
  if (std::isdigit(static_cast<unsigned char>(term[0])) || term[0] == '-' || term[0] == '.')
    return NumberTerm(term, value, isReal, error);
  size_t open = term.find('(');
  std::string name = Trim(term.substr(0, open));
  double index = 0;
  if (open != std::string::npos) {
    // The last closing parenthesis is matched with the first opening one, so a nested subscript
    // such as V(W(1)) is passed on whole.
    size_t close = term.rfind(')');
    bool indexReal = false;
    if (close == std::string::npos || close < open) {
      error = "a subscript without \")\"";
      return false;
    }
    // One flag receives both the real and the truth result, because only the index value is used.
    if (!EvaluateNumber(term.substr(open + 1, close - open - 1), frame, index, indexReal, indexReal, error))
      return false;
  }
  // Variables are looked up before constants, so with the same name in reach the variable is used.
  if (const DebugVariable* v = FindVariable(name, frame))
    return VariableTerm(*v, frame, open != std::string::npos ? &index : nullptr, value, isReal, error);
  if (const DebugConstant* c = FindConstant(name, frame)) {
    isReal = c->type == DT_REAL;
    value = isReal ? DecodeReal(c->real) : static_cast<int16_t>(c->value);
    return true;
  }
  error = "no name " + name + " in reach here";
  return false;
}

namespace {

// The operators of an expression, lowest binding first; within a level the rightmost
// one outside parentheses splits, so that a - b - c is (a - b) - c.
const std::vector<std::vector<std::string>> OPERATOR_LEVELS = {
    {"<=", ">=", "<>", "!=", "==", "=", "#", "<", ">"},
    {"+", "-"},
    {"*", "/"},
};

// An operator joins two operands only if something other than an operator or an opening
// parenthesis stands before it. In "a * -b" the minus follows the star and is therefore a sign.
bool IsBinaryAt(const std::string& text, size_t i) {
  size_t before = text.find_last_not_of(" \t", i == 0 ? std::string::npos : i - 1);
  return i > 0 && before != std::string::npos && std::strchr("<>=!#+-*/(", text[before]) == nullptr;
}

// Where the expression splits: the operator's place and length, or npos.
size_t SplitPoint(const std::string& text, size_t& length) {
  for (const auto& level : OPERATOR_LEVELS) {
    int depth = 0;
    size_t found = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')') --depth;
      if (depth != 0) continue;
      for (const std::string& op : level) {
        if (text.compare(i, op.size(), op) != 0 || !IsBinaryAt(text, i)) continue;
        found = i;
        length = op.size();
        // Passes over the rest of a two-character operator, so that its second character is not
        // looked at as an operator of its own.
        i += op.size() - 1;
        break;
      }
    }
    // The first level with a match decides, so the loosest operator is applied last: "a + b * c =
    // 7" splits at "=", then its left side at "+", then that right side at "*".
    if (found != std::string::npos) return found;
  }
  return std::string::npos;
}

// Comparisons return 1 or 0 and set truth, which lets Evaluate show them as true or false.
double Apply(const std::string& op, double a, double b, bool real, bool& truth) {
  truth = true;
  if (op == "<=") return a <= b;
  if (op == ">=") return a >= b;
  if (op == "<>" || op == "!=" || op == "#") return a != b;
  if (op == "==" || op == "=") return a == b;
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  truth = false;
  if (op == "+") return a + b;
  if (op == "-") return a - b;
  if (op == "*") return a * b;
  // Division by zero gives 0 and no error. Integers divide towards zero, so -7 / 2 is -3.
  if (b == 0) return 0;
  return real ? a / b : std::trunc(a / b);
}

}  // namespace

// expression -> term {operator term}: comparisons, + and -, * and /.
bool DebugSession::EvaluateNumber(const std::string& textIn, const Frame& frame, double& value,
                                  bool& isReal, bool& truth, std::string& error) const {
  std::string text = Trim(textIn);
  truth = false;
  size_t length = 0;
  size_t at = SplitPoint(text, length);
  // Outer parentheses are taken off only when no operator stands outside them; "(a + 1) * 2" has
  // split at the star before this is reached.
  if (at == std::string::npos) {
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
      return EvaluateNumber(text.substr(1, text.size() - 2), frame, value, isReal, truth, error);
    return EvaluateTerm(text, frame, value, isReal, error);
  }
  double a = 0, b = 0;
  bool ra = false, rb = false, ta = false, tb = false;
  if (!EvaluateNumber(text.substr(0, at), frame, a, ra, ta, error) ||
      !EvaluateNumber(text.substr(at + length), frame, b, rb, tb, error))
    return false;
  // One real operand makes the result real: 7 / 2 is 3 but 7 / 2.0 is 3.5.
  isReal = ra || rb;
  value = Apply(text.substr(at, length), a, b, isReal, truth);
  if (truth) isReal = false;
  return true;
}

// Parentheses and subscripts nest at most this deep: the evaluation recurses on them.
constexpr int MAX_EXPRESSION_DEPTH = 32;

bool DebugSession::Evaluate(const std::string& expression, size_t frameIndex, ShownVariable& shown,
                            std::string& error) const {
  // Checked before anything recurses. The length matters as well as the depth, because a long
  // chain such as 1 - 1 - 1 recurses once for each operator.
  int depth = 0, deepest = 0;
  for (char c : expression) {
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    deepest = std::max(deepest, depth);
  }
  if (deepest > MAX_EXPRESSION_DEPTH || expression.size() > 4096) {
    error = "the expression is too long or nests too deeply";
    return false;
  }
  std::vector<Frame> frames = Frames();
  if (frameIndex >= frames.size()) {
    error = "no such frame";
    return false;
  }
  const Frame& frame = frames[frameIndex];
  // A bare variable name goes through Show, so the result keeps its address and table reference; a
  // computed expression has only a value and a type.
  if (const DebugVariable* v = FindVariable(Trim(expression), frame)) {
    shown = Show(*v, frame.callIndex);
    return true;
  }
  double value = 0;
  bool isReal = false, truth = false;
  if (!EvaluateNumber(expression, frame, value, isReal, truth, error)) return false;
  if (truth) {
    shown.value = value != 0 ? "true" : "false";
    shown.type = "boolean";
    return true;
  }
  // Intermediate integers are not wrapped, only the final one is: 30000 + 30000 is shown as -5536,
  // but (30000 + 30000) / 2 as 30000.
  shown.value = isReal ? RealText(value) : std::to_string(AsWord(value));
  shown.type = isReal ? "real" : "int";
  return true;
}
