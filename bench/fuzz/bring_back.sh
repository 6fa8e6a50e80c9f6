#!/bin/sh
# Brings a campaign's finds back into a target's committed corpus: merges
# the work folder into a copy of the corpus (inputs up to 2 KiB) and copies
# in the finds that reach code the corpus does not (pick_by_edges.py).
# usage: bench/fuzz/bring_back.sh TARGET WORK_DIR [COUNT] [MIN_SIZE]
#   e.g. bench/fuzz/bring_back.sh fuzz_compile /tmp/work-compile
# COUNT caps the files added (1000); MIN_SIZE skips finds too short to get
# past the target's own header.
set -e
here=$(cd "$(dirname "$0")" && pwd)
target=$1 work=$2 count=${3:-1000} min_size=${4:-0}
[ -n "$target" ] && [ -d "$work" ] || { echo "usage: $0 TARGET WORK_DIR [COUNT] [MIN_SIZE]" >&2; exit 2; }
binary=${FUZZ_BUILD:-$here/../../build/fuzz}/$target
corpus=$here/corpus/$target
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/merged"
find "$corpus" -maxdepth 1 -type f -exec cp {} "$tmp/merged/" \;
ls "$corpus" > "$tmp/committed"
# The control file names files by path: run from the scratch folder so
# that the picker can read them.
cd "$tmp"
"$binary" -merge=1 -max_len=2048 -timeout=10 -rss_limit_mb=4096 \
  -merge_control_file="$tmp/control" merged "$work" > merge.log 2>&1 \
  || { tail -n 20 merge.log >&2; exit 1; }
python3 "$here/pick_by_edges.py" control committed "$count" "$min_size" > chosen
while read -r path; do cp "$path" "$corpus/"; done < chosen
echo "$(wc -l < chosen) files added to $corpus"
