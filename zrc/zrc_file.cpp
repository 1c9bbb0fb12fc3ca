// A ZRC file opened by name through the runtime's name rules and handed to the reader
// in blocks of 64 KB, one system call each.
#include "zrc/zrc_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/file_names.h"
#include "runtime/files.h"

namespace {

constexpr size_t BLOCK_SIZE = 65536;

struct FileSource {
  int fd;
  int error;
  std::vector<uint8_t> block;
};

ZrcFill ReadFileBlock(ZrcSource& source) {
  FileSource& file = *static_cast<FileSource*>(source.context);
  ssize_t got;
  do got = read(file.fd, file.block.data(), file.block.size());
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    file.error = errno;
    return ZRC_SOURCE_FAILED;
  }
  if (got == 0) return ZRC_SOURCE_END;
  source.next = file.block.data();
  source.end = file.block.data() + got;
  return ZRC_FILLED;
}

// A pipe or device could block or never end; only a regular file is a ZRC file.
ZrcResult OpenRegular(const std::string& hostName, int& fd, int& error) {
  int failure = 0;
  fd = OpenRegularFile(hostName.c_str(), failure);
  if (fd >= 0) return ZRC_OK;
  if (failure == NOT_A_REGULAR_FILE || failure == EISDIR) return ZRC_NOT_A_FILE;
  error = failure;
  return ZRC_CANNOT_OPEN;
}

}  // namespace

std::string ZrcFileName(const std::string& name) { return WithDefaultExtension(name, ".ZRC"); }

ZrcResult ReadZrcFile(const std::string& name, uint16_t base, ZrcImage& image,
                      const ZrcRecordSink* sink) {
  image.length = 0;
  image.hostError = 0;
  image.stop = ZrcTextPosition{0, 1, 1};
  std::string fileName = ZrcFileName(name);
  // The file layer cuts a name at a comma or past 78 characters: another file would
  // be read in its place.
  if (fileName.find('\0') != std::string::npos || FormedFileName(fileName.c_str()) != fileName)
    return ZRC_BAD_NAME;
  FileSource file{-1, 0, {}};
  ZrcResult result = OpenRegular(HostFileName(fileName.c_str()), file.fd, image.hostError);
  if (result != ZRC_OK) return result;
  file.block.resize(BLOCK_SIZE);
  ZrcSource source{nullptr, nullptr, ReadFileBlock, &file};
  result = ReadZrc(source, base, image, sink);
  close(file.fd);
  if (result == ZRC_READ_FAILED) image.hostError = file.error;
  return result;
}

std::string ZrcFailureCause(ZrcResult result, const ZrcImage& image) {
  std::string text;
  if (result != ZRC_CANNOT_OPEN && result != ZRC_READ_FAILED) text = ZrcResultText(result);
  if (image.hostError != 0) text += std::string(text.empty() ? "" : ": ") + std::strerror(image.hostError);
  if (result == ZRC_ILLEGAL || result == ZRC_NO_END_MARK || result == ZRC_TOO_LONG)
    text += " (line " + std::to_string(image.stop.line) + ", column " +
            std::to_string(image.stop.column) + ")";
  return text;
}

std::string ZrcFailureText(const std::string& name, ZrcResult result, const ZrcImage& image) {
  std::string fileName = ZrcFileName(name);
  // Too long for the file layer: told plainly, with the name as the user gave it.
  if (result == ZRC_BAD_NAME && fileName.size() > static_cast<size_t>(NAME_LIMIT))
    return name + ": cannot open: " + NameTooLongCause(fileName.size(), NAME_LIMIT);
  bool opening = result == ZRC_CANNOT_OPEN || result == ZRC_NOT_A_FILE || result == ZRC_BAD_NAME;
  const char* what = opening ? "cannot open" : result == ZRC_READ_FAILED ? "cannot read" : "cannot load";
  std::string cause = ZrcFailureCause(result, image);
  return fileName + ": " + what + (cause.empty() ? "" : ": " + cause);
}
