/*
 * Checks the code-word layer: convertExecCode turns code text into 16-bit words, and codeWordText,
 * describeWord, listCodeWords and operandText render words back as text. verifyCodeWords checks a
 * word vector before it is interpreted. A text word is a letter with three hex digits placed in
 * the word's low 12 bits, while # with two digits makes an 0xE0nn call that some operations follow
 * with a three-digit operand word. The converter returns the word count, or minus the count kept
 * when it stops at a fault, and ends its output with the end mark in every case here.
 */
#include "engine/code_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::engine {
namespace {

using Words = std::vector<uint16_t>;

// result is convertExecCode's return: the number of words, or minus the words kept before the
// fault.
struct ConvertCase {
  const char* name;
  std::string text;
  int result;
  Words words;  // expected CodeWords, end mark included
};

// Only some calls read an operand: 0x2C does not and 0x2D does. A quoted file name is dropped with
// the c word after it, while the c word before it stays. 0x3A and 0x3E drop the two c words that
// precede them, and 0x3A fails when fewer than two stand there.
TEST(ConvertExecCode, TurnsTextIntoWords) {
  const ConvertCase cases[] = {
      {"empty program", "\\", 0, {0xFFFF}},
      {"each letter", "v01Ag002p003c004s005t006w007@008%FFE\\", 9,
       {0x001A, 0x2002, 0x3003, 0x4004, 0x6005, 0x8006, 0x9007, 0xA008, 0xCFFE, 0xFFFF}},
      {"lower-case digits", "vabcsFfF\\", 2, {0x0ABC, 0x6FFF, 0xFFFF}},
      {"operator call has no operand", "v001v002#00s003\\", 4, {0x0001, 0x0002, 0xE000, 0x6003, 0xFFFF}},
      {"gauss (44) reads no operand", "c001#2Cs002\\", 3, {0x4001, 0xE02C, 0x6002, 0xFFFF}},
      {"w_sin (45) reads an operand", "c001c002c003#2D001s004\\", 6,
       {0x4001, 0x4002, 0x4003, 0xE02D, 0x0001, 0x6004, 0xFFFF}},
      {"pid operand", "#39012\\", 2, {0xE039, 0x0012, 0xFFFF}},
      {"biquad steps back over its two constants", "c001c002#3A005\\", 2, {0xE03A, 0x0005, 0xFFFF}},
      {"biquad keeps the input push", "v010c001c002#3E005s011\\", 4, {0x0010, 0xE03E, 0x0005, 0x6011, 0xFFFF}},
      {"data-file name and its c word are skipped", "v001cFFE\"coef.txt\"c000#40005s002\\", 5,
       {0x0001, 0x4FFE, 0xE040, 0x0005, 0x6002, 0xFFFF}},
      {"Fin with its file", "cFFD\"in.csv\"c000#4D000s001\\", 4, {0x4FFD, 0xE04D, 0x0000, 0x6001, 0xFFFF}},
      {"file name right before the end", "v001\"a.txt\"c000\\", 1, {0x0001, 0xFFFF}},
      {"bad letter at the start", "x001\\", 0, {0xFFFF}},
      {"bad letter after two words", "v001v002X\\", -2, {0x0001, 0x0002, 0xFFFF}},
      {"upper-case letter is not a letter", "v001V002\\", -1, {0x0001, 0xFFFF}},
      {"bad digit", "v001vG00\\", -1, {0x0001, 0xFFFF}},
      {"bad digit in an operand", "#2D0x1\\", -1, {0xE02D, 0xFFFF}},
      {"word cut short by the end", "v001v01\\", -1, {0x0001, 0xFFFF}},
      {"operand cut short by the end", "#39\\", -1, {0xE039, 0xFFFF}},
      {"no closing backslash", "v001v002", -2, {0x0001, 0x0002, 0xFFFF}},
      {"quote never closed", "v001\"abc", -1, {0x0001, 0xFFFF}},
      {"quote without its four characters", "v001\"abc\"c00", -1, {0x0001, 0xFFFF}},
      {"biquad with nothing to step back over", "c001#3A005\\", -1, {0x4001, 0xFFFF}},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The vector is seeded with a stale word to show that conversion replaces its contents rather
    // than appending.
    Words words{0x1234};  // stale content is replaced
    EXPECT_EQ(convertExecCode(c.text, words), c.result);
    EXPECT_EQ(words, c.words);
  }
}

// Exactly kMaxCodeWords words plus the end mark are accepted. One more word returns minus the
// limit, with the vector cut to the limit plus the end mark.
TEST(ConvertExecCode, StopsAtTheWordLimit) {
  std::string text;
  for (std::size_t i = 0; i < kMaxCodeWords; ++i) text += "v001";
  Words words;
  EXPECT_EQ(convertExecCode(text + "\\", words), static_cast<int>(kMaxCodeWords));
  EXPECT_EQ(words.size(), kMaxCodeWords + 1);
  EXPECT_EQ(words.back(), kEndMark);

  EXPECT_EQ(convertExecCode(text + "v002\\", words), -static_cast<int>(kMaxCodeWords));
  EXPECT_EQ(words.size(), kMaxCodeWords + 1);
  EXPECT_EQ(words.back(), kEndMark);

  // An operand word counts against the limit too.
  text.resize(text.size() - 4);
  // One v001 is removed, so the call fits the limit but its operand word would be one too many.
  EXPECT_EQ(convertExecCode(text + "#2D001\\", words), -static_cast<int>(kMaxCodeWords));
  EXPECT_EQ(words.size(), kMaxCodeWords + 1);
}

// A word whose bits don't survive the text form gets its raw value in parentheses: 0x1005 reads as
// v005 and 0xE14D as #4D. Offsets are 12-bit two's complement, so FFE is -2.
TEST(CodeWordText, DescribesEachWordClass) {
  const struct {
    uint16_t word;
    const char* text;
    const char* description;
  } cases[] = {
      {0x001A, "v01A", "v01A  push V[01A]"},
      {0x1005, "v005", "v005  push V[005]  (1005)"},
      {0x2002, "g002", "g002  push S[002]"},
      {0x3003, "p003", "p003  e -> V[003+e]"},
      {0x4FFE, "cFFE", "cFFE  push C[FFE]"},
      {0x6FFF, "sFFF", "sFFF  pop V[FFF]"},
      {0x8006, "t006", "t006  pop S[006]"},
      {0x9007, "w007", "w007  e v -> V[007+e] = v"},
      {0xA002, "@002", "@002  skip 2 unless top > 0"},
      {0xCFFE, "%FFE", "%FFE  jump -2"},
      {0xE039, "#39", "#39  pid"},
      {0xE005, "#05", "#05  <"},
      {0xE14D, "#4D", "#4D  Fin  (E14D)"},
      {0xE0FF, "#FF", "#FF  unknown operation"},
      {0xFFFF, "\\", "\\  end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(codeWordText(c.word), c.text);
    EXPECT_EQ(describeWord(c.word), c.description);
  }
}

// A call and its operand share one line at the call's address, so the next address skips to 0003.
// A call with no word after it is marked as missing its operand.
TEST(CodeWordText, ListingJoinsCallsWithTheirOperands) {
  const Words words{0x0001, 0xE035, 0x0012, 0x6002, 0xFFFF};
  const std::vector<std::string> expected{
      "0000  v001  push V[001]",
      "0001  #35012  lag1",
      "0003  s002  pop V[002]",
      "0004  \\  end",
  };
  EXPECT_EQ(listCodeWords(words), expected);
  EXPECT_EQ(listCodeWords(Words{0xE035}).back(), "0000  #35  lag1  (operand missing)");
}

// In this text only #39 is followed by an operand, so the loop consumes an extra word after 0xE039
// alone; #00 stands on its own.
TEST(CodeWordText, RoundTripsThroughTheConverter) {
  const std::string text = "v001g002p003c004s005t006w007@001%FFE#00#39012\\";
  Words words;
  ASSERT_GT(convertExecCode(text, words), 0);
  std::string rebuilt;
  for (std::size_t i = 0; i < words.size(); ++i) {
    rebuilt += codeWordText(words[i]);
    if (words[i] == 0xE039) rebuilt += operandText(words[++i]);
  }
  EXPECT_EQ(rebuilt, text);
}

// address is the index of the offending word and is checked only when a fault is expected.
struct VerifyCase {
  const char* name;
  Words words;
  FaultCode fault;
  int address;
};

// A branch or jump at index i lands on i + 1 + offset. 0xA001 at index 1 lands on the end mark at
// 3, which is allowed, and 0xCFFD at index 1 lands on -1, outside the code. Landing on an operand
// word is refused. PID needs two cells from its operand, so 0xFFE passes and 0xFFF fails. A
// missing operand is reported at the call's index, and a missing end mark at the vector's size.
TEST(VerifyCodeWords, RefusesWhatTheInterpreterWouldMishandle) {
  const VerifyCase cases[] = {
      {"plain program", {0x4001, 0x6001, 0xFFFF}, FaultCode::none, 0},
      {"branch to the end mark", {0x4001, 0xA001, 0x6001, 0xFFFF}, FaultCode::none, 0},
      {"jump back to the start", {0x4001, 0x6001, 0xCFFD, 0xFFFF}, FaultCode::none, 0},
      {"branch over a call with operand", {0x4001, 0xA003, 0x4001, 0xE035, 0x0002, 0x6001, 0xFFFF},
       FaultCode::none, 0},
      {"words after the end mark are ignored", {0x4001, 0x6001, 0xFFFF, 0xE0FF}, FaultCode::none, 0},
      {"empty vector", {}, FaultCode::noEndMark, 0},
      {"no end mark", {0x4001, 0x6001}, FaultCode::noEndMark, 2},
      {"unknown operation", {0x4001, 0xE04E, 0xFFFF}, FaultCode::unknownOperation, 1},
      {"bits 8..12 of a call are ignored", {0x4001, 0x4001, 0xF100, 0x6001, 0xFFFF}, FaultCode::none, 0},
      {"operand missing at the end", {0xE02D, 0xFFFF}, FaultCode::missingOperand, 0},
      {"operand missing, vector ends", {0xE02D}, FaultCode::missingOperand, 0},
      {"operand beyond 12 bits", {0xE035, 0x1000, 0xFFFF}, FaultCode::operandOutOfTable, 0},
      {"pid cells reach past the table", {0xE039, 0x0FFF, 0xFFFF}, FaultCode::operandOutOfTable, 0},
      {"pid cells end at the table end", {0xE039, 0x0FFE, 0xFFFF}, FaultCode::none, 0},
      {"branch past the end mark", {0x4001, 0xA002, 0x6001, 0xFFFF}, FaultCode::branchOutsideCode, 1},
      {"jump before the start", {0x4001, 0xCFFD, 0xFFFF}, FaultCode::branchOutsideCode, 1},
      {"jump onto an operand", {0xE035, 0x0001, 0xCFFE, 0xFFFF}, FaultCode::branchIntoOperand, 2},
      {"branch onto an operand", {0x4001, 0xA001, 0xE035, 0x0001, 0xFFFF}, FaultCode::branchIntoOperand, 1},
  };
  for (const VerifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CodeCheck check = verifyCodeWords(c.words);
    EXPECT_EQ(check.fault, c.fault);
    if (c.fault != FaultCode::none) {
      EXPECT_EQ(check.address, c.address);
    }
  }
}

// The end mark may sit at index kMaxCodeWords, which is reported as endIndex; one more word before
// it gives tooManyWords.
TEST(VerifyCodeWords, LimitsTheProgramLength) {
  Words words(kMaxCodeWords, 0x4001);
  words.push_back(kEndMark);
  EXPECT_EQ(verifyCodeWords(words).fault, FaultCode::none);
  EXPECT_EQ(verifyCodeWords(words).endIndex, static_cast<int>(kMaxCodeWords));
  words.insert(words.begin(), 0x4001);
  EXPECT_EQ(verifyCodeWords(words).fault, FaultCode::tooManyWords);
}

}  // namespace
}  // namespace orvex::engine
