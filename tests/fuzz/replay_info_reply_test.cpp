// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzInfoReply
#include "bench/fuzz/fuzz_info_reply.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, InfoReply) { orvex::fuzz::replayCorpus("fuzz_info_reply", orvexFuzzInfoReply); }
