// Matching the last part of a host path regardless of ASCII case. The directory's
// entries are read once per run and kept in step with what the run itself creates,
// deletes and renames; in a large directory a name with few letters is matched by
// trying its spellings in byte order instead.
#include "runtime/name_match.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// In a directory larger than this (as the host gives its size), a name of up to
// PROBE_LETTERS letters is matched by trying its at most 256 spellings, which costs
// less than reading the directory; a smaller directory is read at once.
constexpr off_t LARGE_DIRECTORY = 16384;
constexpr size_t PROBE_LETTERS = 8;

// The entries of one directory, ordered by their names folded to upper case and then
// by byte order: the entries that equal a name ignoring case stand together, the first
// of them in byte order first.
struct DirectoryEntries {
  std::string dir;
  std::string names;            // every entry's name, each ended by a NUL
  std::vector<uint32_t> order;  // where each name starts in names, in that order
};

// A name matched by trying its spellings, and the host path it gave.
struct MatchedName {
  std::string path;
  std::string host;
};

struct MatchingState {
  bool keep = false;  // a run is going on: what is found is kept until it ends
  std::vector<DirectoryEntries> directories;
  std::vector<MatchedName> names;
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

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

const char* NameAt(const DirectoryEntries& entries, uint32_t offset) {
  return entries.names.c_str() + offset;
}

// Where name goes in the order: the first place whose entry does not come before it.
std::vector<uint32_t>::iterator PlaceOf(DirectoryEntries& entries, const char* name) {
  return std::lower_bound(entries.order.begin(), entries.order.end(), name,
                          [&entries](uint32_t offset, const char* key) {
                            const char* entry = NameAt(entries, offset);
                            int folded = CompareFolded(entry, key);
                            return folded != 0 ? folded < 0 : std::strcmp(entry, key) < 0;
                          });
}

void AddEntry(DirectoryEntries& entries, const char* name) {
  auto place = PlaceOf(entries, name);
  if (place != entries.order.end() && std::strcmp(NameAt(entries, *place), name) == 0) return;
  uint32_t offset = static_cast<uint32_t>(entries.names.size());
  entries.names.append(name);
  entries.names.push_back('\0');
  entries.order.insert(place, offset);
}

void RemoveEntry(DirectoryEntries& entries, const char* name) {
  auto place = PlaceOf(entries, name);
  if (place != entries.order.end() && std::strcmp(NameAt(entries, *place), name) == 0)
    entries.order.erase(place);
}

bool ReadDirectory(const std::string& dir, DirectoryEntries& entries) {
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return false;
  entries.dir = dir;
  while (const dirent* entry = readdir(stream)) {
    entries.order.push_back(static_cast<uint32_t>(entries.names.size()));
    entries.names.append(entry->d_name);
    entries.names.push_back('\0');
  }
  closedir(stream);
  std::sort(entries.order.begin(), entries.order.end(), [&entries](uint32_t a, uint32_t b) {
    const char* x = NameAt(entries, a);
    const char* y = NameAt(entries, b);
    int folded = CompareFolded(x, y);
    return folded != 0 ? folded < 0 : std::strcmp(x, y) < 0;
  });
  return true;
}

// The first entry in byte order that equals part ignoring case, or null.
const char* FirstEqual(DirectoryEntries& entries, const std::string& part) {
  auto place = std::lower_bound(entries.order.begin(), entries.order.end(), part.c_str(),
                                [&entries](uint32_t offset, const char* key) {
                                  return CompareFolded(NameAt(entries, offset), key) < 0;
                                });
  if (place == entries.order.end()) return nullptr;
  const char* name = NameAt(entries, *place);
  return CompareFolded(name, part.c_str()) == 0 ? name : nullptr;
}

enum SpellingResult { SPELLING_FOUND, SPELLING_NONE, SPELLING_UNSURE };

// Tries the spellings of the last part that differ from it only in the case of ASCII
// letters, in byte order: at each letter upper case before lower, the first letter
// weighing most. Unsure when the part has too many letters or the host could not say
// whether a spelling exists.
SpellingResult TrySpellings(const PathParts& parts, std::string& found) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < parts.part.size(); ++i)
    if (Folded(parts.part[i]) >= 'A' && Folded(parts.part[i]) <= 'Z') letters.push_back(i);
  if (letters.size() > PROBE_LETTERS) return SPELLING_UNSURE;
  const uint32_t count = 1u << letters.size();
  std::string spelled = parts.part;
  for (uint32_t mask = 0; mask < count; ++mask) {
    for (size_t j = 0; j < letters.size(); ++j) {
      char upper = static_cast<char>(Folded(parts.part[letters[j]]));
      bool lower = (mask >> (letters.size() - 1 - j)) & 1u;
      spelled[letters[j]] = lower ? static_cast<char>(upper + 32) : upper;
    }
    if (spelled == parts.part) continue;  // the caller found it missing
    std::string candidate = parts.prefix + spelled;
    if (EntryExists(candidate)) {
      found = candidate;
      return SPELLING_FOUND;
    }
    if (errno != ENOENT && errno != ENOTDIR) return SPELLING_UNSURE;
  }
  return SPELLING_NONE;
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

// Another entry after the first that equals part ignoring case (they stand together).
const char* SecondEqual(DirectoryEntries& entries, const char* first, const std::string& part) {
  auto place = PlaceOf(entries, first);
  if (place == entries.order.end() || ++place == entries.order.end()) return nullptr;
  const char* next = NameAt(entries, *place);
  return CompareFolded(next, part.c_str()) == 0 ? next : nullptr;
}

// Several entries matching is worth telling, once per name in a run.
void NoteAmbiguity(const std::string& path, const std::string& taken, const std::string& other) {
  if (std::find(Matching.told.begin(), Matching.told.end(), path) != Matching.told.end()) return;
  if (Matching.keep) Matching.told.push_back(path);
  Matching.ambiguous = {taken, other};
}

std::string MatchInDirectory(DirectoryEntries& entries, const PathParts& parts,
                             const std::string& path) {
  const char* name = FirstEqual(entries, parts.part);
  if (name == nullptr) return path;
  if (const char* other = SecondEqual(entries, name, parts.part))
    NoteAmbiguity(path, parts.prefix + name, parts.prefix + other);
  return parts.prefix + name;
}

std::string ReadAndMatch(const PathParts& parts, const std::string& path) {
  DirectoryEntries entries;
  if (!ReadDirectory(parts.dir, entries)) return path;
  std::string host = MatchInDirectory(entries, parts, path);
  if (Matching.keep) Matching.directories.push_back(std::move(entries));
  return host;
}

// A change to an entry of dir: a directory kept under that name is kept in step by
// change; one kept under another name may be the same one, and is read again when
// needed. Names matched by their spellings that equal the entry's are matched again.
template <typename Change>
void NoteChange(const std::string& path, Change change) {
  if (!Matching.keep) return;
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

std::string MatchLastPart(const std::string& path) {
  PathParts parts = SplitPath(path);
  if (parts.part.empty() || EntryExists(path)) return path;
  if (Matching.keep) {
    if (DirectoryEntries* entries = KnownDirectory(parts.dir))
      return MatchInDirectory(*entries, parts, path);
    if (const MatchedName* known = KnownName(path)) return known->host;
  }
  struct stat dirInfo;
  if (stat(parts.dir.c_str(), &dirInfo) == 0 && dirInfo.st_size > LARGE_DIRECTORY) {
    std::string found;
    SpellingResult result = TrySpellings(parts, found);
    if (result != SPELLING_UNSURE) {
      std::string host = result == SPELLING_FOUND ? found : path;
      if (Matching.keep) Matching.names.push_back({path, host});
      return host;
    }
  }
  return ReadAndMatch(parts, path);
}

void NoteEntryMade(const std::string& path) { NoteChange(path, AddEntry); }

void NoteEntryRemoved(const std::string& path) { NoteChange(path, RemoveEntry); }

void StartNameMatching() {
  ForgetMatchedNames();
  Matching.keep = true;
}

void ForgetMatchedNames() { Matching = MatchingState{}; }
