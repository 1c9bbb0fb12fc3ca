// The command tail, built from the program's arguments as the system expects it:
// each argument preceded by one blank, the whole ended by a carriage return.
#pragma once

#include <cstdint>
#include <string>

constexpr int COMMAND_TAIL_SIZE = 127;

// Copies the tail into the buffer. An argument of exactly two characters that begins
// with "/" is an option and passes unchanged; in every other argument "/" becomes "\".
// At most 126 characters are kept before the carriage return; the rest of the buffer
// is filled with carriage returns.
void ReadCommandTail(uint8_t buffer[COMMAND_TAIL_SIZE]);

void SetCommandArguments(int argc, const char* const* argv);

// The arguments as the user gave them, each after one blank as in the tail but neither
// cut nor with "/" turned into "\", leaving out the first one that is an option ("/L"):
// the name as the user typed it, for messages.
std::string CommandNameAsGiven();
