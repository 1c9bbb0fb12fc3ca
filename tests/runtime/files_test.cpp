// The disk-file device on real files: reading to the end in both modes, the end-of-file
// markers, the 1024-byte output buffer, and write failures.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/transcripts.h"

namespace {

// Drives DEV_FILE against real files and checks the bytes delivered, the bytes left on disk and
// the I/O errors. FileOpen gives a handle, FileSelect makes it the device's current file with a
// mode letter, and the Dev calls then act on that selection. Capital 'I' and 'O' go through a
// buffer, small 'i' and 'o' do not. DevOpenInput and DevOpenOutput go back to the start of the
// file, so they must not be used to resume one.
const std::string IO_ERROR = RuntimeErrorReport("3: I/O ERROR ");

// Varied bytes without 0x1A, so that the first 0x1A read is the end mark.
std::string Pattern(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) {
    // The bytes repeat every 251, which does not divide 1024: byte 0 is 0 but byte 1024 is 20 * 7
    // = 140. A block read twice or skipped therefore shows up in the comparison.
    char c = static_cast<char>(i * 7 % 251);
    // This happens first at i = 183, where 1281 % 251 is 26, or 0x1A.
    bytes += c == CH_EOF ? 'Z' : c;
  }
  return bytes;
}

void OpenForReading(const char* name, char mode) {
  // Selecting comes first because DevOpenInput is told only the device, not the file. The handle
  // is not returned, so callers cannot select this file again.
  FileSelect(FileOpen(name, 0), mode);
  DevOpenInput(DEV_FILE);
}

TEST(DiskFile, FileOfNBytesGivesNCharactersOneEndMarkThenAnIoError) {
  for (char mode : {'I', 'i'}) {
    // The lengths lie on both sides of the 1024-byte block, with 0 for a file that gives its end
    // mark at once and 3000 for two full blocks and a part.
    for (size_t length : {0, 1, 1023, 1024, 1025, 3000}) {
      SCOPED_TRACE(std::string(1, mode) + " " + std::to_string(length));
      ScratchDir dir;
      const std::string bytes = Pattern(length);
      dir.Write("IN.TXT", bytes);
      std::string read;
      ProgramRun run = RunPiece(dir, [&] {
        OpenForReading("IN.TXT", mode);
        ReadUntilEnd(DEV_FILE, read);
        // The end mark has already been delivered, so this read is the one that fails and ends the
        // piece.
        DevReadChar(DEV_FILE);
        DevWriteText(DEV_CONSOLE, "not reached");
      });
      EXPECT_EQ(read, bytes + "\x1A");
      EXPECT_EQ(Visible(run.console), Visible(IO_ERROR));
      EXPECT_EQ(run.status, 1);
    }
  }
}

TEST(DiskFile, EndMarkByteInsideAFileIsAnOrdinaryCharacter) {
  ScratchDir dir;
  // The literal is split because B is a hex digit and would otherwise become part of the escape.
  dir.Write("IN.TXT", std::string("A\x1A" "B"));
  std::string read;
  RunPiece(dir, [&] {
    OpenForReading("IN.TXT", 'I');
    // Counts the reads, since stopping at the first 0x1A would miss the B: three bytes from the
    // file, then the end mark.
    for (int i = 0; i < 4; ++i) read += static_cast<char>(DevReadChar(DEV_FILE));
  });
  EXPECT_EQ(read, std::string("A\x1A" "B\x1A"));
}

// An include file read unbuffered in the middle of a buffered main file: the main file
// resumes exactly where it stopped, and each newly selected unbuffered file delivers
// its own end once.
TEST(DiskFile, UnbufferedFilesInsideABufferedOneKeepEveryPosition) {
  ScratchDir dir;
  const std::string main = Pattern(3000);
  dir.Write("MAIN.MRV", main);
  dir.Write("A.MRV", "first");
  dir.Write("B.MRV", "second");
  std::string read;
  ProgramRun run = RunPiece(dir, [&] {
    int16_t mainHandle = FileOpen("MAIN.MRV", 0);
    FileSelect(mainHandle, 'I');
    DevOpenInput(DEV_FILE);
    // Stops 476 bytes into the second block, so the buffer is partly used when the other files are
    // read.
    for (int i = 0; i < 1500; ++i) read += static_cast<char>(DevReadChar(DEV_FILE));
    int16_t a = FileOpen("A.MRV", 0);
    FileSelect(a, 'i');
    for (int i = 0; i < 2; ++i) read += static_cast<char>(DevReadChar(DEV_FILE));
    FileSelect(FileOpen("B.MRV", 0), 'i');
    ReadUntilEnd(DEV_FILE, read);
    // Selected without DevOpenInput, which would start the file again; reading goes on with "rst".
    FileSelect(a, 'i');
    ReadUntilEnd(DEV_FILE, read);
    FileSelect(mainHandle, 'I');
    ReadUntilEnd(DEV_FILE, read);
    FileSelect(a, 'i');  // a fresh selection may deliver the end once more
    ReadUntilEnd(DEV_FILE, read);
    FileSelect(mainHandle, 'I');  // buffered reading keeps its marker
    DevReadChar(DEV_FILE);
  });
  EXPECT_EQ(read, main.substr(0, 1500) + "fi" + "second\x1A" + "rst\x1A" + main.substr(1500) +
                      "\x1A" + "\x1A");
  EXPECT_EQ(Visible(run.console), Visible(IO_ERROR));
}

TEST(DiskFile, OpenForInputStartsTheFileAgain) {
  for (char mode : {'I', 'i'}) {
    ScratchDir dir;
    dir.Write("IN.TXT", "XY");
    std::string read;
    ProgramRun run = RunPiece(dir, [&] {
      OpenForReading("IN.TXT", mode);
      ReadUntilEnd(DEV_FILE, read);
      // Goes back to the start even though the end mark has been given, and makes the file
      // readable again.
      DevOpenInput(DEV_FILE);
      read += static_cast<char>(DevReadChar(DEV_FILE));
    });
    EXPECT_EQ(read, "XY\x1AX");
    EXPECT_EQ(run.status, 0);
  }
}

struct OutputCase {
  const char* what;
  char mode;
  size_t count;
  bool close;
  size_t kept;  // bytes the file holds after the run
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.what; }


class BufferedOutputIsWrittenInWholeBlocksOrOnClose : public testing::TestWithParam<OutputCase> {};
TEST_P(BufferedOutputIsWrittenInWholeBlocksOrOnClose, Holds) {
  const OutputCase& c = GetParam();
  ScratchDir dir;
  const std::string bytes = Pattern(c.count);
  ProgramRun run = RunPiece(dir, [&] {
    FileSelect(FileOpen("OUT.ZRC", 1), c.mode);
    DevOpenOutput(DEV_FILE);
    for (char b : bytes) DevWriteChar(DEV_FILE, static_cast<uint8_t>(b));
    if (c.close) DevClose(DEV_FILE);
    // Ends the run with the file possibly still open, so whatever the buffer holds at this point
    // never reaches the disk.
    EndRun();
  });
  EXPECT_EQ(run.files["OUT.ZRC"], bytes.substr(0, c.kept));
  EXPECT_EQ(run.status, 0);
}
// 2500 bytes are two blocks of 1024 and 452 more: without a close 2048 are kept, with one all
// 2500. At 1024 the block has already gone out, so the close must not write it again.
const OutputCase kBufferedOutputIsWrittenInWholeBlocksOrOnCloseRows[] = {
    {"an abnormal end keeps only whole blocks", 'O', 2500, false, 2048},
    {"less than a block is lost without a close", 'O', 1023, false, 0},
    {"exactly one block is written at once", 'O', 1024, false, 1024},
    {"a close after exactly one block adds nothing", 'O', 1024, true, 1024},
    {"a close writes the rest", 'O', 2500, true, 2500},
    {"unbuffered output is written at once", 'o', 3, false, 3},
};
INSTANTIATE_TEST_SUITE_P(DiskFile, BufferedOutputIsWrittenInWholeBlocksOrOnClose,
                         testing::ValuesIn(kBufferedOutputIsWrittenInWholeBlocksOrOnCloseRows));

// Runs of characters handed over in one piece, after some written one by one: the file
// holds at every moment what it would had every character been written by itself.
struct RunsCase {
  const char* what;
  char mode;
  size_t single;               // characters written one by one first
  std::vector<size_t> runs;    // then these runs, each in one piece
  bool close;
  size_t kept;
};
void PrintTo(const RunsCase& c, std::ostream* os) { *os << c.what; }

class RunsOfCharacters : public testing::TestWithParam<RunsCase> {};
TEST_P(RunsOfCharacters, LeaveTheFileAsSingleCharactersWould) {
  const RunsCase& c = GetParam();
  size_t total = c.single;
  for (size_t n : c.runs) total += n;
  ScratchDir dir;
  const std::string bytes = Pattern(total);
  ProgramRun run = RunPiece(dir, [&] {
    FileSelect(FileOpen("OUT.ZRC", 1), c.mode);
    DevOpenOutput(DEV_FILE);
    size_t at = 0;
    for (; at < c.single; ++at) DevWriteChar(DEV_FILE, static_cast<uint8_t>(bytes[at]));
    for (size_t n : c.runs) {
      DevWriteBlock(DEV_FILE, reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
      at += n;
    }
    if (c.close) DevClose(DEV_FILE);
    EndRun();
  });
  EXPECT_EQ(run.files["OUT.ZRC"], bytes.substr(0, c.kept));
  EXPECT_EQ(run.status, 0);
}
const RunsCase kRunsOfCharactersRows[] = {
    {"a run of four blocks is written whole", 'O', 0, {4096}, false, 4096},
    {"a run that fills the buffer writes it", 'O', 1, {1023}, false, 1024},
    {"a run one short of the buffer waits", 'O', 1, {1022}, false, 0},
    {"whole blocks go, the rest waits", 'O', 1000, {3000, 5}, false, 3072},
    {"an empty run writes nothing", 'O', 0, {0}, false, 0},
    {"a close writes what waits", 'O', 10, {5000}, true, 5010},
    {"unbuffered runs are written at once", 'o', 2, {3}, false, 5},
};
INSTANTIATE_TEST_SUITE_P(DiskFile, RunsOfCharacters, testing::ValuesIn(kRunsOfCharactersRows));

TEST(DiskFile, OpenForOutputGoesBackToTheStartWithoutEmptying) {
  ScratchDir dir;
  ProgramRun run = RunPiece(dir, [] {
    FileSelect(FileOpen("OUT.TXT", 1), 'o');
    DevWriteText(DEV_FILE, "HELLO");
    // Moves to the first byte but keeps the contents, so 'J' replaces only the 'H'.
    DevOpenOutput(DEV_FILE);
    DevWriteChar(DEV_FILE, 'J');
  });
  EXPECT_EQ(run.files["OUT.TXT"], "JELLO");
}

TEST(DiskFile, FailedWritesAreIoErrors) {
  const std::function<void()> pieces[] = {
      [] { DevWriteChar(DEV_FILE, 'X'); },  // no output file selected
      [] {
        FileSelect(FileOpen("IN.TXT", 0), 'o');
        DevWriteChar(DEV_FILE, 'X');
      },
      [] {
        FileSelect(FileOpen("IN.TXT", 0), 'O');
        DevWriteChar(DEV_FILE, 'X');
        DevClose(DEV_FILE);
      },
      [] {
        FileSelect(FileOpen("IN.TXT", 0), 'O');
        const uint8_t run[2000] = {};
        DevWriteBlock(DEV_FILE, run, sizeof run);
      },
      [] { DevReadChar(DEV_FILE); },  // no input file selected
  };
  for (const auto& piece : pieces) {
    ScratchDir dir;
    dir.Write("IN.TXT", "data");
    ProgramRun run = RunPiece(dir, piece);
    EXPECT_EQ(Visible(run.console), Visible(IO_ERROR));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files["IN.TXT"], "data");
  }
}

TEST(DiskFile, ReadPastTheEndThatIsNotTrappedYieldsTheEndMark) {
  ScratchDir dir;
  dir.Write("IN.TXT", "");
  std::string read;
  uint16_t error = 0;
  ProgramRun run = RunPiece(dir, [&] {
    OpenForReading("IN.TXT", 'I');
    // Set after the opening, so that a failed open would still end the run. The first read gives
    // the end mark of the empty file; the second is past the end and gives the mark again, with
    // the error recorded.
    SetErrorTraps(static_cast<uint16_t>(~(1u << (RTE_IO_ERROR - 1))));
    read += static_cast<char>(DevReadChar(DEV_FILE));
    read += static_cast<char>(DevReadChar(DEV_FILE));
    error = TakeError();
  });
  EXPECT_EQ(read, "\x1A\x1A");
  EXPECT_EQ(error, RTE_IO_ERROR);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.status, 0);
}

// Whole files read by the tools (a bindings file, a document): only a regular file, and
// only up to its limit; the cause says why not.
TEST(RegularFiles, AreReadWholeUpToTheirLimit) {
  ScratchDir dir;
  dir.WriteAll({{"TEN", "0123456789"}, {"DIR/x", ""}});
  ASSERT_EQ(mkfifo((dir.Path() + "/FIFO").c_str(), 0644), 0);
  struct Row {
    std::string file;
    size_t limit;
    bool read;
    std::string cause;
  };
  const Row rows[] = {
      {"TEN", 10, true, ""},
      {"TEN", 9, false, "larger than 9 bytes"},
      {"DIR", 10, false, "Is a directory"},
      {"FIFO", 10, false, "not a regular file"},
      {"NONE", 10, false, "No such file or directory"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file + " " + std::to_string(r.limit));
    std::string text, cause;
    EXPECT_EQ(ReadRegularFile((dir.Path() + "/" + r.file).c_str(), r.limit, text, cause), r.read);
    EXPECT_EQ(text, r.read ? "0123456789" : "");
    EXPECT_EQ(cause, r.cause);
  }
}

// The status of a child process that runs the piece in a run of its own and then raises
// the signal: 128 + the signal that ended it, or its exit status.
int StatusOfPieceStoppedBy(const ScratchDir& dir, int sig, const std::function<void()>& piece) {
  pid_t pid = fork();
  if (pid == 0) {
    RunPiece(dir, [&] {
      piece();
      raise(sig);
    });
    _exit(99);  // the signal did not end the run
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The ZRC file's stand-in and the side file's (the debug information) are held
// together: a signal while both are held deletes both and leaves the previous files.
TEST(HeldFiles, ASignalWhileTheOutputAndTheSideFileAreHeldLeavesNeither) {
  for (int sig : {SIGTERM, SIGINT, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    const FileSet previous = {{"OUT.ZRC", "old"}, {"OUT.DBG", "older"}};
    dir.WriteAll(previous);
    int status = StatusOfPieceStoppedBy(dir, sig, [&] {
      FileCreateStandIn("OUT.ZRC");
      FileCreateSideStandIn(dir.Path() + "/OUT.DBG");
    });
    EXPECT_EQ(status, 128 + sig);
    EXPECT_EQ(dir.ReadAll(), previous);
  }
}

// Placed, the side file replaces its file; a run that ends without placing it deletes
// it, the old file staying as it was.
TEST(HeldFiles, TheSideFileIsPlacedOrDeletedAtTheEnd) {
  for (bool placed : {true, false}) {
    SCOPED_TRACE(placed ? "placed" : "not placed");
    ScratchDir dir;
    dir.Write("OUT.DBG", "old");
    RunPiece(dir, [&] {
      int fd = FileCreateSideStandIn(dir.Path() + "/OUT.DBG");
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, "new", 3), 3);
      close(fd);
      if (placed) {
        EXPECT_TRUE(FilePutSideStandInPlace());
      }
    });
    EXPECT_EQ(dir.ReadAll(), (FileSet{{"OUT.DBG", placed ? "new" : "old"}}));
  }
}

// A stand-in takes an existing file's place whole: another name of the old file keeps
// the old text. A directory put in the file's place meanwhile is refused and stays as it
// was, and the end of the run deletes the stand-in.
TEST(HeldFiles, AStandInReplacesOnlyTheNameItStandsFor) {
  ScratchDir dir;
  dir.Write("OUT.ZRC", "old");
  ASSERT_EQ(link((dir.Path() + "/OUT.ZRC").c_str(), (dir.Path() + "/OTHER").c_str()), 0);
  RunPiece(dir, [&] {
    int16_t handle = FileCreateStandIn("OUT.ZRC");
    FileSelect(handle, 'O');
    DevOpenOutput(DEV_FILE);
    DevWriteText(DEV_FILE, "new");
    DevClose(DEV_FILE);
    FileClose(handle);
    EXPECT_TRUE(FilePutStandInPlace());
  });
  EXPECT_EQ(dir.ReadAll(), (FileSet{{"OUT.ZRC", "new"}, {"OTHER", "old"}}));

  ScratchDir other;
  other.Write("OUT.ZRC", "old");
  bool placed = true;
  RunPiece(other, [&] {
    FileClose(FileCreateStandIn("OUT.ZRC"));
    unlink((other.Path() + "/OUT.ZRC").c_str());
    mkdir((other.Path() + "/OUT.ZRC").c_str(), 0755);
    other.Write("OUT.ZRC/INSIDE", "kept");
    placed = FilePutStandInPlace();
  });
  EXPECT_FALSE(placed);
  EXPECT_EQ(other.ReadAll(), (FileSet{{"OUT.ZRC/INSIDE", "kept"}}));
}

// The permission bits a stand-in ends with: those of the file it replaces without the
// set-user-ID, set-group-ID and sticky bits, whatever the file mode mask; those of any
// new file where it replaces none. The loader's temporary file is a new file too.
TEST(HeldFiles, PermissionBitsOfWhatARunCreates) {
  struct Case {
    const char* label;
    mode_t mask;
    int replacedMode;  // -1: no file in its place
    bool temporary;    // the loader's temporary file instead of a stand-in
    mode_t expected;
  };
  const Case cases[] = {
      {"new, mask 022", 022, -1, false, 0644},
      {"new, mask 077", 077, -1, false, 0600},
      {"replacing 0640, mask 022", 022, 0640, false, 0640},
      {"replacing 0644, mask 077", 077, 0644, false, 0644},
      {"replacing 0755, mask 027", 027, 0755, false, 0755},
      {"replacing 06755, mask 022", 022, 06755, false, 0755},
      {"replacing 0600, mask 0", 0, 0600, false, 0600},
      {"temporary, mask 027", 027, -1, true, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir.Path() + "/OUT.ZRC";
    if (c.replacedMode >= 0) {
      dir.Write("OUT.ZRC", "old");
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.replacedMode)), 0);
    }
    mode_t before = umask(c.mask);
    RunPiece(dir, [&] {
      if (c.temporary) {
        FileClose(FileCreateTemporary("OUT.ZRC"));
        ReleaseTemporaryFile();
      } else {
        FileClose(FileCreateStandIn("OUT.ZRC"));
        EXPECT_TRUE(FilePutStandInPlace());
      }
    });
    umask(before);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
  }
}

// The stop signals stay caught after a run has placed its output: with nothing held the
// signal ends the process as its default action would, and deletes nothing. One ignored
// before the first hold stays ignored through every later hold.
TEST(HeldFiles, ASignalAfterTheRunsActsAsItsDefaultOrStaysIgnored) {
  struct Case {
    const char* label;
    bool ignoredFirst;
    int expected;  // the child's status
  };
  const Case cases[] = {{"at its default action", false, 128 + SIGTERM}, {"ignored", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    pid_t pid = fork();
    if (pid == 0) {
      if (c.ignoredFirst) signal(SIGTERM, SIG_IGN);
      for (int run = 0; run < 2; ++run) {
        RunPiece(dir, [] {
          FileClose(FileCreateStandIn("OUT.ZRC"));
          FilePutStandInPlace();
          FileClose(FileCreateStandIn("OUT.DEP"));
          FilePutStandInPlace();
        });
      }
      raise(SIGTERM);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), c.expected);
    EXPECT_EQ(dir.ReadAll(), (FileSet{{"OUT.ZRC", ""}, {"OUT.DEP", ""}}));
  }
}

volatile sig_atomic_t HandledSignals = 0;
void CountSignal(int) { HandledSignals = HandledSignals + 1; }

// A process that runs a program inside it and handles a signal itself (a fuzzer's timer
// on SIGALRM) keeps its handler while a stand-in is held: the signal neither ends the
// process nor deletes the stand-in.
TEST(HeldFiles, ASignalThatTheProcessHandlesStaysItsOwn) {
  ScratchDir dir;
  struct sigaction counting = {}, previous = {};
  counting.sa_handler = CountSignal;
  sigemptyset(&counting.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &counting, &previous), 0);
  HandledSignals = 0;
  bool heldAfterTheSignal = false;
  RunPiece(dir, [&] {
    FileCreateStandIn("OUT.ZRC");
    raise(SIGUSR1);
    heldAfterTheSignal = dir.ReadAll().size() == 1;
  });
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(HandledSignals, 1);
  EXPECT_TRUE(heldAfterTheSignal);
  EXPECT_TRUE(dir.ReadAll().empty());  // the run's end deleted it
}

}  // namespace
