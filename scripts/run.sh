#!/bin/sh
# Builds the desktop program and starts it on the bundled PID example.
# Without a display it starts on a virtual one (xvfb-run).
#
# Unless ORVEXS_UNIT says which unit to use (ftdi for a real Orvex-1 on its
# USB bridge), the program talks to a virtual unit that this script starts
# beside it and ends with it, so everything can be tried without hardware.
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_TESTS=OFF
cmake --build build/release -j2 --target orvexs orvexs-cli orvexs-unit
PROJECT=${1:-examples/pid_loop/pid_loop.wfp}

UNIT_PID=""
if [ -z "$ORVEXS_UNIT" ]; then
  UNIT_DIR=$(mktemp -d)
  build/release/orvexs-unit --socket "$UNIT_DIR/unit.sock" > "$UNIT_DIR/unit.log" 2>&1 &
  UNIT_PID=$!
  trap 'kill "$UNIT_PID" 2>/dev/null; wait "$UNIT_PID" 2>/dev/null; rm -rf "$UNIT_DIR"' EXIT INT TERM
  i=0
  while [ ! -S "$UNIT_DIR/unit.sock" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  export ORVEXS_UNIT="socket:$UNIT_DIR/unit.sock"
  echo "orvexs: using a virtual unit (its log: $UNIT_DIR/unit.log); ORVEXS_UNIT=ftdi uses a real one"
fi

if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  xvfb-run -a -s "-screen 0 1400x900x24" build/release/orvexs "$PROJECT"
else
  build/release/orvexs "$PROJECT"
fi
