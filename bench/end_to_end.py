#!/usr/bin/env python3
"""End-to-end cost of the vorax command line on generated problems.

    bench/end_to_end.py --vorax build/cli/vorax [--sizes 100,500,1000,2000]
                        [--repetitions 3] [--work build/e2e]
                        [--case nrtl|nrtl-conflicts|sparse] [--outputs]
                        [--before OTHER_VORAX] [--limit SIZE_GB]
                        [--floor VORAX_FLOOR] [--before-floor OTHER_VORAX_FLOOR]

Cases: `nrtl`, every ordered pair of an NRTL problem given and nothing to reconcile
(bench/problems/generate.py); `nrtl-conflicts`, the same with half the pairs in conflict (about a
million warnings at 2000 components); `sparse`, seven pair routines with a few pairs per component
each (bench/problems/generate_sparse.py). For each size the problem is generated once (kept in
--work), then `vorax check` and `vorax run` (report to /dev/null) are each run --repetitions
times; with --outputs also `vorax run --json --csv DIR --html FILE`, every output at once (the
JSON document to standard output, which goes to /dev/null like the text report).
With --floor, also `vorax_floor` (bench/floor.cpp, of the same build as --vorax): what a run
cannot go below, reading the file, filling the host and calling each routine, with nothing
observed and no report; --before-floor names the one of the --before build, if it has one.
With --before, every command is run by that vorax too, alternating with the first, so both are
measured in the same run on the same machine. --limit caps each run's address space (a run
that exceeds it fails, as under a memory limit), so that a version that needs too much cannot
take the machine. Time is
the wall-clock time of the whole process (median of the repetitions); peak memory is the
process's maximum resident set size as the kernel counts it (getrusage of the waited child,
RUSAGE_CHILDREN, read in a fresh wrapper process per run so that runs do not mix; the largest
of the repetitions). The baselines, measured in the same run: the time to read the file once
(as the reader must), and the size of the host arrays the problem needs (NRTL: 8 values per
ordered pair, 8 bytes each), and `vorax check` of the same version in the same run: the
column "time / check" is each command's time over it. Prints a Markdown table.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

WRAPPER = r"""
import resource, subprocess, sys, time
limit = int(sys.argv[1])
def cap():
    if limit > 0:
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
t = time.perf_counter()
r = subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=cap)
t = time.perf_counter() - t
print(t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, r.returncode)
if r.returncode not in (0, 1):
    sys.stderr.write(r.stderr.decode(errors="replace")[:2000])
"""


def measure(cmd, limit=0):
    """Seconds, peak bytes and exit status; a failed run is reported, not fatal."""
    out = subprocess.run([sys.executable, "-c", WRAPPER, str(limit)] + cmd, capture_output=True,
                         text=True)
    seconds, kib, status = out.stdout.split()
    if int(status) not in (0, 1):
        first = (out.stderr.strip().splitlines() or [""])[-1]
        print("%s: exit %s: %s" % (" ".join(cmd), status, first[:200]), file=sys.stderr)
    return float(seconds), int(kib) * 1024, int(status)


def read_time(path):
    t = time.perf_counter()
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass
    return time.perf_counter() - t


def mib(b):
    return "%.0f" % (b / 2**20)


def generate(case, n, path, here):
    script = "generate_sparse.py" if case == "sparse" else "generate.py"
    extra = ["--conflicts", "0.5"] if case == "nrtl-conflicts" else []
    with open(path, "w") as f:
        subprocess.run([sys.executable, os.path.join(here, "problems", script), str(n)] + extra,
                       stdout=f, check=True)


def host_bytes(case, n):
    """The host arrays the problem needs, 8 bytes a cell."""
    if case != "sparse":
        return 8 * n * n * 8  # NRTL: 8 values per ordered pair
    # Per ordered pair: Wilson 7 + order 1, UNIQUAC 7 + order 1, Van Laar 6, NRTL 8, GMWIPB
    # 3 + 3, GMSHXL 1 + matrix 1, ten-value 10; per component about 20 cells.
    return 8 * (48 * n * n + 20 * n)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--vorax", required=True)
    ap.add_argument("--before", default="")
    ap.add_argument("--sizes", default="100,500,1000,2000")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--work", default="build/e2e")
    ap.add_argument("--case", choices=["nrtl", "nrtl-conflicts", "sparse"], default="nrtl")
    ap.add_argument("--outputs", action="store_true")
    ap.add_argument("--limit", type=float, default=0, help="address-space cap per run, GB")
    ap.add_argument("--floor", default="", help="the vorax_floor of the --vorax build")
    ap.add_argument("--before-floor", default="", help="the vorax_floor of the --before build")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    limit = int(args.limit * 2**30)
    versions = [("after", args.vorax)] + ([("before", args.before)] if args.before else [])
    floors = {"after": args.floor, "before": args.before_floor}
    rows = []
    for n in [int(x) for x in args.sizes.split(",")]:
        path = os.path.join(args.work, "%s_%d.json" % (args.case, n))
        if not os.path.exists(path):
            generate(args.case, n, path, here)
        size = os.path.getsize(path)
        host = host_bytes(args.case, n)
        read = statistics.median(read_time(path) for _ in range(args.repetitions))
        out = os.path.join(args.work, "out_%s_%d" % (args.case, n))
        # Each command as (name, program for a version's label and vorax, arguments); a
        # version without the program (no vorax_floor) leaves that row out.
        commands = [("check", lambda label, vorax: vorax, ["check", path]),
                    ("floor", lambda label, vorax: floors[label], [path]),
                    ("run", lambda label, vorax: vorax, ["run", path])]
        if args.outputs:
            commands.append(("run --json --csv --html", lambda label, vorax: vorax,
                             ["run", "--json", "--csv", out + "_csv", "--html", out + ".html",
                              path]))
        check = {}
        for name, program, command in commands:
            measured = [(label, program(label, vorax)) for label, vorax in versions
                        if program(label, vorax)]
            if not measured:
                continue
            runs = {label: [] for label, _ in measured}
            for _ in range(args.repetitions):
                for label, executable in measured:
                    if os.path.isdir(out + "_csv"):
                        shutil.rmtree(out + "_csv")
                    runs[label].append(measure([executable] + command, limit))
            for label, _ in measured:
                r = runs[label]
                t = statistics.median(x[0] for x in r)
                peak = max(x[1] for x in r)
                failed = [x[2] for x in r if x[2] not in (0, 1)]
                if name == "check":
                    check[label] = t
                rows.append((n, label, name, size, t, read, check.get(label, 0), peak, host,
                             "exit %d" % failed[0] if failed else "ok"))
                print("n=%d %s %s: %.2f s, %s MiB%s" % (n, label, name, t, mib(peak),
                      " (exit %d)" % failed[0] if failed else ""), file=sys.stderr)
    print("| n | version | command | file MiB | time s (median) | time / reading the file | "
          "time / check | peak MiB | host arrays MiB | peak / host arrays | status |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for n, label, command, size, t, read, check, peak, host, status in rows:
        print("| %d | %s | %s | %s | %.2f | %.0f | %.2f | %s | %s | %.2f | %s |"
              % (n, label, command, mib(size), t, t / read if read > 0 else 0,
                 t / check if check > 0 else 0, mib(peak), mib(host), peak / host, status))


if __name__ == "__main__":
    main()
