// Checked parameters and the JSON forms of positions.
#include "lsp/protocol.h"

#include <limits>

namespace lsp {

namespace {

// Reads typed members out of JSON parameters and builds the JSON forms of positions, ranges and
// messages. The checked readers go through Member, which refuses a non-object or an absent key,
// before they test the type; a failure ends in BadParam, which throws. Composite readers call the
// simpler ones, so the error names the innermost member at fault. The object, array and string
// readers return references into the caller's JSON, which must outlive them.
[[noreturn]] void BadParam(const char* key, const char* what) {
  throw ProtocolError{INVALID_PARAMS, std::string("'") + key + "' " + what};
}

const json& Member(const json& object, const char* key) {
  if (!object.is_object()) BadParam(key, "is missing: the parameters are no object");
  auto found = object.find(key);
  if (found == object.end()) BadParam(key, "is missing");
  return *found;
}

uint32_t RequireUnsigned(const json& object, const char* key) {
  int64_t value = RequireInteger(object, key);
  // The limit is the signed 32-bit maximum although the result is unsigned: 2147483647 passes, -1
  // and 2147483648 do not.
  if (value < 0 || value > std::numeric_limits<int32_t>::max()) BadParam(key, "is out of range");
  return static_cast<uint32_t>(value);
}

}  // namespace

const json& RequireObject(const json& object, const char* key) {
  const json& value = Member(object, key);
  if (!value.is_object()) BadParam(key, "must be an object");
  return value;
}

const json& RequireArray(const json& object, const char* key) {
  const json& value = Member(object, key);
  if (!value.is_array()) BadParam(key, "must be an array");
  return value;
}

const std::string& RequireString(const json& object, const char* key) {
  const json& value = Member(object, key);
  if (!value.is_string()) BadParam(key, "must be a string");
  return value.get_ref<const std::string&>();
}

int64_t RequireInteger(const json& object, const char* key) {
  const json& value = Member(object, key);
  // Unsigned values come first because is_number_integer also accepts them, and one above
  // 9223372036854775807 would not fit the signed result.
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      BadParam(key, "is out of range");
    return static_cast<int64_t>(value.get<uint64_t>());
  }
  if (!value.is_number_integer()) BadParam(key, "must be an integer");
  return value.get<int64_t>();
}

TextPosition RequirePosition(const json& object, const char* key) {
  const json& position = RequireObject(object, key);
  return {RequireUnsigned(position, "line"), RequireUnsigned(position, "character")};
}

// The order of start and end is not checked here; DidChange learns of a reversed range from
// ReplaceRange.
TextRange RequireRange(const json& object, const char* key) {
  const json& range = RequireObject(object, key);
  return {RequirePosition(range, "start"), RequirePosition(range, "end")};
}

const std::string& RequireDocumentUri(const json& params) {
  return RequireString(RequireObject(params, "textDocument"), "uri");
}

json ToJson(TextPosition at) { return {{"line", at.line}, {"character", at.column}}; }

json ToJson(TextRange range) { return {{"start", ToJson(range.start)}, {"end", ToJson(range.end)}}; }

json LocationJson(const std::string& uri, TextRange range) {
  return {{"uri", uri}, {"range", ToJson(range)}};
}

std::string DumpMessage(const json& message) {
  // Indent -1 gives compact text on one line; the default error handler would throw on invalid
  // UTF-8.
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace lsp
