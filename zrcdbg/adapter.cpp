// The requests of the protocol, each answered at once; the run itself goes on in
// slices between messages (RunSlice), so that pause and the other requests are heard
// while the program runs.
#include "zrcdbg/adapter.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>

#include "zrc/opcodes.h"
#include "zrcrun/machine.h"
#include "zrcrun/trace.h"

using json = nlohmann::json;

namespace {

constexpr int MAX_JSON_DEPTH = 64;

// Thrown by a handler: the request fails with the message.
struct RequestError {
  std::string message;
};

const json& Arguments(const json& request) {
  static const json empty = json::object();
  auto it = request.find("arguments");
  if (it == request.end() || it->is_null()) return empty;
  if (!it->is_object()) throw RequestError{"arguments must be an object"};
  return *it;
}

std::string StringMember(const json& o, const char* name, const std::string& fallback = "") {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw RequestError{std::string(name) + " must be a string"};
  return it->get<std::string>();
}

int64_t IntMember(const json& o, const char* name, int64_t fallback) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return fallback;
  if (!it->is_number_integer() && !it->is_number_unsigned()) throw RequestError{std::string(name) + " must be an integer"};
  return it->get<int64_t>();
}

bool BoolMember(const json& o, const char* name, bool fallback) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) throw RequestError{std::string(name) + " must be true or false"};
  return it->get<bool>();
}

const json& ArrayMember(const json& o, const char* name) {
  static const json empty = json::array();
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return empty;
  if (!it->is_array()) throw RequestError{std::string(name) + " must be an array"};
  return *it;
}

const json& ObjectMember(const json& o, const char* name) {
  static const json empty = json::object();
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return empty;
  if (!it->is_object()) throw RequestError{std::string(name) + " must be an object"};
  return *it;
}

std::string Hex(uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", a & 0xFFFF);
  return text;
}

uint32_t ParseAddress(const std::string& text) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v > 0xFFFF) throw RequestError{"not an address: " + text};
  return static_cast<uint32_t>(v);
}

json Capabilities() {
  return {
      {"supportsConfigurationDoneRequest", true},
      {"supportsFunctionBreakpoints", true},
      {"supportsConditionalBreakpoints", true},
      {"supportsHitConditionalBreakpoints", true},
      {"supportsEvaluateForHovers", true},
      {"supportsSetVariable", true},
      {"supportsDataBreakpoints", true},
      {"supportsDisassembleRequest", true},
      {"supportsInstructionBreakpoints", true},
      {"supportsReadMemoryRequest", true},
      {"supportsTerminateRequest", true},
      {"supportsSteppingGranularity", true},
      {"supportsStepBack", false},
      {"supportsRestartRequest", false},
      {"supportsExceptionInfoRequest", false},
  };
}

const char* ReasonWord(StopReason r) {
  switch (r) {
    case StopReason::ENTRY: return "entry";
    case StopReason::STEP: return "step";
    case StopReason::BREAKPOINT: return "breakpoint";
    case StopReason::FUNCTION_BREAKPOINT: return "function breakpoint";
    case StopReason::INSTRUCTION_BREAKPOINT: return "instruction breakpoint";
    case StopReason::DATA_BREAKPOINT: return "data breakpoint";
    case StopReason::PAUSE: return "pause";
    case StopReason::EXCEPTION: return "exception";
    case StopReason::NONE: break;
  }
  return "pause";
}

const char* Base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const uint8_t* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < n) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < n) v |= bytes[i + 2];
    out += Base64Digits[(v >> 18) & 63];
    out += Base64Digits[(v >> 12) & 63];
    out += i + 1 < n ? Base64Digits[(v >> 6) & 63] : '=';
    out += i + 2 < n ? Base64Digits[v & 63] : '=';
  }
  return out;
}

json VariableJson(const ShownVariable& v) {
  json j = {{"name", v.name}, {"value", v.value}, {"type", v.type}, {"variablesReference", v.reference}};
  if (v.hasAddress) j["memoryReference"] = Hex(v.address);
  return j;
}

std::vector<BreakpointRequest> BreakpointRequests(const json& list, bool byName) {
  std::vector<BreakpointRequest> requests;
  for (const json& b : list) {
    if (!b.is_object()) throw RequestError{"a breakpoint must be an object"};
    BreakpointRequest r;
    if (byName) {
      r.condition = StringMember(b, "name");
    } else {
      int64_t line = IntMember(b, "line", -1);
      if (line < 0 || line > 0xFFFFFFF) throw RequestError{"a breakpoint needs its line"};
      r.line = static_cast<uint32_t>(line);
      r.condition = StringMember(b, "condition");
    }
    r.hitCondition = StringMember(b, "hitCondition");
    requests.push_back(r);
  }
  return requests;
}

// Deeper nesting than any request has is refused before it is parsed, so that the
// parser's recursion stays bounded.
bool NestsTooDeep(std::string_view body) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > MAX_JSON_DEPTH) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

}  // namespace

void Adapter::Send(const std::string& body) { sink_(body); }

void Adapter::Event(const std::string& name, const std::string& bodyJson) {
  json e = {{"seq", seq_++}, {"type", "event"}, {"event", name}};
  if (!bodyJson.empty()) e["body"] = json::parse(bodyJson);
  Send(e.dump());
}

void Adapter::SendOutput() {
  std::string text = session_.TakeOutput();
  if (text.empty()) return;
  json body = {{"category", "stdout"}, {"output", json(text).get<std::string>()}};
  json e = {{"seq", seq_++}, {"type", "event"}, {"event", "output"}, {"body", body}};
  // Bytes that are not UTF-8 are sent as they would be replaced on a terminal.
  Send(e.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Adapter::Exited(int code) {
  if (exitedSent_) return;
  exitedSent_ = true;
  SendOutput();
  Event("exited", json{{"exitCode", code}}.dump());
  Event("terminated", "");
}

void Adapter::Stopped(const SliceEnd& end) {
  SendOutput();
  if (end.ended) return Exited(end.exitCode);
  if (end.stop == StopReason::NONE) return;
  json body = {{"reason", ReasonWord(end.stop)}, {"threadId", 1}, {"allThreadsStopped", true}};
  if (end.stop == StopReason::EXCEPTION) {
    body["text"] = end.text;
    body["description"] = end.text;
    pendingExit_ = end.exitCode;
    std::fprintf(stderr, "%s\n", end.text.c_str());
  }
  if (!end.hitIds.empty()) body["hitBreakpointIds"] = end.hitIds;
  Event("stopped", body.dump());
}

void Adapter::Start() {
  if (stopOnEntry_) {
    Stopped(session_.StopAtEntry());
    return;
  }
  session_.Resume(ResumeMode::CONTINUE);
}

void Adapter::RunSlice(uint64_t budget) {
  if (!session_.Running()) return;
  SliceEnd end = session_.RunSlice(budget);
  if (end.stop == StopReason::NONE && !end.ended) {
    SendOutput();
    return;
  }
  Stopped(end);
}

void Adapter::Handle(std::string_view body) {
  json message = NestsTooDeep(body) ? json(json::value_t::discarded) : json::parse(body.begin(), body.end(), nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    Event("output", json{{"category", "stderr"}, {"output", "zrcdbg: a message that is not a JSON object\n"}}.dump());
    return;
  }
  int64_t requestSeq = 0;
  std::string command;
  auto seqIt = message.find("seq");
  if (seqIt != message.end() && seqIt->is_number_integer()) requestSeq = seqIt->get<int64_t>();
  auto typeIt = message.find("type");
  auto commandIt = message.find("command");
  if (commandIt != message.end() && commandIt->is_string()) command = commandIt->get<std::string>();
  json response = {{"seq", 0}, {"type", "response"}, {"request_seq", requestSeq}, {"command", command},
                   {"success", true}};
  std::vector<std::string> after;  // events that follow the response
  bool startAfter = false;
  try {
    if (typeIt == message.end() || *typeIt != "request") throw RequestError{"only requests are handled"};
    if (command.empty()) throw RequestError{"a request needs its command"};
    const json& args = Arguments(message);
    static const char* const KNOWN[] = {
        "initialize", "launch", "configurationDone", "setBreakpoints", "setFunctionBreakpoints",
        "setInstructionBreakpoints", "dataBreakpointInfo", "setDataBreakpoints", "threads", "continue",
        "next", "stepIn", "stepOut", "pause", "stackTrace", "scopes", "variables", "setVariable",
        "evaluate", "readMemory", "disassemble", "terminate", "disconnect"};
    if (std::find(std::begin(KNOWN), std::end(KNOWN), command) == std::end(KNOWN))
      throw RequestError{"unknown request: " + command};
    bool needsProgram = command != "initialize" && command != "launch" && command != "disconnect" &&
                        command != "terminate" && command != "configurationDone" && command != "threads";
    if (!initialized_ && command != "initialize") throw RequestError{"initialize comes first"};
    if (needsProgram && !session_.Launched()) throw RequestError{"no program is launched"};
    bool needsStop = command == "stackTrace" || command == "scopes" || command == "variables" ||
                     command == "setVariable" || command == "next" || command == "stepIn" ||
                     command == "stepOut" || command == "continue";
    if (needsStop && (session_.Running() || (exitedSent_ && command != "continue")))
      throw RequestError{session_.Running() ? "the program is running" : "the program has ended"};

    if (command == "initialize") {
      if (initialized_) throw RequestError{"initialized already"};
      initialized_ = true;
      response["body"] = Capabilities();
    } else if (command == "launch") {
      LaunchConfig config;
      config.program = StringMember(args, "program");
      if (config.program.empty()) throw RequestError{"launch needs the program"};
      config.debugInfo = StringMember(args, "debugInfo");
      config.bindings = StringMember(args, "bindings");
      config.input = StringMember(args, "input");
      int64_t limit = IntMember(args, "stepLimit", 10'000'000);
      if (limit < 0) throw RequestError{"stepLimit must not be negative"};
      config.stepLimit = static_cast<uint64_t>(limit);
      config.unboundNop = StringMember(args, "unbound") == "nop";
      stopOnEntry_ = BoolMember(args, "stopOnEntry", false);
      std::string error;
      if (!session_.Launch(config, error)) throw RequestError{error};
      after.push_back(json{{"seq", 0}, {"type", "event"}, {"event", "initialized"}}.dump());
      if (configured_) startAfter = true;
    } else if (command == "configurationDone") {
      if (configured_) throw RequestError{"configurationDone came already"};
      configured_ = true;
      if (session_.Launched()) startAfter = true;
    } else if (command == "setBreakpoints") {
      std::string path = StringMember(ObjectMember(args, "source"), "path");
      auto results = session_.SetLineBreakpoints(path, BreakpointRequests(ArrayMember(args, "breakpoints"), false));
      json list = json::array();
      for (const BreakpointResult& r : results) {
        json b = {{"id", r.id}, {"verified", r.verified}, {"line", r.line}};
        if (r.verified) b["column"] = r.column;
        if (!r.message.empty()) b["message"] = r.message;
        list.push_back(b);
      }
      response["body"] = {{"breakpoints", list}};
    } else if (command == "setFunctionBreakpoints" || command == "setInstructionBreakpoints") {
      std::vector<BreakpointResult> results;
      if (command == "setFunctionBreakpoints") {
        results = session_.SetFunctionBreakpoints(BreakpointRequests(ArrayMember(args, "breakpoints"), true));
      } else {
        std::vector<uint16_t> addresses;
        for (const json& b : ArrayMember(args, "breakpoints")) {
          if (!b.is_object()) throw RequestError{"a breakpoint must be an object"};
          int64_t offset = IntMember(b, "offset", 0);
          addresses.push_back(static_cast<uint16_t>((ParseAddress(StringMember(b, "instructionReference")) + offset) & 0xFFFF));
        }
        results = session_.SetInstructionBreakpoints(addresses);
      }
      json list = json::array();
      for (const BreakpointResult& r : results) {
        json b = {{"id", r.id}, {"verified", r.verified}};
        if (r.line > 0) b["line"] = r.line;
        if (!r.message.empty()) b["message"] = r.message;
        list.push_back(b);
      }
      response["body"] = {{"breakpoints", list}};
    } else if (command == "dataBreakpointInfo") {
      int64_t reference = IntMember(args, "variablesReference", 0);
      std::string name = StringMember(args, "name");
      uint32_t address = 0, size = 0;
      if (reference > 0 && reference < INT32_MAX && session_.VariableStorage(static_cast<int>(reference), name, address, size)) {
        response["body"] = {{"dataId", Hex(address) + ":" + std::to_string(size)},
                            {"description", name + " (" + std::to_string(size) + " bytes at " + Hex(address) + ")"},
                            {"accessTypes", json::array({"write"})}};
      } else {
        response["body"] = {{"dataId", nullptr}, {"description", "only variables of a frame can be watched"}};
      }
    } else if (command == "setDataBreakpoints") {
      std::vector<std::pair<uint32_t, uint32_t>> watches;
      json list = json::array();
      for (const json& b : ArrayMember(args, "breakpoints")) {
        if (!b.is_object()) throw RequestError{"a breakpoint must be an object"};
        std::string id = StringMember(b, "dataId");
        size_t colon = id.find(':');
        if (colon == std::string::npos) throw RequestError{"not a data breakpoint id: " + id};
        uint32_t size = static_cast<uint32_t>(std::strtoul(id.c_str() + colon + 1, nullptr, 10));
        watches.emplace_back(ParseAddress(id.substr(0, colon)), size == 5 ? 5u : 2u);
        list.push_back({{"verified", true}});
      }
      session_.SetWatches(watches);
      response["body"] = {{"breakpoints", list}};
    } else if (command == "threads") {
      response["body"] = {{"threads", json::array({{{"id", 1}, {"name", "program"}}})}};
    } else if (command == "continue" || command == "next" || command == "stepIn" || command == "stepOut") {
      if (pendingExit_ != 0 || session_.Ended()) {
        startAfter = false;
        after.push_back("exit");
      } else {
        bool instruction = StringMember(args, "granularity") == "instruction";
        ResumeMode mode = command == "continue" ? ResumeMode::CONTINUE
                          : instruction         ? ResumeMode::INSTRUCTION
                          : command == "next"   ? ResumeMode::NEXT
                          : command == "stepIn" ? ResumeMode::STEP_IN
                                                : ResumeMode::STEP_OUT;
        session_.Resume(mode);
      }
      if (command == "continue") response["body"] = {{"allThreadsContinued", true}};
    } else if (command == "pause") {
      if (session_.Running()) session_.RequestPause();
    } else if (command == "stackTrace") {
      std::vector<Frame> frames = session_.Frames();
      int64_t start = std::max<int64_t>(0, IntMember(args, "startFrame", 0));
      int64_t levels = IntMember(args, "levels", 0);
      json list = json::array();
      for (size_t i = static_cast<size_t>(std::min<int64_t>(start, static_cast<int64_t>(frames.size())));
           i < frames.size() && (levels <= 0 || static_cast<int64_t>(list.size()) < levels); ++i) {
        const Frame& f = frames[i];
        const DebugInfo& info = session_.Info();
        std::string name = f.procedure == GLOBAL_SCOPE ? "main program" : info.procedures[static_cast<size_t>(f.procedure)].name;
        json frame = {{"id", i}, {"name", name}, {"line", 0}, {"column", 0},
                      {"instructionPointerReference", Hex(f.pc)}};
        if (f.line != nullptr) {
          std::string path = session_.SourcePath(f.line->file);
          size_t slash = path.rfind('/');
          frame["source"] = {{"name", slash == std::string::npos ? path : path.substr(slash + 1)}, {"path", path}};
          frame["line"] = f.line->line;
          frame["column"] = f.line->column;
        }
        list.push_back(frame);
      }
      response["body"] = {{"stackFrames", list}, {"totalFrames", frames.size()}};
    } else if (command == "scopes") {
      int64_t frame = IntMember(args, "frameId", -1);
      if (frame < 0 || static_cast<size_t>(frame) >= session_.Frames().size()) throw RequestError{"no such frame"};
      size_t f = static_cast<size_t>(frame);
      response["body"] = {{"scopes", json::array({
          {{"name", "Parameters"}, {"presentationHint", "arguments"}, {"variablesReference", session_.ScopeReference(f, 0)}, {"expensive", false}},
          {{"name", "Locals"}, {"presentationHint", "locals"}, {"variablesReference", session_.ScopeReference(f, 1)}, {"expensive", false}},
          {{"name", "Globals"}, {"variablesReference", session_.ScopeReference(f, 2)}, {"expensive", false}},
      })}};
    } else if (command == "variables") {
      int64_t reference = IntMember(args, "variablesReference", 0);
      std::vector<ShownVariable> vars;
      if (reference <= 0 || reference > INT32_MAX || !session_.Variables(static_cast<int>(reference), vars))
        throw RequestError{"no such variables reference"};
      json list = json::array();
      for (const ShownVariable& v : vars) list.push_back(VariableJson(v));
      response["body"] = {{"variables", list}};
    } else if (command == "setVariable") {
      int64_t reference = IntMember(args, "variablesReference", 0);
      ShownVariable shown;
      std::string error;
      if (reference <= 0 || reference > INT32_MAX ||
          !session_.SetVariable(static_cast<int>(reference), StringMember(args, "name"), StringMember(args, "value"), shown, error))
        throw RequestError{error.empty() ? "no such variables reference" : error};
      response["body"] = {{"value", shown.value}, {"type", shown.type}, {"variablesReference", shown.reference}};
    } else if (command == "evaluate") {
      if (session_.Running()) throw RequestError{"the program is running"};
      int64_t frame = IntMember(args, "frameId", 0);
      ShownVariable shown;
      std::string error;
      if (frame < 0 || !session_.Evaluate(StringMember(args, "expression"), static_cast<size_t>(frame), shown, error))
        throw RequestError{error.empty() ? "no such frame" : error};
      response["body"] = {{"result", shown.value}, {"type", shown.type}, {"variablesReference", shown.reference}};
      if (shown.hasAddress) response["body"]["memoryReference"] = Hex(shown.address);
    } else if (command == "readMemory") {
      int64_t address = static_cast<int64_t>(ParseAddress(StringMember(args, "memoryReference"))) + IntMember(args, "offset", 0);
      int64_t count = IntMember(args, "count", 0);
      if (count < 0) throw RequestError{"count must not be negative"};
      int64_t from = std::clamp<int64_t>(address, 0, ADDRESS_SPACE);
      int64_t to = std::clamp<int64_t>(address + count, from, ADDRESS_SPACE);
      response["body"] = {{"address", Hex(static_cast<uint32_t>(from))},
                          {"data", Base64(Machine.memory + from, static_cast<size_t>(to - from))},
                          {"unreadableBytes", count - (to - from)}};
    } else if (command == "disassemble") {
      uint32_t address = (ParseAddress(StringMember(args, "memoryReference")) + static_cast<uint32_t>(IntMember(args, "offset", 0))) & 0xFFFF;
      int64_t first = IntMember(args, "instructionOffset", 0);
      int64_t count = IntMember(args, "instructionCount", 0);
      if (count < 0 || count > 65536) throw RequestError{"instructionCount out of range"};
      const std::vector<uint16_t>& code = session_.Instructions();
      auto at = std::lower_bound(code.begin(), code.end(), static_cast<uint16_t>(address));
      int64_t index = (at - code.begin()) + first;
      json list = json::array();
      const DebugLine* lastLine = nullptr;
      for (int64_t i = index; i < index + count; ++i) {
        if (i < 0 || i >= static_cast<int64_t>(code.size())) {
          list.push_back({{"address", Hex(i < 0 ? 0 : 0xFFFF)}, {"instruction", "??"}, {"presentationHint", "invalid"}});
          continue;
        }
        uint16_t a = code[static_cast<size_t>(i)];
        char text[128];
        DescribeInstruction(a, text, sizeof text);
        uint32_t size = std::max<uint32_t>(1, OpcodeDescription(Machine.memory[a]).size);
        std::string bytes;
        for (uint32_t k = 0; k < size; ++k) {
          char b[4];
          std::snprintf(b, sizeof b, "%02X", Machine.memory[(a + k) & 0xFFFF]);
          bytes += (k > 0 ? " " : "") + std::string(b);
        }
        json ins = {{"address", Hex(a)}, {"instructionBytes", bytes}, {"instruction", text}};
        const DebugLine* l = LineAt(session_.Info(), static_cast<uint16_t>(a - session_.Base()));
        if (l != nullptr && l != lastLine) {
          ins["line"] = l->line;
          ins["column"] = l->column;
          ins["location"] = {{"path", session_.SourcePath(l->file)}};
        }
        lastLine = l;
        list.push_back(ins);
      }
      response["body"] = {{"instructions", list}};
    } else if (command == "terminate" || command == "disconnect") {
      if (command == "disconnect") done_ = true;
      if (session_.Launched() && !exitedSent_) after.push_back("exit-terminated");
      else if (command == "terminate") after.push_back("terminated-only");
    } else {
      throw RequestError{"unknown request: " + command};
    }
  } catch (const RequestError& e) {
    response["success"] = false;
    response["message"] = e.message;
    response.erase("body");
  } catch (const json::exception& e) {
    response["success"] = false;
    response["message"] = std::string("a malformed request: ") + e.what();
    response.erase("body");
  }
  response["seq"] = seq_++;
  Send(response.dump(-1, ' ', false, json::error_handler_t::replace));
  for (const std::string& e : after) {
    if (e == "exit") {
      Exited(pendingExit_);
    } else if (e == "exit-terminated") {
      session_.End();
      exitedSent_ = true;
      SendOutput();
      Event("terminated", "");
    } else if (e == "terminated-only") {
      if (!exitedSent_) Event("terminated", "");
    } else {
      json event = json::parse(e);
      event["seq"] = seq_++;
      Send(event.dump());
    }
  }
  if (startAfter) Start();
}
