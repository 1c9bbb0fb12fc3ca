// The loaded ZRC image as the shared reader hands it over: code bytes by offset, the
// relocated words already holding their address at the load base.
#pragma once

#include <cstdint>

struct ZrcImage {
  uint8_t bytes[65536];      // code bytes by offset; relocated words already hold w + base
  uint8_t relocated[65536];  // 1 where the byte belongs to a relocated word
  uint32_t length;           // offsets 0..length-1: end address + 1 (the extra zero byte included)
};
