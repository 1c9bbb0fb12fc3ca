// The fenced blocks of a guide, so that tests can hold the guides to what the tools do.
#pragma once

#include <string>
#include <vector>

// The text of every block that opens with "```" and the kind ("```mervo"), in order.
std::vector<std::string> FencedBlocks(const std::string& markdown, const std::string& kind);
