// The shared ZRC reader: every load rule on small texts (relocation by the caller's
// base, fix-ups, the marks, the cut at the end address), every way a text is refused
// with the place where reading stopped, block boundaries anywhere, and the record log.
#include "zrc/zrc_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/zrc_text.h"

namespace {

template <typename Row>
std::string RowName(const testing::TestParamInfo<Row>& row) {
  return row.param.name;
}

struct Loaded {
  ZrcResult result;
  std::vector<uint8_t> bytes;  // offsets 0..length-1
  std::string relocated;       // 'r' for a relocated byte, '.' for another
  ZrcTextPosition stop;
};

Loaded Summarise(ZrcResult result, const ZrcImage& image) {
  Loaded loaded{result, {}, {}, image.stop};
  for (uint32_t i = 0; i < image.length; ++i) {
    loaded.bytes.push_back(image.bytes[i]);
    loaded.relocated += image.relocated[i] ? 'r' : '.';
  }
  return loaded;
}

Loaded Read(const std::string& text, uint16_t base) {
  auto image = std::make_unique<ZrcImage>();
  ZrcSource source =
      ZrcTextSource(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  ZrcResult result = ReadZrc(source, base, *image);
  return Summarise(result, *image);
}

struct LoadCase {
  std::string name;
  std::string text;
  uint16_t base;
  std::vector<uint8_t> bytes;
  std::string relocated;
};

class ZrcLoading : public testing::TestWithParam<LoadCase> {};

TEST_P(ZrcLoading, BuildsTheImage) {
  const LoadCase& c = GetParam();
  Loaded loaded = Read(c.text, c.base);
  ASSERT_EQ(loaded.result, ZRC_OK);
  EXPECT_EQ(loaded.bytes, c.bytes);
  EXPECT_EQ(loaded.relocated, c.relocated);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ZrcLoading,
    testing::Values(
        // 09 07 46 3C 05 06 and the zero byte: the worked example of the tools guide.
        LoadCase{"worked_example", ZrcLines(";000007*0000 ;000009074344 ;0002463C0506$"), 0x100,
                 {0x09, 0x07, 0x46, 0x3C, 0x05, 0x06, 0x00}, "......."},
        // 07, then 0012 + 0100 = 0112 low byte first.
        LoadCase{"relocated_word", ZrcLines(";000007*0012$"), 0x100, {0x07, 0x12, 0x01, 0x00}, ".rr."},
        // FFF0 + 0020 wraps to 0010.
        LoadCase{"relocation_wraps", ZrcLines(";0000*FFF0$"), 0x20, {0x10, 0x00, 0x00}, "rr."},
        LoadCase{"entry_mark_like_a_relocated_word", ZrcLines(";000007#0000$"), 0x400,
                 {0x07, 0x00, 0x04, 0x00}, ".rr."},
        // "%" takes no code: 01 02 go on at 1 and 2.
        LoadCase{"link_mark_goes_on", ZrcLines(";000007%0102$"), 0, {0x07, 0x01, 0x02, 0x00}, "...."},
        // The fix-up at address 4 puts 4 + 0200 = 0204 into 1..2; 06 then goes at 4.
        LoadCase{"fix_up", ZrcLines(";000007*0000 ;0004 ^000106$"), 0x200,
                 {0x07, 0x04, 0x02, 0x00, 0x06, 0x00}, ".rr..."},
        // A fix-up before the bytes it patches: the later data bytes replace it.
        LoadCase{"data_after_a_fix_up_clears_its_mark", ZrcLines(";0000^0000AABB$"), 0x100,
                 {0xAA, 0xBB, 0x00}, "..."},
        LoadCase{"later_record_replaces", ZrcLines(";000007*0000 ;0000090500$"), 0x100,
                 {0x09, 0x05, 0x00, 0x00}, "...."},
        // Line breaks, blanks, "x" and lower-case digits outside a run are skipped;
        // "a" ends the run after 01 and "b2" is skipped up to the next mark.
        LoadCase{"stray_characters", "\r\n \t;000001ab2x\r\n;0002FF$", 0, {0x01, 0x00, 0xFF, 0x00},
                 "...."},
        // Bytes at 3..5 lie beyond the end at 2 and are dropped with their marks.
        LoadCase{"cut_at_the_end_address", ZrcLines(";0000AABB*0000CC ;0002$"), 0x100,
                 {0xAA, 0xBB, 0x00}, "..."},
        // The fix-up's field 1..2 straddles the end at 2: byte 1 stays (relocated),
        // byte 2 becomes the zero byte.
        LoadCase{"fix_up_field_across_the_end", ZrcLines(";0000AABBCC ;0002 ^0001$"), 0x100,
                 {0xAA, 0x02, 0x00}, ".r."},
        // Bytes at 10000 and beyond have nowhere to go; the record at 0 starts afresh.
        LoadCase{"stores_past_FFFF_dropped", ZrcLines(";FFFF0102*0000 ;0000AB$"), 0,
                 {0xAB, 0x00}, ".."},
        LoadCase{"empty_text_before_the_end_mark", "$", 0, {0x00}, "."}),
    RowName<LoadCase>);

TEST(ZrcLoadingEdges, FixUpAtTheLastAddressAndTheFullImage) {
  // ";FFFE", a fix-up and one byte: the end address FFFF holds the zero byte, 64 KB.
  auto image = std::make_unique<ZrcImage>();
  std::string text = ZrcLines(";FFFE ^FFFF AB$");
  ZrcSource source =
      ZrcTextSource(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  ASSERT_EQ(ReadZrc(source, 0x0100, *image), ZRC_OK);
  EXPECT_EQ(image->length, 0x10000u);
  // FFFE + 0100 = 00FE: the low byte FE goes at FFFF (then the zero byte replaces it,
  // since the end address is FFFF), the high byte at 10000 is dropped; AB at FFFE.
  EXPECT_EQ(image->bytes[0xFFFE], 0xAB);
  EXPECT_EQ(image->relocated[0xFFFE], 0);
  EXPECT_EQ(image->bytes[0xFFFF], 0x00);
  EXPECT_EQ(image->relocated[0xFFFF], 0);
}

TEST(ZrcLoadingEdges, ImageClearedBetweenReads) {
  auto image = std::make_unique<ZrcImage>();
  std::string first = ZrcLines(";0000112233*0000$");
  std::string second = ZrcLines(";0003$");
  ZrcSource a = ZrcTextSource(reinterpret_cast<const uint8_t*>(first.data()),
                              static_cast<uint32_t>(first.size()));
  ASSERT_EQ(ReadZrc(a, 0x100, *image), ZRC_OK);
  ZrcSource b = ZrcTextSource(reinterpret_cast<const uint8_t*>(second.data()),
                              static_cast<uint32_t>(second.size()));
  ASSERT_EQ(ReadZrc(b, 0x100, *image), ZRC_OK);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(image->bytes[i], 0) << i;
    EXPECT_EQ(image->relocated[i], 0) << i;
  }
}

// What a read that failed half-way wrote is cleared by the next read too.
TEST(ZrcLoadingEdges, ImageClearedAfterAFailedRead) {
  auto image = std::make_unique<ZrcImage>();
  std::string first = ";FF00AABB*1234;0010C";  // an odd digit: illegal after the stores
  std::string second = ZrcLines(";0003$");
  ZrcSource a = ZrcTextSource(reinterpret_cast<const uint8_t*>(first.data()),
                              static_cast<uint32_t>(first.size()));
  ASSERT_EQ(ReadZrc(a, 0x100, *image), ZRC_ILLEGAL);
  ASSERT_EQ(image->bytes[0xFF02], 0x34);
  ZrcSource b = ZrcTextSource(reinterpret_cast<const uint8_t*>(second.data()),
                              static_cast<uint32_t>(second.size()));
  ASSERT_EQ(ReadZrc(b, 0x100, *image), ZRC_OK);
  for (uint32_t i : {0xFF00u, 0xFF01u, 0xFF02u, 0xFF03u}) {
    EXPECT_EQ(image->bytes[i], 0) << i;
    EXPECT_EQ(image->relocated[i], 0) << i;
  }
}

struct RefusalCase {
  std::string name;
  std::string text;
  ZrcResult result;
  uint32_t line;  // where reading stopped
  uint32_t column;
};

class ZrcRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(ZrcRefusals, NameTheFaultAndItsPlace) {
  const RefusalCase& c = GetParam();
  Loaded loaded = Read(c.text, 0x100);
  EXPECT_EQ(loaded.result, c.result);
  EXPECT_EQ(loaded.stop.line, c.line);
  EXPECT_EQ(loaded.stop.column, c.column);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ZrcRefusals,
    testing::Values(
        // Line 2 is ";0000010$": the "$" at column 9 stands where a second digit must.
        RefusalCase{"odd_digits", "\r\n;0000010$", ZRC_ILLEGAL, 2, 9},
        RefusalCase{"bad_address_digit", "\r\n;00G0$", ZRC_ILLEGAL, 2, 4},
        RefusalCase{"short_address", "\r\n;12$", ZRC_ILLEGAL, 2, 4},
        RefusalCase{"lower_case_second_digit", "\r\n;00000a$", ZRC_ILLEGAL, 2, 7},
        RefusalCase{"bad_relocated_word", "\r\n;0000*0G12$", ZRC_ILLEGAL, 2, 8},
        RefusalCase{"bad_entry_mark", "\r\n;0000#12$", ZRC_ILLEGAL, 2, 9},
        RefusalCase{"bad_fix_up", "\r\n;0000\r\n^001$", ZRC_ILLEGAL, 3, 5},
        // The text ends inside a four-digit field: the end is no digit.
        RefusalCase{"text_ends_in_a_field", "\r\n;00", ZRC_ILLEGAL, 2, 4},
        // The end is skipped like any stray character; reading on after it is the fault.
        RefusalCase{"no_end_mark", "\r\n;000001\r\n", ZRC_NO_END_MARK, 3, 1},
        RefusalCase{"empty_text", "", ZRC_NO_END_MARK, 1, 1},
        // The end address 10000 leaves no room for the zero byte.
        RefusalCase{"end_past_FFFF", "\r\n;FFFF01$", ZRC_TOO_LONG, 2, 8}),
    RowName<RefusalCase>);

// A source that hands over one character at a time, then fails or ends.
struct Dribble {
  std::string text;
  size_t pos = 0;
  bool fail = false;
  uint8_t ch = 0;
};

ZrcFill DribbleRefill(ZrcSource& source) {
  Dribble& d = *static_cast<Dribble*>(source.context);
  if (d.pos == d.text.size()) return d.fail ? ZRC_SOURCE_FAILED : ZRC_SOURCE_END;
  d.ch = static_cast<uint8_t>(d.text[d.pos++]);
  source.next = &d.ch;
  source.end = &d.ch + 1;
  return ZRC_FILLED;
}

TEST(ZrcSources, BlocksOfAnySizeReadAlike) {
  std::string text = ZrcLines(";000007*0000 ;0005 ^000106 ;0000AA ;0006$");
  Dribble d{text};
  ZrcSource source{nullptr, nullptr, DribbleRefill, &d};
  auto image = std::make_unique<ZrcImage>();
  ASSERT_EQ(ReadZrc(source, 0x300, *image), ZRC_OK);
  Loaded dribbled = Summarise(ZRC_OK, *image);
  Loaded whole = Read(text, 0x300);
  EXPECT_EQ(dribbled.bytes, whole.bytes);
  EXPECT_EQ(dribbled.relocated, whole.relocated);
  // AA over 07; 0005 + 0300 in 1..2; 06 at 5.
  EXPECT_EQ(whole.bytes, (std::vector<uint8_t>{0xAA, 0x05, 0x03, 0x00, 0x00, 0x06, 0x00}));
  // Nothing is read after the end mark: the source still holds what follows it.
  Dribble rest{text + "garbage"};
  ZrcSource restSource{nullptr, nullptr, DribbleRefill, &rest};
  ASSERT_EQ(ReadZrc(restSource, 0, *image), ZRC_OK);
  EXPECT_EQ(rest.pos, text.size());
}

TEST(ZrcSources, ASourceWithoutRefillEndsWithItsBlock) {
  std::string text = ZrcLines(";000001$");
  ZrcSource whole{reinterpret_cast<const uint8_t*>(text.data()),
                  reinterpret_cast<const uint8_t*>(text.data()) + text.size(), nullptr, nullptr};
  auto image = std::make_unique<ZrcImage>();
  EXPECT_EQ(ReadZrc(whole, 0, *image), ZRC_OK);
  ZrcSource cut{reinterpret_cast<const uint8_t*>(text.data()),
                reinterpret_cast<const uint8_t*>(text.data()) + text.size() - 1, nullptr, nullptr};
  EXPECT_EQ(ReadZrc(cut, 0, *image), ZRC_NO_END_MARK);
}

TEST(ZrcSources, AFailedReadIsItsOwnResult) {
  Dribble d{ZrcLines(";000001"), 0, true};
  ZrcSource source{nullptr, nullptr, DribbleRefill, &d};
  auto image = std::make_unique<ZrcImage>();
  EXPECT_EQ(ReadZrc(source, 0, *image), ZRC_READ_FAILED);
}

void Collect(void* context, const ZrcElement& element, const ZrcImage& image) {
  auto& lines = *static_cast<std::vector<std::string>*>(context);
  char line[128];
  std::snprintf(line, sizeof line, "%c %u:%u field %04X at %04X value %04X data %04X+%u", element.mark,
                element.at.line, element.at.column, element.field, element.address, element.value,
                element.dataStart, element.dataCount);
  std::string text = line;
  for (uint32_t i = 0; i < element.dataCount; ++i) {
    std::snprintf(line, sizeof line, " %02X", image.bytes[element.dataStart + i]);
    text += line;
  }
  lines.push_back(text);
}

TEST(ZrcRecordLog, EveryElementWithItsPlaceAndItsBytes) {
  // Line 2 ";000007*0000", line 3 ";0003", line 4 "^000106%01$".
  std::string text = ZrcLines(";000007*0000 ;0003 ^000106%01$");
  std::vector<std::string> lines;
  ZrcRecordSink sink{Collect, &lines};
  auto image = std::make_unique<ZrcImage>();
  ZrcSource source =
      ZrcTextSource(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  ASSERT_EQ(ReadZrc(source, 0x100, *image, &sink), ZRC_OK);
  const std::vector<std::string> expected = {
      "; 2:1 field 0000 at 0000 value 0000 data 0000+1 07",
      "* 2:8 field 0000 at 0001 value 0100 data 0003+0",
      "; 3:1 field 0003 at 0003 value 0000 data 0003+0",
      "^ 4:1 field 0001 at 0003 value 0103 data 0003+1 06",
      "% 4:8 field 0000 at 0004 value 0000 data 0004+1 01",
      "$ 4:11 field 0000 at 0005 value 0000 data 0005+0",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
