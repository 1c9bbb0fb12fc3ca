/*
 * Feeds scripted client input to lsp::RunServer through a stream buffer, gathers the output in a
 * string, and splits and compares it once the server has returned. StepBytes puts the directory in
 * before framing, so Content-Length counts the final text. ParseMessages undoes that framing, and
 * Difference walks the expected and actual JSON together. Since answers are parsed only after the
 * run, no step can depend on an earlier answer.
 */
#include "tests/lsp/protocol_driver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "lsp/server.h"

namespace {

// Serves the steps one at a time: the files of a step are written when the server asks
// for input past the step before, that is when it has handled all of it.
class ScriptedInput : public std::streambuf {
 public:
  ScriptedInput(const std::vector<Step>& steps, const ScratchDir& dir) : steps_(steps), dir_(dir) {}

 protected:
  int_type underflow() override {
    // A loop, not a single test: a step that only writes files yields no bytes and leaves the get
    // area empty, so the next step must be taken at once. End of input comes only after the last
    // step.
    while (gptr() == egptr()) {
      if (next_ == steps_.size()) return traits_type::eof();
      const Step& step = steps_[next_++];
      dir_.WriteAll(step.write);
      current_ = StepBytes(step, dir_);
      // The get area points into current_, which may be replaced only here, when every byte of it
      // has been read.
      setg(current_.data(), current_.data(), current_.data() + current_.size());
    }
    // The conversion keeps a byte 0xFF from being taken for end of file.
    return traits_type::to_int_type(*gptr());
  }

 private:
  const std::vector<Step>& steps_;
  const ScratchDir& dir_;
  size_t next_ = 0;
  std::string current_;
};

std::string Describe(const json& value) { return value.dump(); }

}  // namespace

std::string WithDirectory(std::string text, const ScratchDir& dir) {
  const std::string mark = "${DIR}";
  const std::string uri = "file://" + dir.Path();
  // The search resumes behind the inserted URI, so replaced text is not scanned again.
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + uri.size()))
    text.replace(at, mark.size(), uri);
  return text;
}

std::string Frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

Step Send(const json& message) { return {{}, message.dump(), "", {}}; }
Step Raw(std::string bytes) { return {{}, "", std::move(bytes), {}}; }
Step WriteFiles(FileSet files) { return {std::move(files), "", "", {}}; }

Step Burst(const std::vector<json>& messages) {
  Step step;
  for (const json& message : messages) step.burst.push_back(message.dump());
  return step;
}

std::string StepBytes(const Step& step, const ScratchDir& dir) {
  // A non-empty body hides raw and burst. Raw bytes go out without framing or directory
  // replacement, so a case can send broken headers.
  if (!step.body.empty()) return Frame(WithDirectory(step.body, dir));
  std::string bytes = step.raw;
  for (const std::string& body : step.burst) bytes += Frame(WithDirectory(body, dir));
  return bytes;
}

// Stops at the first framing fault but keeps the messages read before it; problem is left
// untouched when all goes well.
std::vector<json> ParseMessages(const std::string& output, std::string& problem) {
  std::vector<json> messages;
  size_t at = 0;
  while (at < output.size()) {
    const std::string prefix = "Content-Length: ";
    size_t end = output.find("\r\n\r\n", at);
    if (output.compare(at, prefix.size(), prefix) != 0 || end == std::string::npos) {
      problem = "no header at byte " + std::to_string(at);
      break;
    }
    size_t length = std::stoul(output.substr(at + prefix.size(), end - at - prefix.size()));
    // The 4 is the length of the blank-line mark. For "Content-Length: 2\r\n\r\n{}" end is 17, the
    // body starts at 21 and the next message at 23.
    if (end + 4 + length > output.size()) {
      problem = "message cut off at byte " + std::to_string(at);
      break;
    }
    messages.push_back(json::parse(output.substr(end + 4, length)));
    at = end + 4 + length;
  }
  return messages;
}

std::string Difference(const json& expected, const json& actual, const std::string& path) {
  // Tested before the types, so the wildcard also matches whole objects and arrays; as a member's
  // value it still needs the key to be present.
  if (expected == "<any>") return "";
  if (expected.is_object() && actual.is_object()) {
    for (const auto& [key, value] : expected.items()) {
      if (!actual.contains(key)) return path + "." + key + " is missing";
      std::string inner = Difference(value, actual.at(key), path + "." + key);
      if (!inner.empty()) return inner;
    }
    // The first pass cannot see surplus fields, so this one looks for them.
    for (const auto& [key, value] : actual.items())
      if (!expected.contains(key)) return path + "." + key + " is not expected: " + Describe(value);
    return "";
  }
  if (expected.is_array() && actual.is_array()) {
    // Equal sizes keep the indexing below within both arrays.
    if (expected.size() != actual.size())
      return path + " has " + std::to_string(actual.size()) + " elements, expected " +
             std::to_string(expected.size()) + ": " + Describe(actual);
    for (size_t i = 0; i < expected.size(); ++i) {
      std::string inner = Difference(expected[i], actual[i], path + "[" + std::to_string(i) + "]");
      if (!inner.empty()) return inner;
    }
    return "";
  }
  if (expected != actual) return path + " is " + Describe(actual) + ", expected " + Describe(expected);
  return "";
}

ServerRun RunInProcess(const std::vector<Step>& steps, lsp::Analyzer& analyzer,
                       const ScratchDir& dir) {
  ScriptedInput input(steps, dir);
  std::istream in(&input);
  std::ostringstream out;
  ServerRun run;
  run.status = lsp::RunServer(in, out, analyzer);
  run.messages = ParseMessages(out.str(), run.problem);
  return run;
}

void ExpectMessages(const ServerRun& run, const std::vector<json>& expected) {
  EXPECT_EQ(run.problem, "");
  // Compares the common part pairwise, then reports surplus or absent messages singly, so one lost
  // answer does not hide the rest.
  size_t common = std::min(run.messages.size(), expected.size());
  for (size_t i = 0; i < common; ++i)
    EXPECT_EQ(Difference(expected[i], run.messages[i], "message " + std::to_string(i)), "");
  for (size_t i = common; i < run.messages.size(); ++i)
    ADD_FAILURE() << "message " << i << " is not expected: " << run.messages[i].dump();
  for (size_t i = common; i < expected.size(); ++i)
    ADD_FAILURE() << "message " << i << " did not come: " << expected[i].dump();
}
