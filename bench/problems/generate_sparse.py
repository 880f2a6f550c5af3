#!/usr/bin/env python3
"""Writes a synthetic problem of N components for seven pair routines, a few pairs given each.

    bench/problems/generate_sparse.py N [--pairs-per-component K] > problem.json

Sections nrtl, wilson, uniquac, van_laar, gmwipb, gmshxl and ten_value_pairs (the routines
VORAX_GM15, VORAX_GM03I, VORAX_GM07, VORAX_GM041, VORAX_GM23I, VORAX_GM02 and VORAX_GM20I); each
gives K pairs per component (default 6), some on one side only, some on both with differing
values, so that every routine fills, reconciles and warns a little while the host arrays hold
every ordered pair of every routine (about 1.4 GB at N = 2000, the file about 11 MB). The values
come from a fixed linear congruential sequence, so a given N always gives the same file.
"""
import argparse
import sys


def sequence():
    state = 54321
    while True:
        state = (state * 1103515245 + 12345) % 2147483648
        yield state / 2147483648.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("components", type=int)
    ap.add_argument("--pairs-per-component", type=int, default=6)
    args = ap.parse_args()
    n = args.components
    rnd = sequence()
    ids = ["P%04d" % (k + 1) for k in range(n)]
    out = sys.stdout

    def num(lo, hi, digits=4):
        return round(lo + (hi - lo) * next(rnd), digits)

    def pairs(keys):
        """Entries of K pairs per component: one side, or both (a third of them differing)."""
        entries = []
        given = set()
        for i in range(n):
            for _ in range(args.pairs_per_component):
                j = int(next(rnd) * n)
                if j == i or (i, j) in given or (j, i) in given:
                    continue
                given.update({(i, j), (j, i)})
                values = {k: num(lo, hi) for k, (lo, hi) in keys.items()}
                entries.append((ids[i], ids[j], values))
                if next(rnd) < 0.5:
                    other = dict(values)
                    if next(rnd) < 0.33:
                        k = next(iter(keys))
                        other[k] = round(other[k] + 0.01, 4)
                    entries.append((ids[j], ids[i], other))
        return entries

    def write_pairs(entries):
        lines = []
        for a, b, values in entries:
            fields = "".join(', "%s": %r' % kv for kv in values.items())
            lines.append('      {"pair": ["%s", "%s"]%s}' % (a, b, fields))
        return ",\n".join(lines)

    out.write('{\n  "title": "%d pseudo-components, seven pair routines, %d pairs per component",\n'
              % (n, args.pairs_per_component))
    out.write('  "components": [\n')
    out.write(",\n".join('    {"id": "%s", "formula": "C%dH%d"}' % (c, 6 + k % 20, 14 + k % 40)
                         for k, c in enumerate(ids)))
    out.write('\n  ],\n')
    sections = [
        ("nrtl", {"alpha": (0.2, 0.47), "v4": (-1, 1)}, None),
        ("wilson", {"a": (-2, 2), "b": (-500, 500), "tlower": (250, 300), "tupper": (350, 450)},
         None),
        ("uniquac", {"a": (-2, 2), "b": (-300, 300)},
         lambda c, k: '{"component": "%s", "r": %r, "q": %r}' % (c, num(1, 6), num(1, 5))),
        ("van_laar", {"v3": (0.5, 2), "v4": (0.5, 2)}, None),
        ("gmwipb", {"v1": (-1, 1), "v2": (-1, 1), "v3": (-1, 1)},
         lambda c, k: '{"component": "%s", "component_flag": %d}' % (c, 1 if k == n // 2 else 0)),
        ("gmshxl", {"k": (-0.1, 0.1)},
         lambda c, k: '{"component": "%s", "first_factor": %r, "second_factor": %r}'
         % (c, num(1, 3), num(1, 3))),
        ("ten_value_pairs", {"v1": (-1, 1), "v3": (-1, 1), "v7": (-1, 1)}, None),
    ]
    for k, (name, keys, component) in enumerate(sections):
        out.write('  "%s": {\n' % name)
        if component is not None:
            out.write('    "components": [\n')
            out.write(",\n".join("      " + component(c, m) for m, c in enumerate(ids)))
            out.write('\n    ],\n')
        out.write('    "pairs": [\n%s\n    ]\n' % write_pairs(pairs(keys)))
        out.write('  }%s\n' % ("," if k + 1 < len(sections) else ""))
    out.write('}\n')


if __name__ == "__main__":
    main()
