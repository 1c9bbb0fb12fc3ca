// Compiling a main document through the analyzer, with the reader that numbers the
// files it hands out.
#include "lsp/program.h"

#include <exception>

#include "lsp/text_document.h"

namespace lsp {

namespace {

class ProgramReader : public SourceReader {
 public:
  ProgramReader(const DocumentStore& store, std::string dir, Program& program)
      : store_(store), dir_(std::move(dir)), files_(program.files), missing_(program.missing) {}

  const SourceText* ReadInclude(std::string_view name) override {
    std::optional<FoundFile> found = store_.FindInclude(dir_, name);
    if (!found) {
      std::string path = DocumentStore::IncludePath(dir_, name);
      if (!path.empty()) missing_.push_back(std::move(path));
      return nullptr;
    }
    auto number = static_cast<uint32_t>(files_.size());
    return &files_.emplace_back(SourceText{number, std::move(found->uri), std::move(found->text)});
  }

 private:
  const DocumentStore& store_;
  std::string dir_;
  std::deque<SourceText>& files_;
  std::vector<std::string>& missing_;
};

// Every range of the result cut to the lines of its file: a mark never takes in a line
// end (the compiler's extent of a token before a CR LF can).
class LineClamp {
 public:
  explicit LineClamp(const std::deque<SourceText>& files) : files_(files) {
    for (const SourceText& file : files) lines_.emplace_back(file.text);
  }
  void operator()(SourceLocation& where) const {
    if (where.file >= files_.size()) return;
    Cut(where.file, where.range);
  }
  void Cut(uint32_t file, TextRange& range) const {
    const std::string& text = files_[file].text;
    range.start = lines_[file].Clamped(text, range.start);
    range.end = lines_[file].Clamped(text, range.end);
  }

 private:
  const std::deque<SourceText>& files_;
  std::vector<LineStarts> lines_;
};

void ClampToLines(Program& program) {
  LineClamp clamp(program.files);
  AnalysisResult& result = program.result;
  for (Diagnostic& found : result.diagnostics) clamp(found.where);
  for (Inclusion& inclusion : result.inclusions) clamp(inclusion.statement);
  for (Reference& use : result.references) clamp(use.location);
  for (Declaration& name : result.declarations) {
    clamp(name.location);
    if (name.body) clamp(*name.body);
    const SourceLocation& defining = name.body ? *name.body : name.location;
    if (defining.file < program.files.size()) clamp.Cut(defining.file, name.extent);
  }
}

}  // namespace

bool Program::Reads(const std::string& uri) const { return LastFileOf(uri) >= 0; }

bool Program::Misses(const std::string& path) const {
  for (const std::string& name : missing)
    if (SameIncludePath(name, path)) return true;
  return false;
}

std::vector<bool> Program::FilesOf(const std::string& uri) const {
  std::vector<bool> of(files.size());
  for (size_t i = 0; i < files.size(); ++i) of[i] = files[i].uri == uri;
  return of;
}

int Program::LastFileOf(const std::string& uri) const {
  for (size_t i = files.size(); i-- > 0;)
    if (files[i].uri == uri) return static_cast<int>(i);
  return -1;
}

const SourceText* Program::FileOf(uint32_t file) const {
  return file < files.size() ? &files[file] : nullptr;
}

Program CompileProgram(const Document& main, const DocumentStore& store, Analyzer& analyzer) {
  Program program;
  program.files.push_back(SourceText{0, main.uri, main.text});
  ProgramReader reader(store, IncludeDirectory(main), program);
  try {
    program.result = analyzer.Analyze(program.files.front(), reader);
  } catch (const std::exception& failure) {
    program.result = {};
    program.result.diagnostics.push_back(
        {{}, Severity::FATAL, 0, std::string("analysis failed: ") + failure.what()});
  }
  ClampToLines(program);
  return program;
}

}  // namespace lsp
