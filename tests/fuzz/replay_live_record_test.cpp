// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzLiveRecord
#include "bench/fuzz/fuzz_live_record.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, LiveRecord) { orvex::fuzz::replayCorpus("fuzz_live_record", orvexFuzzLiveRecord); }
