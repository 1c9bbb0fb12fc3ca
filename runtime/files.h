// File access on the host: opening by the system's name rules, the binding of handles
// to the disk-file device, closing, and the delete and rename that the loader needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/file_names.h"

constexpr int16_t NO_HANDLE = -1;

// Names are read by the rule of FormedFileName (file_names.h).
// Mode 0 opens an existing file for reading, mode 1 creates (or empties) one.
// A host failure is runtime error 3; when that error is not trapped the result is -1.
int16_t FileOpen(const char* name, uint16_t mode);

// 'I'/'i': the handle becomes DEV_FILE's input, buffered or unbuffered; 'O'/'o': its
// output. Any other letter does nothing. 'i' clears the unbuffered end-of-file marker.
void FileSelect(int16_t handle, char letter);
void FileClose(int16_t handle);

// Delete and rename by the same name rules; a rename never replaces an existing file.
// Both return false on failure, with errno telling why (ENOENT: the file to delete or
// rename does not exist; EEXIST: the new name is taken), and raise no runtime error.
bool FileDelete(const char* name);
bool FileRename(const char* oldName, const char* newName);

// True when the name, as the name rules read it, designates the host file that is open
// under the handle (the same name, or another name of the same file).
bool FileDesignates(const char* name, int16_t handle);

// True when all of the first length characters of the name reach the host: the name
// rules cut nothing off them (a comma, a byte with bit 7 set or the 78-character limit
// would end the name early, so that it lost its extension on the way and meant some
// other file).
bool FileNameIsWhole(const char* name, size_t length);

// True when the two names designate the same host file: the same existing file under
// either name, or, where it does not exist yet, the same name ignoring case.
bool FileNamesCoincide(const char* a, const char* b);

// The temporary output of a run (a stand-in, or the loader's temporary file, below).
// While one is held, it is deleted when the run ends (a runtime error, a refused input)
// and when a signal whose default action ends the process stops it (the process then
// ends by that signal; a signal that is ignored, or that the process handles itself, is
// left as it is), so that no half-written output is left behind. Releasing it keeps it:
// it has been put in place, or it holds output that must stay.
void ReleaseTemporaryFile();
// Creates a stand-in for the file the name designates (mode 1 of FileOpen): a new
// temporary file beside it, held as above, that takes the file's place only when
// FilePutStandInPlace is called, so that a run that fails or is stopped leaves the
// previous file as it was. The stand-in takes the file's permission bits (without the
// set-user-ID, set-group-ID and sticky bits) and, where the process may give them, its
// owner and group. An existing file that could not be created anew (read-only, a
// directory) is refused as FileOpen refuses it: runtime error 3. A file that is not a
// regular file (a device, a FIFO, a socket, or what a link names) gets no stand-in: it
// is opened for writing as it is, without waiting (a FIFO that nobody reads is error 3).
int16_t FileCreateStandIn(const char* name);
// Renames the held stand-in over its file and releases it; false (with the cause
// noted) when that fails. With no stand-in held there is nothing to do.
bool FilePutStandInPlace();
// Creates the run's own temporary file under the name (mode 1 of FileOpen), held as
// above and locked until it is released. It is never opened through a symbolic link
// nor over a file that another run holds: a link or a leftover that no run holds is
// removed and the file created exclusively; one that another run holds is "in use",
// runtime error 3, and nothing is changed.
int16_t FileCreateTemporary(const char* name);

// Deletes the held temporary file and the held side stand-in, if any (the end of every
// run).
void DropTemporaryFile();

// A stand-in for a file that the run writes beside its output under a host path of its
// own (the compiler's debug information), held beside the output's: a signal while both
// are held deletes both, and the end of a run that did not place it deletes it. It is
// created with the permission bits that a new file gets. The descriptor, or -1 with the
// cause noted.
int FileCreateSideStandIn(const std::string& hostPath);
// Renames the side stand-in over its file and releases it; false (with the cause noted)
// when that fails. With none held there is nothing to do.
bool FilePutSideStandInPlace();
// Deletes the side stand-in, if one is held.
void FileDropSideStandIn();

// The host path a name maps to: the formed name in the host's terms (HostPathOf), its
// last part matched to an existing entry without regard to ASCII case.
std::string HostFileName(const char* name);
// The name as formed, in the host's terms but as the user wrote it: "\" as "/", the
// blanks dropped that a disk name cannot hold, the case kept. For messages that an
// editor reads to find the file.
std::string ShownFileName(const char* name);
// The name a file was opened by, for the messages that point into it: the host path of
// the disk file open under the handle, as the user gave it with its last part spelt as
// on disk (bad.mrv for "compiler bad"); for a memory file, ShownFileName(name).
std::string OpenedFileName(int16_t handle, const char* name);

// The working directory, from which relative names are looked for ("" if unknown).
std::string WorkingDirectory();

// Opens the host file for reading only when it is a regular file: a directory, device,
// FIFO or socket could block or never end. The open itself never waits. The descriptor,
// or -1 with error set: the system's error number, or NOT_A_REGULAR_FILE. Every file a
// tool reads by name is opened so.
constexpr int NOT_A_REGULAR_FILE = -1;
int OpenRegularFile(const char* hostPath, int& error);
// The cause of a refused open as a message says it ("not a regular file", or the
// system's text for the error number).
const char* OpenFailureText(int error);
// The whole of a regular file of at most limit bytes; false with the cause in cause
// ("not a regular file", "larger than N bytes", the system's text) otherwise.
bool ReadRegularFile(const char* hostPath, size_t limit, std::string& text, std::string& cause);

// The longest line FileLineText gives.
constexpr size_t LINE_TEXT_LIMIT = 4096;

// The text of the line that starts at the byte offset lineStart of the file the name
// designates, without its line end (a carriage return or a line feed). False, with text
// empty, when the file cannot be read there, holds nothing from there on, or the line is
// longer than LINE_TEXT_LIMIT. For showing where an error is: it reads the file afresh,
// raises no runtime error and leaves the handles as they are.
bool FileLineText(const char* name, uint64_t lineStart, std::string& text);

// Reading a source a block at a time, past the disk-file device: up to max bytes from
// the handle's position into dst, in as few system calls as the host allows. The count
// read; 0 at the end of the file; on a failure the I/O error (runtime error 3), and 0
// should its trap be off. A memory file's text needs no copy: FileHeldText gives it
// whole (and true) for a memory file's handle, and leaves that handle at its end.
size_t FileReadBlock(int16_t handle, uint8_t* dst, size_t max);
bool FileHeldText(int16_t handle, std::string_view& text);
// A read once the file's end has been delivered: the I/O error, as the disk-file device
// gives it for a second read at the end.
void FileReadPastEnd(int16_t handle);

// Files held in memory, for an embedding that compiles texts it holds (the language
// server). A memory file is read like a disk file, through the same handles and the
// disk-file device; it cannot be written. Its identity tells two texts apart: two
// names designate the same file when they give texts of the same identity.
struct MemoryFile {
  std::string_view text;      // stays valid until the run is over
  std::string_view identity;  // the same
};
// Opens the text for reading, as FileOpen opens a file (no handle free: error 3).
int16_t FileOpenMemory(MemoryFile file);
// While a lookup is set, every name opened for reading is asked of it, by the name as
// formed, in place of the disk: a name it gives no text for cannot be opened (runtime
// error 3), and FileDesignates compares identities. Nothing else changes: creating,
// deleting and renaming still go to the disk. ResetFiles takes the lookup away.
using MemoryFileLookup = bool (*)(const std::string& formedName, MemoryFile& file);
void SetMemoryFileLookup(MemoryFileLookup lookup);

// Closes every open handle and forgets the bindings (start of each run).
void ResetFiles();

// The disk-file device, reached through the device routines: reading the selected input
// file, writing the selected output file (one 1024-byte buffer), rewinding either, and
// writing out the output buffer on close.
uint8_t FileDeviceRead();
void FileDeviceWrite(uint8_t ch);
void FileDeviceWriteBlock(const uint8_t* bytes, size_t count);
void FileDeviceOpenInput();
void FileDeviceOpenOutput();
void FileDeviceClose();
// Both files unselected and unbuffered, both buffers empty (start of each run).
void ResetFileDevice();

// The device's buffers as the fast cases of DevReadChar and DevWriteChar see them: the
// characters of the selected input that are held and not yet read, and the free room of
// the output buffer short of its last place (whose character writes the block). Empty
// when there is nothing to take or no room; the file routines keep them in step.
struct FileWindow {
  uint8_t* next = nullptr;
  uint8_t* end = nullptr;
};
extern FileWindow FileReadWindow;
extern FileWindow FileWriteWindow;
