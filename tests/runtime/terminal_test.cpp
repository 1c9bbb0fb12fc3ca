// The console on a real terminal: the screen is cleared on a form feed, and the typed
// line is echoed by the terminal alone. The program runs in a child on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/run.h"

namespace {

void FormFeedThenReadALine() {
  DevWriteChar(DEV_CONSOLE, 0x0C);
  uint8_t first = DevReadChar(DEV_CONSOLE);
  while (DevReadChar(DEV_CONSOLE) != CH_CR) {
  }
  DevWriteText(DEV_CONSOLE, "ok");
  ExitStatus = first;
}

// Reads what the terminal shows until `until` has appeared or the child has gone.
bool ReadScreen(int master, std::string& screen, const std::string& until) {
  char chunk[256];
  while (screen.find(until) == std::string::npos) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) return false;
    screen.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

TEST(Terminal, ScreenIsClearedAndTheLineIsEchoedOnce) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slaveName = ptsname(master);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(127);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    ConsoleAttachHost();
    const char* argv[] = {"prog", nullptr};
    _exit(RunProgram(FormFeedThenReadALine, 1, argv));
  }
  std::string screen;
  const std::string cleared = "\x1B[2J\x1B[H\r";
  bool ready = ReadScreen(master, screen, cleared);
  if (ready) {
    EXPECT_EQ(write(master, "AB\n", 3), 3);
  }
  bool ended = ready && ReadScreen(master, screen, "ok");
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  EXPECT_TRUE(ended);
  EXPECT_EQ(screen, cleared + "AB\r\nok");
  EXPECT_EQ(WEXITSTATUS(status), 'A');
}

}  // namespace
