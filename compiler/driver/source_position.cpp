// The blocks of source text held for the open files, and the places derived from them:
// a line checkpoint per slot moves on only as far as a place is asked for or a block is
// given up, by searching for the line ends instead of looking at every byte.
#include "compiler/driver/source_position.h"

#include <cstring>
#include <string_view>

#include "runtime/files.h"

SourceCursor Cursor;
SourcePositions Positions;

namespace {

// The buffers of the disk files' blocks; a page of them costs memory only once a block
// is read into it.
uint8_t Blocks[SOURCE_SLOTS][SOURCE_BLOCK_SIZE];

// Where the cursor stands before the first character: the inline step never moves from it.
const uint8_t NothingRead[1] = {0};

uint64_t OffsetOf(const SourceBlock& t, const uint8_t* p) {
  return t.offset + static_cast<uint64_t>(p - t.data);
}

void StepLine(const SourceBlock& t, LineCheckpoint& c, const uint8_t* p) {
  uint8_t b = *p;
  if (c.afterCr && b != CH_LF) {  // a lone carriage return ended its line
    ++c.line;
    c.lineStart = OffsetOf(t, p);
  }
  c.afterCr = b == CH_CR;
  if (b == CH_LF) {
    ++c.line;
    c.lineStart = OffsetOf(t, p) + 1;
  }
}

// The checkpoint moved on to the byte at `to`. The carriage returns are found by a
// search, and between them the line feeds; only a carriage return and the byte after
// it are taken by themselves.
void AdvanceLines(const SourceBlock& t, LineCheckpoint& c, const uint8_t* to) {
  const uint8_t* p = c.at;
  if (p == nullptr || to <= p) return;
  while (p < to) {
    if (c.afterCr) {
      StepLine(t, c, p++);
      continue;
    }
    auto cr = static_cast<const uint8_t*>(std::memchr(p, CH_CR, static_cast<size_t>(to - p)));
    const uint8_t* plain = cr != nullptr ? cr : to;  // line feeds only, up to here
    for (;;) {
      auto lf = static_cast<const uint8_t*>(std::memchr(p, CH_LF, static_cast<size_t>(plain - p)));
      if (lf == nullptr) break;
      ++c.line;
      c.lineStart = OffsetOf(t, lf) + 1;
      p = lf + 1;
    }
    if (cr == nullptr) break;
    StepLine(t, c, cr);
    p = cr + 1;
  }
  c.at = to;
}

SourcePlace PlaceOf(const SourceMark& mark) {
  return mark.at == nullptr ? mark.place : PlaceAt(mark.source, mark.at);
}

// A mark into the slot's block is derived now, before the block goes.
void KeepPlace(SourceMark& mark, uint16_t source) {
  if (mark.source != source || mark.at == nullptr) return;
  mark.place = PlaceAt(source, mark.at);
  mark.at = nullptr;
}

// The bytes from the listing's last copy up to `upto`, without any 0x1A.
void Echo(SourceBlock& t, const uint8_t* upto, uint16_t listing) {
  const uint8_t* p = t.echoFrom;
  while (p < upto) {
    auto stop = static_cast<const uint8_t*>(std::memchr(p, CH_EOF, static_cast<size_t>(upto - p)));
    if (stop == nullptr) stop = upto;
    DevWriteBlock(listing, p, static_cast<size_t>(stop - p));
    p = stop < upto ? stop + 1 : upto;
  }
  t.echoFrom = upto;
}

constexpr SourcePlace FIRST_PLACE = {0, 1, 1, 0};

// A comment's start is what the scanner consumed while the comment is being skipped
// and as long as the cursor stands where it ended.
bool CommentStartMatters() {
  const SourceCursor& after = Positions.afterComment;
  return after.at == nullptr || (after.at == Cursor.at && after.source == Cursor.source);
}

}  // namespace

CurrentPlace::operator SourcePlace() const {
  if (Positions.currentKept.at != nullptr) return Positions.currentKept.place;
  return PlaceAt(Cursor.source, Cursor.at);
}

ConsumedPlace::operator SourcePlace() const {
  const SourceCursor& after = Positions.afterComment;
  if (after.at != nullptr && CommentStartMatters()) return PlaceOf(Positions.commentStart);
  return Positions.current;
}

TokenStartPlace::operator SourcePlace() const {
  KeepPlace(mark, mark.source);
  return mark.place;
}

// The slot's checkpoint first moves on to the earliest place that may still be asked
// for there (the current character, the marks, the character to resume at), so that
// asking again costs only the bytes since.
SourcePlace PlaceAt(uint16_t source, const uint8_t* at) {
  SourceBlock& t = Positions.texts[source];
  if (!t.started || at == nullptr) return {source, 1, 1, 0};
  const uint8_t* low = at;
  auto lower = [&](uint16_t s, const uint8_t* p) {
    if (s == source && p != nullptr && p < low) low = p;
  };
  lower(Cursor.source, Cursor.at);
  lower(Positions.tokenStart.mark.source, Positions.tokenStart.mark.at);
  if (CommentStartMatters()) lower(Positions.commentStart.source, Positions.commentStart.at);
  if (source != Cursor.source) lower(source, t.resumeAt);
  AdvanceLines(t, t.lines, low);
  LineCheckpoint c = t.lines;
  AdvanceLines(t, c, at);
  uint64_t offset = OffsetOf(t, at);
  uint8_t b = at < t.end ? *at : CH_EOF;
  if (c.afterCr && b != CH_LF) {
    ++c.line;
    c.lineStart = offset;
  }
  return {source, c.line, static_cast<uint32_t>(offset - c.lineStart + 1), c.lineStart};
}

void BeginSourceFile(uint16_t source, int16_t handle, const char* shownName) {
  KeepPlace(Positions.tokenStart.mark, source);
  KeepPlace(Positions.commentStart, source);
  if (Positions.afterComment.source == source) Positions.afterComment.at = nullptr;
  SourceBlock& t = Positions.texts[source];
  t = SourceBlock{};
  t.handle = handle;
  t.lines = {nullptr, 1, 0, false};
  char* name = Positions.names[source];
  int length = 0;
  for (; shownName[length] != '\0' && length < SOURCE_NAME_SIZE - 1; ++length)
    name[length] = shownName[length];
  name[length] = '\0';
}

const char* SourceFileName(uint16_t source) { return Positions.names[source]; }

// A memory file's text is taken whole and in place; a disk file's next block replaces
// the one held, once the listing has its copy and the marks into it are derived.
bool TakeNextBlock(uint16_t source, uint16_t listing) {
  SourceBlock& t = Positions.texts[source];
  if (t.ended) return false;
  std::string_view held;
  if (!t.started && FileHeldText(t.handle, held)) {
    // An empty text may have no address: the place before the first character stands in.
    t.data = held.empty() ? NothingRead : reinterpret_cast<const uint8_t*>(held.data());
    t.end = t.data + held.size();
    t.ended = true;
  } else {
    uint64_t offset = 0;
    if (t.started) {
      Echo(t, t.end, listing);
      KeepPlace(Positions.tokenStart.mark, source);
      KeepPlace(Positions.commentStart, source);
      if (Positions.afterComment.source == source) Positions.afterComment.at = nullptr;
      // A failed read is reported at the current character, the block's last.
      Positions.currentKept = {source, Cursor.at, PlaceAt(source, Cursor.at)};
      AdvanceLines(t, t.lines, t.end);
      offset = OffsetOf(t, t.end);
    }
    size_t count = FileReadBlock(t.handle, Blocks[source], SOURCE_BLOCK_SIZE);
    Positions.currentKept.at = nullptr;
    t.offset = offset;
    t.data = Blocks[source];
    t.end = t.data + count;
    t.ended = count == 0;
  }
  t.started = true;
  t.echoFrom = t.data;
  t.lines.at = t.data;
  return t.data != t.end;
}

void EchoSourceRead(uint16_t listing) {
  SourceBlock& t = Positions.texts[Cursor.source];
  if (!t.started) return;
  const uint8_t* upto = Cursor.at < t.end ? Cursor.at + 1 : t.end;
  if (upto > t.echoFrom) Echo(t, upto, listing);
}

// Every place is the start of the main file until a file is read.
void ResetSourcePositions() {
  Positions = SourcePositions{};
  for (uint16_t source = 0; source < SOURCE_SLOTS; ++source)
    BeginSourceFile(source, NO_HANDLE, "");
  Cursor = {NothingRead, NothingRead, 0};
  Positions.tokenStart.mark = {0, nullptr, FIRST_PLACE};
  Positions.commentStart = {0, nullptr, FIRST_PLACE};
  Positions.afterComment = {nullptr, nullptr, 0};
  Positions.currentKept = {0, nullptr, FIRST_PLACE};
}
