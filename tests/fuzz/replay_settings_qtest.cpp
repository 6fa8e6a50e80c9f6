// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzSettings
#include "bench/fuzz/fuzz_settings.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, Settings) { orvex::fuzz::replayCorpus("fuzz_settings", orvexFuzzSettings); }
