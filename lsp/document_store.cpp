// Open documents and the lookup of include files among them and on disk.
#include "lsp/document_store.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/file_names.h"
#include "runtime/files.h"
#include "runtime/name_match.h"

namespace lsp {

namespace fs = std::filesystem;

namespace {

// No source file is anywhere near this size; a larger one is not read.
constexpr size_t MAX_FILE_BYTES = 16u << 20;

// Letters of both cases count; -1 makes PercentDecoded reject the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One malformed escape fails the whole text. In "a%20b" the digits 2 and 0 give 2 * 16 + 0 = 32, a
// space.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" has i = 0 and size 2, so 2 >= 2 rejects it, while
    // "%41" passes.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Works on the text alone, so links are not followed and the file need not exist: "/a/./b/../c"
// becomes "/a/c". IncludePath normalises the same way, which lets OpenBufferAt compare paths as
// plain strings.
std::string Normalised(const std::string& path) { return fs::path(path).lexically_normal(); }

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (const dirent* entry = readdir(stream)) names.push_back(entry->d_name);
  closedir(stream);
  return names;
}

// A regular file's bytes; only such files are sources.
std::optional<std::string> ReadRegularFile(const std::string& path) {
  std::string bytes, cause;
  // The leading :: reaches the runtime's function, which the one-argument function of the same
  // name would otherwise hide.
  if (!::ReadRegularFile(path.c_str(), MAX_FILE_BYTES, bytes, cause)) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string> UriToPath(std::string_view uri) {
  if (!StartsWithIgnoringCase(uri, "file://")) return std::nullopt;
  std::string_view rest = uri.substr(7);
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view authority = rest.substr(0, slash);
  if (!authority.empty() && !SameIgnoringCase(authority, "localhost")) return std::nullopt;
  std::optional<std::string> path = PercentDecoded(rest.substr(slash));
  // An escape "%00" decodes to a NUL, at which C calls taking the path would stop reading it.
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  return Normalised(*path);
}

std::string PathToUri(std::string_view path) {
  static const char* const HEX = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : path) {
    // isalnum takes no negative char, and the shift below needs the unsigned value: byte C3 gives
    // HEX[12] and HEX[3], "%C3".
    unsigned char byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("-._~/", c) != nullptr) {
      uri += c;
    } else {
      uri += '%';
      uri += HEX[byte >> 4];
      uri += HEX[byte & 15];
    }
  }
  return uri;
}

Document& DocumentStore::Open(const std::string& uri, int64_t version, std::string text) {
  Document& document = documents_[uri];
  // A URI that is open already has its document replaced whole.
  document = {uri, UriToPath(uri), version, std::move(text), {}};
  // Taken from the stored text, since the parameter has been moved from by now.
  document.lines = LineStarts(document.text);
  return document;
}

void DocumentStore::Close(const std::string& uri) { documents_.erase(uri); }

Document* DocumentStore::Find(const std::string& uri) {
  auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

// A document that is no file has no path and never matches. Should two URIs decode to one path,
// the first in URI order is taken.
const Document* DocumentStore::OpenBufferAt(const std::string& path) const {
  for (const auto& [uri, document] : documents_)
    if (document.path == path) return &document;
  return nullptr;
}

std::string DocumentStore::IncludePath(const std::string& dir, std::string_view name) {
  // The include name as the tools form it for the host.
  std::string host = HostPathOf(name);
  if (host.empty()) return "";
  // An absolute name ignores dir; from "/w/src", the host name "../inc/defs.mrv" gives
  // "/w/inc/defs.mrv".
  fs::path wanted = fs::path(host).is_absolute() ? fs::path(host) : fs::path(dir) / host;
  return wanted.lexically_normal();
}

bool SameIncludePath(const std::string& a, const std::string& b) {
  fs::path first(a), second(b);
  return first.parent_path() == second.parent_path() &&
         SameIgnoringCase(first.filename().string(), second.filename().string());
}

std::string ShownName(const std::string& uri) {
  std::optional<std::string> path = UriToPath(uri);
  if (path) return fs::path(*path).filename();
  // Without a "/", rfind gives npos and npos + 1 wraps to 0, so the whole URI is shown.
  return uri.substr(uri.rfind('/') + 1);
}

std::optional<FoundFile> DocumentStore::FindInclude(const std::string& dir,
                                                    std::string_view name) const {
  std::string wantedPath = IncludePath(dir, name);
  if (wantedPath.empty()) return std::nullopt;
  fs::path wanted(wantedPath);
  std::string part = wanted.filename();
  std::string parent = wanted.parent_path();
  // A copy, so that the buffer names added below stay out of the kept directory listing.
  std::vector<std::string> candidates = EntriesOf(parent);
  // Lets an include find an open document whose file the listing does not hold, such as one not
  // saved yet.
  for (const auto& [uri, document] : documents_)
    if (document.path && fs::path(*document.path).parent_path() == parent)
      candidates.push_back(fs::path(*document.path).filename());
  const std::string* match = ChooseMatchingName(candidates, part);
  if (match == nullptr) return std::nullopt;
  std::string path = (fs::path(parent) / *match).string();
  if (const Document* buffer = OpenBufferAt(path)) return FoundFile{buffer->uri, buffer->text};
  const std::optional<std::string>& text = TextOf(path);
  if (!text) return std::nullopt;
  return FoundFile{PathToUri(path), *text};
}

void DocumentStore::ForgetDisk() {
  directories_.clear();
  files_.clear();
}

const std::vector<std::string>& DocumentStore::EntriesOf(const std::string& dir) const {
  auto found = directories_.find(dir);
  // A directory that cannot be opened is kept too, as an empty list. Map entries stay in place as
  // others are added, so the reference holds until ForgetDisk.
  if (found == directories_.end()) found = directories_.emplace(dir, DirectoryEntries(dir)).first;
  return found->second;
}

const std::optional<std::string>& DocumentStore::TextOf(const std::string& path) const {
  auto found = files_.find(path);
  // A failed read is kept as nullopt and not tried again before ForgetDisk.
  if (found == files_.end()) found = files_.emplace(path, ReadRegularFile(path)).first;
  return found->second;
}

std::string DocumentStore::IncludeDirectoryOf(const Document& document) const {
  return includeRoot_.empty() ? IncludeDirectory(document) : includeRoot_;
}

std::string IncludeDirectory(const Document& document) {
  if (document.path) return fs::path(*document.path).parent_path();
  std::error_code error;
  // The error_code form does not throw; a failure gives an empty path.
  return fs::current_path(error);
}

}  // namespace lsp
