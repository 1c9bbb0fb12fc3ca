// The language server with the fake analysis in place of the compiler, for the tests
// that start it as a program: lsp_fake_server SCRIPT.json
#include <fstream>
#include <iostream>
#include <sstream>

#include "lsp/server.h"
#include "tests/lsp/fake_analysis.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lsp_fake_server SCRIPT.json\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream script;
  script << in.rdbuf();
  FakeAnalyzer analyzer(script.str());
  return lsp::RunServerOnStandardStreams(analyzer);
}
