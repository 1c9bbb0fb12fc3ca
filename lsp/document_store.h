// The open documents, by URI, and the file-name rules by which the compiler finds an
// include file: the name as the tools map it to a host name, matched in the directory
// of the main document, the exact name first and else the one entry equal to it
// ignoring ASCII case. An open buffer holds the newest text of its file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/text_document.h"

namespace lsp {

// A file: URI's path (percent-decoded), or nothing for another kind of URI.
std::optional<std::string> UriToPath(std::string_view uri);
std::string PathToUri(std::string_view path);

struct Document {
  std::string uri;
  std::optional<std::string> path;  // normalised
  int64_t version = 0;
  std::string text;  // stored form
  LineStarts lines;  // of text, kept in step with it
};

// A file found for an include name: its URI, and its text.
struct FoundFile {
  std::string uri;
  std::string text;
};

class DocumentStore {
 public:
  Document& Open(const std::string& uri, int64_t version, std::string text);
  void Close(const std::string& uri);
  Document* Find(const std::string& uri);
  const std::map<std::string, Document>& All() const { return documents_; }

  // The file that an include name designates for a main document in directory dir:
  // its open buffer, else its text on disk; nothing when it cannot be opened. What the
  // disk held is kept until ForgetDisk, so that a keystroke reads no directory or file.
  std::optional<FoundFile> FindInclude(const std::string& dir, std::string_view name) const;
  // The path an include name stands for beside dir, as FindInclude looks for it before
  // it matches the case of the last part; "" for a name that is no host name.
  static std::string IncludePath(const std::string& dir, std::string_view name);
  // The disk is read afresh from now on (a save, a file changed by other hands).
  void ForgetDisk();
  // Include names read from one directory for every document (the workspace root), as a
  // compiler started there reads them; "" reads them beside each document.
  void SetIncludeRoot(std::string root) { includeRoot_ = std::move(root); }
  // The directory against which the document's include names are read.
  std::string IncludeDirectoryOf(const Document& document) const;

 private:
  std::map<std::string, Document> documents_;
  std::string includeRoot_;
  // The disk as last read: the entries of a directory, the text of a file (none: it
  // could not be read as a source).
  mutable std::map<std::string, std::vector<std::string>> directories_;
  mutable std::map<std::string, std::optional<std::string>> files_;
  const Document* OpenBufferAt(const std::string& path) const;
  const std::vector<std::string>& EntriesOf(const std::string& dir) const;
  const std::optional<std::string>& TextOf(const std::string& path) const;
};

// The directory against which a document's include names are read: its own directory,
// or the working directory for a document that is no file.
std::string IncludeDirectory(const Document& document);

// Whether two paths name the same file by the include rule: the same directory, and
// last parts equal ignoring ASCII case.
bool SameIncludePath(const std::string& a, const std::string& b);

// The last part of a document's path ("defs.mrv"), or of its URI when it is no file.
std::string ShownName(const std::string& uri);

}  // namespace lsp
