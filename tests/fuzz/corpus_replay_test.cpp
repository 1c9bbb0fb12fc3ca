// Every input of the fuzz corpora, the seeds and the regression inputs of every target,
// replayed through the fuzz targets' own harness: each run must end with a status of its
// program and pass the target's checks, without a crash (and, in the sanitizer build,
// without a report).
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_harness.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"

namespace {

// Paths below fuzz/: corpus/<program>/<name> and regression/<program>/<name>.
const char* const CorpusInputs[] = {
#include "fuzz_corpus_inputs.inc"
};

// The program an input belongs to is the folder it lies in.
FuzzRun Replay(const std::string& path) {
  std::string bytes = ReadFileBytes(FUZZ_DIR "/" + path);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  auto in = [&path](const char* folder) { return path.find(folder) != std::string::npos; };
  if (in("/sxload/")) return RunSxloadInput(data, bytes.size());
  if (in("/zrcrun/")) return RunZrcrunInput(data, bytes.size());
  if (in("/zrcdis/")) return RunZrcdisInput(data, bytes.size());
  return RunCompilerInput(data, bytes.size());
}

class CorpusReplay : public testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EndsWithAStatus) {
  FuzzRun run = Replay(GetParam());
  EXPECT_TRUE(EndedWithStatus(run)) << "status " << run.status << "\n" << Visible(run.console);
  // Every run shows something: the banner, or the runtime's report before it.
  EXPECT_FALSE(run.console.empty());
}

std::string CaseName(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay,
                         testing::ValuesIn(std::vector<std::string>(std::begin(CorpusInputs),
                                                                    std::end(CorpusInputs))),
                         CaseName);

}  // namespace
