/*
 * Collects fenced blocks in one pass over the lines; a fence must be the whole line, and a block
 * still open at the end is dropped.
 */
#include "tests/support/markdown.h"

#include <sstream>

std::vector<std::string> FencedBlocks(const std::string& markdown, const std::string& kind) {
  std::vector<std::string> blocks;
  std::istringstream lines(markdown);
  std::string line, block;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!inside && line == "```" + kind) {
      inside = true;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}
