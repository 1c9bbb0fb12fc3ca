// Every tool module of the playground imports the same host functions, so that one
// loader, generated once, serves all four: this routine, kept in each module but never
// called, uses each host function that any of the tools needs.
#include <dirent.h>
#include <emscripten.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern "C" EMSCRIPTEN_KEEPALIVE int PlaygroundHostImports(const char* path, char* buffer, size_t size) {
  struct stat info;
  struct timespec now;
  int result = 0;
  int fd = open(path, O_RDONLY);
  result += chmod(path, 0644) + fchmod(fd, 0644) + access(path, R_OK);
  result += fcntl(fd, F_GETFL) + fstat(fd, &info) + stat(path, &info) + lstat(path, &info);
  result += fstatat(AT_FDCWD, path, &info, 0) + ioctl(fd, FIONREAD, &result);
  result += dup2(fd, fd + 1) + isatty(fd) + static_cast<int>(pread(fd, buffer, size, 0));
  result += static_cast<int>(read(fd, buffer, size)) + static_cast<int>(write(fd, buffer, size)) + static_cast<int>(lseek(fd, 0, SEEK_SET));
  result += static_cast<int>(readlink(path, buffer, size)) + rename(path, buffer) + unlink(path);
  result += getcwd(buffer, size) != NULL;
  DIR* dir = opendir(path);
  if (dir) {
    result += readdir(dir) != NULL;
    closedir(dir);
  }
  result += clock_gettime(CLOCK_MONOTONIC, &now) + (getenv(path) != NULL);
  result += static_cast<int>(strftime_l(buffer, size, path, localtime(&now.tv_sec), newlocale(LC_ALL_MASK, "C", 0)));
  memcpy(buffer, buffer + size / 2, size / 2);
  char* grown = static_cast<char*>(malloc(size * 1024));
  free(grown);
  if (signal(SIGUSR1, SIG_IGN) == SIG_ERR) raise(SIGUSR1);
  if (result == 12345) abort();
  return result + close(fd);
}
