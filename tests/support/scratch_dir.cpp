/*
 * Gives a test its own directory and moves whole files in and out of it in binary mode. The
 * constructor creates the directory and the destructor removes it; ReadAll turns the tree into the
 * same kind of map that WriteAll takes.
 */
#include "tests/support/scratch_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "mervo-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error_code a failed removal is not thrown, which would end the process from a
  // destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& relative, const std::string& bytes) const {
  fs::path target = fs::path(path_) / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScratchDir::WriteAll(const FileSet& files) const {
  for (const auto& [name, bytes] : files) Write(name, bytes);
}

FileSet ScratchDir::ReadAll() const {
  FileSet files;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), path_).string()] = ReadFileBytes(entry.path().string());
  }
  return files;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
