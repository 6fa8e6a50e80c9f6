// Fused and word-by-word execution must give bit-identical tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/machine.h"
#include "engine_test_support.h"

namespace orvex::engine {
namespace {

using test::load;

struct Program {
  const char* name;
  std::string text;
};

const Program kPrograms[] = {
    // Every comparison as a branch condition against each table, moves into
    // both tables and indexed reads from a pushed element number.
    {"comparisons and branches",
     "v001c001#04@002c00As031"
     "v001g001#05@002c00As032"
     "v001c002#06@002c00As033"
     "v001v002#07@002c00As034"
     "v001c003#08@002c00As035"
     "v001c003#09@002c00As036"
     "v001c001#04s008v001c001#05s009v001c001#06s00Av001c001#07s00Bv001c001#08s00Cv001c001#09s00D"
     "v001c001#00c002#01c003#02c004#03s00E"
     "c005t005g005s00Fc006p010s00Ec006p010t006\\"},
    // Calls with and without arguments, storing into either table or nowhere.
    {"calls",
     "#29s020v001c001#35030t031g030c020c021#3A032s021v001#17s022c004c003#2As023v001c001c002#47000\\"},
    // A branch target between a push and its operator: the push must stay alone.
    {"target inside a would-be run", "c001v001@002c002%001c003#00s001\\"},
    // The array-and-branch program of the benchmark, as the compiler writes it.
    {"arrays and branches",
     "cFFFs011cFFFs012c000s013v011cFFE#05@01Cv011#29cFFD#02v011#00#17c001#02w001v012v011p001#00s012"
     "v011p001v013#04@003v011p001s013v011cFFC#00s011%FE0v012c002#04@003cFFCs014%015v012c003#05@005"
     "cFFFcFFC#01s014%00Cv012cFFF#08@003cFFFs014%005v012#4B001#12s014v012cFFB#02t001g001s018"
     "v018cFFFv013v013#02#01#13#00v012v013#1D#00s016v015cFFC#00s015"
     "v015cFFA#10cFFF#08@007c004c005v016#47002s017%006v016#4B002cFF9#14s017\\"},
};

void setInputs(Machine& m, float x) {
  m.dt = 0.01f;
  m.SignalTable[1] = x;
  m.SignalTable[2] = 0.5f;
  m.InternalTable[1] = -x;
  const float constants[] = {-100.0f, 0.25f, 0.5f, 0.0f, 7.0f, 3.0f, 2.0f};
  for (std::size_t i = 0; i < std::size(constants); ++i) m.ConstTable[i] = constants[i];
  m.ConstTable[0xA] = 1.0f;
  m.ConstTable[0x2] = 0.5f;
  const float literals[] = {0.0f, 16.0f, 10.0f, 1.0f, 0.5f, 7.0f, 0.3f};
  for (std::size_t i = 0; i < std::size(literals); ++i) m.ConstTable[0xFFF - i] = literals[i];
  m.ConstTable[0x20] = 100.0f;
  m.ConstTable[0x21] = 0.7f;
}

TEST(Fusion, GivesTheSameTablesAsWordByWordExecution) {
  const float inputs[] = {-1.0f, 0.0f, 0.25f, 0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN()};
  for (const Program& p : kPrograms) {
    for (float x : inputs) {
      SCOPED_TRACE(p.name);
      SCOPED_TRACE(x);
      Machine fused;
      Machine plain;
      plain.checkEveryWord = true;
      setInputs(fused, x);
      setInputs(plain, x);
      ASSERT_TRUE(load(fused, p.text));
      ASSERT_TRUE(load(plain, p.text));
      EXPECT_FALSE(fused.stackChecked());
      EXPECT_TRUE(plain.stackChecked());
      fused.countWords = true;
      plain.countWords = true;
      for (int step = 0; step < 20; ++step) {
        ASSERT_TRUE(fused.runStep()) << fused.faultMessage();
        ASSERT_TRUE(plain.runStep()) << plain.faultMessage();
        ASSERT_EQ(std::memcmp(fused.SignalTable.data(), plain.SignalTable.data(), sizeof fused.SignalTable), 0)
            << "step " << step;
        ASSERT_EQ(std::memcmp(fused.InternalTable.data(), plain.InternalTable.data(), sizeof fused.InternalTable),
                  0)
            << "step " << step;
        ++fused.stepCount;
        ++plain.stepCount;
      }
      EXPECT_EQ(fused.wordsExecuted, plain.wordsExecuted);
      EXPECT_EQ(fused.evalDepth, plain.evalDepth);
    }
  }
}

TEST(Fusion, ACallFaultNamesTheCallWord) {
  // The pushes before the call are fused with it; the fault still points at
  // the call, not at the first push.
  Machine m;
  m.ConstTable[1] = 5.0f;
  ASSERT_TRUE(load(m, "c000c001c000#10s001\\"));
  EXPECT_FALSE(m.stackChecked());
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.faultCode, FaultCode::modByZero);
  EXPECT_EQ(m.faultAddress, 3);
}

}  // namespace
}  // namespace orvex::engine
