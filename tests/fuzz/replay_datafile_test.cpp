// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzDatafile
#include "bench/fuzz/fuzz_datafile.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, Datafile) { orvex::fuzz::replayCorpus("fuzz_datafile", orvexFuzzDatafile); }
