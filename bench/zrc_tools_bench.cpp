// The shared ZRC reader and the disassembler at the cost of their input: a text of
// about 1 MB read from memory and from a file in blocks, and the listing of a full
// 64 KB image, with no allocation per character or per instruction.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "zrc/zrc_file.h"
#include "zrc/zrc_reader.h"
#include "zrcdis/zrcdis_main.h"

namespace {

namespace fs = std::filesystem;

// Records of 32 instruction bytes with a relocated word each, over and over the image
// as the optimiser's take-backs do, about 1 MB of text.
std::string LargeText() {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (uint32_t address = 0; text.size() < (1u << 20); address = (address + 29) % 0xFF00) {
    text += "\r\n;";
    for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(address >> shift) & 0xF];
    for (int i = 0; i < 30; ++i) {
      text += kHex[(i * 7) & 0xF];
      text += kHex[(i * 3 + address) & 0xF];
    }
    text += "*0100";
  }
  return text + "\r\n;FFF0$";
}

// Code of every kind to list: loads, stores, calls, jumps and constants, 64 KB long.
std::string FullImageText() {
  static const char kCode[] = "09068241" "3C04" "0B1234" "2A0205" "05220300" "08*0003" "1B" "43";
  std::string text = "\r\n;0000";
  while (text.size() < 2 * 0xFFE0) text += kCode;
  return text + "$";
}

class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (fs::temp_directory_path() / "mervo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~BenchDir() { fs::remove_all(path_); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(fs::path(path_) / name, std::ios::binary) << text;
    return (fs::path(path_) / name).string();
  }

 private:
  fs::path path_;
};

void ReadFromMemory(benchmark::State& state) {
  std::string text = LargeText();
  auto image = std::make_unique<ZrcImage>();
  for (auto _ : state) {
    ZrcSource source = ZrcTextSource(reinterpret_cast<const uint8_t*>(text.data()),
                                     static_cast<uint32_t>(text.size()));
    if (ReadZrc(source, 0x100, *image) != ZRC_OK) state.SkipWithError("the text did not load");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void ReadFromAFile(benchmark::State& state) {
  BenchDir dir;
  std::string text = LargeText();
  std::string name = dir.Write("BIG.ZRC", text);
  auto image = std::make_unique<ZrcImage>();
  for (auto _ : state)
    if (ReadZrcFile(name, 0x100, *image) != ZRC_OK) state.SkipWithError("the file did not load");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void ListAFullImage(benchmark::State& state) {
  BenchDir dir;
  std::string name = dir.Write("FULL.ZRC", FullImageText());
  std::FILE* sink = std::fopen("/dev/null", "w");
  const char* argv[] = {"zrcdis", name.c_str()};
  for (auto _ : state)
    if (ZrcdisMain(2, argv, sink, stderr) != 0) state.SkipWithError("the listing failed");
  std::fclose(sink);
  state.SetBytesProcessed(state.iterations() * 0xFFE0);
}

}  // namespace

BENCHMARK(ReadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFromAFile)->Unit(benchmark::kMillisecond);
BENCHMARK(ListAFullImage)->Unit(benchmark::kMillisecond);
