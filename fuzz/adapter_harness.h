// One run of the debug adapter on a fuzz input, in this process: the adapter is started
// on a small program (a recursion and a table, with its debug information) stopped at
// its entry, and the input is read as framed messages, each handled and followed by the
// slices of the run it starts. The fuzz target and the corpus replay test share it.
#pragma once

#include <cstddef>
#include <cstdint>

// The count of messages sent back; a run never crashes, whatever the input.
size_t RunAdapterInput(const uint8_t* data, size_t size);
