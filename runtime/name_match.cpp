// Matching the last part of a host path regardless of ASCII case. A name whose
// spellings cost less to try than its directory costs to read is matched by trying
// them in byte order; otherwise the directory's entries are read, once per run, and
// kept in step with what the run itself creates, deletes and renames. Nothing is sorted:
// a lookup passes over the entries and keeps the first equal one in byte order.
#include "runtime/name_match.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Trying one spelling costs about as much as reading this many bytes of a directory (as
// the host gives its size): a name whose spellings cost less than reading its directory
// is matched by trying them, in byte order, so that the first one found is the match.
// A directory of up to LARGE_DIRECTORY bytes is read at once, which costs little.
constexpr off_t PROBE_COST = 128;
constexpr off_t LARGE_DIRECTORY = 16384;
constexpr size_t MOST_PROBED_LETTERS = 24;

// The entries of one directory in the order the host gave them: each lookup passes over
// all of them once, keeping the first in byte order that equals the name ignoring case.
struct DirectoryEntries {
  std::string dir;
  std::string names;             // every entry's name, each ended by a NUL
  std::vector<uint32_t> starts;  // where each name starts in names
};

// A name matched by trying its spellings, and the host path it gave.
struct MatchedName {
  std::string path;
  std::string host;
};

// A look at an entry, kept until the run changes an entry.
struct KnownEntry {
  std::string path;
  bool follow;
  HostEntry entry;
};

struct MatchingState {
  bool keep = false;  // a run is going on: what is found is kept until it ends
  std::vector<DirectoryEntries> directories;
  std::vector<MatchedName> names;
  std::vector<KnownEntry> entries;
  std::vector<std::string> told;  // the names whose several matches have been told
  MatchedName ambiguous;          // the last such match not yet told: taken and other
};
MatchingState Matching;

struct PathParts {
  std::string dir;     // "." for a name without a directory
  std::string prefix;  // everything up to and including the last "/"
  std::string part;
};

PathParts SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", "", path};
  return {path.substr(0, slash == 0 ? 1 : slash), path.substr(0, slash + 1),
          path.substr(slash + 1)};
}

unsigned char Folded(char c) {
  return static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 32 : c);
}

// Negative, zero or positive as a comes before, equals or follows b ignoring case.
int CompareFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = Folded(*a), y = Folded(*b);
    if (x != y || x == 0) return x - y;
  }
}

bool EntryExists(const std::string& path) { return LookUpEntry(path, false).exists; }

const char* NameAt(const DirectoryEntries& entries, uint32_t start) {
  return entries.names.c_str() + start;
}

// Of the names that equal a part ignoring case, the first and the second in byte order
// among those seen so far (empty while there is none).
struct EqualNames {
  std::string first;
  std::string second;
};

void KeepIfEqual(EqualNames& equal, const char* name, const std::string& part) {
  if (CompareFolded(name, part.c_str()) != 0) return;
  if (equal.first.empty() || std::strcmp(name, equal.first.c_str()) < 0) {
    equal.second = std::move(equal.first);
    equal.first = name;
  } else if (equal.second.empty() || std::strcmp(name, equal.second.c_str()) < 0) {
    equal.second = name;
  }
}

// Where the entry of exactly that name is kept, or the end.
std::vector<uint32_t>::iterator PlaceOf(DirectoryEntries& entries, const char* name) {
  return std::find_if(entries.starts.begin(), entries.starts.end(),
                      [&](uint32_t start) { return std::strcmp(NameAt(entries, start), name) == 0; });
}

void AddEntry(DirectoryEntries& entries, const char* name) {
  if (PlaceOf(entries, name) != entries.starts.end()) return;
  entries.starts.push_back(static_cast<uint32_t>(entries.names.size()));
  entries.names.append(name);
  entries.names.push_back('\0');
}

void RemoveEntry(DirectoryEntries& entries, const char* name) {
  auto place = PlaceOf(entries, name);
  if (place == entries.starts.end()) return;
  *place = entries.starts.back();
  entries.starts.pop_back();
}

// Calls take(name) for every entry of the open directory, which it closes; false when
// it cannot be read. Where the C library offers the host's own call, the entries come
// a block at a time without the directory stream and its checks of the descriptor.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 30))
constexpr size_t ENTRY_BLOCK = 32768;
alignas(dirent64) char EntryBlock[ENTRY_BLOCK];

template <typename Take>
bool ReadEntries(int fd, Take take) {
  if (fd < 0) return false;
  ssize_t got = 0;
  while ((got = getdents64(fd, EntryBlock, ENTRY_BLOCK)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(EntryBlock + at);
      take(static_cast<const char*>(entry->d_name));
      at += entry->d_reclen;
    }
  }
  close(fd);
  return true;  // a block that cannot be read ends the entries, as for a stream
}
#else
template <typename Take>
bool ReadEntries(int fd, Take take) {
  DIR* stream = fd >= 0 ? fdopendir(fd) : nullptr;
  if (stream == nullptr) {
    if (fd >= 0) close(fd);
    return false;
  }
  while (const dirent* entry = readdir(stream)) take(static_cast<const char*>(entry->d_name));
  closedir(stream);
  return true;
}
#endif

// The directory of a name, open for trying spellings in it and for reading it.
struct OpenDirectory {
  int fd = -1;  // -1: it could not be opened; spellings are tried by whole paths
  struct stat info {};
  bool known = false;  // info holds the directory's size
};

OpenDirectory OpenOf(const std::string& dir) {
  OpenDirectory d;
  d.fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  d.known = d.fd >= 0 ? fstat(d.fd, &d.info) == 0 : stat(dir.c_str(), &d.info) == 0;
  return d;
}

// Only whether the entry exists is asked: the host need not fill in what a stat gives.
bool SpellingExists(const OpenDirectory& d, const PathParts& parts, const std::string& spelled) {
  if (d.fd >= 0) return faccessat(d.fd, spelled.c_str(), F_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
  return EntryExists(parts.prefix + spelled);
}

enum SpellingResult { SPELLING_FOUND, SPELLING_NONE, SPELLING_UNSURE };

// Tries the spellings of the last part that differ from it only in the case of ASCII
// letters, in byte order: at each letter upper case before lower, the first letter
// weighing most. The first found is the match; the trying goes on to a second one, so
// that two spellings on disk are told as a reading of the directory tells them. Unsure
// when the host could not say whether a spelling exists.
SpellingResult TrySpellings(const OpenDirectory& d, const PathParts& parts,
                            const std::vector<size_t>& letters, EqualNames& equal) {
  const uint32_t count = 1u << letters.size();
  std::string spelled = parts.part;
  for (uint32_t mask = 0; mask < count && equal.second.empty(); ++mask) {
    for (size_t j = 0; j < letters.size(); ++j) {
      char upper = static_cast<char>(Folded(parts.part[letters[j]]));
      bool lower = (mask >> (letters.size() - 1 - j)) & 1u;
      spelled[letters[j]] = lower ? static_cast<char>(upper + 32) : upper;
    }
    if (spelled == parts.part) continue;  // the caller found it missing
    if (SpellingExists(d, parts, spelled)) {
      (equal.first.empty() ? equal.first : equal.second) = spelled;
      continue;
    }
    if (errno != ENOENT && errno != ENOTDIR) return SPELLING_UNSURE;
  }
  return equal.first.empty() ? SPELLING_NONE : SPELLING_FOUND;
}

// True when trying the part's spellings costs less than reading its directory.
bool SpellingsCostLess(const OpenDirectory& d, const std::vector<size_t>& letters) {
  if (!d.known || d.info.st_size <= LARGE_DIRECTORY || letters.size() > MOST_PROBED_LETTERS) return false;
  return (off_t{1} << letters.size()) * PROBE_COST <= d.info.st_size;
}

DirectoryEntries* KnownDirectory(const std::string& dir) {
  for (DirectoryEntries& entries : Matching.directories)
    if (entries.dir == dir) return &entries;
  return nullptr;
}

const MatchedName* KnownName(const std::string& path) {
  for (const MatchedName& name : Matching.names)
    if (name.path == path) return &name;
  return nullptr;
}

// Several entries matching is worth telling, once per name in a run.
void NoteAmbiguity(const std::string& path, const std::string& taken, const std::string& other) {
  if (std::find(Matching.told.begin(), Matching.told.end(), path) != Matching.told.end()) return;
  if (Matching.keep) Matching.told.push_back(path);
  Matching.ambiguous = {taken, other};
}

// The match is the first entry in byte order; the second is told of.
std::string Matched(const EqualNames& equal, const PathParts& parts, const std::string& path) {
  if (equal.first.empty()) return path;
  if (!equal.second.empty()) NoteAmbiguity(path, parts.prefix + equal.first, parts.prefix + equal.second);
  return parts.prefix + equal.first;
}

std::string MatchInDirectory(const DirectoryEntries& entries, const PathParts& parts,
                             const std::string& path) {
  EqualNames equal;
  for (uint32_t start : entries.starts) KeepIfEqual(equal, NameAt(entries, start), parts.part);
  return Matched(equal, parts, path);
}

// Outside a run the directory is passed over once without keeping its names.
std::string ReadAndMatch(OpenDirectory& d, const PathParts& parts, const std::string& path) {
  int fd = d.fd;
  d.fd = -1;  // the reading closes it
  if (!Matching.keep) {
    EqualNames equal;
    if (!ReadEntries(fd, [&](const char* name) { KeepIfEqual(equal, name, parts.part); })) return path;
    return Matched(equal, parts, path);
  }
  DirectoryEntries entries;
  entries.dir = parts.dir;
  bool read = ReadEntries(fd, [&entries](const char* name) {
    entries.starts.push_back(static_cast<uint32_t>(entries.names.size()));
    entries.names.append(name);
    entries.names.push_back('\0');
  });
  if (!read) return path;
  std::string host = MatchInDirectory(entries, parts, path);
  Matching.directories.push_back(std::move(entries));
  return host;
}

std::string MatchByHost(const PathParts& parts, const std::string& path) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < parts.part.size(); ++i)
    if (Folded(parts.part[i]) >= 'A' && Folded(parts.part[i]) <= 'Z') letters.push_back(i);
  OpenDirectory d = OpenOf(parts.dir);
  std::string host;
  if (SpellingsCostLess(d, letters)) {
    EqualNames equal;
    if (TrySpellings(d, parts, letters, equal) != SPELLING_UNSURE) {
      host = Matched(equal, parts, path);
      if (Matching.keep) Matching.names.push_back({path, host});
    }
  }
  if (host.empty()) host = ReadAndMatch(d, parts, path);
  if (d.fd >= 0) close(d.fd);
  return host;
}

// A change to an entry of dir: a directory kept under that name is kept in step by
// change; one kept under another name may be the same one, and is read again when
// needed. Names matched by their spellings that equal the entry's are matched again.
template <typename Change>
void NoteChange(const std::string& path, Change change) {
  if (!Matching.keep) return;
  Matching.entries.clear();  // a rename may move a directory: every look is taken again
  PathParts parts = SplitPath(path);
  auto& dirs = Matching.directories;
  dirs.erase(std::remove_if(dirs.begin(), dirs.end(),
                            [&parts](const DirectoryEntries& d) { return d.dir != parts.dir; }),
             dirs.end());
  for (DirectoryEntries& entries : dirs) change(entries, parts.part.c_str());
  auto& names = Matching.names;
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&parts](const MatchedName& name) {
                               return CompareFolded(SplitPath(name.path).part.c_str(),
                                                    parts.part.c_str()) == 0;
                             }),
              names.end());
}

// A look without following stands for one that follows when the entry is no symbolic
// link, or is missing: the two would see the same.
bool ServesFollowing(const KnownEntry& known) {
  if (known.entry.exists) return !S_ISLNK(known.entry.mode);
  return known.entry.error == ENOENT || known.entry.error == ENOTDIR;
}

}  // namespace

bool TakeAmbiguousMatch(std::string& taken, std::string& other) {
  if (Matching.ambiguous.path.empty()) return false;
  taken = Matching.ambiguous.path;
  other = Matching.ambiguous.host;
  Matching.ambiguous = MatchedName{};
  return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

const std::string* ChooseMatchingName(const std::vector<std::string>& names,
                                      const std::string& part) {
  const std::string* best = nullptr;
  for (const std::string& name : names) {
    if (name == part) return &name;
    if (SameIgnoringCase(name, part) && (best == nullptr || name < *best)) best = &name;
  }
  return best;
}

HostEntry LookUpEntry(const std::string& path, bool follow) {
  if (Matching.keep) {
    for (const KnownEntry& known : Matching.entries) {
      if (known.path != path) continue;
      if (known.follow == follow || (follow && ServesFollowing(known))) {
        errno = known.entry.error;
        return known.entry;
      }
    }
  }
  struct stat info;
  HostEntry entry;
  if ((follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) == 0)
    entry = {true, info.st_mode, info.st_dev, info.st_ino, 0, info.st_uid, info.st_gid};
  else entry.error = errno;
  if (Matching.keep) Matching.entries.push_back({path, follow, entry});
  errno = entry.error;
  return entry;
}

std::string MatchLastPart(const std::string& path) {
  PathParts parts = SplitPath(path);
  if (parts.part.empty() || EntryExists(path)) return path;
  if (Matching.keep) {
    if (DirectoryEntries* entries = KnownDirectory(parts.dir))
      return MatchInDirectory(*entries, parts, path);
    if (const MatchedName* known = KnownName(path)) return known->host;
  }
  return MatchByHost(parts, path);
}

void NoteEntryMade(const std::string& path) { NoteChange(path, AddEntry); }

void NoteEntryRemoved(const std::string& path) { NoteChange(path, RemoveEntry); }

void StartNameMatching() {
  ForgetMatchedNames();
  Matching.keep = true;
}

void ForgetMatchedNames() { Matching = MatchingState{}; }
