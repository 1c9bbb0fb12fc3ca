// A ZRC file read by name: the extension added when the name has none, the last part
// matched without regard to case, and the files that are refused before any reading.
#include "zrc/zrc_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

TEST(ZrcFileNames, ExtensionAddedOnlyWhenTheLastPartHasNone) {
  EXPECT_EQ(ZrcFileName("PROG"), "PROG.ZRC");
  EXPECT_EQ(ZrcFileName("prog.zrc"), "prog.zrc");
  EXPECT_EQ(ZrcFileName("PROG.TXT"), "PROG.TXT");
  EXPECT_EQ(ZrcFileName("../A.B/PROG"), "../A.B/PROG.ZRC");
  EXPECT_EQ(ZrcFileName("./PROG"), "./PROG.ZRC");
}

class ZrcFileReading : public testing::Test {
 protected:
  ScratchDir dir;
  std::unique_ptr<ZrcImage> image = std::make_unique<ZrcImage>();
  std::string In(const std::string& name) const { return dir.Path() + "/" + name; }
};

TEST_F(ZrcFileReading, NameMatchedWithoutRegardToCase) {
  dir.Write("Prog.Zrc", "\r\n;000007*0000$");
  ASSERT_EQ(ReadZrcFile(In("PROG"), 0x100, *image), ZRC_OK);
  ASSERT_EQ(image->length, 4u);
  EXPECT_EQ(image->bytes[1], 0x00);
  EXPECT_EQ(image->bytes[2], 0x01);
}

// A text larger than one block reads the same across the block boundary.
TEST_F(ZrcFileReading, LongTextAcrossBlocks) {
  std::string text = "\r\n;0000";
  for (int i = 0; i < 40000; ++i) text += "A5";
  dir.Write("BIG.ZRC", text + "*0010$");
  ASSERT_EQ(ReadZrcFile(In("BIG"), 0x100, *image), ZRC_OK);
  EXPECT_EQ(image->length, 40003u);
  EXPECT_EQ(image->bytes[39999], 0xA5);
  EXPECT_EQ(image->bytes[40000], 0x10);
  EXPECT_EQ(image->bytes[40001], 0x01);
  EXPECT_EQ(image->relocated[40001], 1);
}

TEST_F(ZrcFileReading, FilesThatCannotBeRead) {
  EXPECT_EQ(ReadZrcFile(In("NOPE"), 0, *image), ZRC_CANNOT_OPEN);
  EXPECT_EQ(ZrcFailureText("NOPE", ZRC_CANNOT_OPEN, *image),
            "NOPE.ZRC: cannot open: No such file or directory");
  ASSERT_EQ(mkdir(In("D.ZRC").c_str(), 0755), 0);
  EXPECT_EQ(ReadZrcFile(In("D"), 0, *image), ZRC_NOT_A_FILE);
  // A pipe with no writer would block an ordinary open.
  ASSERT_EQ(mkfifo(In("P.ZRC").c_str(), 0644), 0);
  EXPECT_EQ(ReadZrcFile(In("P"), 0, *image), ZRC_NOT_A_FILE);
  // The file layer would read "A" for "A,B.ZRC".
  dir.Write("A", "\r\n;0000$");
  EXPECT_EQ(ReadZrcFile(In("A,B"), 0, *image), ZRC_BAD_NAME);
  EXPECT_EQ(ReadZrcFile(In(std::string(80, 'N')), 0, *image), ZRC_BAD_NAME);
}

TEST_F(ZrcFileReading, TheReadersFaultsWithTheirPlace) {
  dir.Write("BAD.ZRC", "\r\n;0000\r\n;00G0$");
  ASSERT_EQ(ReadZrcFile(In("BAD"), 0, *image), ZRC_ILLEGAL);
  EXPECT_EQ(ZrcFailureText("BAD", ZRC_ILLEGAL, *image), "BAD.ZRC: cannot load: illegal ZRC file (line 3, column 4)");
  dir.Write("CUT.ZRC", "\r\n;000001");
  ASSERT_EQ(ReadZrcFile(In("CUT"), 0, *image), ZRC_NO_END_MARK);
  EXPECT_EQ(ZrcFailureText("CUT", ZRC_NO_END_MARK, *image),
            "CUT.ZRC: cannot load: no end mark \"$\": the file ends before it, as a compilation with errors leaves it (line 2, column 8)");
}

}  // namespace
