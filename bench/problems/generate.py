#!/usr/bin/env python3
"""Writes a synthetic NRTL problem file with every ordered pair of N components given.

    bench/problems/generate.py N [--layout compact|pretty] [--datasets S] > problem.json

The components are pseudo-components P0001, P0002, ...; each pair (i, j) gets the
interaction energies v1 and v2 and a non-randomness factor alpha that is the same on both
sides (so the NRTL set-up reconciles nothing and warns about nothing). The values come from a
fixed linear congruential sequence, so a given N always gives the same file. `compact` writes
one pair entry per line (about 270 MB at N = 2000); `pretty` indents every key on its own line,
as an editor would, to show that reading does not depend on the layout. With `--conflicts F`
the second side of a fraction F of the pairs gets an alpha of its own, so the set-up warns about
each of them (F = 0.5 at N = 2000: about a million warnings).
"""
import argparse
import sys


def values(n):
    state = 12345
    while True:
        state = (state * 1103515245 + 12345) % 2147483648
        yield state / 2147483648.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("components", type=int)
    ap.add_argument("--layout", choices=["compact", "pretty"], default="compact")
    ap.add_argument("--datasets", type=int, default=1)
    ap.add_argument("--conflicts", type=float, default=0.0)
    args = ap.parse_args()
    n = args.components
    out = sys.stdout
    rnd = values(n)
    ids = ["P%04d" % (k + 1) for k in range(n)]
    pretty = args.layout == "pretty"
    out.write('{\n  "title": "%d pseudo-components, NRTL, every pair given",\n' % n)
    out.write('  "datasets": %d,\n' % args.datasets)
    out.write('  "components": [\n')
    for k, cid in enumerate(ids):
        sep = "," if k + 1 < n else ""
        out.write('    {"id": "%s", "formula": "C%dH%d"}%s\n' % (cid, 6 + k % 20, 14 + k % 40, sep))
    out.write('  ],\n  "nrtl": {\n    "pairs": [\n')
    alpha = {}
    first = True
    for j in range(n):
        for i in range(n):
            if i == j:
                continue
            # Both sides of a pair get the same alpha: drawn at the first side met.
            key = (min(i, j), max(i, j))
            if key in alpha:
                a = alpha.pop(key)
                if args.conflicts > 0 and next(rnd) < args.conflicts:
                    a = round(a + 0.01, 4)
            else:
                a = round(0.2 + 0.27 * next(rnd), 4)
                alpha[key] = a
            v1 = round(-2.0 + 4.0 * next(rnd), 5)
            v2 = round(-500.0 + 1500.0 * next(rnd), 3)
            if not first:
                out.write(",\n")
            first = False
            if pretty:
                out.write('      {\n        "pair": [\n          "%s",\n          "%s"\n        ],\n'
                          '        "v1": %r,\n        "v2": %r,\n        "alpha": %r\n      }'
                          % (ids[i], ids[j], v1, v2, a))
            else:
                out.write('      {"pair": ["%s", "%s"], "v1": %r, "v2": %r, "alpha": %r}'
                          % (ids[i], ids[j], v1, v2, a))
    out.write("\n    ]\n  }\n}\n")


if __name__ == "__main__":
    main()
