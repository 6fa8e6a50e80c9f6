/*
 * Checks how buildDeviceConfig turns a program's xType string constant, the connected board id and
 * the analogue setup into a configuration text, its "#NNd" frame and notes. A failure is a text
 * containing "error" or one of the bare codes "-1" and "-3"; failed() detects these and
 * failureMessage() puts them into words. parseField reads one fixed-width field out of the quoted
 * xType text. The last test drives the whole path from a compiled source, reading xType, adRange
 * and adOS back from its symbols.
 */
#include "compiler/device_config.h"

#include <gtest/gtest.h>

#include "generate_fixture.h"

namespace orvex::compiler {
namespace {

// Used wherever a case does not vary the A/D setting.
const AnalogueSetup kPlainAd{};  // range 1, offset 0: A/D byte 88

// y is always present as v001. xType is stored with its quotes, as the compiler keeps a string
// constant, and an empty text adds no xType symbol at all rather than an empty one.
SymbolList withXType(const std::string& text) {
  SymbolList symbols;
  symbols.push(Symbol{SymbolKind::Var, "y", "v001"});
  if (!text.empty()) symbols.push(Symbol{SymbolKind::String, "xType", "\"" + text + "\""});
  return symbols;
}

struct Case {
  unsigned exId;
  const char* xType;  // "" for none
  const char* text;
};

// Each row builds from its own symbols. An empty expected text means the board needs nothing, as
// for id 0 without xType.
TEST(DeviceConfig, EveryBoardWithAndWithoutXType) {
  // With no xType, each board falls back to a fixed text or to a failure. An xType that names
  // another board fails the board check, and on id 0 any xType fails because no board is
  // connected. "a01" and "a010" give the same text.
  const Case cases[] = {
      // no xType
      {0, "", ""},
      {0x1234, "", ""},
      {0xA010, "", "A100088"},
      {0xA020, "", "200100000"},
      {0xA030, "", "error PWMの設定に矛盾があります"},
      {0xA040, "", "error PWMの指定に矛盾があります"},
      {0xB030, "", "5000000"},
      {0xC010, "", "C10000000"},
      // board check
      {0, "a01 201234", "error 拡張インターフェースが接続されていません"},
      {0xA020, "a01 201234", "error 拡張インターフェースの指定が接続と異なります"},
      {0xA010, "zz1", "error 拡張インターフェースの指定が接続と異なります"},
      {0x1230, "123", ""},
      // 0xA010: blanks and "-" are dropped before the positions are counted
      {0xA010, "a01-20 1234", "A100488201234"},
      {0xA010, "a010", "810008800"},
      {0xA010, "a01", "810008800"},
      {0xA010, "a01712345", "A100E88712345"},
      {0xA010, "a01812345", "A101088812345"},
      {0xA010, "a01912345", "A100088912345"},
      {0xA010, "a01x", "error PWMの設定に矛盾があります"},
      {0xA010, "a01200000", "error PWMの設定に矛盾があります"},
      {0xA010, "a012x1234", "error PWMの設定に矛盾があります"},
      // 0xA020
      {0xA020, "a020", "200100000"},
      {0xA020, "a02201234", "20020201234"},
      {0xA020, "a0220123", "error PWMの設定に矛盾があります"},
      // 0xA030: six counter modes, then the PWM field
      {0xA030, "a03 120300 201234", "E1005120300201234"},
      {0xA030, "a031203000", "E1001120300"},
      {0xA030, "a03111110812345", "E1811111110812345"},
      {0xA030, "a030000000", "E0001000000"},
      {0xA030, "a03124300201234", "error カウンタ設定に矛盾があります"},
      {0xA030, "a03120380201234", "error カウンタ設定に矛盾があります"},
      {0xA030, "a0312030", "error PWMの設定に矛盾があります"},
      {0xA030, "a03120300", "E1001120300"},  // the closing quote stands for the field
      // 0xA040: a seven-character field, k within 0..8
      {0xA040, "a040812345", "20010812345"},
      {0xA040, "a0400812345", "20000"},  // "00" is the field 0
      {0xA040, "a0400", "20000"},
      {0xA040, "a04 3121234", "error PWMの指定に矛盾があります"},
      {0xA040, "a04", "20000"},
      // 0xB030
      {0xB030, "b030,pwm=1-0.5,count=124-1-2-4", "E1811246357817530"},
      // "-" marks the next entry inverted, so it is no separator
      {0xB030, "B030, PWM=-2-1.0, COUNT=1-2-4-1-2-4", "E1811257357823A98"},
      {0xB030, "b030,count=111111", "E18112222220"},
      {0xB030, "b030,pwm=1-0.5,count=1,2,4,-1,-2,-4", "error カウンタの設定に矛盾があります"},
      {0xB030, "b030,pwm=1-2,count=111111", "error PWMの指定に矛盾があります"},
      {0xB030, "b030,pwm=5-1,count=111111", "error PWMの指定に矛盾があります"},
      {0xB030, "b030,pwm=1-x,count=111111", "error PWMの指定に矛盾があります"},
      {0xB030, "b030,pwm=1-0.5", "error 型名の指定に矛盾があります"},
      {0xB030, "b031,count=111111", "-1"},
      {0xB030, "b030,count=111113", "-3"},
      // 0xC010
      {0xC010, "c010,ch0=-1+2,ch1=,sync=11,wdog=", "F1018A80C1164"},
      {0xC010, "c010,ch0=141x,ch1=-0-40", "F10182F9E0064"},
      {0xC010, "c010,sync=71,wdog=7f", "F10180C0C717F"},
      {0xC010, "c010,sync=80", "error4"},
      {0xC010, "c010,sync=1", "error4"},
      {0xC010, "c010,wdog=00", "error4"},
      {0xC010, "c010,ch0=9", "error4"},
      {0xC010, "c010,ch0=13", "error5"},
      {0xC010, "c010,ch1=142", "error6"},
      {0xC010, "c010,ch0=1", "error7"},
      {0xC010, "c020,ch0=1", "error 拡張インターフェースの指定が接続と異なります"},
      {0xC010, "c011,ch0=14", "error1"},
  };
  for (const Case& c : cases) {
    const DeviceConfig config = buildDeviceConfig(withXType(c.xType), c.exId, kPlainAd);
    EXPECT_EQ(config.text, c.text) << std::hex << c.exId << " xType=" << c.xType;
    // A failure is any text containing "error" or either bare code, and failed() must agree with
    // that for every row.
    const bool failure = config.text.find("error") != std::string::npos || config.text == "-1" || config.text == "-3";
    EXPECT_EQ(config.failed(), failure) << c.xType;
  }
}

// The frame is "#", the text length in two decimal digits, "d", then the text. "C10000000" has 9
// characters, giving "#09d", and the 13-character C010 text gives "#13d".
TEST(DeviceConfig, FramesCarryTheLength) {
  EXPECT_EQ(buildDeviceConfig(withXType(""), 0xC010, kPlainAd).frame, "#09dC10000000");
  EXPECT_EQ(buildDeviceConfig(withXType("c010,ch0=-1+2,ch1=,sync=11,wdog="), 0xC010, kPlainAd).frame,
            "#13dF1018A80C1164");
  // Nothing to configure is an empty "d" frame.
  EXPECT_EQ(buildDeviceConfig(withXType(""), 0, kPlainAd).frame, "#00d");
  EXPECT_EQ(buildDeviceConfig(withXType(""), 0xA010, kPlainAd).frame, "#07dA100088");
}

// A non-default setup changes only the A/D part of the text: A010 with {5, 3} gives A100083 where
// kPlainAd gives A100088. A010 and A020 add one note when xType gives no PWM field, and none when
// it does.
TEST(DeviceConfig, AnalogueByteAndPwmNotes) {
  const DeviceConfig a010 = buildDeviceConfig(withXType(""), 0xA010, AnalogueSetup{5, 3});
  EXPECT_EQ(a010.text, "A100083");
  ASSERT_EQ(a010.notes.size(), 1u);
  EXPECT_EQ(a010.notes[0], "拡張I/FのPWM出力設定がありません");
  EXPECT_FALSE(a010.failed());
  EXPECT_EQ(buildDeviceConfig(withXType(""), 0xA020, kPlainAd).notes.size(), 1u);
  EXPECT_TRUE(buildDeviceConfig(withXType("a01 201234"), 0xA010, kPlainAd).notes.empty());
  EXPECT_EQ(buildDeviceConfig(withXType("a01 201234"), 0xA010, AnalogueSetup{1, 6}).text, "A10048E201234");
}

// failureMessage gives the bare codes -1 and -3 their words, with the code in parentheses, and
// passes other failure texts such as "error4" unchanged.
TEST(DeviceConfig, BareFailureCodesGetWords) {
  const DeviceConfig prefix = buildDeviceConfig(withXType("b031,count=111111"), 0xB030, kPlainAd);
  EXPECT_TRUE(prefix.failed());
  EXPECT_EQ(prefix.failureMessage(), "error 型名の指定に矛盾があります (-1)");
  const DeviceConfig digit = buildDeviceConfig(withXType("b030,count=3"), 0xB030, kPlainAd);
  EXPECT_EQ(digit.failureMessage(), "error カウンタの設定に矛盾があります (-3)");
  const DeviceConfig other = buildDeviceConfig(withXType("c010,sync=80"), 0xC010, kPlainAd);
  EXPECT_EQ(other.failureMessage(), "error4");
}

// Positions count from 1, with the opening quote at 1, so 5 is the first character after "a01".
// The field's number is its first digit when the field is six wide (2 of "201234") and its second
// digit when seven wide (8 of "0812345").
TEST(DeviceConfig, ParseField) {
  struct Row {
    const char* text;
    int position, length;
    bool ok;
    const char* field;
    int number;
  };
  const Row rows[] = {
      {"\"a01201234\"", 5, 6, true, "201234", 2},
      {"\"a01\"", 5, 6, true, "0", 0},           // the closing quote
      {"\"a010\"", 5, 6, true, "0", 0},
      {"\"a04001234\"", 5, 7, true, "0", 0},     // "00" for seven
      {"\"a0401234\"", 5, 7, false, "", 0},     // "01" starts a field, and it is short
      {"\"a01\"", 9, 6, false, "", 0},           // past the end
      {"\"a0120123", 5, 6, false, "", 0},        // too short
      {"\"a01x01234\"", 5, 6, false, "", 0},     // not a digit
      {"\"a0120000g\"", 5, 6, false, "", 0},     // not hex
      {"\"a01200000\"", 5, 6, false, "", 0},     // not above 0
      {"\"a040812345\"", 5, 7, true, "0812345", 8},
  };
  for (const Row& r : rows) {
    const ConfigField f = parseField(r.text, r.position, r.length);
    EXPECT_EQ(f.ok, r.ok) << r.text;
    if (f.ok) {
      EXPECT_EQ(f.field, r.field) << r.text;
      EXPECT_EQ(f.number, r.number) << r.text;
    }
  }
}

// adRange and adOS declared as constants reach analogueSetup, yet the B030 text equals the
// table's, which was built with kPlainAd: for this board these A/D values leave the text as it is.
TEST(DeviceConfig, FromACompiledProgram) {
  const CompileResult program = testing::compileSource(
      "var y;\nxType = \"b030,pwm=1-0.5,count=124-1-2-4\";\nadRange = 5;\nadOS = 2;\nproc{\n  y = 1;\n}\n");
  ASSERT_TRUE(program.succeeded) << (program.messages.empty() ? "" : program.messages.back());
  EXPECT_GE(findSymbol(program.symbols, "xType"), 0);
  EXPECT_EQ(findSymbol(program.symbols, "noSuchName"), -1);
  const AnalogueSetup ad = analogueSetup(program);
  EXPECT_EQ(ad.adRange, 5);
  EXPECT_EQ(ad.adOS, 2);
  EXPECT_EQ(buildDeviceConfig(program.symbols, 0xB030, ad).text, "E1811246357817530");
}

}  // namespace
}  // namespace orvex::compiler
