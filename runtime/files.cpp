#include "runtime/files.h"
int16_t FileOpen(const char*, uint16_t) { return NO_HANDLE; }
void FileSelect(int16_t, char) {}
void FileClose(int16_t) {}
bool FileDelete(const char*) { return false; }
bool FileRename(const char*, const char*) { return false; }
bool FileDesignates(const char*, int16_t) { return false; }
std::string FormedFileName(const char*) { return {}; }
std::string HostFileName(const char*) { return {}; }
void ResetFiles() {}
