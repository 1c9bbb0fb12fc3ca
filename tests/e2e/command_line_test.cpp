// The compiler's command line: which files it opens and creates, and what it prints
// when it cannot.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"

namespace {

// BEL, then the runtime's report of its I/O error.
const std::string kIoError = "\x07\r\nERROR 3: I/O ERROR \r\n";

TEST(CompilerCommandLine, MissingSourceIsTheRuntimeIoErrorOnly) {
  ExpectRun({.name = "no such file", .args = {"NOPE"}, .console = kIoError, .status = 1});
  ExpectRun({.name = "empty command line", .console = kIoError, .status = 1});
}

}  // namespace
