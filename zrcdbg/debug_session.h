// A debugging session of one ZRC program on zrcrun's machine: the program and its
// debug information loaded, breakpoints by line, procedure, instruction and watched
// variable, the run in slices between which the adapter reads its messages, and the
// program's frames, scopes and variables as the program declared them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zrc/debug_info.h"

struct LaunchConfig {
  std::string program;    // NAME or NAME.ZRC
  std::string debugInfo;  // the compiler's --debug-info file; "" for NAME.dbg beside it
  std::string bindings;   // a bindings file, or ""
  std::string input;      // what getc and getdec read, or "" for nothing
  uint64_t stepLimit = 10'000'000;  // 0: none
  bool unboundNop = false;
};

enum class StopReason : uint8_t {
  NONE, ENTRY, STEP, BREAKPOINT, FUNCTION_BREAKPOINT, INSTRUCTION_BREAKPOINT, DATA_BREAKPOINT,
  PAUSE, EXCEPTION,
};

enum class ResumeMode : uint8_t { CONTINUE, NEXT, STEP_IN, STEP_OUT, INSTRUCTION };

// What a slice of the run ended with.
struct SliceEnd {
  StopReason stop = StopReason::NONE;  // NONE: still running, or ended
  bool ended = false;                  // the program ended; exitCode is its status
  int exitCode = 0;
  std::string text;           // the runtime error's report for EXCEPTION
  std::vector<int> hitIds;    // the breakpoints that stopped it
};

struct BreakpointRequest {
  uint32_t line = 0;
  std::string condition, hitCondition;
};

struct BreakpointResult {
  int id;
  bool verified;
  uint32_t line, column;
  std::string message;
};

// One frame of the chain of procedure activations, innermost first.
struct Frame {
  uint16_t pc;          // absolute: the next instruction, or the return address
  int32_t procedure;    // GLOBAL_SCOPE for the main program
  uint32_t callIndex;   // the control stack records above this frame: callCount..
  const DebugLine* line;
};

// A variable as the adapter shows it.
struct ShownVariable {
  std::string name, value, type;
  int reference = 0;  // > 0: it has children (the elements of a table)
  uint32_t address = 0;
  bool hasAddress = false;
};

class DebugSession {
 public:
  DebugSession() = default;
  DebugSession(const DebugSession&) = delete;
  DebugSession& operator=(const DebugSession&) = delete;
  ~DebugSession();
  bool Launch(const LaunchConfig& config, std::string& error);
  bool Launched() const { return launched_; }
  const DebugInfo& Info() const { return info_; }

  // The breakpoints of one source file replace its earlier ones.
  std::vector<BreakpointResult> SetLineBreakpoints(const std::string& path,
                                                   const std::vector<BreakpointRequest>& requests);
  std::vector<BreakpointResult> SetFunctionBreakpoints(const std::vector<BreakpointRequest>& requests);
  std::vector<BreakpointResult> SetInstructionBreakpoints(const std::vector<uint16_t>& addresses);
  // A watched variable by its address and size; the value's change stops the run.
  void SetWatches(const std::vector<std::pair<uint32_t, uint32_t>>& watches);

  void Resume(ResumeMode mode);
  void RequestPause() { pauseRequested_ = true; }
  // The run is given up (terminate, disconnect).
  void End() { running_ = false; ended_ = true; }
  bool Running() const { return running_; }
  bool Ended() const { return ended_; }
  // Runs at most about budget instructions.
  SliceEnd RunSlice(uint64_t budget);
  // Stops at the first instruction (stopOnEntry).
  SliceEnd StopAtEntry();
  // The run's start: it goes on, unless an instruction breakpoint holds the first
  // instruction (a run from a stop always takes its first one).
  SliceEnd Start();

  // What the program wrote since the last call.
  std::string TakeOutput();

  std::vector<Frame> Frames() const;
  // Scopes of a frame: parameters, locals, globals; each a reference for Variables.
  int ScopeReference(size_t frame, int scope) const { return static_cast<int>(frame) * 4 + scope + 1; }
  bool Variables(int reference, std::vector<ShownVariable>& out) const;
  bool SetVariable(int reference, const std::string& name, const std::string& value,
                   ShownVariable& shown, std::string& error);
  bool Evaluate(const std::string& expression, size_t frame, ShownVariable& shown, std::string& error) const;
  // The address and size of a variable of a scope, for a data breakpoint.
  bool VariableStorage(int reference, const std::string& name, uint32_t& address, uint32_t& size) const;

  uint32_t Base() const { return base_; }
  uint32_t CodeLength() const { return length_; }
  std::string SourcePath(uint16_t file) const;
  // Instruction addresses in code order, for the disassembly.
  const std::vector<uint16_t>& Instructions() const { return instructions_; }

 private:
  struct LineBreakpoint {
    int id;
    uint16_t address;
    std::string condition, hitCondition;
    uint32_t hits;
  };
  struct Watch {
    uint32_t address, size;
    uint8_t last[5];
  };

  DebugInfo info_;
  bool launched_ = false, running_ = false, ended_ = false, pauseRequested_ = false;
  uint32_t base_ = 0, length_ = 0;
  FILE* output_ = nullptr;
  char* outputText_ = nullptr;
  size_t outputSize_ = 0;
  FILE* input_ = nullptr;
  std::vector<uint8_t> lineStarts_, breaks_, stepStops_;
  std::vector<uint16_t> marked_;  // the addresses that breaks_ has a breakpoint at
  std::vector<std::vector<LineBreakpoint>> fileBreaks_;  // by file
  std::vector<LineBreakpoint> functionBreaks_;
  std::vector<uint16_t> instructionBreaks_;
  std::vector<Watch> watches_;
  std::vector<uint16_t> instructions_;
  int nextId_ = 1;
  ResumeMode mode_ = ResumeMode::CONTINUE;
  uint32_t startDepth_ = 0;
  uint16_t startPc_ = 0;
  int32_t returnPoint_ = -1;

  void OpenOutput();
  void MarkLineStarts();
  void ListInstructions();
  void RebuildStops();
  void ClearReturnPoint();
  int FileOf(const std::string& path) const;
  bool ConditionHolds(LineBreakpoint& b);
  bool StepEnds() const;
  bool WatchChanged();
  StopReason BreakpointsHit(uint16_t at, std::vector<int>& ids);
  StopReason StopReasonAt(uint16_t at, const uint8_t* map, std::vector<int>& ids);
  SliceEnd Finish(const struct RunOutcome& outcome);

  // Frames and names.
  int32_t DisplayAt(uint32_t callIndex, uint8_t level) const;
  bool VariableAddress(const DebugVariable& v, uint32_t callIndex, uint32_t& address) const;
  ShownVariable Show(const DebugVariable& v, uint32_t callIndex) const;
  const DebugVariable* FindVariable(const std::string& name, const Frame& frame) const;
  const DebugConstant* FindConstant(const std::string& name, const Frame& frame) const;
  bool EvaluateTerm(const std::string& term, const Frame& frame, double& value, bool& isReal,
                    std::string& error) const;
  bool VariableTerm(const DebugVariable& v, const Frame& frame, const double* index, double& value, bool& isReal,
                    std::string& error) const;
  bool EvaluateNumber(const std::string& text, const Frame& frame, double& value, bool& isReal,
                      bool& truth, std::string& error) const;
};
