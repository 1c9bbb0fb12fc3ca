// The file-name rule every tool shares: how a name is read from the programs' text,
// where its extension starts, and how it is written for the host. "\" (the system's
// separator) and "/" (the host's) separate the parts of a path alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A name character with bit 7 set is the name's last one (see FormedFileName).
constexpr uint8_t NAME_END_MARK = 0x80;

// The most characters, leading blanks included, that the file layer reads of a name.
constexpr int NAME_LIMIT = 78;

constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The name as the file layer reads it ("as formed"): leading blanks are skipped, then
// characters are taken up to (not including) a NUL, carriage return or comma, or up to
// and including a character with bit 7 set (taken without bit 7); blanks and characters
// together at most NAME_LIMIT.
std::string FormedFileName(const char* name);

// Where the name's extension starts: its first "." after the last separator. A "." in
// a directory part (../SRC/PROG, DIR.V2\PROG) is none; without an extension the result
// is the name's length.
size_t ExtensionPoint(std::string_view name);

// The name as it is, or with the extension (".ZRC") appended when it has none.
std::string WithDefaultExtension(std::string_view name, std::string_view extension);

// A formed name in the host's terms: "\" becomes "/", and the blanks that the system's
// disk names cannot hold are dropped (at the end, and right before the first "." of
// the last part). The case is kept; matching it to an entry is the file layer's.
std::string HostPathOf(std::string_view formed);

// Why a name is refused whose extension the file layer would cut off for its length: it
// has length characters with its extension, and at most limit fit (NAME_LIMIT, less the
// blanks before the name that count against it).
std::string NameTooLongCause(size_t length, size_t limit);
