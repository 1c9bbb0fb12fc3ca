// One main document's last compilation: the texts it read, numbered as the analysis
// names them, and what the analysis found.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/document_store.h"

namespace lsp {

struct Program {
  std::deque<SourceText> files;  // by file number; the main document is file 0
  AnalysisResult result;
  std::vector<std::string> missing;  // paths of include files that could not be read

  // Whether an include file that could not be read was the file at that path.
  bool Misses(const std::string& path) const;

  bool Reads(const std::string& uri) const;
  // For each file number, whether it is the file of that URI.
  std::vector<bool> FilesOf(const std::string& uri) const;
  // The last file number of that URI (a file included twice has two), or -1.
  int LastFileOf(const std::string& uri) const;
  // The file of a declaration, or nullptr when the analysis named none it read.
  const SourceText* FileOf(uint32_t file) const;
};

// Compiles the open document as a main program, its include files read from open
// buffers first and then from disk. An analyzer that fails gives one fatal diagnostic.
Program CompileProgram(const Document& main, const DocumentStore& store, Analyzer& analyzer);

}  // namespace lsp
