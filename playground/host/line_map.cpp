// The compiler module of the playground tells the page where its code stands, so that the
// page can map source lines to the code they compiled to: the worker reads the location
// counter each time the compiler starts reading a new source line.
#include <emscripten.h>

#include "compiler/codegen/zrc_writer.h"

extern "C" EMSCRIPTEN_KEEPALIVE uint16_t PlaygroundCodeLocation() { return LocationCounter; }
