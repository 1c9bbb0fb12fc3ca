// The messages of the protocol as the test cases write them: what the client sends and
// what the server is expected to answer. Document names are files of the case's
// scratch directory ("${DIR}/NAME").
#pragma once

#include <string>
#include <vector>

#include "tests/lsp/protocol_driver.h"

std::string Uri(const std::string& name);

json Request(const json& id, const std::string& method, json params);
json Notification(const std::string& method, json params);

// The message with "params": null, as some clients send it for no parameters.
json WithNullParams(json message);

// A client that takes the outline nested, as the editors do.
json Initialize(const json& id = 0);
json Initialized();
json Shutdown(const json& id);
json Exit();
json Open(const std::string& name, const std::string& text, int version = 1);
// A change of the whole text, and one change of a range.
json ChangeAll(const std::string& name, int version, const std::string& text);
json Change(const std::string& name, int version, std::vector<json> changes);
json Edit(int line1, int column1, int line2, int column2, const std::string& text);
json Save(const std::string& name);
json Close(const std::string& name);
json AtPosition(const std::string& name, int line, int column);
json Hover(const json& id, const std::string& name, int line, int column);
json Definition(const json& id, const std::string& name, int line, int column);
json Completion(const json& id, const std::string& name, int line, int column);
json Symbols(const json& id, const std::string& name);

json Range(int line1, int column1, int line2, int column2);
json Location(const std::string& name, int line, int column1, int column2);

// Answers.
json InitializeResult(const json& id = 0);
json Result(const json& id, json result);
json Error(const json& id, int code);
json Published(const std::string& name, json diagnostics, int version = -1);  // -1: closed
json DiagnosticError(json range, int number, const std::string& message);
// An include file's error shown on the include statement: where it is ("DEFS.MRV:2:10")
// and its message, with the place in the file as related information.
json IncludedError(json range, int number, const std::string& where, const std::string& message,
                   const std::string& file, json place);
json LogWarning();
json HoverText(const std::string& text, json range);
json Symbol(const std::string& name, const std::string& detail, int kind, json range,
            json selection, std::vector<json> children = {});
// One completion item of a name, by the protocol's kind number.
struct Item {
  std::string label;
  int kind;
  std::string detail;
};
// The completion list: the names in order, then the reserved words.
json CompletionList(const std::vector<Item>& names);

// Every case but the lifecycle's starts so.
std::vector<Step> Started(std::vector<Step> steps);
std::vector<json> StartedAnswers(std::vector<json> answers);
