// The language server's fuzz corpora, seeds and regression inputs, replayed through the
// fuzz targets' own harness: each run ends with status 0 or 1 and writes whole framed
// JSON messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/lsp_harness.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Paths below fuzz/ of every input of the language server's targets.
std::vector<std::string> LspInputs() {
  std::vector<std::string> paths;
  for (const char* part : {"corpus", "regression"})
    for (const char* target : {"lsp_stream", "lsp_session"}) {
      fs::path dir = fs::path(FUZZ_DIR) / part / target;
      if (!fs::is_directory(dir)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        paths.push_back(std::string(part) + "/" + target + "/" + entry.path().filename().string());
    }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class LspCorpusReplay : public testing::TestWithParam<std::string> {};

TEST_P(LspCorpusReplay, RunsSoundly) {
  std::string bytes = ReadFileBytes(FUZZ_DIR "/" + GetParam());
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  bool session = GetParam().find("/lsp_session/") != std::string::npos;
  LspFuzzRun run = session ? RunSessionInput(data, bytes.size()) : RunMessageStreamInput(data, bytes.size());
  EXPECT_TRUE(RanSoundly(run)) << "status " << run.status << ", " << run.problem;
}

std::string InputName(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, LspCorpusReplay, testing::ValuesIn(LspInputs()), InputName);

}  // namespace
