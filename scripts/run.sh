#!/bin/sh
# Builds the desktop program and starts it on the bundled PID example.
# Without a display it starts on a virtual one (xvfb-run).
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_TESTS=OFF
cmake --build build/release -j2 --target orvexs orvexs-cli orvexs-unit
PROJECT=${1:-examples/pid_loop/pid_loop.wfp}
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  exec xvfb-run -a -s "-screen 0 1400x900x24" build/release/orvexs "$PROJECT"
fi
exec build/release/orvexs "$PROJECT"
