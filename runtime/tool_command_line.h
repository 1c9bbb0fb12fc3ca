// The face the tools of the tool chain share on their command lines: one exit status
// for each kind of failure, one form of message on standard error, and numbers in
// options read with their range checked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The exit statuses, the same in every tool.
enum : int {
  TOOL_SUCCESS = 0,
  // A bad command line; a file that cannot be opened, read, written or loaded; an input
  // with errors (compile errors, an illegal ZRC file); output that could not be written.
  TOOL_FAILURE = 1,
  // zrcrun only: the program it ran stopped with a runtime error.
  TOOL_PROGRAM_FAILED = 2,
};

// "PROGRAM: FILE: WHAT: CAUSE" and a line feed; an empty file or cause is left out
// with its ": ".
std::string FailureLine(std::string_view program, std::string_view file, std::string_view what,
                        std::string_view cause);

// One option of a host tool: its name ("--records"), and whether a value goes with it,
// as the next argument ("--steps 100") or after "=" ("--steps=100").
struct ToolOption {
  std::string_view name;
  bool takesValue;
};

// One argument as the scan found it: an option with its value (empty for one that
// takes none), or a name (option nullptr).
struct ToolArgument {
  const ToolOption* option;
  std::string_view text;
};

// Reads the arguments after the program's name, in order, into found. An argument of
// two or more characters that begins with "-" is an option, until "--", after which
// every argument is a name ("-" alone is a name too). An option that is not among the
// known ones, or lacks its value, is refused with RefuseCommandLine: the result is then
// false. "--help", "-h" and "--version" are answered before (tool_info.h).
bool ScanToolArguments(int argc, const char* const* argv, std::span<const ToolOption> known,
                       std::vector<ToolArgument>& found, std::FILE* err, std::string_view program);

// The console programs (compiler, sxload) read every word of their command tail as a
// name or an option of the system's own; the options of the host come before it. The
// leading arguments that are among the known options are taken, in any order, each
// with its value (as the next argument or after "="); the first other argument starts
// the tail, and "--" ends the options and is dropped. The result is the index of the
// first argument of the tail (argc when there is none), or -1 after RefuseCommandLine
// (an option without its value).
int ScanLeadingOptions(int argc, const char* const* argv, std::span<const ToolOption> known,
                       std::vector<ToolArgument>& found, std::FILE* err, std::string_view program);

// "-C DIR", as make, git and tar take it: the tool changes to DIR before it does
// anything else, so that every name it is given or makes is relative to DIR. Every tool
// knows it.
inline constexpr ToolOption CHANGE_DIRECTORY_OPTION = {"-C", true};

// Changes to the directory of every "-C" among the arguments, in order, each relative to
// the one before. False after "PROGRAM: DIR: cannot change to the directory: CAUSE" on
// err when one cannot be entered.
bool ChangeDirectories(const std::vector<ToolArgument>& found, std::FILE* err, std::string_view program);

// A command line that cannot be followed: "PROGRAM: WHY (PROGRAM --help lists the
// options)" on err. The result is TOOL_FAILURE.
int RefuseCommandLine(std::FILE* err, std::string_view program, std::string_view why);

// The digits of one number in the radix (10, or 16 in either case), nothing else, of a
// value from 0 to max. False for anything else, a value too large for 64 bits included.
bool ParseOptionNumber(std::string_view text, unsigned radix, uint64_t max, uint64_t& value);
