// Compiling a main document through the analyzer, with the reader that numbers the
// files it hands out.
#include "lsp/program.h"

#include <exception>
#include <optional>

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

// The marks of diagnostics (and the ranges of include statements and comments) cut to
// the lines of their file: a mark never takes in a line
// end (the compiler's extent of a one-letter word or an include name before a CR LF
// can). Names end where their last letter does, so their ranges need no cut. The lines
// of a file are found when a diagnostic lies in it.
void ClampToLines(Program& program) {
  std::vector<std::optional<LineStarts>> lines(program.files.size());
  auto cut = [&](SourceLocation& where) {
    if (where.file >= program.files.size()) return;
    const std::string& text = program.files[where.file].text;
    std::optional<LineStarts>& starts = lines[where.file];
    if (!starts) starts.emplace(text);
    where.range.start = starts->Clamped(text, where.range.start);
    where.range.end = starts->Clamped(text, where.range.end);
  };
  for (Diagnostic& found : program.result.diagnostics) cut(found.where);
  for (Inclusion& inclusion : program.result.inclusions) cut(inclusion.statement);
  for (SourceLocation& comment : program.result.comments) cut(comment);  // before a CR LF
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
  // Testing before the decrement lets the unsigned index stop after 0; a URI at 1 and 3 gives 3.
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
  ProgramReader reader(store, store.IncludeDirectoryOf(main), program);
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
