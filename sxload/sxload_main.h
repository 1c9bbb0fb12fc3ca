// The body of the loader: names, base address, loading, assembly output.
#pragma once

void SxloadMain();
