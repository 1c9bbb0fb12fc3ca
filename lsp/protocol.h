// The protocol's vocabulary shared by the server's parts: error codes, the checked
// reading of parameters, and positions, ranges and locations in JSON.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "lsp/analysis.h"

namespace lsp {

using json = nlohmann::json;

enum ErrorCode : int {
  PARSE_ERROR = -32700,
  INVALID_REQUEST = -32600,
  METHOD_NOT_FOUND = -32601,
  INVALID_PARAMS = -32602,
  INTERNAL_ERROR = -32603,
  SERVER_NOT_INITIALIZED = -32002,
};

// Thrown by a handler; the request is answered with this error.
struct ProtocolError {
  int code;
  std::string message;
};

// Members of a parameter object, each of the type the protocol gives it; anything else
// throws InvalidParams naming the member.
const json& RequireObject(const json& object, const char* key);
const json& RequireArray(const json& object, const char* key);
const std::string& RequireString(const json& object, const char* key);
int64_t RequireInteger(const json& object, const char* key);
TextPosition RequirePosition(const json& object, const char* key);
TextRange RequireRange(const json& object, const char* key);
// params.textDocument.uri
const std::string& RequireDocumentUri(const json& params);

json ToJson(TextPosition at);
json ToJson(TextRange range);
json LocationJson(const std::string& uri, TextRange range);

// A message as it goes out; bytes that are no UTF-8 are replaced, never thrown at.
std::string DumpMessage(const json& message);

}  // namespace lsp
