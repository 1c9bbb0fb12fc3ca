// Whether a byte stream is whole framed messages ("Content-Length: N", a blank line, N
// bytes), each body a JSON object.
#pragma once

#include <string>

// "" when it is, else what is wrong and at which byte.
std::string FramedOutputProblem(const std::string& output);
