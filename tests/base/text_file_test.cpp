/*
 * Tests the text-file layer that stores text as CP932 with CR LF line ends and hands it to the
 * program as UTF-8. It covers conversion both ways, splitting on CR LF, CR or LF, whole-file reads
 * and writes, and the BadData, NotFound and IoError statuses. Their messages name the file, the
 * line and the offending bytes. A fixture gives each test its own temporary folder and deletes it
 * afterwards.
 */
#include "base/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace orvex::base {
namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep folders of concurrent runs and of different tests apart.
    folder_ = fs::temp_directory_path() /
              ("orvex_text_file_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  // remove_all also takes any files and the pipe a test left behind.
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  void writeBytes(const std::string& name, const std::string& bytes) const {
    // Binary mode writes the bytes exactly as given, so CR, LF and high bytes reach the file
    // untranslated.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string readBytes(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    // The whole file comes back as raw bytes, with no decoding and no line-end translation.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
};

TEST_F(TextFileTest, JapaneseTextRoundTripsThroughCp932WithCrLf) {
  struct Row {
    std::string utf8;
    std::string cp932;
  };
  // Each row is converted both ways, then all rows are written as one file with CR LF after each.
  // The rows with a 0x5C trail byte check that it stays part of its two-byte character and is not
  // taken as a separate backslash.
  const Row rows[] = {
      {"x = 1;", "x = 1;"},
      {"", ""},
      {"日本語", "\x93\xfa\x96\x7b\x8c\xea"},
      {"ｱｲｳｴｵﾊﾟ", "\xb1\xb2\xb3\xb4\xb5\xca\xdf"},  // half-width katakana are single bytes
      {"ソ表能", "\x83\x5c\x95\x5c\x94\x5c"},        // trail byte 0x5C, the backslash
      {"a\\b", "a\\b"},
      {"\"ソ\"", "\"\x83\x5c\""},
      {"①～", "\x87\x40\x81\x60"},
  };
  std::vector<std::string> lines;
  std::string expectedBytes;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.utf8);
    Result<std::string> bytes = utf8ToCp932(row.utf8);
    ASSERT_TRUE(bytes) << bytes.status().toString();
    EXPECT_EQ(*bytes, row.cp932);
    Result<std::string> back = cp932ToUtf8(row.cp932);
    ASSERT_TRUE(back) << back.status().toString();
    EXPECT_EQ(*back, row.utf8);
    lines.push_back(row.utf8);
    expectedBytes += row.cp932 + "\r\n";
  }

  // A CR LF follows every line, the last included, as expectedBytes shows.
  ASSERT_TRUE(writeTextLines(path("page.txt"), lines));
  EXPECT_EQ(readBytes("page.txt"), expectedBytes);
  Result<std::vector<std::string>> read = readTextLines(path("page.txt"));
  ASSERT_TRUE(read) << read.status().toString();
  EXPECT_EQ(*read, lines);
}

TEST(SplitLineEnds, AcceptsCrLfCrAndLf) {
  struct Row {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A CR LF pair is one line end, and a lone CR or lone LF is one each. A final line end adds no
  // empty line, so "a\r\n" gives one line, while "a\r\r\nb" gives an empty line between CR and CR
  // LF.
  const Row rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"\r\n", {""}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR are two line ends
      {"\x83\x5c\n\x95\x5c", {"\x83\x5c", "\x95\x5c"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.bytes));
    EXPECT_EQ(splitLineEnds(row.bytes), row.lines);
  }
}

TEST_F(TextFileTest, ReadsMixedLineEndsAndJoinsWithNewline) {
  // The file mixes all three line-end styles and places a 0x5C-trail character just before a lone
  // CR.
  writeBytes("mixed.txt", "proc{\r\n\x83\x5c\rx=1;\n}");
  Result<std::vector<std::string>> lines = readTextLines(path("mixed.txt"));
  ASSERT_TRUE(lines) << lines.status().toString();
  EXPECT_EQ(*lines, (std::vector<std::string>{"proc{", "ソ", "x=1;", "}"}));
  Result<std::string> text = readText(path("mixed.txt"));
  ASSERT_TRUE(text);
  // readText joins the lines with "\n" and adds no final newline.
  EXPECT_EQ(*text, "proc{\nソ\nx=1;\n}");
}

TEST_F(TextFileTest, EditorTextSurvivesAWriteAndARead) {
  const std::string texts[] = {"", "a", "a\n", "a\r\nb", "表\n\nz\n"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    ASSERT_TRUE(writeText(path("t.txt"), text));
    Result<std::string> back = readText(path("t.txt"));
    ASSERT_TRUE(back);
    std::string expected = text;
    // Only one text holds a CR, and its CR LF reads back as a single "\n", so erasing the first CR
    // gives the expected text.
    if (std::size_t cr = expected.find('\r'); cr != std::string::npos) expected.erase(cr, 1);
    EXPECT_EQ(*back, expected);
  }
  ASSERT_TRUE(writeText(path("t.txt"), "a\nb"));
  // Text without a final newline still gets CR LF after its last line.
  EXPECT_EQ(readBytes("t.txt"), "a\r\nb\r\n");
}

TEST_F(TextFileTest, BytesThatAreNotCp932NameTheFileAndLine) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* where;
    const char* what;
  };
  // The rows cover an unmapped byte pair, a lead byte at the end of the file or just before a line
  // end, an unmapped single byte, and UTF-8 text with and without a BOM. The UTF-8 rows get a hint
  // rather than a byte report.
  const Row rows[] = {
      {"unmapped.txt", "ok\r\nok2\r\nbad\x85\x40x\r\n", "line 3", "0x85 0x40"},
      {"lone_lead.txt", "\x83\x5c\n\x81", "line 2", "incomplete"},
      {"lead_before_break.txt", "a\x81\r\nb\r\n", "line 1", "incomplete"},
      {"bad_single.txt", "\xa0", "line 1", "0xA0"},
      {"utf8.txt", "// 制御の実験です\r\nvar y;\r\n", "line 1", "looks like UTF-8: save it as Shift-JIS"},
      {"utf8_bom.txt", "\xef\xbb\xbfvar y;\r\n", "line 1", "looks like UTF-8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeBytes(row.name, row.bytes);
    Result<std::vector<std::string>> lines = readTextLines(path(row.name));
    ASSERT_FALSE(lines);
    EXPECT_EQ(lines.status().kind(), StatusKind::BadData);
    const std::string& message = lines.status().message();
    // The message must carry the full path, the line counted from 1, and what was wrong.
    EXPECT_NE(message.find(path(row.name)), std::string::npos) << message;
    EXPECT_NE(message.find(row.where), std::string::npos) << message;
    EXPECT_NE(message.find(row.what), std::string::npos) << message;
  }
}

TEST_F(TextFileTest, TextWithoutACp932FormIsRefusedBeforeTheFileIsTouched) {
  writeBytes("keep.txt", "old\r\n");
  struct Row {
    std::vector<std::string> lines;
    const char* where;
    const char* what;
  };
  // These rows hold either a character with no CP932 form or bytes that are not valid UTF-8.
  const Row rows[] = {
      {{"ok", "price 5€"}, "line 2", "€"},
      {{"bad \xff utf-8"}, "line 1", "0xFF"},
      {{"a", "b", "\xed\xa0\x80"}, "line 3", "0xED"},  // an encoded surrogate is not UTF-8
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    Status status = writeTextLines(path("keep.txt"), row.lines);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.kind(), StatusKind::BadData);
    EXPECT_NE(status.message().find("keep.txt"), std::string::npos) << status.message();
    EXPECT_NE(status.message().find(row.where), std::string::npos) << status.message();
    EXPECT_NE(status.message().find(row.what), std::string::npos) << status.message();
    // The old content survives every failure, so the whole text is converted before the file is
    // opened.
    EXPECT_EQ(readBytes("keep.txt"), "old\r\n");
  }
}

TEST_F(TextFileTest, MissingFilesAndFoldersGiveAStatus) {
  Result<std::vector<std::string>> missing = readTextLines(path("none.txt"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().kind(), StatusKind::NotFound);
  EXPECT_NE(missing.status().message().find("none.txt"), std::string::npos);

  // A folder exists, so it gives IoError rather than NotFound.
  Result<std::string> folder = readText(folder_.string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.status().kind(), StatusKind::IoError);

  // An endless file is refused after kMaxTextFileBytes, not read into memory.
  Result<std::string> endless = readText("/dev/zero");
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.status().kind(), StatusKind::IoError);
  EXPECT_NE(endless.status().message().find("/dev/zero is larger than 16 MiB"), std::string::npos);

  // A pipe nobody writes (a settings value or a page line may name one)
  // reads as empty instead of holding the open forever.
  ASSERT_EQ(::mkfifo(path("pipe.wfp").c_str(), 0600), 0);
  Result<std::vector<std::string>> pipe = readTextLines(path("pipe.wfp"));
  ASSERT_TRUE(pipe);
  EXPECT_TRUE(pipe->empty());

  // Missing parent folders are not created; the write fails with IoError.
  Status noFolder = writeTextLines(path("no/such/folder.txt"), {"x"});
  ASSERT_FALSE(noFolder);
  EXPECT_EQ(noFolder.kind(), StatusKind::IoError);
}

TEST(Cp932Conversion, FailureNamesTheByteOffset) {
  // Offsets count from 0 in the input: "ab" fills bytes 0 and 1, so the unmapped pair starts at
  // byte 2.
  Result<std::string> bad = cp932ToUtf8(std::string("ab\x85\x40", 4));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.status().kind(), StatusKind::BadData);
  EXPECT_NE(bad.status().message().find("at byte 2"), std::string::npos) << bad.status().message();

  Result<std::string> noForm = utf8ToCp932("表€");
  ASSERT_FALSE(noForm);
  // The offset counts UTF-8 bytes: "表" takes three, so the character without a form starts at byte
  // 3.
  EXPECT_NE(noForm.status().message().find("at byte 3"), std::string::npos) << noForm.status().message();

  // The length is given explicitly, so the NUL is data rather than a terminator, and it passes
  // through unchanged.
  Result<std::string> nul = cp932ToUtf8(std::string("a\0b", 3));
  ASSERT_TRUE(nul);
  EXPECT_EQ(*nul, std::string("a\0b", 3));
}

}  // namespace
}  // namespace orvex::base
