// File access on the host: names formed by the system's rules and mapped to host paths
// (case-insensitive last part, as on the system's own disks), a fixed table of handles
// with their read-ahead, and the disk-file device on top of them.
#include "runtime/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/devices.h"
#include "runtime/errors.h"

namespace {

constexpr int NAME_LIMIT = 78;       // leading blanks and name characters together
constexpr int HANDLE_SLOTS = 16;
constexpr int16_t FIRST_HANDLE = 5;  // 0 to 4 are the system's own standard handles
constexpr uint16_t BLOCK_SIZE = 1024;
constexpr uint8_t END_MARK = 0x80;

// One open host file. Reads are served from a read-ahead block, so that a file read
// one character at a time costs one system call per block; the file's position as the
// programs see it is the host position less what the block still holds.
struct HandleSlot {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  uint8_t ahead[BLOCK_SIZE];
  uint16_t aheadCount = 0;
  uint16_t aheadIndex = 0;
};
HandleSlot Slots[HANDLE_SLOTS];

// The disk-file device: one selected input and one selected output, each with its mode
// letter; one input and one output buffer for the whole program.
struct FileDeviceState {
  int16_t inHandle = NO_HANDLE;
  char inMode = 'i';
  int16_t outHandle = NO_HANDLE;
  char outMode = 'o';
  bool bufferedEnd = false;    // buffered reading has returned its 0x1A
  bool unbufferedEnd = false;  // unbuffered reading has returned its 0x1A
  uint8_t inBuf[BLOCK_SIZE];
  uint16_t inCount = 0;
  uint16_t inIndex = 0;
  uint8_t outBuf[BLOCK_SIZE];
  uint16_t outCount = 0;
};
FileDeviceState FileDev;

// ---- names

std::string FormName(const char* name) {
  std::string formed;
  int pos = 0;
  while (pos < NAME_LIMIT && name[pos] == ' ') ++pos;
  for (; pos < NAME_LIMIT; ++pos) {
    uint8_t c = static_cast<uint8_t>(name[pos]);
    if (c == 0 || c == CH_CR || c == ',') break;
    formed += static_cast<char>(c & 0x7F);
    if (c & END_MARK) break;
  }
  return formed;
}

// The system's disk names cannot end in blanks nor hold blanks before the extension.
std::string DropBlanks(std::string path) {
  while (!path.empty() && path.back() == ' ') path.pop_back();
  size_t partStart = path.rfind('/') + 1;  // 0 when there is no "/"
  size_t dot = path.find('.', partStart);
  if (dot != std::string::npos) {
    size_t blanks = dot;
    while (blanks > partStart && path[blanks - 1] == ' ') --blanks;
    path.erase(blanks, dot - blanks);
  }
  return path;
}

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
    char y = (*b >= 'a' && *b <= 'z') ? char(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The exact name if it exists, else the first entry in byte order that equals the
// last part ignoring ASCII case, else the name itself.
std::string MatchLastPart(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string part = slash == std::string::npos ? path : path.substr(slash + 1);
  if (part.empty() || EntryExists(path)) return path;
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return path;
  std::string best;
  while (const dirent* entry = readdir(stream)) {
    if (SameIgnoringCase(entry->d_name, part.c_str()) &&
        (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0))
      best = entry->d_name;
  }
  closedir(stream);
  if (best.empty()) return path;
  return slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
}

std::string MapToHost(const std::string& formed) {
  std::string path = formed;
  for (char& c : path)
    if (c == '\\') c = '/';
  return MatchLastPart(DropBlanks(path));
}

// ---- handles

HandleSlot* SlotOf(int16_t handle) {
  int index = handle - FIRST_HANDLE;
  if (index < 0 || index >= HANDLE_SLOTS || Slots[index].fd < 0) return nullptr;
  return &Slots[index];
}

int16_t FreeSlot() {
  for (int i = 0; i < HANDLE_SLOTS; ++i)
    if (Slots[i].fd < 0) return static_cast<int16_t>(i);
  return NO_HANDLE;
}

// A directory is no file: it cannot be read or written as one.
int OpenHost(const std::string& path, uint16_t mode, struct stat& info) {
  int flags = mode == 0 ? O_RDONLY : O_RDWR | O_CREAT | O_TRUNC;
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Up to max bytes from the handle's position; 0 at its end, -1 on a failure.
int HandleRead(int16_t handle, uint8_t* dst, uint16_t max) {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -1;
  if (slot->aheadIndex == slot->aheadCount) {
    ssize_t got;
    do got = read(slot->fd, slot->ahead, BLOCK_SIZE);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return static_cast<int>(got < 0 ? -1 : 0);
    slot->aheadCount = static_cast<uint16_t>(got);
    slot->aheadIndex = 0;
  }
  uint16_t count = slot->aheadCount - slot->aheadIndex;
  if (count > max) count = max;
  std::memcpy(dst, slot->ahead + slot->aheadIndex, count);
  slot->aheadIndex += count;
  return count;
}

// Gives back what was read ahead, so that the host position is the programs' position.
void DropReadAhead(HandleSlot& slot) {
  uint16_t unread = slot.aheadCount - slot.aheadIndex;
  if (unread > 0) lseek(slot.fd, -static_cast<off_t>(unread), SEEK_CUR);
  slot.aheadCount = slot.aheadIndex = 0;
}

// False on a host failure or a write that stores nothing (a full disk).
bool HandleWrite(int16_t handle, const uint8_t* src, uint16_t count) {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return false;
  DropReadAhead(*slot);
  while (count > 0) {
    ssize_t done = write(slot->fd, src, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    src += done;
    count = static_cast<uint16_t>(count - done);
  }
  return true;
}

void Rewind(int16_t handle) {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return;
  slot->aheadCount = slot->aheadIndex = 0;
  lseek(slot->fd, 0, SEEK_SET);
}

// The 0x1A comes once at the end; asking again is an I/O error.
uint8_t EndOfInput(bool& endSeen) {
  if (endSeen) RuntimeError(RTE_IO_ERROR);
  endSeen = true;
  return CH_EOF;
}

uint8_t BufferedRead() {
  if (FileDev.inIndex < FileDev.inCount) return FileDev.inBuf[FileDev.inIndex++];
  FileDev.inCount = FileDev.inIndex = 0;
  int got = HandleRead(FileDev.inHandle, FileDev.inBuf, BLOCK_SIZE);
  if (got < 0) {
    RuntimeError(RTE_IO_ERROR);
    return CH_EOF;
  }
  if (got == 0) return EndOfInput(FileDev.bufferedEnd);
  FileDev.bufferedEnd = false;
  FileDev.inCount = static_cast<uint16_t>(got);
  FileDev.inIndex = 1;
  return FileDev.inBuf[0];
}

uint8_t UnbufferedRead() {
  uint8_t c = 0;
  int got = HandleRead(FileDev.inHandle, &c, 1);
  if (got < 0) {
    RuntimeError(RTE_IO_ERROR);
    return CH_EOF;
  }
  if (got == 0) return EndOfInput(FileDev.unbufferedEnd);
  FileDev.unbufferedEnd = false;
  return c;
}

void WriteOutBuffer() {
  uint16_t count = FileDev.outCount;
  FileDev.outCount = 0;
  if (!HandleWrite(FileDev.outHandle, FileDev.outBuf, count)) RuntimeError(RTE_IO_ERROR);
}

}  // namespace

int16_t FileOpen(const char* name, uint16_t mode) {
  std::string formed = FormName(name);
  int16_t slot = FreeSlot();
  struct stat info;
  int fd = -1;
  if (!formed.empty() && slot != NO_HANDLE && mode <= 1)
    fd = OpenHost(MapToHost(formed), mode, info);
  if (fd < 0) {
    RuntimeError(RTE_IO_ERROR);
    return NO_HANDLE;
  }
  HandleSlot& s = Slots[slot];
  s.fd = fd;
  s.device = info.st_dev;
  s.inode = info.st_ino;
  s.aheadCount = s.aheadIndex = 0;
  return static_cast<int16_t>(FIRST_HANDLE + slot);
}

void FileSelect(int16_t handle, char letter) {
  if (letter == 'I' || letter == 'i') {
    FileDev.inHandle = handle;
    FileDev.inMode = letter;
    if (letter == 'i') FileDev.unbufferedEnd = false;
  } else if (letter == 'O' || letter == 'o') {
    FileDev.outHandle = handle;
    FileDev.outMode = letter;
  }
}

void FileClose(int16_t handle) {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) {
    RuntimeError(RTE_IO_ERROR);
    return;
  }
  int fd = slot->fd;
  slot->fd = -1;
  if (close(fd) != 0) RuntimeError(RTE_IO_ERROR);
}

bool FileDelete(const char* name) {
  std::string formed = FormName(name);
  return !formed.empty() && unlink(MapToHost(formed).c_str()) == 0;
}

bool FileRename(const char* oldName, const char* newName) {
  std::string oldFormed = FormName(oldName);
  std::string newFormed = FormName(newName);
  if (oldFormed.empty() || newFormed.empty()) return false;
  std::string from = MapToHost(oldFormed);
  std::string to = MapToHost(newFormed);
  if (EntryExists(to)) return false;
#ifdef RENAME_NOREPLACE  // the no-replace form is Linux's; other hosts rely on the check above
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  return rename(from.c_str(), to.c_str()) == 0;  // a file system without the no-replace form
}

bool FileDesignates(const char* name, int16_t handle) {
  std::string formed = FormName(name);
  HandleSlot* slot = SlotOf(handle);
  struct stat info;
  if (formed.empty() || slot == nullptr || stat(MapToHost(formed).c_str(), &info) != 0)
    return false;
  return info.st_dev == slot->device && info.st_ino == slot->inode;
}

std::string FormedFileName(const char* name) { return FormName(name); }

std::string HostFileName(const char* name) { return MapToHost(FormName(name)); }

void ResetFiles() {
  for (HandleSlot& slot : Slots) {
    if (slot.fd >= 0) close(slot.fd);
    slot.fd = -1;
    slot.aheadCount = slot.aheadIndex = 0;
  }
  ResetFileDevice();
}

uint8_t FileDeviceRead() { return FileDev.inMode == 'I' ? BufferedRead() : UnbufferedRead(); }

void FileDeviceWrite(uint8_t ch) {
  if (FileDev.outMode != 'O') {
    if (!HandleWrite(FileDev.outHandle, &ch, 1)) RuntimeError(RTE_IO_ERROR);
    return;
  }
  FileDev.outBuf[FileDev.outCount++] = ch;
  if (FileDev.outCount == BLOCK_SIZE) WriteOutBuffer();
}

void FileDeviceOpenInput() {
  if (FileDev.inMode == 'I') FileDev.inCount = FileDev.inIndex = 0;
  Rewind(FileDev.inHandle);
  FileDev.unbufferedEnd = false;
}

void FileDeviceOpenOutput() {
  Rewind(FileDev.outHandle);
  if (FileDev.outMode == 'O') FileDev.outCount = 0;
}

void FileDeviceClose() {
  if (FileDev.outMode == 'O' && FileDev.outCount > 0) WriteOutBuffer();
}

void ResetFileDevice() {
  FileDev.inHandle = FileDev.outHandle = NO_HANDLE;
  FileDev.inMode = 'i';
  FileDev.outMode = 'o';
  FileDev.bufferedEnd = FileDev.unbufferedEnd = false;
  FileDev.inCount = FileDev.inIndex = FileDev.outCount = 0;
}
