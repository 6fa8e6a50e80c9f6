#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer, ASan and UBSan into
# build/fuzz (or $1). Needs clang and libclang-rt-14-dev, and for
# fuzz_settings and fuzz_cli_args what the programs build with (Qt 6,
# libftdi1, fftw3). Not part of CI.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../build/fuzz}
CC=clang CXX=clang++ cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$out" -j2
# Run one, e.g. for three minutes with the source dictionary:
#   build/fuzz/fuzz_compile CORPUS_DIR -dict=bench/fuzz/source.dict -max_total_time=180 -rss_limit_mb=2048
# Seeds: the examples' sources converted to UTF-8 (one unit byte in front).
# The settings and command-line targets, as the campaign ran them:
#   build/fuzz/fuzz_settings CORPUS_DIR bench/fuzz/corpus/fuzz_settings -dict=bench/fuzz/settings.dict
#   build/fuzz/fuzz_cli_args CORPUS_DIR bench/fuzz/corpus/fuzz_cli_args -dict=bench/fuzz/cli.dict -close_fd_mask=3
