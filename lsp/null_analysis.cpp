// The analyzer of a mervo-lsp program built without the compiler's analysis
// (-DMERVO_LSP_COMPILER_ANALYSIS=OFF): it finds nothing, so the server answers with
// empty diagnostics, an empty outline and the reserved words.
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
