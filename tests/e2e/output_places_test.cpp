// What the outputs find in their places: a special file (or a link to one) where the ZRC
// file goes is written as it is and never replaced; a replaced ZRC file keeps its
// permission bits without set-ID bits, and its owner; the loader's temporary file is its
// own, never a link's target nor another run's file. The permission cases run as an
// ordinary user, also when the tests run as root.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/transcripts.h"

namespace {

const std::string kIoError = RuntimeErrorReport("3: I/O ERROR ");
const std::string kSource = "int X;\r\nbegin X:= 2+3 end\r\n";
// X at offset 5 of a frame of 7: ENTER 07 over the jump, PUSHS 5 (folded), STOS 05, RET.
const std::string kZrc = "\r\n;000007*0000\r\n;000009074344\r\n;0002463C0506$";
const std::string kCompiled = kCompilerBanner + Summary(7, 0);
const std::string kQuestion = "What is the execution base address (PROGLO)? $";
// PROG.ZRC holding 01, loaded at 400: the byte and the appended zero.
const std::string kOneByteZrc = "\r\n;000001$";
const std::string kOneByteAsm =
    "\r\n\tORG\t0400h\r\nPROGLO\tEQU\t$\r\n\tDATA\t0F01h\r\n\tDATA\t0F00h\r\n"
    "\r\n\tORG\t7FFh\r\n\tGOTO\tRESET\r\n\tEND\r\n";
const std::string kLoaded = kLoaderBanner + kQuestion + "400\r\nMaximum ZRC program length = 1534\r\n\r\n";

struct stat LinkInfo(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n < 0 ? "" : std::string(target, static_cast<size_t>(n));
}

// PROG.ZRC links to /dev/null: the compiler writes into the device, as a create would,
// and both the link and the device stay. Run as an ordinary user, so that a fault can
// never replace the host's own /dev/null.
TEST(SpecialOutputs, ALinkToTheNullDeviceIsWrittenThrough) {
  SKIP_UNLESS_UNPRIVILEGED_REACH(ToolPath(Tool::Compiler));
  ScratchDir dir;
  dir.Write("PROG.MRV", kSource);
  ASSERT_EQ(symlink("/dev/null", (dir.Path() + "/PROG.ZRC").c_str()), 0);
  ProgramRun run = RunExecutableUnprivileged(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Visible(run.console), Visible(kCompiled));
  EXPECT_EQ(run.files, (FileSet{{"PROG.MRV", kSource}}));
  EXPECT_TRUE(S_ISLNK(LinkInfo(dir.Path() + "/PROG.ZRC").st_mode));
  EXPECT_EQ(LinkTarget(dir.Path() + "/PROG.ZRC"), "/dev/null");
  EXPECT_TRUE(S_ISCHR(LinkInfo("/dev/null").st_mode));
}

// A device node of the directory's own, as the ZRC file and behind a link to it: the
// node stays a node. Making one takes root.
TEST(SpecialOutputs, ADeviceNodeStaysANode) {
  ScratchDir dir;
  if (mknod((dir.Path() + "/mynull").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "making a device node takes root (mknod: " << std::strerror(errno) << ")";
  dir.Write("PROG.MRV", kSource);
  dir.Write("LINKED.MRV", kSource);
  ASSERT_EQ(symlink("mynull", (dir.Path() + "/LINKED.ZRC").c_str()), 0);
  ASSERT_EQ(mknod((dir.Path() + "/PROG.ZRC").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  for (const char* name : {"PROG", "LINKED"}) {
    SCOPED_TRACE(name);
    ProgramRun run = RunExecutable(dir, ToolPath(Tool::Compiler), {name}, "");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Visible(run.console), Visible(kCompiled));
    EXPECT_EQ(run.files, (FileSet{{"LINKED.MRV", kSource}, {"PROG.MRV", kSource}}));
  }
  EXPECT_TRUE(S_ISCHR(LinkInfo(dir.Path() + "/mynull").st_mode));
  EXPECT_TRUE(S_ISCHR(LinkInfo(dir.Path() + "/PROG.ZRC").st_mode));
  EXPECT_TRUE(S_ISLNK(LinkInfo(dir.Path() + "/LINKED.ZRC").st_mode));
}

// A FIFO as the ZRC file: a reader gets the ZRC text; with nobody reading, the open does
// not wait and the run ends with the I/O error. The FIFO stays either way.
TEST(SpecialOutputs, AFifoIsWrittenWhenSomebodyReadsIt) {
  SKIP_UNLESS_UNPRIVILEGED_REACH(ToolPath(Tool::Compiler));
  ScratchDir dir;
  dir.Write("PROG.MRV", kSource);
  const std::string fifo = dir.Path() + "/PROG.ZRC";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  {
    SCOPED_TRACE("nobody reads");
    ProgramRun run = RunExecutableUnprivileged(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Visible(run.console), Visible(kIoError));
    EXPECT_EQ(run.errors, "compiler: PROG.ZRC: cannot create: nobody reads the FIFO\n");
  }
  {
    SCOPED_TRACE("a reader");
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ProgramRun run = RunExecutableUnprivileged(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Visible(run.console), Visible(kCompiled));
    char bytes[256];
    ssize_t n = read(reader, bytes, sizeof bytes);
    close(reader);
    EXPECT_EQ(Visible(std::string(bytes, n > 0 ? static_cast<size_t>(n) : 0)), Visible(kZrc));
  }
  EXPECT_TRUE(S_ISFIFO(LinkInfo(fifo).st_mode));
  EXPECT_EQ(dir.ReadAll(), (FileSet{{"PROG.MRV", kSource}}));
}

// The new ZRC file has the old one's permission bits, less set-user-ID and set-group-ID,
// and the old one's owner: as root over a user's file, and as that user.
TEST(ReplacedOutputs, KeepTheModeWithoutSetIdBitsAndTheOwner) {
  SKIP_UNLESS_UNPRIVILEGED_REACH(ToolPath(Tool::Compiler));
  ScratchDir dir;
  dir.WriteAll({{"PROG.MRV", kSource}, {"PROG.ZRC", "old"}});
  LendToUnprivileged(dir.Path());
  const std::string zrc = dir.Path() + "/PROG.ZRC";
  const uid_t owner = LinkInfo(zrc).st_uid;  // UNPRIVILEGED_ID when the tests run as root
  struct Run {
    const char* as;
    bool unprivileged;
  };
  for (Run r : {Run{"the file's owner", true}, Run{"the tests' user", false}}) {
    SCOPED_TRACE(r.as);
    ASSERT_EQ(chmod(zrc.c_str(), 06755), 0);
    ProgramRun run = r.unprivileged ? RunExecutableUnprivileged(dir, ToolPath(Tool::Compiler), {"PROG"}, "")
                                    : RunExecutable(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.files, (FileSet{{"PROG.MRV", kSource}, {"PROG.ZRC", kZrc}}));
    struct stat info = LinkInfo(zrc);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(info.st_uid, owner);
  }
}

// A read-only ZRC file, or a read-only directory, refuses the ZRC file as a create would,
// and both stay as they were. Run as an ordinary user: permissions do not bind root.
TEST(ReplacedOutputs, ReadOnlyPlacesAreRefusedAndKept) {
  SKIP_UNLESS_UNPRIVILEGED_REACH(ToolPath(Tool::Compiler));
  const FileSet files = {{"PROG.MRV", "begin end"}, {"PROG.ZRC", "old"}};
  {
    SCOPED_TRACE("a read-only ZRC file");
    ScratchDir dir;
    dir.WriteAll(files);
    chmod((dir.Path() + "/PROG.ZRC").c_str(), 0444);
    ProgramRun run = RunExecutableUnprivileged(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Visible(run.console), Visible(kIoError));
    EXPECT_EQ(run.errors, "compiler: PROG.ZRC: cannot create: Permission denied\n");
    EXPECT_EQ(run.files, files);
  }
  {
    SCOPED_TRACE("a read-only directory");
    ScratchDir dir;
    dir.WriteAll(files);
    LendToUnprivileged(dir.Path());
    chmod(dir.Path().c_str(), 0555);
    ProgramRun run = RunExecutableUnprivileged(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
    chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Visible(run.console), Visible(kIoError));
    EXPECT_EQ(run.files, files);
  }
}

// What stands under PROG.$$$ before the loader runs: a link is removed, not followed (the
// file it names stays); a file that no run holds is a leftover and goes.
TEST(LoaderTemporaryFile, ALinkOrALeftoverIsRemovedNeverFollowed) {
  SKIP_UNLESS_UNPRIVILEGED_REACH(ToolPath(Tool::Sxload));
  struct Row {
    const char* name;
    bool link;
  };
  for (Row r : {Row{"a link to another file", true}, Row{"a leftover", false}}) {
    SCOPED_TRACE(r.name);
    ScratchDir dir;
    dir.WriteAll({{"PROG.ZRC", kOneByteZrc}, {"keep.txt", "mine"}});
    if (r.link) ASSERT_EQ(symlink("keep.txt", (dir.Path() + "/PROG.$$$").c_str()), 0);
    else dir.Write("PROG.$$$", "left over");
    ProgramRun run = RunExecutableUnprivileged(dir, ToolPath(Tool::Sxload), {"PROG"}, "400\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Visible(run.console), Visible(kLoaded));
    EXPECT_EQ(run.files,
              (FileSet{{"PROG.ZRC", kOneByteZrc}, {"keep.txt", "mine"}, {"PROG.ASM", kOneByteAsm}}));
    EXPECT_TRUE(S_ISREG(LinkInfo(dir.Path() + "/PROG.ASM").st_mode));
  }
}

// While one run writes PROG.$$$ (here it waits at the question), a second run on the
// same output stops with the I/O error and changes nothing; the first then finishes.
TEST(LoaderTemporaryFile, ASecondRunOnTheSameOutputFindsItInUse) {
  ScratchDir dir;
  dir.WriteAll({{"PROG.ZRC", kOneByteZrc}, {"PROG.ASM", "old"}});
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  pid_t first = StartChild({.program = ToolPath(Tool::Sxload), .args = {"PROG"}, .dir = dir.Path(),
                            .out = {"/dev/null", O_WRONLY}, .err = {"/dev/null", O_WRONLY},
                            .stdinPipe = input[0]});
  close(input[0]);
  bool created = false;
  for (int i = 0; i < 500 && !created; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    created = access((dir.Path() + "/PROG.$$$").c_str(), F_OK) == 0;
  }
  ASSERT_TRUE(created);
  ProgramRun second = RunExecutable(dir, ToolPath(Tool::Sxload), {"PROG"}, "400\n");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(Visible(second.console), Visible(kLoaderBanner + kIoError));
  EXPECT_EQ(second.errors, "sxload: PROG.$$$: cannot create: in use\n");
  EXPECT_EQ(second.files, (FileSet{{"PROG.ZRC", kOneByteZrc}, {"PROG.ASM", "old"}, {"PROG.$$$", ""}}));
  ASSERT_EQ(write(input[1], "400\n", 4), 4);
  close(input[1]);
  EXPECT_EQ(WaitChild(first), 0);
  EXPECT_EQ(dir.ReadAll(),
            (FileSet{{"PROG.ZRC", kOneByteZrc}, {"PROG.ASM", kOneByteAsm}, {"PROG.BAK", "old"}}));
}

}  // namespace
