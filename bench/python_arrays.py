#!/usr/bin/env python3
"""From arrays to the report with the Python module, beside the command line's `vorax run` on the
same all-pairs NRTL problem.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_arrays.py --vorax build/cli/vorax \
        [--sizes 1000] [--repetitions 3] [--work build/e2e]

For each size, bench/problems/generate.py writes the problem file (kept in --work) and a child
process builds the same values as numpy arrays (v1, v2 and alpha, n x n, the diagonal masked
since the file gives no pair (i, i)). Untimed, the child then takes its resident size and clears
the kernel's peak (/proc/self/clear_refs); timed, it makes the vorax.Problem from the arrays, runs
it and writes the text report (as `vorax run` does); then it reads its peak (VmHWM). What the
module costs is that peak above the resident size before: the caller's own arrays are already
counted in the baseline, and are given beside it. The command line is measured as
bench/end_to_end.py measures it: wall-clock time of the process and its peak resident size.
Prints a Markdown table.
"""
import argparse
import os
import statistics
import subprocess
import sys

CHILD = r"""
import sys, time
import numpy as np

n = int(sys.argv[1])

def values():
    # bench/problems/generate.py's sequence, drawn in its order.
    state = 12345
    while True:
        state = (state * 1103515245 + 12345) % 2147483648
        yield state / 2147483648.0

rnd = values()
alpha = np.zeros((n, n)); v1 = np.zeros((n, n)); v2 = np.zeros((n, n))
drawn = {}
for j in range(n):
    for i in range(n):
        if i == j:
            continue
        # Both sides of a pair get the same alpha: drawn at the first side met.
        key = (min(i, j), max(i, j))
        if key in drawn:
            a = drawn.pop(key)
        else:
            a = round(0.2 + 0.27 * next(rnd), 4)
            drawn[key] = a
        alpha[i, j] = a
        v1[i, j] = round(-2.0 + 4.0 * next(rnd), 5)
        v2[i, j] = round(-500.0 + 1500.0 * next(rnd), 3)
mask = np.eye(n, dtype=bool)
arrays = {k: np.ma.masked_array(x, mask=mask) for k, x in
          (("alpha", alpha), ("v1", v1), ("v2", v2))}
ids = ["P%04d" % (k + 1) for k in range(n)]
components = [("P%04d" % (k + 1), "C%dH%d" % (6 + k % 20, 14 + k % 40)) for k in range(n)]
held = sum(x.data.nbytes + x.mask.nbytes for x in arrays.values())
import vorax

def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024

base = status("VmRSS")
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
t = time.perf_counter()
problem = vorax.Problem(title="%d pseudo-components, NRTL, every pair given" % n,
                        components=components, nrtl=arrays)
report = problem.run()
text = report.text
t = time.perf_counter() - t
print(t, status("VmHWM") - base, held, len(text))
"""


def mib(b):
    return "%.0f" % (b / 2**20)


def measure_cli(cmd):
    wrapper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "end_to_end.py")
    sys.path.insert(0, os.path.dirname(wrapper))
    import end_to_end
    return end_to_end.measure(cmd)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--vorax", required=True)
    ap.add_argument("--sizes", default="1000")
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
        host = 8 * n * n * 8
        cli = [measure_cli([args.vorax, "run", path]) for _ in range(args.repetitions)]
        py = []
        for _ in range(args.repetitions):
            out = subprocess.run([sys.executable, "-c", CHILD, str(n)], capture_output=True,
                                 text=True)
            if out.returncode != 0:
                raise SystemExit("the Python child failed: " + out.stderr[-2000:])
            t, peak, held, _ = out.stdout.split()
            py.append((float(t), int(peak), int(held)))
        rows.append((n, "vorax run FILE (process)", statistics.median(r[0] for r in cli),
                     max(r[1] for r in cli), None, host))
        rows.append((n, "arrays to report (module)", statistics.median(r[0] for r in py),
                     max(r[1] for r in py), py[0][2], host))
        print("n=%d done" % n, file=sys.stderr)
    print("| n | what | time s (median) | peak MiB | caller's arrays MiB | host arrays MiB | "
          "peak / host arrays |")
    print("|---|---|---|---|---|---|---|")
    for n, what, t, peak, held, host in rows:
        print("| %d | %s | %.2f | %s | %s | %s | %.1f |"
              % (n, what, t, mib(peak), mib(held) if held is not None else "-", mib(host),
                 peak / host))


if __name__ == "__main__":
    main()
