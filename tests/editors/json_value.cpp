/*
 * Turns JSON text into a tree of JsonValue in one forward pass by recursive descent. ParseJson
 * hands the text to a JsonReader, whose Document reads one value and accepts nothing but blanks
 * after it. Value looks at the next character to pick the method for it, and Object and Array call
 * Value again for what they hold. The methods share one position, which only moves forward. A
 * failure is thrown together with that position, and ParseJson turns the exception into its error
 * string.
 */
#include "tests/editors/json_value.h"

#include <stdexcept>

namespace {

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}

  JsonValue Document() {
    JsonValue value = Value();
    SkipBlanks();
    if (pos_ != text_.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error("offset " + std::to_string(pos_) + ": " + why);
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  char Peek() {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail("unexpected end");
    return text_[pos_];
  }

  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  // Compares at pos_ without skipping blanks, so it relies on the Peek in Value. Without a match
  // pos_ stays put, and the next word can be tried.
  bool Literal(const std::string& word) {
    if (text_.compare(pos_, word.size(), word) != 0) return false;
    pos_ += word.size();
    return true;
  }

  JsonValue Value() {
    char c = Peek();
    if (c == '{') return Object();
    if (c == '[') return Array();
    if (c == '"') return JsonValue{JsonValue::STRING, String()};
    if (Literal("true") || Literal("false")) return JsonValue{JsonValue::BOOLEAN};
    if (Literal("null")) return JsonValue{};
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    Fail("no value");
  }

  JsonValue Object() {
    JsonValue object{JsonValue::OBJECT};
    Expect('{');
    if (Peek() != '}') {
      for (;;) {
        if (Peek() != '"') Fail("expected a member name");
        std::string key = String();
        Expect(':');
        // A repeated name is kept as a further member, and Find then returns the first one.
        object.members.emplace_back(key, Value());
        if (Peek() != ',') break;
        ++pos_;
      }
    }
    Expect('}');
    return object;
  }

  JsonValue Array() {
    JsonValue array{JsonValue::ARRAY};
    Expect('[');
    if (Peek() != ']') {
      for (;;) {
        array.items.push_back(Value());
        if (Peek() != ',') break;
        // After a comma Value must find an element, so [1,] fails with "no value".
        ++pos_;
      }
    }
    Expect(']');
    return array;
  }

  JsonValue Number() {
    size_t start = pos_;
    while (pos_ < text_.size() && std::string("+-0123456789.eE").find(text_[pos_]) != std::string::npos)
      ++pos_;
    return JsonValue{JsonValue::NUMBER, text_.substr(start, pos_ - start)};
  }

  // Escapes other than \uXXXX stand for one character; \u is kept to ASCII, which is
  // all that the grammar files use.
  std::string String() {
    std::string value;
    // The callers have already seen the opening quote; this steps over it.
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) Fail("string without its end");
      char c = text_[pos_++];
      if (c == '"') return value;
      // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
      // as control characters.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        value += c;
        continue;
      }
      if (pos_ >= text_.size()) Fail("string without its end");
      char e = text_[pos_++];
      switch (e) {
        case '"': case '\\': case '/': value += e; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'u': {
          if (pos_ + 4 > text_.size()) Fail("short \\u escape");
          unsigned long code = std::stoul(text_.substr(pos_, 4), nullptr, 16);
          if (code > 0x7F) Fail("\\u escape beyond ASCII");
          value += static_cast<char>(code);
          pos_ += 4;
          break;
        }
        default: Fail(std::string("unknown escape \\") + e);
      }
    }
  }

  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Find(const std::string& key) const {
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

JsonValue ParseJson(const std::string& text, std::string& error) {
  try {
    // An empty error means success. The returned value cannot tell, since a failure and the text
    // null both give NUL.
    error.clear();
    return JsonReader(text).Document();
  } catch (const std::exception& e) {
    error = e.what();
    return JsonValue{};
  }
}
