// A stand-in for the compiler's analysis: a script of JSON entries, each the text of a
// main document, the include files it reads and what the analysis finds there. The
// server under test gets exactly those results, so its answers can be worked out from
// the protocol alone.
//
// Script: [{"text": T, "includes": [{"name": N, "text": T or null}],
//           "diagnostics": [{"at": L, "severity": "error"|"warning"|"fatal",
//                            "number": n, "message": M}],
//           "declarations": [{"name": N, "kind": k, "level": l, "value": v, "real": r,
//                             "at": L, "body": L, "extent": [l1,c1,l2,c2],
//                             "parent": p, "form": "forward"|"entry"|"link"}],
//           "references": [{"at": L, "declaration": d}],
//           "inclusions": [{"file": f, "in": including file, "range": [l1,c1,l2,c2]}],
//           "events": [["declare", f, l, c, d, slot], ["release", f, l, c, mark],
//                      ["read", f, l, c]]}]
// An entry with "throw": M makes the analysis throw an exception with that message,
// with a location L = [file, line, first column, column past the end]. The file numbers
// are the reader's: 0 the main document, 1 the first include file that was found, ...
// Entries for one text list the same include names; the first whose include texts are
// the ones read gives the result. Any other text gets one diagnostic that says so.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/analysis.h"

class FakeAnalyzer : public lsp::Analyzer {
 public:
  explicit FakeAnalyzer(const std::string& script);
  lsp::AnalysisResult Analyze(const lsp::SourceText& main, lsp::SourceReader& reader) override;
  // The main texts analysed, in order.
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  nlohmann::json script_;
  std::vector<std::string> texts_;
};

// The message of the diagnostic for a text the script does not know.
std::string UnknownTextMessage(const std::string& text);
