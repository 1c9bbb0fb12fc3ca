// File access on the host: names formed by the system's rules and mapped to host paths
// (case-insensitive last part, as on the system's own disks), a fixed table of handles
// with their read-ahead, and the disk-file device on top of them.
#include "runtime/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>

#include "runtime/characters.h"
#include "runtime/errors.h"
#include "runtime/file_names.h"
#include "runtime/name_match.h"

namespace {

constexpr int HANDLE_SLOTS = 16;
constexpr int16_t FIRST_HANDLE = 5;  // 0 to 4 are the system's own standard handles
constexpr uint16_t BLOCK_SIZE = 1024;

// One open host file. Reads are served from a read-ahead block, so that a file read
// one character at a time costs one system call per block; the file's position as the
// programs see it is the host position less what the block still holds.
struct HandleSlot {
  int fd = -1;
  std::string path;  // the host name it was opened by, for the causes of failures
  dev_t device = 0;
  ino_t inode = 0;
  uint8_t ahead[BLOCK_SIZE];
  uint16_t aheadCount = 0;
  uint16_t aheadIndex = 0;
  bool atStart = true;  // nothing read or written since it was opened or rewound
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

// While FileReadWindow is open it stands for the read index of the buffer it lies in
// (the device's buffer in mode "I", the handle's read-ahead in mode "i"), and
// FileWriteWindow for the output count; closing a window writes its index back. Every
// routine that looks at these indices closes the windows first.
struct WindowOwners {
  uint8_t* readBase = nullptr;
  uint16_t* readIndex = nullptr;  // null: the read window is closed
  bool writeOpen = false;
};
WindowOwners Windows;

void CloseReadWindow() {
  if (Windows.readIndex != nullptr)
    *Windows.readIndex = static_cast<uint16_t>(FileReadWindow.next - Windows.readBase);
  Windows.readIndex = nullptr;
  FileReadWindow = FileWindow{};
}

void CloseWriteWindow() {
  if (Windows.writeOpen) FileDev.outCount = static_cast<uint16_t>(FileWriteWindow.next - FileDev.outBuf);
  Windows.writeOpen = false;
  FileWriteWindow = FileWindow{};
}

void CloseWindows() {
  CloseReadWindow();
  CloseWriteWindow();
}

// The characters from index to count of the buffer are the next ones the input yields.
void OpenReadWindow(uint8_t* base, uint16_t& index, uint16_t count) {
  Windows.readBase = base;
  Windows.readIndex = &index;
  FileReadWindow = FileWindow{base + index, base + count};
}

// The last place of the buffer stays outside, so that the character that fills the
// block is written by FileDeviceWrite, which writes the block out at that moment.
void OpenWriteWindow() {
  if (FileDev.outMode != 'O' || FileDev.outCount >= BLOCK_SIZE - 1) return;
  Windows.writeOpen = true;
  FileWriteWindow = FileWindow{FileDev.outBuf + FileDev.outCount, FileDev.outBuf + BLOCK_SIZE - 1};
}

// Memory files: a table of their own, with handles after those of the disk files.
struct MemorySlot {
  bool open = false;
  MemoryFile file;
  size_t position = 0;
};
constexpr int16_t FIRST_MEMORY_HANDLE = FIRST_HANDLE + HANDLE_SLOTS;
struct MemoryFileState {
  MemorySlot slots[HANDLE_SLOTS];
  MemoryFileLookup lookup = nullptr;
};
MemoryFileState Memory;

MemorySlot* MemoryOf(int16_t handle) {
  int index = handle - FIRST_MEMORY_HANDLE;
  if (index < 0 || index >= HANDLE_SLOTS || !Memory.slots[index].open) return nullptr;
  return &Memory.slots[index];
}

int MemoryRead(MemorySlot& slot, uint8_t* dst, uint16_t max) {
  size_t count = std::min<size_t>(max, slot.file.text.size() - slot.position);
  std::memcpy(dst, slot.file.text.data() + slot.position, count);
  slot.position += count;
  return static_cast<int>(count);
}

// The held files: the run's output (a stand-in, or the loader's temporary file) and a
// side file written beside it. Each keeps its host path in a fixed buffer, so that a
// signal handler can delete it without allocating, and the file's identity, so that it
// deletes only that file and never one that has taken its name since.
constexpr size_t PATH_SIZE = 4096;
// Every signal whose default action ends the process.
constexpr int STOP_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGQUIT, SIGALRM,
                                SIGXFSZ, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
struct HeldFile {
  char path[PATH_SIZE] = "";
  char standInFor[PATH_SIZE] = "";  // the file a held stand-in is to replace
  dev_t device = 0;
  ino_t inode = 0;
  bool foundFile = true;  // a file stood in the stand-in's place when it was made
};
enum HeldRole { HELD_OUTPUT, HELD_SIDE, HELD_ROLES };
HeldFile Held[HELD_ROLES];
int HeldLock = -1;  // a descriptor that keeps the lock of a temporary file of its own
// The stop signals are caught from the first hold to the end of the process: a held
// file is what the handler deletes, and with none held it ends the process as the
// default action would.
bool StopSignalsCaught = false;

// ---- names

std::string FormName(const char* name) { return FormedFileName(name); }

bool EntryExists(const std::string& path) { return LookUpEntry(path, false).exists; }

// Two spellings on disk of one name: the one taken is told, with the other.
std::string MapToHost(const std::string& formed) {
  std::string host = MatchLastPart(HostPathOf(formed));
  std::string taken, other;
  if (TakeAmbiguousMatch(taken, other))
    WriteToolNote("warning", HostPathOf(formed) + " matches both " + taken + " and " + other +
                                 " ignoring case; " + taken + " is taken");
  return host;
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

// The handle of a file just opened: its slot remembers the file and starts unread.
int16_t TakeSlot(int16_t slot, int fd, const std::string& path, const struct stat& info) {
  HandleSlot& s = Slots[slot];
  s.fd = fd;
  s.path = path;
  s.device = info.st_dev;
  s.inode = info.st_ino;
  s.aheadCount = s.aheadIndex = 0;
  s.atStart = true;
  return static_cast<int16_t>(FIRST_HANDLE + slot);
}

const char* OperationOf(uint16_t mode) { return mode == 0 ? "open" : "create"; }

// OpenRegularFile, with what the open found (info) for the handle's identity.
int OpenRegularFileSeen(const char* hostPath, int& error, struct stat& info) {
  int fd = open(hostPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : NOT_A_REGULAR_FILE;
    close(fd);
    return -1;
  }
  return fd;  // O_NONBLOCK, which kept a FIFO from holding the open, means nothing to a regular file
}

// Only a regular file is read (OpenRegularFile); a directory cannot be created over
// either.
int OpenHost(const std::string& path, uint16_t mode, struct stat& info) {
  int error = 0;
  int fd = mode == 0 ? OpenRegularFileSeen(path.c_str(), error, info)
                     : open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    NoteIoCause(OperationOf(mode), path.c_str(), 0, OpenFailureText(mode == 0 ? error : errno));
    return -1;
  }
  if (mode == 0) return fd;  // a regular file, as its open saw it
  NoteEntryMade(path);
  const char* refusal = nullptr;
  if (fstat(fd, &info) != 0) refusal = std::strerror(errno);
  else if (S_ISDIR(info.st_mode)) refusal = std::strerror(EISDIR);
  if (refusal != nullptr) {
    NoteIoCause(OperationOf(mode), path.c_str(), 0, refusal);
    close(fd);
    return -1;
  }
  return fd;
}

// The host name under which the handle was opened, for a failure's cause.
const char* PathOf(int16_t handle) {
  int index = handle - FIRST_HANDLE;
  if (index < 0 || index >= HANDLE_SLOTS || Slots[index].fd < 0) return "(no file)";
  return Slots[index].path.c_str();
}

// Up to max bytes from the handle's position; 0 at its end, -1 on a failure.
int HandleRead(int16_t handle, uint8_t* dst, uint16_t max) {
  if (MemorySlot* memory = MemoryOf(handle)) return MemoryRead(*memory, dst, max);
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) {
    NoteIoCause("read", "(no file)", EBADF);
    return -1;
  }
  if (slot->aheadIndex == slot->aheadCount) {
    ssize_t got;
    slot->atStart = false;
    do got = read(slot->fd, slot->ahead, BLOCK_SIZE);
    while (got < 0 && errno == EINTR);
    if (got < 0) NoteIoCause("read", slot->path.c_str(), errno);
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

// Writes the pieces in order, as one write where the host takes them so; false on a host
// failure or a write that stores nothing (a full disk).
bool HandleWritePieces(int16_t handle, iovec* pieces, int count) {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) {
    NoteIoCause("write", "(no file)", EBADF);
    return false;
  }
  CloseReadWindow();  // the read-ahead may be the one it stands for
  DropReadAhead(*slot);
  while (count > 0) {
    if (pieces->iov_len == 0) {
      ++pieces;
      --count;
      continue;
    }
    slot->atStart = false;
    ssize_t done = writev(slot->fd, pieces, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      NoteIoCause("write", slot->path.c_str(), done < 0 ? errno : ENOSPC);
      return false;
    }
    for (auto left = static_cast<size_t>(done); left > 0;) {  // past what was stored
      size_t taken = std::min(left, pieces->iov_len);
      pieces->iov_base = static_cast<uint8_t*>(pieces->iov_base) + taken;
      pieces->iov_len -= taken;
      left -= taken;
      if (pieces->iov_len == 0) {
        ++pieces;
        --count;
      }
    }
  }
  return true;
}

bool HandleWrite(int16_t handle, const uint8_t* src, size_t count) {
  iovec piece{const_cast<uint8_t*>(src), count};
  return HandleWritePieces(handle, &piece, 1);
}

void Rewind(int16_t handle) {
  if (MemorySlot* memory = MemoryOf(handle)) memory->position = 0;
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return;
  slot->aheadCount = slot->aheadIndex = 0;
  if (!slot->atStart) lseek(slot->fd, 0, SEEK_SET);
  slot->atStart = true;
}

// The 0x1A comes once at the end; asking again is an I/O error.
uint8_t EndOfInput(bool& endSeen) {
  if (endSeen) {
    NoteIoCause("read", PathOf(FileDev.inHandle), 0, "read past the end of the file");
    RuntimeError(RTE_IO_ERROR);
  }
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

// A name opened for reading while a lookup is set: its text, or the I/O error.
int16_t OpenThroughLookup(const char* name) {
  std::string formed = FormName(name);
  MemoryFile file;
  if (formed.empty() || !Memory.lookup(formed, file)) {
    NoteIoCause("open", formed.empty() ? nullptr : formed.c_str(), ENOENT,
                formed.empty() ? "no file name given" : nullptr);
    RuntimeError(RTE_IO_ERROR);
    return NO_HANDLE;
  }
  return FileOpenMemory(file);
}

bool CloseMemory(int16_t handle) {
  MemorySlot* slot = MemoryOf(handle);
  if (slot == nullptr) return false;
  *slot = MemorySlot{};
  return true;
}

bool MemoryDesignates(const char* name, int16_t handle) {
  MemorySlot* slot = MemoryOf(handle);
  std::string formed = FormName(name);
  MemoryFile file;
  if (slot == nullptr || formed.empty() || Memory.lookup == nullptr || !Memory.lookup(formed, file))
    return false;
  return file.identity == slot->file.identity;
}

}  // namespace

FileWindow FileReadWindow;
FileWindow FileWriteWindow;

int16_t FileOpenMemory(MemoryFile file) {
  for (int i = 0; i < HANDLE_SLOTS; ++i) {
    MemorySlot& slot = Memory.slots[i];
    if (slot.open) continue;
    slot = {true, file, 0};
    return static_cast<int16_t>(FIRST_MEMORY_HANDLE + i);
  }
  NoteIoCause("open", "(memory)", EMFILE);
  RuntimeError(RTE_IO_ERROR);
  return NO_HANDLE;
}

void SetMemoryFileLookup(MemoryFileLookup lookup) { Memory.lookup = lookup; }

int16_t FileOpen(const char* name, uint16_t mode) {
  if (Memory.lookup != nullptr && mode == 0) return OpenThroughLookup(name);
  std::string formed = FormName(name);
  int16_t slot = FreeSlot();
  struct stat info;
  int fd = -1;
  std::string path = MapToHost(formed);
  if (formed.empty())
    NoteIoCause(OperationOf(mode), nullptr, 0, "no file name given");
  else if (slot == NO_HANDLE)
    NoteIoCause(OperationOf(mode), path.c_str(), EMFILE);
  else if (mode <= 1)
    fd = OpenHost(path, mode, info);
  if (fd < 0) {
    RuntimeError(RTE_IO_ERROR);
    return NO_HANDLE;
  }
  return TakeSlot(slot, fd, path, info);
}

void FileSelect(int16_t handle, char letter) {
  CloseWindows();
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
  CloseWindows();
  if (CloseMemory(handle)) return;
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) {
    NoteIoCause("close", "(no file)", EBADF);
    RuntimeError(RTE_IO_ERROR);
    return;
  }
  int fd = slot->fd;
  slot->fd = -1;
  if (close(fd) != 0) {
    NoteIoCause("close", slot->path.c_str(), errno);
    RuntimeError(RTE_IO_ERROR);
  }
}

bool FileDelete(const char* name) {
  std::string formed = FormName(name);
  if (formed.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string path = MapToHost(formed);
  if (unlink(path.c_str()) != 0) return false;
  NoteEntryRemoved(path);
  return true;
}

bool FileRename(const char* oldName, const char* newName) {
  std::string oldFormed = FormName(oldName);
  std::string newFormed = FormName(newName);
  if (oldFormed.empty() || newFormed.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string from = MapToHost(oldFormed);
  std::string to = MapToHost(newFormed);
  if (EntryExists(to)) {
    errno = EEXIST;
    return false;
  }
  bool renamed = false;
#ifdef RENAME_NOREPLACE  // the no-replace form is Linux's; other hosts rely on the check above
  renamed = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
  if (!renamed && errno != EINVAL && errno != ENOSYS) return false;
#endif
  if (!renamed) renamed = rename(from.c_str(), to.c_str()) == 0;  // without the no-replace form
  if (!renamed) return false;
  NoteEntryRemoved(from);
  NoteEntryMade(to);
  return true;
}

bool FileDesignates(const char* name, int16_t handle) {
  if (Memory.lookup != nullptr || MemoryOf(handle) != nullptr) return MemoryDesignates(name, handle);
  std::string formed = FormName(name);
  HandleSlot* slot = SlotOf(handle);
  if (formed.empty() || slot == nullptr) return false;
  HostEntry entry = LookUpEntry(MapToHost(formed), true);
  return entry.exists && entry.device == slot->device && entry.inode == slot->inode;
}

bool FileNameIsWhole(const char* name, size_t length) {
  size_t blanks = 0;
  while (blanks < length && name[blanks] == ' ') ++blanks;
  return FormName(name).size() == length - blanks;
}

bool FileNamesCoincide(const char* a, const char* b) {
  std::string first = MapToHost(FormName(a));
  std::string second = MapToHost(FormName(b));
  HostEntry x = LookUpEntry(first, true);
  HostEntry y = LookUpEntry(second, true);
  if (x.exists && y.exists) return x.device == y.device && x.inode == y.inode;
  if (x.exists != y.exists) return false;
  size_t firstSlash = first.rfind('/') + 1;
  size_t secondSlash = second.rfind('/') + 1;
  return first.compare(0, firstSlash, second, 0, secondSlash) == 0 &&
         SameIgnoringCase(first.c_str() + firstSlash, second.c_str() + secondSlash);
}

namespace {

// Deletes the held file if its name still designates it. A signal handler calls it: it
// uses only async-signal-safe calls.
bool DeleteHeldFile(const HeldFile& held) {
  struct stat info;
  if (held.path[0] == '\0' || lstat(held.path, &info) != 0) return false;
  if (info.st_dev != held.device || info.st_ino != held.inode) return false;
  return unlink(held.path) == 0;
}

void StopOnSignal(int sig) {
  for (const HeldFile& held : Held) DeleteHeldFile(held);
  signal(sig, SIG_DFL);
  raise(sig);  // delivered as the handler returns: the process ends by the same signal
}

// Between creating a file and holding it no signal may come, or it would leave the file
// behind.
sigset_t BlockStopSignals() {
  sigset_t stop, previous;
  sigemptyset(&stop);
  for (int sig : STOP_SIGNALS) sigaddset(&stop, sig);
  sigprocmask(SIG_BLOCK, &stop, &previous);
  return previous;
}

void RestoreSignalMask(const sigset_t& previous) { sigprocmask(SIG_SETMASK, &previous, nullptr); }

// Only a signal at its default action is caught. One that is ignored stays ignored: a
// shell without job control starts a background job with SIGINT ignored, and the job
// must not end on the user's interrupt. One that has a handler belongs to a process that
// runs the program's body inside it (a fuzzer's timer on SIGALRM): it stays its own.
bool AtDefaultAction(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

// Once per process, at the first hold, with the stop signals blocked: the handler takes
// each signal's place, and the action it found is put back unless it was the default.
// A signal that comes meanwhile waits; put back to "ignored" it is discarded, put back
// to a handler it goes to that handler.
void CatchStopSignals() {
  if (StopSignalsCaught) return;
  StopSignalsCaught = true;
  struct sigaction action = {};
  action.sa_handler = StopOnSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : STOP_SIGNALS) sigaddset(&action.sa_mask, sig);
  for (int sig : STOP_SIGNALS) {
    struct sigaction previous = {};
    if (sigaction(sig, &action, &previous) == 0 && !AtDefaultAction(previous))
      sigaction(sig, &previous, nullptr);
  }
}

// Called with the stop signals blocked.
void HoldHostFile(HeldRole role, const std::string& path, const struct stat& info) {
  HeldFile& held = Held[role];
  std::snprintf(held.path, sizeof held.path, "%s", path.c_str());
  held.standInFor[0] = '\0';
  held.device = info.st_dev;
  held.inode = info.st_ino;
  CatchStopSignals();
}

void ReleaseHeldFile(HeldRole role) {
  Held[role].path[0] = '\0';
  Held[role].standInFor[0] = '\0';
}

void DropHeldFile(HeldRole role) {
  HeldFile& held = Held[role];
  if (held.path[0] == '\0') return;
  if (DeleteHeldFile(held)) NoteEntryRemoved(held.path);
  ReleaseHeldFile(role);
}

// The stand-in takes its file's place. Where the file exists the two are exchanged and
// the old one, now under the stand-in's name, is deleted: a rename that replaces a file
// makes some file systems write the new one out at once (ext4 does, to keep one of the
// two whole after a crash), which costs more than compiling a small program.
// Where the file did not exist, or the host cannot exchange, it is a rename. No signal
// comes between the exchange and the delete, which would leave the old file behind.
bool PlaceStandIn(const char* standIn, const char* target, bool foundFile) {
  if (!foundFile) return rename(standIn, target) == 0;
#ifdef RENAME_EXCHANGE
  sigset_t mask = BlockStopSignals();
  bool exchanged = renameat2(AT_FDCWD, standIn, AT_FDCWD, target, RENAME_EXCHANGE) == 0;
  // What cannot be deleted (a directory put there meanwhile) is put back, and the rename
  // below refuses it as it would have.
  if (exchanged && unlink(standIn) != 0)
    exchanged = renameat2(AT_FDCWD, standIn, AT_FDCWD, target, RENAME_EXCHANGE) != 0;
  RestoreSignalMask(mask);
  if (exchanged) return true;
#endif
  return rename(standIn, target) == 0;
}

// The file a stand-in replaces: through a symbolic link, the file it points to, so
// that the link stays as it was.
std::string StandInTarget(const std::string& host) {
  HostEntry entry = LookUpEntry(host, false);
  if (!entry.exists || !S_ISLNK(entry.mode)) return host;
  char* resolved = realpath(host.c_str(), nullptr);
  if (resolved == nullptr) return host;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// What a create finds in the place of the file: nothing, a regular file that a stand-in
// replaces, or a special file (a device, a FIFO, a socket) that is written directly.
// An existing file that could not be created anew refuses its stand-in too: the
// permission it lacks, or a directory in its place.
enum class Place : uint8_t { FREE, REGULAR, SPECIAL, REFUSED };

Place PlaceOf(const std::string& target, struct stat& info) {
  // The run's look at the file, as its check against the source took it.
  HostEntry found = LookUpEntry(target, true);
  if (!found.exists) return Place::FREE;
  info = {};
  info.st_mode = found.mode;
  info.st_dev = found.device;
  info.st_ino = found.inode;
  info.st_uid = found.owner;
  info.st_gid = found.group;
  const char* refusal = nullptr;
  if (S_ISDIR(info.st_mode)) refusal = std::strerror(EISDIR);
  else if (access(target.c_str(), W_OK) != 0) refusal = std::strerror(errno);
  if (refusal != nullptr) {
    NoteIoCause("create", target.c_str(), 0, refusal);
    return Place::REFUSED;
  }
  return S_ISREG(info.st_mode) ? Place::REGULAR : Place::SPECIAL;
}

// Written directly, as the system's create writes it: a rename would replace the node
// itself. The open does not wait: a FIFO that nobody reads is refused.
int OpenSpecialOutput(const std::string& target, const struct stat& found) {
  int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    bool unread = errno == ENXIO && S_ISFIFO(found.st_mode);
    NoteIoCause("create", target.c_str(), unread ? 0 : errno, unread ? "nobody reads the FIFO" : nullptr);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_dev != found.st_dev || info.st_ino != found.st_ino) {
    NoteIoCause("create", target.c_str(), 0, "the file changed while it was opened");
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, O_WRONLY);  // from here on a write waits as it would on any pipe
  return fd;
}

// A new file under the path, whose last six characters are replaced by letters and
// digits until the name is one that no entry has; its permission bits are mode less the
// process's file mode mask, as for any new file. The descriptor, or -1 with errno set.
int CreateExclusively(std::string& path, mode_t mode) {
  static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t drawn = 0;  // what earlier names took, so that no two runs' names follow
  constexpr int ATTEMPTS = 100;
  const size_t start = path.size() - 6;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t bits = drawn ^ (static_cast<uint64_t>(now.tv_nsec) << 16) ^
                    static_cast<uint64_t>(now.tv_sec) ^ reinterpret_cast<uintptr_t>(&now);
    bits *= 0x9E3779B97F4A7C15u;  // spreads the bits over the six places
    drawn = bits;
    for (size_t i = start; i < path.size(); ++i, bits >>= 6) path[i] = LETTERS[bits % 62];
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A stand-in takes the permission bits of the file it replaces, but never the
// set-user-ID, set-group-ID and sticky bits (a file compiled over by another user must
// not become that user's program), and its owner and group where the process may give
// them.
// What the new file already has (made) is not given again.
void TakeOverAttributes(int fd, const struct stat& made, const struct stat* replaced) {
  if (replaced == nullptr) return;  // it has the bits of a new file
  bool owned = made.st_uid == replaced->st_uid && made.st_gid == replaced->st_gid;
  if (!owned && fchown(fd, replaced->st_uid, replaced->st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), replaced->st_gid) != 0) {
    // the process may not give them: the stand-in stays the process's own
  }
  if ((made.st_mode & 07777) != (replaced->st_mode & 0777)) fchmod(fd, replaced->st_mode & 0777);
}

// A new temporary file beside the target, held in the role, that takes its place at
// the end; foundFile tells whether a file stands in that place (true when not known).
int CreateStandInBeside(HeldRole role, const std::string& target, const struct stat* replaced,
                        bool foundFile, struct stat& info) {
  std::string path = target + ".XXXXXX";
  sigset_t mask = BlockStopSignals();
  int fd = CreateExclusively(path, replaced != nullptr ? replaced->st_mode & 0777 : 0666);
  if (fd < 0 || fstat(fd, &info) != 0) {
    NoteIoCause("create", path.c_str(), errno);
    if (fd >= 0) close(fd);
    fd = -1;
  } else {
    NoteEntryMade(path);
    TakeOverAttributes(fd, info, replaced);
    if (role == HELD_OUTPUT) ReleaseTemporaryFile();
    HoldHostFile(role, path, info);
    std::snprintf(Held[role].standInFor, sizeof Held[role].standInFor, "%s", target.c_str());
    Held[role].foundFile = foundFile;
  }
  RestoreSignalMask(mask);
  return fd;
}

// The held stand-in replaces its file and is released; false (with the cause noted)
// when that fails. With no stand-in held in the role there is nothing to do.
bool PutStandInPlace(HeldRole role) {
  HeldFile& held = Held[role];
  if (held.path[0] == '\0' || held.standInFor[0] == '\0') return true;
  if (!PlaceStandIn(held.path, held.standInFor, held.foundFile)) {
    NoteIoCause("rename", held.path, errno);
    return false;
  }
  NoteEntryRemoved(held.path);
  NoteEntryMade(held.standInFor);
  if (role == HELD_OUTPUT) ReleaseTemporaryFile();
  else ReleaseHeldFile(role);
  return true;
}

// The file is made under a draft name of its own and locked before it takes its name,
// so that the name never designates a file that its run does not hold yet. Where the
// host cannot link, it is created exclusively under its name and locked at once.
int CreateLocked(const std::string& path) {
  std::string draft = path + ".XXXXXX";
  int fd = CreateExclusively(draft, 0666);
  if (fd < 0) return -1;
  flock(fd, LOCK_EX);
  int linked = link(draft.c_str(), path.c_str());
  int err = errno;
  unlink(draft.c_str());
  if (linked == 0) return fd;
  close(fd);
  errno = err;
  // A host without hard links (the browser's in-memory files answer EMLINK) takes the
  // exclusive create.
  if (err != EPERM && err != ENOTSUP && err != ENOSYS && err != EMLINK) return -1;
  fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) flock(fd, LOCK_EX);
  return fd;
}

bool UnlinkLeftover(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    NoteIoCause("delete", path.c_str(), errno);
    return false;
  }
  NoteEntryRemoved(path);
  return true;
}

// What stands under the temporary name before the run creates it. A symbolic link is
// removed, never followed; a regular file that no run holds locked is a leftover of a
// run that was killed, and goes too; one that a run holds is in use. Anything else is
// refused. True when the name may be tried again.
bool ClearTemporaryName(const std::string& path) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) return errno == ENOENT;
  if (S_ISLNK(named.st_mode)) return UnlinkLeftover(path);
  const char* refusal = S_ISDIR(named.st_mode)    ? std::strerror(EISDIR)
                        : !S_ISREG(named.st_mode) ? "not a regular file"
                                                  : nullptr;
  int fd = refusal == nullptr ? open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
  if (refusal == nullptr && fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return true;  // it changed meanwhile: look again
    refusal = std::strerror(errno);
  }
  if (refusal != nullptr) {
    NoteIoCause("create", path.c_str(), 0, refusal);
    return false;
  }
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  struct stat opened;
  bool same = fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
              opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  bool cleared = held || !same || UnlinkLeftover(path);
  close(fd);
  if (held) NoteIoCause("create", path.c_str(), 0, "in use");
  return cleared && !held;
}

int CreateOwnTemporary(const std::string& path) {
  constexpr int ATTEMPTS = 8;  // other runs may clear and take the name meanwhile
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    int fd = CreateLocked(path);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      NoteIoCause("create", path.c_str(), errno);
      return -1;
    }
    if (!ClearTemporaryName(path)) return -1;
  }
  NoteIoCause("create", path.c_str(), 0, "in use");
  return -1;
}

int16_t CreateFailed() {
  RuntimeError(RTE_IO_ERROR);
  return NO_HANDLE;
}

}  // namespace

int16_t FileCreateStandIn(const char* name) {
  std::string formed = FormName(name);
  std::string target = StandInTarget(MapToHost(formed));
  int16_t slot = FreeSlot();
  struct stat info;
  int fd = -1;
  if (formed.empty()) {
    NoteIoCause("create", nullptr, 0, "no file name given");
  } else if (slot == NO_HANDLE) {
    NoteIoCause("create", target.c_str(), EMFILE);
  } else {
    Place place = PlaceOf(target, info);
    struct stat replaced = info;
    if (place == Place::SPECIAL) fd = OpenSpecialOutput(target, info);
    else if (place != Place::REFUSED)
      fd = CreateStandInBeside(HELD_OUTPUT, target, place == Place::REGULAR ? &replaced : nullptr,
                               place == Place::REGULAR, info);
  }
  if (fd < 0) return CreateFailed();
  return TakeSlot(slot, fd, target, info);
}

int16_t FileCreateTemporary(const char* name) {
  std::string formed = FormName(name);
  std::string path = MapToHost(formed);
  int16_t slot = FreeSlot();
  if (formed.empty()) {
    NoteIoCause("create", nullptr, 0, "no file name given");
    return CreateFailed();
  }
  if (slot == NO_HANDLE) {
    NoteIoCause("create", path.c_str(), EMFILE);
    return CreateFailed();
  }
  sigset_t mask = BlockStopSignals();
  int fd = CreateOwnTemporary(path);
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) != 0) {
    NoteIoCause("create", path.c_str(), errno);
    close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    NoteEntryMade(path);
    ReleaseTemporaryFile();
    HoldHostFile(HELD_OUTPUT, path, info);
    HeldLock = fcntl(fd, F_DUPFD_CLOEXEC, 0);  // the lock lasts until the file is released
  }
  RestoreSignalMask(mask);
  if (fd < 0) return CreateFailed();
  return TakeSlot(slot, fd, path, info);
}

bool FilePutStandInPlace() { return PutStandInPlace(HELD_OUTPUT); }

void ReleaseTemporaryFile() {
  ReleaseHeldFile(HELD_OUTPUT);
  if (HeldLock >= 0) close(HeldLock);
  HeldLock = -1;
}

void DropTemporaryFile() {
  DropHeldFile(HELD_SIDE);
  DropHeldFile(HELD_OUTPUT);
  ReleaseTemporaryFile();
}

int FileCreateSideStandIn(const std::string& hostPath) {
  struct stat info;
  return CreateStandInBeside(HELD_SIDE, hostPath, nullptr, true, info);
}

bool FilePutSideStandInPlace() { return PutStandInPlace(HELD_SIDE); }

void FileDropSideStandIn() { DropHeldFile(HELD_SIDE); }

int OpenRegularFile(const char* hostPath, int& error) {
  struct stat info;
  return OpenRegularFileSeen(hostPath, error, info);
}

const char* OpenFailureText(int error) {
  return error == NOT_A_REGULAR_FILE ? "not a regular file" : std::strerror(error);
}

bool ReadRegularFile(const char* hostPath, size_t limit, std::string& text, std::string& cause) {
  text.clear();
  int error = 0;
  int fd = OpenRegularFile(hostPath, error);
  if (fd < 0) {
    cause = OpenFailureText(error);
    return false;
  }
  char block[BLOCK_SIZE];
  ssize_t got = 0;
  // One byte past the limit tells a file that is too large, even one that grows.
  while (text.size() <= limit) {
    do got = read(fd, block, sizeof block);
    while (got < 0 && errno == EINTR);
    if (got <= 0) break;
    text.append(block, static_cast<size_t>(got));
  }
  int readError = got < 0 ? errno : 0;
  close(fd);
  if (readError != 0) cause = std::strerror(readError);
  else if (text.size() > limit) cause = "larger than " + std::to_string(limit) + " bytes";
  else return true;
  text.clear();
  return false;
}

bool FileLineText(const char* name, uint64_t lineStart, std::string& text) {
  text.clear();
  std::string formed = FormName(name);
  if (formed.empty()) return false;
  int error = 0;
  int fd = OpenRegularFile(MapToHost(formed).c_str(), error);
  if (fd < 0) return false;
  char bytes[LINE_TEXT_LIMIT + 1];  // one more, to see whether the line ends in time
  ssize_t got = -1;
  do got = pread(fd, bytes, sizeof bytes, static_cast<off_t>(lineStart));
  while (got < 0 && errno == EINTR);
  close(fd);
  if (got <= 0) return false;
  size_t length = 0;
  while (length < static_cast<size_t>(got) && bytes[length] != CH_CR && bytes[length] != CH_LF)
    ++length;
  if (length > LINE_TEXT_LIMIT) return false;
  text.assign(bytes, length);
  return true;
}

size_t FileReadBlock(int16_t handle, uint8_t* dst, size_t max) {
  if (MemorySlot* memory = MemoryOf(handle)) {
    size_t count = std::min(max, memory->file.text.size() - memory->position);
    std::memcpy(dst, memory->file.text.data() + memory->position, count);
    memory->position += count;
    return count;
  }
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) {
    NoteIoCause("read", "(no file)", EBADF);
    RuntimeError(RTE_IO_ERROR);
    return 0;
  }
  // What the handle read ahead comes first; the rest straight from the file.
  size_t count = std::min<size_t>(max, static_cast<size_t>(slot->aheadCount - slot->aheadIndex));
  std::memcpy(dst, slot->ahead + slot->aheadIndex, count);
  slot->aheadIndex = static_cast<uint16_t>(slot->aheadIndex + count);
  if (count > 0) return count;
  ssize_t got;
  do got = read(slot->fd, dst, max);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    NoteIoCause("read", slot->path.c_str(), errno);
    RuntimeError(RTE_IO_ERROR);
    return 0;
  }
  return static_cast<size_t>(got);
}

bool FileHeldText(int16_t handle, std::string_view& text) {
  MemorySlot* memory = MemoryOf(handle);
  if (memory == nullptr) return false;
  text = memory->file.text.substr(memory->position);
  memory->position = memory->file.text.size();
  return true;
}

void FileReadPastEnd(int16_t handle) {
  NoteIoCause("read", PathOf(handle), 0, "read past the end of the file");
  RuntimeError(RTE_IO_ERROR);
}

std::string HostFileName(const char* name) { return MapToHost(FormName(name)); }

std::string ShownFileName(const char* name) { return HostPathOf(FormName(name)); }

std::string WorkingDirectory() {
  char path[PATH_SIZE];
  return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

std::string OpenedFileName(int16_t handle, const char* name) {
  HandleSlot* slot = SlotOf(handle);
  return slot != nullptr ? slot->path : ShownFileName(name);
}

void ResetFiles() {
  CloseWindows();
  StartNameMatching();
  ReleaseTemporaryFile();
  ReleaseHeldFile(HELD_SIDE);
  Memory = MemoryFileState{};
  for (HandleSlot& slot : Slots) {
    if (slot.fd >= 0) close(slot.fd);
    slot.fd = -1;
    slot.aheadCount = slot.aheadIndex = 0;
  }
  ResetFileDevice();
}

// After the character, the rest of the block it came from is the read window.
uint8_t FileDeviceRead() {
  CloseReadWindow();
  if (FileDev.inMode == 'I') {
    uint8_t c = BufferedRead();
    OpenReadWindow(FileDev.inBuf, FileDev.inIndex, FileDev.inCount);
    return c;
  }
  uint8_t c = UnbufferedRead();
  if (HandleSlot* slot = SlotOf(FileDev.inHandle))
    OpenReadWindow(slot->ahead, slot->aheadIndex, slot->aheadCount);
  return c;
}

void FileDeviceWrite(uint8_t ch) {
  CloseWriteWindow();
  if (FileDev.outMode != 'O') {
    if (!HandleWrite(FileDev.outHandle, &ch, 1)) RuntimeError(RTE_IO_ERROR);
    return;
  }
  FileDev.outBuf[FileDev.outCount++] = ch;
  if (FileDev.outCount == BLOCK_SIZE) WriteOutBuffer();
  OpenWriteWindow();
}

// A run of characters in buffered mode fills the buffer; the full buffer and the whole
// blocks that follow it in the run go out in one write, and the rest waits in the buffer:
// the file holds what it would had the characters been written one by one.
void FileDeviceWriteBlock(const uint8_t* bytes, size_t count) {
  if (FileDev.outMode != 'O') {
    for (size_t i = 0; i < count; ++i) FileDeviceWrite(bytes[i]);
    return;
  }
  CloseWriteWindow();
  size_t room = BLOCK_SIZE - FileDev.outCount;
  if (count < room) {
    std::memcpy(FileDev.outBuf + FileDev.outCount, bytes, count);
    FileDev.outCount = static_cast<uint16_t>(FileDev.outCount + count);
    OpenWriteWindow();
    return;
  }
  size_t through = room + (count - room) / BLOCK_SIZE * BLOCK_SIZE;
  iovec pieces[2] = {{FileDev.outBuf, FileDev.outCount}, {const_cast<uint8_t*>(bytes), through}};
  FileDev.outCount = 0;
  if (!HandleWritePieces(FileDev.outHandle, pieces, 2)) RuntimeError(RTE_IO_ERROR);
  FileDev.outCount = static_cast<uint16_t>(count - through);
  std::memcpy(FileDev.outBuf, bytes + through, FileDev.outCount);
  OpenWriteWindow();
}

void FileDeviceOpenInput() {
  CloseWindows();
  if (FileDev.inMode == 'I') FileDev.inCount = FileDev.inIndex = 0;
  Rewind(FileDev.inHandle);
  FileDev.unbufferedEnd = false;
}

void FileDeviceOpenOutput() {
  CloseWindows();
  Rewind(FileDev.outHandle);
  if (FileDev.outMode == 'O') FileDev.outCount = 0;
}

void FileDeviceClose() {
  CloseWriteWindow();
  if (FileDev.outMode == 'O' && FileDev.outCount > 0) WriteOutBuffer();
}

void ResetFileDevice() {
  CloseWindows();
  FileDev.inHandle = FileDev.outHandle = NO_HANDLE;
  FileDev.inMode = 'i';
  FileDev.outMode = 'o';
  FileDev.bufferedEnd = FileDev.unbufferedEnd = false;
  FileDev.inCount = FileDev.inIndex = FileDev.outCount = 0;
}
