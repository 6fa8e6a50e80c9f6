#!/bin/sh
# Builds the core and the tests that run its threads (command queue, receive
# loop, sweep workers) with ThreadSanitizer and runs them. No Qt involved.
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
BUILD=${ORVEX_TSAN_BUILD:-build/tsan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEX_TSAN=ON
cmake --build "$BUILD" -j2 --target orvex_tsan_tests
# Any report fails the run. Address-space randomisation is off for the test
# program: this compiler's TSan runtime cannot always map its shadow memory
# when a kernel randomises with more bits than it expects.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# Where the sandbox refuses to change the personality, run it as it is.
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$BUILD/tests/orvex_tsan_tests"
fi
exec "$BUILD/tests/orvex_tsan_tests"
