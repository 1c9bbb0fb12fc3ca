// Host names matched regardless of case, as on the system's own disks: the last part
// of a path that does not exist as written is looked for among the entries of its
// directory, and what a run learns of a directory is kept for the rest of the run.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// The path if it exists as written (or its last part is empty); else the path with its
// last part replaced by the first entry in byte order of its directory that equals it
// ignoring ASCII case; else the path itself.
std::string MatchLastPart(const std::string& path);

// What the host says of an entry: whether it exists, its type and permission bits, its
// identity and its owner, or the error number of the failed look.
struct HostEntry {
  bool exists = false;
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
  int error = 0;
  uid_t owner = 0;
  gid_t group = 0;
};
// The entry at path, through a final symbolic link (follow) or not. During a run each
// look is kept until the run itself changes a directory entry, so that the same name
// costs the host one look however often the run asks; errno is set as the look left it.
HostEntry LookUpEntry(const std::string& path, bool follow);

// True when the two names are equal ignoring ASCII case.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The match of part among names, by the rule MatchLastPart applies to a directory's
// entries: the name equal to part, else the first in byte order that equals it
// ignoring ASCII case; nullptr when there is none. For names that are not all on disk
// (the language server's open documents).
const std::string* ChooseMatchingName(const std::vector<std::string>& names,
                                      const std::string& part);

// When the last match took one of several entries that equal the name ignoring case:
// the path taken and the next such entry in byte order (both with the directory part).
// Each name is told once in a run; false when there is nothing (more) to tell. A name
// matched by trying its spellings is told as one matched by reading its directory.
bool TakeAmbiguousMatch(std::string& taken, std::string& other);

// The run itself made or removed the entry (a create, a delete, either side of a
// rename), so that what is kept of its directory stays true.
void NoteEntryMade(const std::string& path);
void NoteEntryRemoved(const std::string& path);

// From StartNameMatching (the start of a run) until ForgetMatchedNames (its end), what
// was found in a directory is kept: each directory is read at most once. Outside a run
// nothing is kept, so that a later call sees the disk as it is then.
void StartNameMatching();
void ForgetMatchedNames();
