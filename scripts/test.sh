#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, then the threaded core under ThreadSanitizer. Window
# tests use Qt's offscreen platform: no display needed.
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
BUILD=${ORVEX_TEST_BUILD:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEX_SANITIZE=ON -DORVEX_BUILD_BENCH=ON
cmake --build "$BUILD" -j2
export QT_QPA_PLATFORM=offscreen
# Leaks are detected; tests/lsan.supp (set by the test build) names the one
# system library whose memory is kept to the end on purpose.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BUILD" --output-on-failure -j2
# The threaded core once more, under ThreadSanitizer (a build of its own).
./scripts/tsan.sh
