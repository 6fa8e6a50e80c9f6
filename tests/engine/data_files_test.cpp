// Data files: the call elements in the code text, every file format with the
// tables and block cells it fills, and every message and log line of a file
// that does not fit its call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cell.h"
#include "engine/data_files.h"
#include "run_test_support.h"

namespace orvex::engine::test {
namespace {

// Given the position of the opening quote, sizeCell is the c word just before it and earlier[]
// holds the fields of the words before that, nearest first. firstCell is the c word after the
// closing quote, followed by the call's operation and operand.
TEST(DataFileCall, FieldsAroundTheQuotedName) {
  // mulMatV(out, in, 2, 3, "mat.txt"): the size word before the quote, then
  // rows, input and output going back.
  const std::string text = "v010v020cFFEcFFF\"mat.txt\"c040#48015\\";
  const auto call = parseDataFileCall(text, text.find('"'));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "mat.txt");
  EXPECT_EQ(call->sizeCell, 0xFFF);
  EXPECT_EQ(call->earlier[0], 0xFFE);
  EXPECT_EQ(call->earlier[1], 0x020);
  EXPECT_EQ(call->earlier[2], 0x010);
  EXPECT_EQ(call->firstCell, 0x040);
  EXPECT_EQ(call->operation, 0x48);
  EXPECT_EQ(call->operand, 0x015);

  const std::string atStart = "\"in.csv\"c000#4D000s001\\";
  const auto fin = parseDataFileCall(atStart, 0);
  ASSERT_TRUE(fin);
  EXPECT_EQ(fin->sizeCell, -1);  // nothing stands before the quote

  // A quote that never closes yields no call.
  EXPECT_FALSE(parseDataFileCall("v001cFFF\"open.txt", 8));
}

// Each quoted name goes out together with the c word after it, while the size word and the call
// stay; an unclosed quote yields no text.
TEST(DataFileCall, UnitCodeTextDropsEveryFileElement) {
  EXPECT_EQ(unitCodeText("v001cFFF\"a.txt\"c000#40001s002cFFF\"b.csv\"c000#4D003s003\\"),
            "v001cFFF#40001s002cFFF#4D003s003\\");
  EXPECT_EQ(unitCodeText("v001s002\\"), "v001s002\\");
  EXPECT_FALSE(unitCodeText("v001cFFF\"a.txt"));
}

// Fields are zero-based and split by commas, and spaces around a number are allowed. An empty or
// absent field, trailing letters, nan, inf and a doubled sign are all refused.
TEST(DataFileNumbers, FieldsAndNumbers) {
  struct Row {
    const char* line;
    int field;
    bool ok;
    double value;
  };
  const Row rows[] = {
      {"1.5", 0, true, 1.5},         {" -2e3 ", 0, true, -2000.0}, {"+.25", 0, true, 0.25},
      {"1,2,3", 2, true, 3.0},       {"1,,3", 1, false, 0.0},      {"1,2", 2, false, 0.0},
      {"1,abc,3", 1, false, 0.0},    {"1,2x,3", 1, false, 0.0},    {"nan", 0, false, 0.0},
      {"inf", 0, false, 0.0},        {"+-1", 0, false, 0.0},       {"", 0, false, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    double value = 0.0;
    EXPECT_EQ(fieldNumber(row.line, row.field, value), row.ok);
    if (row.ok) {
      EXPECT_DOUBLE_EQ(value, row.value);
    }
  }
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// CP932 text is decoded, bytes it can't decode and control characters other than tab appear as
// uppercase \xNN, and long lines end in an ellipsis. The CP932 row keeps 67 whole characters, so
// the cut never splits a two-byte character.
TEST(DataFileNumbers, LinesShownInMessages) {
  struct Row {
    const char* name;
    std::string line;
    std::string shown;
  };
  const Row rows[] = {
      {"numbers", "1.5, 2", "1.5, 2"},
      {"CP932 text", "\x83\x65\x83\x58\x83\x67,1", "テスト,1"},
      {"bytes that are not CP932", "ab\x81", "ab\\x81"},
      {"terminal controls", "\x1b[2J1\t2\x7f", "\\x1B[2J1\t2\\x7F"},
      {"a long line", std::string(300, '9'), std::string(kShownLineBytes, '9') + "…"},
      {"a long line of CP932 text, cut between characters", repeated("\x83\x65", 100), repeated("テ", 67) + "…"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(lineForMessage(row.line), row.shown);
  }
}

// LF, CR LF and CR each end a line, a last line without an ending is still returned, and an empty
// file yields none. A 65536-byte line is taken, while a 65537-byte line stops reading and sets
// lineTooLong, keeping the lines before it. In the buffer row the CR is the 65536th byte, so its
// LF arrives with the next read.
TEST(LineReader, EveryLineEndAndTheLastLine) {
  ScratchFolder scratch;
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    bool tooLong = false;  // reading stopped at a line beyond kMaxLineBytes
  };
  // A CR LF that straddles the reader's 64 KiB buffer still ends one line.
  const std::string longLine(65535, 'x');
  const Row rows[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"no final end", "a\nb", {"a", "b"}},
      {"empty lines", "\n\r\n\r", {"", "", ""}},
      {"empty file", "", {}},
      {"CR LF across the buffer", longLine + "\r\nz", {longLine, "z"}},
      {"the longest line taken", std::string(65536, 'y') + "\nz", {std::string(65536, 'y'), "z"}},
      {"a longer line ends the reading", "a\n" + std::string(65537, 'y') + "\nz", {"a"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch.write("lines.txt", row.bytes);
    LineReader reader;
    ASSERT_TRUE(reader.open(scratch.file("lines.txt")));
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) lines.push_back(line);
    EXPECT_EQ(lines, row.lines);
    EXPECT_EQ(reader.lineTooLong(), row.tooLong);
  }
  // open fails for a file that doesn't exist.
  LineReader missing;
  EXPECT_FALSE(missing.open(scratch.file("none.txt")));
}

// Runs loadDataFiles over a hand-written code text with the named file.
struct Load {
  // Writes the file only when a name is given, then runs loadDataFiles once; the result, messages
  // and log lines stay on the object for the checks.
  Load(const std::string& code, const std::string& fileName, const std::string& bytes) {
    if (!fileName.empty()) scratch.write(fileName, bytes);
    result = loadDataFiles(machine, code, scratch.folder(), reporter, finPath);
  }
  bool logHas(const std::string& text) const {
    for (const std::string& line : reporter.logLines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  ScratchFolder scratch;
  Machine machine;
  CollectingReporter reporter;
  // Receives the path of a Fin file; it stays empty when the code has no Fin call.
  std::string finPath;
  int result = 0;
};

// Values fill ConstTable from W, the c word after the name. Integer cells from S[U], where U is
// the call's operand, hold 0 and then the table base for fir, w_udef and the profiles, only the
// base for iir, and for mulMatV the base followed by the input and output addresses taken from the
// earlier words.
TEST(DataFiles, EachFormatFillsItsTableAndBlockCells) {
  struct Row {
    const char* name;
    std::string code;       // the size literal sits in cFFF, rows of mulMatV in cFFE
    float size;
    std::string file;
    int first;              // W
    std::vector<float> table;
    int operand;            // U
    std::vector<int32_t> state;  // integer cells from S[U] on
  };
  const Row rows[] = {
      {"fir, one coefficient a line", "v001cFFF\"d.txt\"c010#40005s002\\", 3, "0.25\r\n0.5\r\n0.25\r\n", 0x10,
       {0.25f, 0.5f, 0.25f}, 5, {0, 0x10}},
      {"w_udef, values after the count", "c000cFFF\"d.txt\"c020#32007s001\\", 2, "1\n-1\n", 0x20, {1.0f, -1.0f}, 7,
       {0, 0x20}},
      {"polyLine, time and value pairs", "cFFF\"d.txt\"c030#43009s001\\", 2, "0,0\n1.5, 10\n", 0x30,
       {0.0f, 0.0f, 1.5f, 10.0f}, 9, {0, 0x30}},
      {"stepLine likewise", "cFFF\"d.txt\"c030#44009s001\\", 1, "2,5", 0x30, {2.0f, 5.0f}, 9, {0, 0x30}},
      {"iir, five coefficients a section", "v001cFFF\"d.txt\"c040#3F00Cs002\\", 2,
       "0.5,0,1,0,0\n1.2,-0.4,0.1,0.2,0.1\n", 0x40, {0.5f, 0, 1, 0, 0, 1.2f, -0.4f, 0.1f, 0.2f, 0.1f}, 0xC, {0x40}},
      {"mulMatV, a matrix row a line", "v010v020cFFEcFFF\"d.txt\"c050#48015\\", 3, "1,2,3\n4,5,6\n", 0x50,
       {1, 2, 3, 4, 5, 6}, 0x15, {0x50, 0x20, 0x10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder scratch;
    scratch.write("d.txt", row.file);
    Machine machine;
    machine.ConstTable[0xFFF] = row.size;
    machine.ConstTable[0xFFE] = 2.0f;
    CollectingReporter reporter;
    std::string finPath;
    // loadDataFiles returns 1 on success; on failure the first message is printed with the
    // assertion.
    ASSERT_EQ(loadDataFiles(machine, row.code, scratch.folder(), reporter, finPath), 1)
        << (reporter.messages.empty() ? "" : reporter.messages.front());
    for (std::size_t i = 0; i < row.table.size(); ++i) {
      EXPECT_FLOAT_EQ(machine.ConstTable[static_cast<std::size_t>(row.first) + i], row.table[i]) << "cell " << i;
    }
    for (std::size_t i = 0; i < row.state.size(); ++i) {
      EXPECT_EQ(cellInt(machine.InternalTable[static_cast<std::size_t>(row.operand) + i]), row.state[i])
          << "S[U+" << i << "]";
    }
    EXPECT_TRUE(reporter.messages.empty());
    // The first log line names the full path and the size from cFFF as nDim.
    EXPECT_EQ(reporter.logLines.front(), "DATAFILE: " + scratch.folder() + "d.txt, nDim=" +
                                             std::to_string(static_cast<int>(row.size)));
    EXPECT_TRUE(finPath.empty());
  }
}

// Each stored cell is logged as three hex digits after gCon; single-value files put spaces around
// the = sign, and iir lines don't.
TEST(DataFiles, LogLinesNameEachStoredCell) {
  ScratchFolder scratch;
  scratch.write("d.txt", "0.5\n");
  scratch.write("i.txt", "0.5,0,1,0,0\n");
  Machine machine;
  machine.ConstTable[0xFFF] = 1.0f;
  CollectingReporter reporter;
  std::string finPath;
  ASSERT_EQ(loadDataFiles(machine, "v001cFFF\"d.txt\"c010#40005s002v001cFFF\"i.txt\"c020#3F00As003\\",
                          scratch.folder(), reporter, finPath),
            1);
  const std::vector<std::string> expected = {
      "DATAFILE: " + scratch.folder() + "d.txt, nDim=1", "gCon[010] = 0.5",
      "DATAFILE: " + scratch.folder() + "i.txt, nDim=1", "gCon[020]=0.5", "gCon[021]=0", "gCon[022]=1",
      "gCon[023]=0", "gCon[024]=0"};
  EXPECT_EQ(reporter.logLines, expected);
}

// Content that doesn't fit returns -1 and adds no message, only a last log line. Line-based
// formats give a zero-based line index and its text, so "1\n2\n" with size 3 fails at ＠2. iir
// gives a count n instead, and a line that is too long shows a fixed note in place of its text.
TEST(DataFiles, ContentThatDoesNotFitTheCall) {
  struct Row {
    const char* name;
    std::string code;
    std::string file;
    std::string logLine;  // after the folder
  };
  const Row rows[] = {
      {"fir with a line missing", "v001cFFF\"d.txt\"c010#40005s002\\", "1\n2\n", "d.txt 読み出しエラー ＠2:"},
      {"fir line that is no number", "v001cFFF\"d.txt\"c010#40005s002\\", "1\nabc\n3\n", "d.txt 読み出しエラー ＠1:abc"},
      {"polyLine line without its value", "cFFF\"d.txt\"c030#43009s001\\", "0,0\n1.5\n2,2\n",
       "d.txt 読み出しエラー ＠1:1.5"},
      {"iir first-order section with B2", "v001cFFF\"d.txt\"c040#3F00Cs002\\", "0.5,0,1,0,0.2\n0.5,0,1,0,0\n0,0,1,0,0\n",
       "d.txt 読み出しエラー  n=5"},
      {"iir line of three numbers", "v001cFFF\"d.txt\"c040#3F00Cs002\\", "0.5,0,1\n", "d.txt 読み出しエラー  n=3"},
      {"iir section missing", "v001cFFF\"d.txt\"c040#3F00Cs002\\", "0.5,0,1,0,0\n", "d.txt 読み出しエラー  n=0"},
      {"mulMatV row too short", "v010v020cFFEcFFF\"d.txt\"c050#48015\\", "1,2,3\n4,5\n", "d.txt 読み出しエラー ＠1:4,5"},
      {"fir line without an end", "v001cFFF\"d.txt\"c010#40005s002\\", "1\n" + std::string(70000, '2'),
       "d.txt 読み出しエラー ＠1:（行が長すぎます）"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder scratch;
    scratch.write("d.txt", row.file);
    Machine machine;
    machine.ConstTable[0xFFF] = 3.0f;
    machine.ConstTable[0xFFE] = 2.0f;
    CollectingReporter reporter;
    std::string finPath;
    EXPECT_EQ(loadDataFiles(machine, row.code, scratch.folder(), reporter, finPath), -1);
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(reporter.logLines.back(), scratch.folder() + row.logLine);
  }
}

// A malformed call returns 0 with one q02 message showing at most 16 characters from just after
// the opening quote. A file that can't be opened gives one q03 message with its full path.
TEST(DataFiles, MalformedCallsAndMissingFiles) {
  struct Row {
    const char* name;
    std::string code;
    int result;
    std::string message;  // "{folder}" stands for the scratch folder
  };
  const Row rows[] = {
      {"a call that takes no file", "cFFF\"d.txt\"c000#05001s002\\", 0, "error q02：d.txt\"c000#05001"},
      {"no call word after the name", "cFFF\"d.txt\"c000s002v001\\", 0, "error q02：d.txt\"c000s002v0"},
      {"no closing quote", "cFFF\"d.txt", 0, "error q02：d.txt"},
      {"a file that is not there", "v001cFFF\"none.txt\"c010#40005s002\\", 0,
       "error q03：ファイル \"{folder}none.txt\" を開くことができません"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load load(row.code, "d.txt", "1\n");
    EXPECT_EQ(load.result, row.result);
    std::string message = row.message;
    if (const std::size_t at = message.find("{folder}"); at != std::string::npos) {
      // 8 is the length of "{folder}".
      message.replace(at, 8, load.scratch.folder());
    }
    ASSERT_EQ(load.reporter.messages.size(), 1u);
    EXPECT_EQ(load.reporter.messages[0], message);
  }
}

// Each Fin call takes the column number from its c word before the name and gets the next slot in
// call order; slotOfColumn maps a column to its slot. Every call must name the same file, there
// may be at most eight calls, and columns must lie in 0..1023. A break of any of these returns -1
// with one message.
TEST(DataFiles, FinRegistersColumnsOfOneFile) {
  ScratchFolder scratch;
  scratch.write("in.csv", "t,a,b\n");
  scratch.write("other.csv", "t\n");
  // Builds a Fin call whose column comes from cFFF or cFFE, followed by the quoted file, c000, the
  // 0x4D call and a store to the target signal.
  auto finCall = [](int columnCell, const char* file, int target) {
    return "c" + std::string(columnCell == 0xFFF ? "FFF" : "FFE") + "\"" + file + "\"c000#4D000s00" +
           std::to_string(target);
  };
  {
    Machine machine;
    machine.ConstTable[0xFFF] = 2.0f;
    machine.ConstTable[0xFFE] = 1.0f;
    CollectingReporter reporter;
    std::string finPath;
    const std::string code = finCall(0xFFF, "in.csv", 1) + finCall(0xFFE, "in.csv", 2) + "\\";
    ASSERT_EQ(loadDataFiles(machine, code, scratch.folder(), reporter, finPath), 1);
    EXPECT_EQ(finPath, scratch.folder() + "in.csv");
    EXPECT_EQ(machine.fin.slotCount(), 2);
    EXPECT_EQ(machine.fin.slotOfColumn[2], 0);
    EXPECT_EQ(machine.fin.slotOfColumn[1], 1);
    // Log lines alternate between the DATAFILE line and the slot line for each call, so the slots
    // appear at indexes 1 and 3.
    EXPECT_EQ(reporter.logLines[1], "chFin[0]=2");
    EXPECT_EQ(reporter.logLines[3], "chFin[1]=1");
  }
  struct Row {
    const char* name;
    std::string code;
    float column;
    std::string message;
  };
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += finCall(0xFFF, "in.csv", 1);
  const Row rows[] = {
      {"a second file", finCall(0xFFF, "in.csv", 1) + finCall(0xFFF, "other.csv", 2) + "\\", 1,
       "関数 Fin に異なるファイルを指定することはできません"},
      {"nine calls", nine + "\\", 1, "使用できる関数 Fin の数は最大8個です"},
      {"a column beyond the map", finCall(0xFFF, "in.csv", 1) + "\\", 5000,
       "関数 Fin の列番号 5000 は0～1023の範囲で指定してください"},
      {"a negative column", finCall(0xFFF, "in.csv", 1) + "\\", -1,
       "関数 Fin の列番号 -1 は0～1023の範囲で指定してください"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine machine;
    machine.ConstTable[0xFFF] = row.column;
    CollectingReporter reporter;
    std::string finPath;
    EXPECT_EQ(loadDataFiles(machine, row.code, scratch.folder(), reporter, finPath), -1);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0], row.message);
  }
}

}  // namespace
}  // namespace orvex::engine::test
