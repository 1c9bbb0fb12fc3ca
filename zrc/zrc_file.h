// A ZRC file named on a host tool's command line, read through the shared reader: the
// name takes the extension ".ZRC" when it has none and is matched by the runtime's file
// layer (its last part without regard to case); the file is read in large blocks.
#pragma once

#include <string>

#include "zrc/zrc_reader.h"

// NAME, or NAME.ZRC when the last part of NAME (after its last "\\" or "/") holds no ".".
std::string ZrcFileName(const std::string& name);

// Reads the file ZrcFileName(name) into the image with the given base. Only a regular
// file is read, and opening it never blocks. Failures to open are ZRC_BAD_NAME,
// ZRC_CANNOT_OPEN and ZRC_NOT_A_FILE; the rest are the reader's.
ZrcResult ReadZrcFile(const std::string& name, uint16_t base, ZrcImage& image,
                      const ZrcRecordSink* sink = nullptr);

// One line for a message, "FILE: what failed: cause": the name as given with the
// extension, "cannot open", "cannot read" or "cannot load", and the reason, with the
// host's reason and the text position where they help.
std::string ZrcFailureText(const std::string& name, ZrcResult result, const ZrcImage& image);
// The cause alone, as in that line: the reason, the host's reason, the text position.
std::string ZrcFailureCause(ZrcResult result, const ZrcImage& image);
