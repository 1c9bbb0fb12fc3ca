// The adapter's message handling in-process: malformed, unknown and out-of-order
// messages are answered with success false and the reason, and none of them ends the
// adapter; a launched program runs to its exit through slices.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_paths.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"
#include "zrcdbg/adapter.h"

namespace {

using json = nlohmann::json;

struct Transcript {
  std::vector<json> sent;
  Adapter adapter{[this](const std::string& body) { sent.push_back(json::parse(body)); }};

  json Request(const std::string& command, const json& arguments = json::object()) {
    static int seq = 0;
    adapter.Handle(json{{"seq", ++seq}, {"type", "request"}, {"command", command}, {"arguments", arguments}}.dump());
    return LastResponse();
  }
  json LastResponse() const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if ((*it)["type"] == "response") return *it;
    return json();
  }
  bool SawEvent(const std::string& name) const {
    for (const json& m : sent)
      if (m["type"] == "event" && m["event"] == name) return true;
    return false;
  }
};

struct RefusedCase {
  std::string name;
  std::string body;     // sent after initialize unless before is set
  bool beforeInitialize;
  std::string message;  // what the refusal says
};

const RefusedCase kRefused[] = {
    {"NotJson", "{\"seq\": 1, \"type\": ", false, ""},
    {"NotAnObject", "[1, 2, 3]", false, ""},
    {"DeeplyNested", std::string(10000, '[') + std::string(10000, ']'), false, ""},
    {"NotARequest", R"({"seq": 1, "type": "event", "command": "threads"})", false, "only requests are handled"},
    {"NoCommand", R"({"seq": 1, "type": "request"})", false, "a request needs its command"},
    {"Unknown", R"({"seq": 1, "type": "request", "command": "bogus"})", false, "unknown request: bogus"},
    {"ArgumentsNotAnObject", R"({"seq": 1, "type": "request", "command": "launch", "arguments": 3})", false,
     "arguments must be an object"},
    {"BeforeInitialize", R"({"seq": 1, "type": "request", "command": "threads"})", true, "initialize comes first"},
    {"BeforeLaunch", R"({"seq": 1, "type": "request", "command": "stackTrace"})", false, "no program is launched"},
    {"ProgramNotAString", R"({"seq": 1, "type": "request", "command": "launch", "arguments": {"program": 7}})",
     false, "program must be a string"},
    {"NegativeStepLimit",
     R"({"seq": 1, "type": "request", "command": "launch", "arguments": {"program": "P", "stepLimit": -1}})", false,
     "stepLimit must not be negative"},
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedMessages : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedMessages, AreAnsweredWithTheReason) {
  const RefusedCase& c = GetParam();
  Transcript t;
  if (!c.beforeInitialize) {
    ASSERT_TRUE(t.Request("initialize")["success"].get<bool>());
  }
  size_t before = t.sent.size();
  t.adapter.Handle(c.body);
  ASSERT_GT(t.sent.size(), before);
  const json& answer = t.sent.back();
  if (c.message.empty()) {  // not a request at all: told on the output
    EXPECT_EQ(answer["event"], "output");
    EXPECT_EQ(answer["body"]["category"], "stderr");
  } else {
    EXPECT_EQ(answer["success"], false);
    EXPECT_EQ(answer["message"], c.message);
  }
  EXPECT_FALSE(t.adapter.Done());
  EXPECT_TRUE(t.Request("threads")["success"].get<bool>() || c.beforeInitialize);
}

INSTANTIATE_TEST_SUITE_P(Adapter, RefusedMessages, testing::ValuesIn(kRefused),
                         [](const auto& row) { return row.param.name; });

TEST(Adapter, RunsALaunchedProgramToItsExitInSlices) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "int I;\r\nbegin\r\n  for I:= 1, 1000 do I:= I\r\nend\r\n");
  ProgramRun compiled = RunExecutable(dir, COMPILER_PATH, {"--debug-info", "PROG.DBG", "PROG"}, "");
  ASSERT_EQ(compiled.status, 0);
  Transcript t;
  t.Request("initialize");
  json launched = t.Request("launch", {{"program", dir.Path() + "/PROG.ZRC"}, {"debugInfo", dir.Path() + "/PROG.DBG"}});
  ASSERT_TRUE(launched["success"].get<bool>()) << launched.dump();
  EXPECT_TRUE(t.SawEvent("initialized"));
  t.Request("configurationDone");
  for (int slice = 0; slice < 10000 && t.adapter.Running(); ++slice) t.adapter.RunSlice(100);
  EXPECT_FALSE(t.adapter.Running());
  EXPECT_TRUE(t.SawEvent("exited"));
  EXPECT_TRUE(t.SawEvent("terminated"));
  EXPECT_FALSE(t.Request("stackTrace")["success"].get<bool>());
}

// Without debug information the program is still stopped and stepped, an instruction
// at a time.
TEST(Adapter, StepsByInstructionsWithoutDebugInformation) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "int I;\r\nbegin I:= 1; I:= 2 end\r\n");
  ASSERT_EQ(RunExecutable(dir, COMPILER_PATH, {"PROG"}, "").status, 0);
  Transcript t;
  t.Request("initialize");
  ASSERT_TRUE(t.Request("launch", {{"program", dir.Path() + "/PROG.ZRC"}, {"stopOnEntry", true}})["success"].get<bool>());
  t.Request("configurationDone");
  json frames = t.Request("stackTrace")["body"]["stackFrames"];
  EXPECT_EQ(frames[0]["instructionPointerReference"], "0x0100");
  EXPECT_EQ(frames[0].count("source"), 0u);
  t.Request("next");
  for (int slice = 0; slice < 10 && t.adapter.Running(); ++slice) t.adapter.RunSlice(100);
  EXPECT_EQ(t.sent.back()["event"], "stopped");
  EXPECT_EQ(t.sent.back()["body"]["reason"], "step");
  // ENTER 07 is two bytes: the next instruction is at 0102.
  EXPECT_EQ(t.Request("stackTrace")["body"]["stackFrames"][0]["instructionPointerReference"], "0x0102");
}

// The first instruction runs without a check when a run goes on from a stop; at the
// start an instruction breakpoint there still holds it.
TEST(Adapter, AnInstructionBreakpointOnTheFirstInstructionStopsTheStart) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "int I;\r\nbegin I:= 1 end\r\n");
  ASSERT_EQ(RunExecutable(dir, COMPILER_PATH, {"PROG"}, "").status, 0);
  Transcript t;
  t.Request("initialize");
  ASSERT_TRUE(t.Request("launch", {{"program", dir.Path() + "/PROG.ZRC"}})["success"].get<bool>());
  json set = t.Request("setInstructionBreakpoints", {{"breakpoints", {{{"instructionReference", "0x0100"}}}}});
  EXPECT_EQ(set["body"]["breakpoints"][0]["verified"], true);
  t.Request("configurationDone");
  EXPECT_FALSE(t.adapter.Running());
  EXPECT_EQ(t.sent.back()["body"]["reason"], "instruction breakpoint");
  t.Request("continue");
  for (int slice = 0; slice < 10 && t.adapter.Running(); ++slice) t.adapter.RunSlice(100);
  EXPECT_TRUE(t.SawEvent("exited"));
}

// Each set of instruction breakpoints replaces the last: an address left out no longer
// stops the run, whether the run continues or starts.
TEST(Adapter, ReplacedInstructionBreakpointsStopOnlyWhereTheyNowAre) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "int I;\r\nbegin I:= 1; I:= 2 end\r\n");
  ASSERT_EQ(RunExecutable(dir, COMPILER_PATH, {"PROG"}, "").status, 0);
  Transcript t;
  t.Request("initialize");
  ASSERT_TRUE(t.Request("launch", {{"program", dir.Path() + "/PROG.ZRC"}})["success"].get<bool>());
  auto set = [&t](std::vector<std::string> addresses) {
    json breakpoints = json::array();
    for (const std::string& a : addresses) breakpoints.push_back({{"instructionReference", a}});
    return t.Request("setInstructionBreakpoints", {{"breakpoints", breakpoints}});
  };
  set({"0x0100", "0x0102"});
  set({"0x0102"});
  t.Request("configurationDone");
  for (int slice = 0; slice < 10 && t.adapter.Running(); ++slice) t.adapter.RunSlice(100);
  ASSERT_EQ(t.sent.back()["body"]["reason"], "instruction breakpoint");
  // ENTER 07 at 0100 is passed over: the run stops at the instruction after it.
  EXPECT_EQ(t.Request("stackTrace")["body"]["stackFrames"][0]["instructionPointerReference"], "0x0102");
  set({});
  t.Request("continue");
  for (int slice = 0; slice < 10 && t.adapter.Running(); ++slice) t.adapter.RunSlice(100);
  EXPECT_TRUE(t.SawEvent("exited"));
}

// Expressions come from the client: one that nests deeper than the evaluator goes is
// refused rather than followed down.
TEST(Adapter, RefusesAnExpressionThatNestsTooDeeply) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "int I;\r\nbegin I:= 1 end\r\n");
  ASSERT_EQ(RunExecutable(dir, COMPILER_PATH, {"--debug-info", "PROG.dbg", "PROG"}, "").status, 0);
  Transcript t;
  t.Request("initialize");
  ASSERT_TRUE(t.Request("launch", {{"program", dir.Path() + "/PROG.ZRC"}, {"stopOnEntry", true}})["success"].get<bool>());
  t.Request("configurationDone");
  EXPECT_EQ(t.Request("evaluate", {{"expression", "(I + 1) * 2"}})["body"]["result"], "2");
  json deep = t.Request("evaluate", {{"expression", std::string(100000, '(') + "I" + std::string(100000, ')')}});
  EXPECT_EQ(deep["success"], false);
  EXPECT_EQ(deep["message"], "the expression is too long or nests too deeply");
}

}  // namespace
