// The analyzer of the mervo-lsp program while the compiler cannot yet compile from
// memory for it: it finds nothing, so the server answers with empty diagnostics, an
// empty outline and the reserved words.
// TODO: replace this file by the compiler's analyzer (configure with
// -DMERVO_LSP_COMPILER_ANALYSIS=ON, which builds compiler_analysis.cpp in its place).
#include "lsp/analysis.h"

namespace lsp {

namespace {

class NullAnalyzer : public Analyzer {
 public:
  AnalysisResult Analyze(const SourceText&, SourceReader&) override { return {}; }
};

}  // namespace

std::unique_ptr<Analyzer> MakeAnalyzer() { return std::make_unique<NullAnalyzer>(); }

}  // namespace lsp
