// The fuzz target's own entry, renamed so several can live in one program.
#define LLVMFuzzerTestOneInput orvexFuzzFrameParser
#include "bench/fuzz/fuzz_frame_parser.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/fuzz/fuzz_replay.h"

TEST(FuzzReplay, FrameParser) { orvex::fuzz::replayCorpus("fuzz_frame_parser", orvexFuzzFrameParser); }
