// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzCodewords
#include "bench/fuzz/fuzz_codewords.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, Codewords) { orvex::fuzz::replayCorpus("fuzz_codewords", orvexFuzzCodewords); }
