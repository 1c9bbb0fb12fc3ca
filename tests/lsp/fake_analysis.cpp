/*
 * Answers an analysis request from a JSON script instead of compiling the text. Analyze collects
 * the entries whose text equals the main document, reads the include files they name through the
 * reader, and converts the first entry whose include texts agree with what was read. The small
 * converters throw on a missing required key and fill in defaults for optional ones. A text or a
 * set of includes that the script does not cover gives one error diagnostic, so a gap in a script
 * shows up in the server's answers.
 */
#include "tests/lsp/fake_analysis.h"

#include <optional>
#include <stdexcept>

using nlohmann::json;
using namespace lsp;

namespace {

TextRange RangeOf(const json& a) {
  return {{a.at(0).get<uint32_t>(), a.at(1).get<uint32_t>()},
          {a.at(2).get<uint32_t>(), a.at(3).get<uint32_t>()}};
}

SourceLocation LocationOf(const json& a) {
  uint32_t line = a.at(1).get<uint32_t>();
  return {a.at(0).get<uint32_t>(),
          {{line, a.at(2).get<uint32_t>()}, {line, a.at(3).get<uint32_t>()}}};
}

// A name not listed here, a misspelt one included, counts as an error.
Severity SeverityOf(const std::string& name) {
  if (name == "warning") return Severity::WARNING;
  if (name == "fatal") return Severity::FATAL;
  return Severity::ERROR;
}

ProcedureForm FormOf(const std::string& name) {
  if (name == "forward") return ProcedureForm::FORWARD;
  if (name == "entry") return ProcedureForm::ENTRY;
  if (name == "link") return ProcedureForm::LINK;
  return ProcedureForm::PLAIN;
}

Declaration DeclarationOf(const json& d) {
  Declaration name;
  name.name = d.at("name").get<std::string>();
  name.kind = d.at("kind").get<uint8_t>();
  name.level = d.value("level", uint8_t{0});
  name.value = d.value("value", uint16_t{0});
  name.realValue = d.value("real", 0.0);
  name.location = LocationOf(d.at("at"));
  if (d.contains("body")) name.body = LocationOf(d.at("body"));
  // Without an extent the place of the body stands in, and without a body the declaration's own
  // place, so body has to be set first. A variable at [0, 4, 18, 19] gets the extent 4:18 to 4:19.
  name.extent = d.contains("extent") ? RangeOf(d.at("extent"))
                                     : (name.body ? name.body->range : name.location.range);
  name.parent = d.value("parent", -1);
  name.form = FormOf(d.value("form", std::string("plain")));
  return name;
}

// The fifth element depends on the type: a declaration index for declare, but the slot for
// release. Any type other than these two becomes READ, and its further elements are ignored.
ScopeEvent EventOf(const json& e) {
  ScopeEvent event;
  std::string type = e.at(0).get<std::string>();
  event.file = e.at(1).get<uint32_t>();
  event.at = {e.at(2).get<uint32_t>(), e.at(3).get<uint32_t>()};
  if (type == "declare") {
    event.type = ScopeEventType::DECLARE;
    event.declaration = e.at(4).get<int>();
    event.slot = e.at(5).get<uint16_t>();
  } else if (type == "release") {
    event.type = ScopeEventType::RELEASE;
    event.slot = e.at(4).get<uint16_t>();
  } else {
    event.type = ScopeEventType::READ;
  }
  return event;
}

AnalysisResult ResultOf(const json& entry) {
  AnalysisResult result;
  for (const json& d : entry.value("diagnostics", json::array()))
    result.diagnostics.push_back({LocationOf(d.at("at")), SeverityOf(d.value("severity", "error")),
                                  d.value("number", uint16_t{0}), d.at("message").get<std::string>()});
  for (const json& d : entry.value("declarations", json::array()))
    result.declarations.push_back(DeclarationOf(d));
  for (const json& r : entry.value("references", json::array()))
    result.references.push_back({LocationOf(r.at("at")), r.at("declaration").get<int>()});
  for (const json& e : entry.value("events", json::array())) result.events.push_back(EventOf(e));
  for (const json& i : entry.value("inclusions", json::array()))
    result.inclusions.push_back({i.at("file").get<uint32_t>(), {i.at("in").get<uint32_t>(), RangeOf(i.at("range"))}});
  return result;
}

// Script texts are JSON strings; the server's texts are bytes, one per character.
std::string Latin1Of(const std::string& utf8) {
  std::string bytes;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      // C2 and C3 lead the two-byte forms of 0x80 to 0xFF. For C3 A9, 3 shifted left by 6 is C0
      // and A9 gives 29, so the byte is E9; ++i steps over the second byte.
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      throw std::invalid_argument("a script text holds a character beyond Latin-1");
    }
  }
  return bytes;
}

bool IncludesAre(const json& entry, const std::vector<std::optional<std::string>>& read) {
  json includes = entry.value("includes", json::array());
  if (includes.size() != read.size()) return false;
  for (size_t i = 0; i < read.size(); ++i) {
    const json& wanted = includes[i].at("text");
    // True when one side has the include file missing and the other has a text. This must come
    // before the next line, where get would throw on a null.
    if (wanted.is_null() != !read[i].has_value()) return false;
    if (read[i] && Latin1Of(wanted.get<std::string>()) != *read[i]) return false;
  }
  return true;
}

}  // namespace

std::string UnknownTextMessage(const std::string& text) { return "no script for the text: " + text; }

FakeAnalyzer::FakeAnalyzer(const std::string& script) : script_(json::parse(script)) {
  if (!script_.is_array()) throw std::invalid_argument("a fake analysis script is an array");
}

AnalysisResult FakeAnalyzer::Analyze(const SourceText& main, SourceReader& reader) {
  // Recorded before the lookup, so unknown texts and runs that throw show up in Texts() too.
  texts_.push_back(main.text);
  std::vector<const json*> candidates;
  for (const json& entry : script_)
    if (Latin1Of(entry.at("text").get<std::string>()) == main.text) candidates.push_back(&entry);
  if (candidates.empty()) {
    AnalysisResult unknown;
    unknown.diagnostics.push_back({{0, {}}, Severity::ERROR, 0, UnknownTextMessage(main.text)});
    return unknown;
  }
  std::vector<std::optional<std::string>> read;
  // The names come from the first candidate alone, and the files are read once, before an entry is
  // chosen. A file that is not found leaves nullopt, which only a null text in the script matches.
  for (const json& include : candidates.front()->value("includes", json::array())) {
    const SourceText* found = reader.ReadInclude(include.at("name").get<std::string>());
    read.push_back(found ? std::optional<std::string>(found->text) : std::nullopt);
  }
  for (const json* entry : candidates) {
    if (!IncludesAre(*entry, read)) continue;
    if (entry->contains("throw")) throw std::runtime_error(entry->at("throw").get<std::string>());
    return ResultOf(*entry);
  }
  AnalysisResult mismatch;
  mismatch.diagnostics.push_back({{0, {}}, Severity::ERROR, 0, "no script for these include texts"});
  return mismatch;
}
