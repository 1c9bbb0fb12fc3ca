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

// Turns protocol messages into calls on one debugging session and sends its answers, stops and
// program output back as JSON. Handle parses a body, lets Admit check it against the command
// table, runs the handler, sends the response and only then lets FollowUp send the events the
// handler asked for in its Reply. Handlers report failure by throwing RequestError, which Handle
// turns into an unsuccessful response. RunSlice carries a running program forward between
// messages, and what it finds goes out through Stopped and Exited. The flags initialized_,
// configured_, exitedSent_ and the code in pendingExit_ keep requests and events in order across
// messages.
constexpr int MAX_JSON_DEPTH = 64;

// Thrown by a handler: the request fails with the message.
struct RequestError {
  // Handle copies this text into the response's message member, so it is worded for the user of
  // the debugger.
  std::string message;
};

// The result refers into the request or to a static empty object, so the request must outlive it.
// A missing or null member counts as empty, which lets handlers look up their members without
// testing for arguments first.
const json& Arguments(const json& request) {
  static const json empty = json::object();
  auto it = request.find("arguments");
  if (it == request.end() || it->is_null()) return empty;
  if (!it->is_object()) throw RequestError{"arguments must be an object"};
  return *it;
}

// A missing member and a null one both give the fallback; a member of another type fails the
// request rather than being converted. The other member readers below keep the same rule.
std::string StringMember(const json& o, const char* name, const std::string& fallback = "") {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw RequestError{std::string(name) + " must be a string"};
  return it->get<std::string>();
}

// A number written with a fraction or exponent, such as 3.0, is parsed as floating point and so is
// refused here.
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

// Returns a reference into o or to a static empty array, so o must stay alive while the caller
// loops over the result.
const json& ArrayMember(const json& o, const char* name) {
  static const json empty = json::array();
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return empty;
  if (!it->is_array()) throw RequestError{std::string(name) + " must be an array"};
  return *it;
}

// As with ArrayMember, the result refers into o or to a static empty object, so it can be passed
// straight on to another member reader.
const json& ObjectMember(const json& o, const char* name) {
  static const json empty = json::object();
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return empty;
  if (!it->is_object()) throw RequestError{std::string(name) + " must be an object"};
  return *it;
}

// Only the low 16 bits are shown, so 0x10010 comes out as 0x0010. ParseAddress reads this form
// back, which lets addresses travel to the client and return as memory, instruction and data
// references.
std::string Hex(uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", a & 0xFFFF);
  return text;
}

// Base 0 lets the prefix choose the notation: "0x10" is 16, "10" is 10 and "010" is 8. Empty text,
// trailing characters and values above FFFFh fail the request.
uint32_t ParseAddress(const std::string& text) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v > 0xFFFF) throw RequestError{"not an address: " + text};
  return static_cast<uint32_t>(v);
}

// What is promised here has to agree with the command table in FindCommand and with what the
// handlers read, since clients decide from it which requests and members to send.
// supportsConfigurationDoneRequest matters most: the run waits for configurationDone before it
// starts.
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
      {"exceptionBreakpointFilters", json::array()},
  };
}

// These words are the reason in the stopped event, so their spelling is part of the protocol.
// Stopped leaves before it gets here with NONE; the case is listed so that the switch covers the
// enumeration.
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

// Three bytes form a 24-bit group that is cut into four 6-bit digits; missing bytes count as zero
// bits and their digits become "=". The two bytes 4Dh 61h give the group 4D6100h, digits 19, 22
// and 4, and so "TWE=". No bytes give an empty string.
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
  // Without this member a client has no address to pass to readMemory, so it is left out for
  // values that have no place in memory.
  if (v.hasAddress) j["memoryReference"] = Hex(v.address);
  return j;
}

// Reads the entries for both line and function breakpoints. One bad entry throws, so the whole
// request fails before the session is given anything.
std::vector<BreakpointRequest> BreakpointRequests(const json& list, bool byName) {
  std::vector<BreakpointRequest> requests;
  for (const json& b : list) {
    if (!b.is_object()) throw RequestError{"a breakpoint must be an object"};
    BreakpointRequest r;
    if (byName) {
      // For a function breakpoint the condition field carries the procedure's name, and the
      // entry's own "condition" member is not read.
      r.condition = StringMember(b, "name");
    } else {
      // The fallback -1 makes a missing line fail the range check below, which also keeps the cast
      // to 32 bits from losing anything.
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
  // Counts open brackets outside strings: 64 levels pass and the 65th is refused. Whether the
  // brackets match in kind is left to the parser.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (inString) {
      // Skips the character after a backslash, so that an escaped quote does not end the string.
      // In {"a":"\"[["} the two brackets are still text and the depth stays at 1.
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

// The body comes as JSON text and is parsed again here, so it must be valid JSON; an empty string
// means an event without a body. Each call uses up one sequence number, shared with the responses.
void Adapter::Event(const std::string& name, const std::string& bodyJson) {
  json e = {{"seq", seq_++}, {"type", "event"}, {"event", name}};
  if (!bodyJson.empty()) e["body"] = json::parse(bodyJson);
  Send(e.dump());
}

// Builds its event itself instead of going through Event, because the strict dump there throws on
// text that is not UTF-8, and the program may print any bytes. With no output waiting, no event is
// sent and no sequence number is used.
void Adapter::SendOutput() {
  std::string text = session_.TakeOutput();
  if (text.empty()) return;
  json body = {{"category", "stdout"}, {"output", text}};
  json e = {{"seq", seq_++}, {"type", "event"}, {"event", "output"}, {"body", body}};
  // Bytes that are not UTF-8 are sent as they would be replaced on a terminal.
  Send(e.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Sends the end of the run at most once, however many paths lead here; FollowUp sets the same flag
// when a run is given up. The remaining output goes first, so that the client has it before it
// hears of the exit.
void Adapter::Exited(int code) {
  if (exitedSent_) return;
  exitedSent_ = true;
  SendOutput();
  Event("exited", json{{"exitCode", code}}.dump());
  Event("terminated", "");
}

// The one place where a session result becomes events. Output is sent before the stop or the end
// it led up to. A result that is neither an end nor a stop sends nothing further, as when Start
// has merely set the program running.
void Adapter::Stopped(const SliceEnd& end) {
  SendOutput();
  if (end.ended) return Exited(end.exitCode);
  if (end.stop == StopReason::NONE) return;
  // The thread id must be the one that Threads lists.
  json body = {{"reason", ReasonWord(end.stop)}, {"threadId", 1}, {"allThreadsStopped", true}};
  if (end.stop == StopReason::EXCEPTION) {
    body["text"] = end.text;
    body["description"] = end.text;
    // After a runtime error the run is kept so that its frames and variables can still be looked
    // at. The exit code waits here until the client resumes, when Resume asks for the exited event
    // instead of running on.
    pendingExit_ = end.exitCode;
  }
  if (!end.hitIds.empty()) body["hitBreakpointIds"] = end.hitIds;
  Event("stopped", body.dump());
}

// Reached from FollowUp once both launch and configurationDone have succeeded, so the breakpoints
// sent between them are already in place.
void Adapter::Start() {
  if (stopOnEntry_) {
    Stopped(session_.StopAtEntry());
    return;
  }
  Stopped(session_.Start());
}

void Adapter::RunSlice(uint64_t budget) {
  if (!session_.Running()) return;
  SliceEnd end = session_.RunSlice(budget);
  // The budget was used up without a stop: only the output goes out, and the program stays running
  // for the next slice.
  if (end.stop == StopReason::NONE && !end.ended) {
    SendOutput();
    return;
  }
  Stopped(end);
}

// ---- the requests, one handler each

json Adapter::Initialize(const json&, Reply&) {
  // A second initialize fails and leaves the state as it was; Admit refuses every other command
  // until the first has succeeded.
  if (initialized_) throw RequestError{"initialized already"};
  initialized_ = true;
  return Capabilities();
}

// Checks all arguments before it calls the session, so a bad one fails the request with no program
// launched. The response carries no body; what follows it is set in reply.
json Adapter::Launch(const json& args, Reply& reply) {
  LaunchConfig config;
  config.program = StringMember(args, "program");
  if (config.program.empty()) throw RequestError{"launch needs the program"};
  config.debugInfo = StringMember(args, "debugInfo");
  config.bindings = StringMember(args, "bindings");
  config.input = StringMember(args, "input");
  // A missing stepLimit means ten million; the check for a negative value has to come before the
  // cast to unsigned, which would turn -1 into a huge limit.
  int64_t limit = IntMember(args, "stepLimit", 10'000'000);
  if (limit < 0) throw RequestError{"stepLimit must not be negative"};
  config.stepLimit = static_cast<uint64_t>(limit);
  // Only the exact word "nop" switches this on; any other text leaves it off without an error.
  config.unboundNop = StringMember(args, "unbound") == "nop";
  stopOnEntry_ = BoolMember(args, "stopOnEntry", false);
  std::string error;
  if (!session_.Launch(config, error)) throw RequestError{error};
  // The breakpoints come after this, when the program and its lines are known.
  reply.initialized = true;
  // The run starts at whichever of launch and configurationDone comes second. Usually configured_
  // is still false here and ConfigurationDone starts the run; if that request came first, the run
  // starts right after this response and the initialized event.
  reply.start = configured_;
  return nullptr;
}

json Adapter::ConfigurationDone(const json&, Reply& reply) {
  if (configured_) throw RequestError{"configurationDone came already"};
  configured_ = true;
  // The other half of the rule in Launch: before a program is launched this stays false, and
  // Launch starts the run later.
  reply.start = session_.Launched();
  return nullptr;
}

// The results go back with the session's ids, which a later stopped event names in
// hitBreakpointIds. Column and source are given only for a breakpoint that found its place; the
// others carry the line and, if there is one, the message.
json Adapter::SetBreakpoints(const json& args, Reply&) {
  std::string path = StringMember(ObjectMember(args, "source"), "path");
  auto results = session_.SetLineBreakpoints(path, BreakpointRequests(ArrayMember(args, "breakpoints"), false));
  json list = json::array();
  for (const BreakpointResult& r : results) {
    json b = {{"id", r.id}, {"verified", r.verified}, {"line", r.line}};
    if (r.verified) b["column"] = r.column;
    if (r.verified) b["source"] = {{"path", path}};
    if (!r.message.empty()) b["message"] = r.message;
    list.push_back(b);
  }
  return {{"breakpoints", list}};
}

namespace {

// The answer shared by function and instruction breakpoints. A line of 0 means that none is known,
// so the member is left out.
json BreakpointList(const std::vector<BreakpointResult>& results) {
  json list = json::array();
  for (const BreakpointResult& r : results) {
    json b = {{"id", r.id}, {"verified", r.verified}};
    if (r.line > 0) b["line"] = r.line;
    if (!r.message.empty()) b["message"] = r.message;
    list.push_back(b);
  }
  return {{"breakpoints", list}};
}

}  // namespace

json Adapter::SetFunctionBreakpoints(const json& args, Reply&) {
  return BreakpointList(session_.SetFunctionBreakpoints(BreakpointRequests(ArrayMember(args, "breakpoints"), true)));
}

json Adapter::SetInstructionBreakpoints(const json& args, Reply&) {
  std::vector<uint16_t> addresses;
  for (const json& b : ArrayMember(args, "breakpoints")) {
    if (!b.is_object()) throw RequestError{"a breakpoint must be an object"};
    int64_t offset = IntMember(b, "offset", 0);
    uint32_t address = ParseAddress(StringMember(b, "instructionReference"));
    // The sum is taken modulo 64 K, and the unsigned arithmetic makes negative offsets work too:
    // 0x0010 with offset -32 gives 0xFFF0.
    addresses.push_back(static_cast<uint16_t>((address + static_cast<uint64_t>(offset)) & 0xFFFF));
  }
  return BreakpointList(session_.SetInstructionBreakpoints(addresses));
}

// A variable that cannot be watched is an answer, not an error: the null dataId tells the client
// so. Otherwise the id holds address and size, for example "0x1234:2", so SetDataBreakpoints needs
// no table of ids given out.
json Adapter::DataBreakpointInfo(const json& args, Reply&) {
  int64_t reference = IntMember(args, "variablesReference", 0);
  std::string name = StringMember(args, "name");
  uint32_t address = 0, size = 0;
  if (reference <= 0 || reference >= INT32_MAX ||
      !session_.VariableStorage(static_cast<int>(reference), name, address, size))
    return {{"dataId", nullptr}, {"description", "only variables of a frame can be watched"}};
  return {{"dataId", Hex(address) + ":" + std::to_string(size)},
          {"description", name + " (" + std::to_string(size) + " bytes at " + Hex(address) + ")"},
          {"accessTypes", json::array({"write"})}};
}

// A data breakpoint's id is "0xAAAA:SIZE", as dataBreakpointInfo gave it.
json Adapter::SetDataBreakpoints(const json& args, Reply&) {
  std::vector<std::pair<uint32_t, uint32_t>> watches;
  json list = json::array();
  for (const json& b : ArrayMember(args, "breakpoints")) {
    if (!b.is_object()) throw RequestError{"a breakpoint must be an object"};
    std::string id = StringMember(b, "dataId");
    size_t colon = id.find(':');
    if (colon == std::string::npos) throw RequestError{"not a data breakpoint id: " + id};
    uint32_t size = static_cast<uint32_t>(std::strtoul(id.c_str() + colon + 1, nullptr, 10));
    // Size 5 is kept and every other size is watched as 2 bytes. The part before the colon must
    // pass ParseAddress, or the whole request fails and the session's watches stay as they were.
    watches.emplace_back(ParseAddress(id.substr(0, colon)), size == 5 ? 5u : 2u);
    list.push_back({{"verified", true}});
  }
  session_.SetWatches(watches);
  return {{"breakpoints", list}};
}

// A runtime error always stops the run: there are no filters to choose.
json Adapter::SetExceptionBreakpoints(const json&, Reply&) { return {{"breakpoints", json::array()}}; }

json Adapter::Threads(const json&, Reply&) {
  // The program is the only thread, and its id is the one in the stopped event. The explicit array
  // call keeps the braces from being read as an object.
  return {{"threads", json::array({{{"id", 1}, {"name", "program"}}})}};
}

// continue, next, stepIn, stepOut: after a runtime error the run can only end.
json Adapter::Resume(const json& args, Reply& reply, ResumeMode mode) {
  // Nothing is run here. The response goes out as a success, and FollowUp then sends the exit with
  // the kept code, unless the end was already reported.
  if (pendingExit_ != 0 || session_.Ended()) {
    reply.exit = true;
  } else {
    // Instruction granularity replaces next, stepIn and stepOut alike by a single-instruction
    // step; continue takes no notice of it.
    bool instruction = mode != ResumeMode::CONTINUE && StringMember(args, "granularity") == "instruction";
    session_.Resume(instruction ? ResumeMode::INSTRUCTION : mode);
  }
  return mode == ResumeMode::CONTINUE ? json{{"allThreadsContinued", true}} : json(nullptr);
}

json Adapter::Continue(const json& args, Reply& reply) { return Resume(args, reply, ResumeMode::CONTINUE); }
json Adapter::Next(const json& args, Reply& reply) { return Resume(args, reply, ResumeMode::NEXT); }
json Adapter::StepIn(const json& args, Reply& reply) { return Resume(args, reply, ResumeMode::STEP_IN); }
json Adapter::StepOut(const json& args, Reply& reply) { return Resume(args, reply, ResumeMode::STEP_OUT); }

json Adapter::Pause(const json&, Reply&) {
  // Only asks for the pause: the stopped event comes from a later RunSlice. When the program is
  // not running, the request succeeds and does nothing.
  if (session_.Running()) session_.RequestPause();
  return nullptr;
}

// A frame without a known source line keeps line and column 0 and has no source, but still has its
// address for disassembly. The name shown for the source is the part of the path after the last
// slash.
json Adapter::FrameJson(const Frame& f, size_t id) const {
  const DebugInfo& info = session_.Info();
  std::string name = f.procedure == GLOBAL_SCOPE ? "main program" : info.procedures[static_cast<size_t>(f.procedure)].name;
  json frame = {{"id", id}, {"name", name}, {"line", 0}, {"column", 0}, {"instructionPointerReference", Hex(f.pc)}};
  if (f.line != nullptr) {
    std::string path = session_.SourcePath(f.line->file);
    size_t slash = path.rfind('/');
    frame["source"] = {{"name", slash == std::string::npos ? path : path.substr(slash + 1)}, {"path", path}};
    frame["line"] = f.line->line;
    frame["column"] = f.line->column;
  }
  return frame;
}

json Adapter::StackTrace(const json& args, Reply&) {
  std::vector<Frame> frames = session_.Frames();
  // A start beyond the last frame is cut to the number of frames and gives an empty list; a
  // negative one counts as 0.
  int64_t start = std::clamp<int64_t>(IntMember(args, "startFrame", 0), 0, static_cast<int64_t>(frames.size()));
  int64_t levels = IntMember(args, "levels", 0);
  json list = json::array();
  for (size_t i = static_cast<size_t>(start); i < frames.size(); ++i) {
    // A levels value of 0 or less, or none, means all frames from the start on.
    if (levels > 0 && static_cast<int64_t>(list.size()) == levels) break;
    // The id is the index in the full list, not in the part returned, because Scopes and Evaluate
    // use it as an index into the session's frames.
    list.push_back(FrameJson(frames[i], i));
  }
  return {{"stackFrames", list}, {"totalFrames", frames.size()}};
}

// The numbers 0, 1 and 2 tell the session which scope is meant. The references it returns are what
// the client sends back to Variables, SetVariable and DataBreakpointInfo.
json Adapter::Scopes(const json& args, Reply&) {
  int64_t frame = IntMember(args, "frameId", -1);
  if (frame < 0 || static_cast<size_t>(frame) >= session_.Frames().size()) throw RequestError{"no such frame"};
  size_t f = static_cast<size_t>(frame);
  auto scope = [&](const char* name, const char* hint, int kind) {
    json s = {{"name", name}, {"variablesReference", session_.ScopeReference(f, kind)}, {"expensive", false}};
    if (hint != nullptr) s["presentationHint"] = hint;
    return s;
  };
  return {{"scopes", json::array({scope("Parameters", "arguments", 0), scope("Locals", "locals", 1),
                                  scope("Globals", nullptr, 2)})}};
}

namespace {

// Values outside 1..INT32_MAX become 0 instead of being cut by the cast, which could turn
// 4294967301 into the reference 5.
int Reference(const json& args) {
  int64_t reference = IntMember(args, "variablesReference", 0);
  return reference > 0 && reference <= INT32_MAX ? static_cast<int>(reference) : 0;
}

}  // namespace

json Adapter::Variables(const json& args, Reply&) {
  std::vector<ShownVariable> vars;
  if (!session_.Variables(Reference(args), vars)) throw RequestError{"no such variables reference"};
  json list = json::array();
  for (const ShownVariable& v : vars) list.push_back(VariableJson(v));
  return {{"variables", list}};
}

json Adapter::SetVariable(const json& args, Reply&) {
  ShownVariable shown;
  std::string error;
  if (!session_.SetVariable(Reference(args), StringMember(args, "name"), StringMember(args, "value"), shown, error))
    throw RequestError{error.empty() ? "no such variables reference" : error};
  return {{"value", shown.value}, {"type", shown.type}, {"variablesReference", shown.reference}};
}

json Adapter::Evaluate(const json& args, Reply&) {
  // The command table asks only for a launched program, so that expressions can still be evaluated
  // after the end; the running state therefore has to be refused here.
  if (session_.Running()) throw RequestError{"the program is running"};
  int64_t frame = IntMember(args, "frameId", 0);
  ShownVariable shown;
  std::string error;
  if (frame < 0 || !session_.Evaluate(StringMember(args, "expression"), static_cast<size_t>(frame), shown, error))
    throw RequestError{error.empty() ? "no such frame" : error};
  json body = {{"result", shown.value}, {"type", shown.type}, {"variablesReference", shown.reference}};
  if (shown.hasAddress) body["memoryReference"] = Hex(shown.address);
  return body;
}

// The bytes outside the 64 KB space are the unreadable ones.
json Adapter::ReadMemory(const json& args, Reply&) {
  // Offsets and counts beyond the address space are cut to it, so that no sum overflows.
  int64_t offset = std::clamp<int64_t>(IntMember(args, "offset", 0), -int64_t{ADDRESS_SPACE}, int64_t{ADDRESS_SPACE});
  int64_t address = static_cast<int64_t>(ParseAddress(StringMember(args, "memoryReference"))) + offset;
  int64_t count = IntMember(args, "count", 0);
  if (count < 0) throw RequestError{"count must not be negative"};
  int64_t from = std::clamp<int64_t>(address, 0, ADDRESS_SPACE);
  // Using from as the lower bound keeps the length from going negative. From 0xFFF0 with count 32,
  // from is 65520 and to is 65536: 16 bytes are returned and 16 are counted as unreadable.
  int64_t to = std::clamp<int64_t>(address + std::min<int64_t>(count, ADDRESS_SPACE), from, ADDRESS_SPACE);
  return {{"address", Hex(static_cast<uint32_t>(from))},
          {"data", Base64(Machine.memory + from, static_cast<size_t>(to - from))},
          {"unreadableBytes", count - (to - from)}};
}

// The caller keeps lastLine from one instruction to the next, so that a source line is given only
// where it changes.
json Adapter::InstructionJson(uint16_t a, const DebugLine*& lastLine) const {
  char text[128];
  DescribeInstruction(a, text, sizeof text);
  // At least one byte is shown even when the description gives size 0.
  uint32_t size = std::max<uint32_t>(1, OpcodeDescription(Machine.memory[a]).size);
  std::string bytes;
  for (uint32_t k = 0; k < size; ++k) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", Machine.memory[(a + k) & 0xFFFF]);
    bytes += (k > 0 ? " " : "") + std::string(b);
  }
  json ins = {{"address", Hex(a)}, {"instructionBytes", bytes}, {"instruction", text}};
  // The base is taken off because the debug information is looked up by addresses before
  // relocation: with base 0x0100, the instruction at 0x0110 is looked up as 0x0010.
  const DebugLine* l = LineAt(session_.Info(), static_cast<uint16_t>(a - session_.Base()));
  if (l != nullptr && l != lastLine) {
    ins["line"] = l->line;
    ins["column"] = l->column;
    ins["location"] = {{"path", session_.SourcePath(l->file)}};
  }
  // Also set when there is no line, so a line that resumes after such a gap is given again.
  lastLine = l;
  return ins;
}

// Instructions counted from the one at (or after) the address; those before the first
// and after the last are placeholders, as the protocol asks.
json Adapter::Disassemble(const json& args, Reply&) {
  uint32_t address = static_cast<uint32_t>(
      (ParseAddress(StringMember(args, "memoryReference")) + static_cast<uint64_t>(IntMember(args, "offset", 0))) & 0xFFFF);
  int64_t first = IntMember(args, "instructionOffset", 0);
  int64_t count = IntMember(args, "instructionCount", 0);
  // Bounds the length of the answer, since every instruction asked for gets an entry, placeholders
  // included.
  if (count < 0 || count > 65536) throw RequestError{"instructionCount out of range"};
  if (first < -65536 || first > 65536) throw RequestError{"instructionOffset out of range"};
  const std::vector<uint16_t>& code = session_.Instructions();
  // The search relies on the session's list being in ascending order. With instructions at 0x10,
  // 0x12 and 0x15, address 0x13 finds index 2, and an instructionOffset of -1 moves it to 0x12.
  // The index is signed because it may fall before the first instruction.
  int64_t index = (std::lower_bound(code.begin(), code.end(), static_cast<uint16_t>(address)) - code.begin()) + first;
  json list = json::array();
  const DebugLine* lastLine = nullptr;
  for (int64_t i = index; i < index + count; ++i) {
    if (i < 0 || i >= static_cast<int64_t>(code.size()))
      list.push_back({{"address", Hex(i < 0 ? 0 : 0xFFFF)}, {"instruction", "??"}, {"presentationHint", "invalid"}});
    else
      list.push_back(InstructionJson(code[static_cast<size_t>(i)], lastLine));
  }
  return {{"instructions", list}};
}

// Only marks the run as given up; FollowUp ends the session after the response, and does not
// repeat the terminated event if the end was already reported.
json Adapter::Terminate(const json&, Reply& reply) {
  reply.terminated = true;
  return nullptr;
}

json Adapter::Disconnect(const json&, Reply& reply) {
  // Done turns true at once, but the response and the events after it are still sent within the
  // same Handle call.
  done_ = true;
  reply.terminated = session_.Launched();
  return nullptr;
}

// ---- dispatch

namespace {

// Bits that are combined in the table's last column and tested one by one in Admit.
enum : uint8_t { ANY_TIME = 0, NEEDS_PROGRAM = 1, NEEDS_STOP = 2 };

}  // namespace

// The table is static, so the pointer stays valid after the return. Names are compared exactly,
// case included; an unknown one gives null. A new request needs its row here to be reachable.
const Adapter::Command* Adapter::FindCommand(const std::string& name) {
  static const Command COMMANDS[] = {
      {"initialize", &Adapter::Initialize, ANY_TIME},
      {"launch", &Adapter::Launch, ANY_TIME},
      {"configurationDone", &Adapter::ConfigurationDone, ANY_TIME},
      {"threads", &Adapter::Threads, ANY_TIME},
      {"terminate", &Adapter::Terminate, ANY_TIME},
      {"disconnect", &Adapter::Disconnect, ANY_TIME},
      {"setBreakpoints", &Adapter::SetBreakpoints, NEEDS_PROGRAM},
      {"setFunctionBreakpoints", &Adapter::SetFunctionBreakpoints, NEEDS_PROGRAM},
      {"setInstructionBreakpoints", &Adapter::SetInstructionBreakpoints, NEEDS_PROGRAM},
      {"dataBreakpointInfo", &Adapter::DataBreakpointInfo, NEEDS_PROGRAM},
      {"setDataBreakpoints", &Adapter::SetDataBreakpoints, NEEDS_PROGRAM},
      {"setExceptionBreakpoints", &Adapter::SetExceptionBreakpoints, ANY_TIME},
      {"pause", &Adapter::Pause, NEEDS_PROGRAM},
      {"evaluate", &Adapter::Evaluate, NEEDS_PROGRAM},
      {"readMemory", &Adapter::ReadMemory, NEEDS_PROGRAM},
      {"disassemble", &Adapter::Disassemble, NEEDS_PROGRAM},
      {"continue", &Adapter::Continue, NEEDS_PROGRAM | NEEDS_STOP},
      {"next", &Adapter::Next, NEEDS_PROGRAM | NEEDS_STOP},
      {"stepIn", &Adapter::StepIn, NEEDS_PROGRAM | NEEDS_STOP},
      {"stepOut", &Adapter::StepOut, NEEDS_PROGRAM | NEEDS_STOP},
      {"stackTrace", &Adapter::StackTrace, NEEDS_PROGRAM | NEEDS_STOP},
      {"scopes", &Adapter::Scopes, NEEDS_PROGRAM | NEEDS_STOP},
      {"variables", &Adapter::Variables, NEEDS_PROGRAM | NEEDS_STOP},
      {"setVariable", &Adapter::SetVariable, NEEDS_PROGRAM | NEEDS_STOP},
  };
  for (const Command& c : COMMANDS)
    if (name == c.name) return &c;
  return nullptr;
}

// The checks every request passes before its handler: a request, known, in its order.
const Adapter::Command& Adapter::Admit(const json& message, const std::string& command) const {
  auto type = message.find("type");
  if (type == message.end() || *type != "request") throw RequestError{"only requests are handled"};
  if (command.empty()) throw RequestError{"a request needs its command"};
  const Command* c = FindCommand(command);
  if (c == nullptr) throw RequestError{"unknown request: " + command};
  if (!initialized_ && command != "initialize") throw RequestError{"initialize comes first"};
  if ((c->needs & NEEDS_PROGRAM) != 0 && !session_.Launched()) throw RequestError{"no program is launched"};
  // After the reported end, requests that need a stopped program are refused, except continue:
  // Resume answers it, and Exited then sends nothing twice.
  bool ended = exitedSent_ && command != "continue";
  if ((c->needs & NEEDS_STOP) != 0 && (session_.Running() || ended))
    throw RequestError{session_.Running() ? "the program is running" : "the program has ended"};
  return *c;
}

// Runs after the response is sent, so the client sees the answer before its effects. The
// initialized event comes before the start, and the exit before the termination, which it makes
// unnecessary by setting exitedSent_.
void Adapter::FollowUp(const Reply& reply) {
  if (reply.initialized) Event("initialized", "");
  if (reply.exit) Exited(pendingExit_);
  if (reply.terminated && !exitedSent_) {
    session_.End();
    exitedSent_ = true;
    SendOutput();
    Event("terminated", "");
  }
  if (reply.start) Start();
}

void Adapter::Handle(std::string_view body) {
  // Parsing without exceptions marks broken text as discarded, and a body nested too deeply is
  // given the same mark, so one test below handles both.
  json message = NestsTooDeep(body) ? json(json::value_t::discarded) : json::parse(body.begin(), body.end(), nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    // Such a message has no request to answer, so the complaint goes out as an output event.
    Event("output", json{{"category", "stderr"}, {"output", "zrcdbg: a message that is not a JSON object\n"}}.dump());
    return;
  }
  auto seq = message.find("seq");
  auto commandMember = message.find("command");
  // A command that is missing or not a string becomes empty, which lets Admit refuse it with a
  // proper response.
  std::string command = commandMember != message.end() && commandMember->is_string() ? commandMember->get<std::string>() : "";
  json response = {{"type", "response"}, {"command", command}, {"success", true},
                   {"request_seq", seq != message.end() && seq->is_number_integer() ? seq->get<int64_t>() : 0}};
  Reply reply;
  try {
    const Command& c = Admit(message, command);
    json result = (this->*c.handler)(Arguments(message), reply);
    if (!result.is_null()) response["body"] = result;
  } catch (const RequestError& e) {
    response["success"] = false;
    response["message"] = e.message;
    // A handler may have set parts of its reply before it threw; clearing it keeps a failed
    // request from starting or ending the run.
    reply = Reply{};
  } catch (const json::exception& e) {
    response["success"] = false;
    response["message"] = std::string("a malformed request: ") + e.what();
    reply = Reply{};
  }
  // The number is taken just before sending, so the response comes before the events of FollowUp
  // in number as well as in time.
  response["seq"] = seq_++;
  Send(response.dump(-1, ' ', false, json::error_handler_t::replace));
  FollowUp(reply);
}
