// The Debug Adapter Protocol over one debugging session: requests in, responses and
// events out through a sink, each a JSON body for the framing. A request that is
// malformed, unknown or out of order is answered with success false and a message.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "zrcdbg/debug_session.h"

class Adapter {
 public:
  using Sink = std::function<void(const std::string& body)>;
  explicit Adapter(Sink sink) : sink_(std::move(sink)) {}

  // One message's body as it came.
  void Handle(std::string_view body);
  // Runs the program on for a slice when it is running: a stop, the end or its output
  // become events.
  void RunSlice(uint64_t budget);
  bool Running() const { return session_.Running(); }
  // After disconnect, or at the end of the input: nothing more to do.
  bool Done() const { return done_; }

 private:
  // What a request leads to after its response.
  struct Reply {
    bool initialized = false;  // the initialized event
    bool start = false;        // the run starts (or stops at its entry)
    bool exit = false;         // the ended run's exited and terminated events
    bool terminated = false;   // the run is given up
  };
  using Handler = nlohmann::json (Adapter::*)(const nlohmann::json& args, Reply& reply);
  struct Command {
    const char* name;
    Handler handler;
    uint8_t needs;
  };

  Sink sink_;
  DebugSession session_;
  int seq_ = 1;
  bool initialized_ = false, configured_ = false, stopOnEntry_ = false, done_ = false;
  bool exitedSent_ = false;
  int pendingExit_ = 0;

  void Send(const std::string& body);
  void Event(const std::string& name, const std::string& bodyJson);
  void SendOutput();
  void Start();
  void Stopped(const SliceEnd& end);
  void Exited(int code);
  static const Command* FindCommand(const std::string& name);
  const Command& Admit(const nlohmann::json& message, const std::string& command) const;
  void FollowUp(const Reply& reply);

  nlohmann::json Initialize(const nlohmann::json& args, Reply& reply);
  nlohmann::json Launch(const nlohmann::json& args, Reply& reply);
  nlohmann::json ConfigurationDone(const nlohmann::json& args, Reply& reply);
  nlohmann::json SetBreakpoints(const nlohmann::json& args, Reply& reply);
  nlohmann::json SetFunctionBreakpoints(const nlohmann::json& args, Reply& reply);
  nlohmann::json SetInstructionBreakpoints(const nlohmann::json& args, Reply& reply);
  nlohmann::json DataBreakpointInfo(const nlohmann::json& args, Reply& reply);
  nlohmann::json SetDataBreakpoints(const nlohmann::json& args, Reply& reply);
  nlohmann::json SetExceptionBreakpoints(const nlohmann::json& args, Reply& reply);
  nlohmann::json Threads(const nlohmann::json& args, Reply& reply);
  nlohmann::json Resume(const nlohmann::json& args, Reply& reply, ResumeMode mode);
  nlohmann::json Continue(const nlohmann::json& args, Reply& reply);
  nlohmann::json Next(const nlohmann::json& args, Reply& reply);
  nlohmann::json StepIn(const nlohmann::json& args, Reply& reply);
  nlohmann::json StepOut(const nlohmann::json& args, Reply& reply);
  nlohmann::json Pause(const nlohmann::json& args, Reply& reply);
  nlohmann::json StackTrace(const nlohmann::json& args, Reply& reply);
  nlohmann::json Scopes(const nlohmann::json& args, Reply& reply);
  nlohmann::json Variables(const nlohmann::json& args, Reply& reply);
  nlohmann::json SetVariable(const nlohmann::json& args, Reply& reply);
  nlohmann::json Evaluate(const nlohmann::json& args, Reply& reply);
  nlohmann::json ReadMemory(const nlohmann::json& args, Reply& reply);
  nlohmann::json Disassemble(const nlohmann::json& args, Reply& reply);
  nlohmann::json Terminate(const nlohmann::json& args, Reply& reply);
  nlohmann::json Disconnect(const nlohmann::json& args, Reply& reply);
  nlohmann::json FrameJson(const Frame& frame, size_t id) const;
  nlohmann::json InstructionJson(uint16_t address, const DebugLine*& lastLine) const;
};
