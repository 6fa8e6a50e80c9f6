#!/usr/bin/env python3
"""Chooses which of a campaign's finds to keep in a committed corpus.

Reads the control file of a libFuzzer merge whose first folder was a copy of
the committed corpus, and picks, among the other folders' files, the ones
that reach coverage edges the committed corpus does not: each step takes the
file adding the most edges not yet reached (the smaller one on a tie), until
every new edge is reached or COUNT files are taken. Features that are only
new hit counts of known edges do not count, so a file is kept for the code
it reaches, not for how often it loops. Prints the chosen paths, one a line;
a summary goes to stderr.

usage: pick_by_edges.py CONTROL_FILE INITIAL_NAMES [COUNT] [MIN_SIZE] [MAX_SIZE]
  INITIAL_NAMES  a file listing the committed corpus's file names
"""
import os
import sys


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    control, initial_names = argv[1], argv[2]
    count = int(argv[3]) if len(argv) > 3 else 1000
    min_size = int(argv[4]) if len(argv) > 4 else 0
    max_size = int(argv[5]) if len(argv) > 5 else 2048

    lines = open(control).read().split('\n')
    total = int(lines[0])
    paths = lines[2:2 + total]
    edges = {}
    for line in lines[2 + total:]:
        fields = line.split()
        if fields and fields[0] == 'COV':
            edges[int(fields[1])] = set(map(int, fields[2:]))

    committed = set(open(initial_names).read().split())
    known = set()
    candidates = {}
    for i, path in enumerate(paths):
        reached = edges.get(i, set())
        if os.path.basename(path) in committed:
            known |= reached
        elif min_size <= os.path.getsize(path) <= max_size:
            candidates[i] = reached
    for i in candidates:
        candidates[i] -= known
    new_edges = set().union(*candidates.values()) if candidates else set()

    chosen, reached = [], set()
    while len(chosen) < count and candidates:
        best = max(candidates, key=lambda i: (len(candidates[i] - reached),
                                              -os.path.getsize(paths[i])))
        if not candidates[best] - reached:
            break
        reached |= candidates.pop(best)
        chosen.append(best)

    sys.stderr.write(f'{len(new_edges)} new edges; {len(chosen)} files reach {len(reached)}\n')
    for i in chosen:
        print(paths[i])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
