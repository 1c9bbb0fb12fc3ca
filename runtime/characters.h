// The control characters that the devices and the files give a meaning: the end of a
// file, the bell and the two that end a line.
#pragma once

#include <cstdint>

// Character input yields this at the end of a file or of the ring buffer's contents.
constexpr uint8_t CH_EOF = 0x1A;
constexpr uint8_t CH_BELL = 0x07;
constexpr uint8_t CH_CR = 0x0D;
constexpr uint8_t CH_LF = 0x0A;
