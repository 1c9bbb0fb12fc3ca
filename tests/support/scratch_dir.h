// A fresh temporary directory for one test case, removed with everything in it when
// the case ends, and the file helpers that the cases use inside it.
#pragma once

#include <map>
#include <string>

using FileSet = std::map<std::string, std::string>;  // relative path -> exact bytes

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  void Write(const std::string& relative, const std::string& bytes) const;
  void WriteAll(const FileSet& files) const;
  // Every regular file below the directory, by relative path.
  FileSet ReadAll() const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
