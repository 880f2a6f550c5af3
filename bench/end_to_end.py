#!/usr/bin/env python3
"""End-to-end cost of the vorax command line on generated all-pairs NRTL problems.

    bench/end_to_end.py --vorax build/cli/vorax [--sizes 100,500,1000,2000]
                        [--repetitions 3] [--work build/e2e]

For each size the problem is generated once (bench/problems/generate.py, kept in --work), then
`vorax check` and `vorax run` (report to /dev/null) are each run --repetitions times. Time is
the wall-clock time of the whole process (median of the repetitions); peak memory is the
process's maximum resident set size as the kernel counts it (getrusage of the waited child,
RUSAGE_CHILDREN, read in a fresh wrapper process per run so that runs do not mix; the largest
of the repetitions). The baselines, measured in the same run: the time to read the file once
(as the reader must), and the size of the host arrays the problem needs (NRTL: 8 values per
ordered pair, 8 bytes each). Prints a Markdown table.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

WRAPPER = r"""
import resource, subprocess, sys, time
t = time.perf_counter()
r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
t = time.perf_counter() - t
print(t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, r.returncode)
if r.returncode not in (0, 1):
    sys.stderr.write(r.stderr.decode(errors="replace")[:2000])
"""


def measure(cmd):
    out = subprocess.run([sys.executable, "-c", WRAPPER] + cmd, capture_output=True, text=True)
    seconds, kib, status = out.stdout.split()
    if int(status) not in (0, 1):
        raise SystemExit("%s failed (%s): %s" % (" ".join(cmd), status, out.stderr))
    return float(seconds), int(kib) * 1024


def read_time(path):
    t = time.perf_counter()
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass
    return time.perf_counter() - t


def mib(b):
    return "%.0f" % (b / 2**20)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--vorax", required=True)
    ap.add_argument("--sizes", default="100,500,1000,2000")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--work", default="build/e2e")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    rows = []
    for n in [int(x) for x in args.sizes.split(",")]:
        path = os.path.join(args.work, "nrtl_%d.json" % n)
        if not os.path.exists(path):
            with open(path, "w") as f:
                subprocess.run([sys.executable, os.path.join(here, "problems", "generate.py"),
                                str(n)], stdout=f, check=True)
        size = os.path.getsize(path)
        host = 8 * n * n * 8
        read = statistics.median(read_time(path) for _ in range(args.repetitions))
        for command in ("check", "run"):
            runs = [measure([args.vorax, command, path]) for _ in range(args.repetitions)]
            t = statistics.median(r[0] for r in runs)
            peak = max(r[1] for r in runs)
            rows.append((n, command, size, t, read, peak, host))
            print("n=%d %s: %.2f s, %s MiB" % (n, command, t, mib(peak)), file=sys.stderr)
    print("| n | command | file MiB | time s (median) | time / reading the file | peak MiB | "
          "host arrays MiB | peak / host arrays |")
    print("|---|---|---|---|---|---|---|---|")
    for n, command, size, t, read, peak, host in rows:
        print("| %d | %s | %s | %.2f | %.0f | %s | %s | %.1f |"
              % (n, command, mib(size), t, t / read if read > 0 else 0, mib(peak), mib(host),
                 peak / host))


if __name__ == "__main__":
    main()
