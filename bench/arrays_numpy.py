#!/usr/bin/env python3
"""From numpy arrays to the report with the Python module, beside a plain numpy implementation of
the NRTL alpha rule and beside the least the module's run can do, in one process.

    PYTHONPATH=build-rel/python taskset -c 4-7 /usr/bin/python3 bench/arrays_numpy.py \
        [--sizes 1000,2000] [--repetitions 5]

The case: all-pairs NRTL, n components, v1, v2 and alpha given as n x n numpy masked arrays (the
diagonal masked), every pair given, the two sides' alpha different in half of the pairs (each of
those a warning). One child process per size builds the case and times, alternating, medians of
--repetitions rounds:

- numpy: the alpha rule on the arrays, vectorised (`numpy_alpha` below): a side not given takes
  0.3; a side within the symmetry tolerance of 0.3 is not given and takes the other side's value;
  otherwise the first side (i < j) wins on both sides;
- vorax: `vorax.Problem(components=..., nrtl=arrays)`, `run()`, then `values("alpha")`;
- floor: `vorax._vorax._floor`, the least that run does: the host filled from the arrays, the
  routine run with its calls and warnings kept as a run keeps them, and the category of every
  cell it writes (reading the problem and loading the library excluded), timed in C++.

The vorax figure is also given in its three steps (Problem, run, values), and beside the floor
plus the first step, reading and checking the arrays as a run does (the least the command line's
vorax_floor counts for a file includes reading and checking it). A module built without the
floor's entry (an older commit's, PYTHONPATH pointing to its build) is measured without it.

The reconciled alpha of numpy and of vorax are compared bit for bit (off the diagonal) and the
conflicts counted by numpy against the warnings of the run; any difference fails the bench.
Another child per size measures the peak of one vorax round as bench/python_arrays.py does: the
resident size taken, the kernel's peak cleared (/proc/self/clear_refs), the round run, the peak
read (VmHWM); the figure is that peak above the resident size before (the caller's arrays are
held in both), beside the host arrays (n x n pair vectors of 8 reals) plus the caller's arrays.
Prints a Markdown table.
"""
import argparse
import subprocess
import sys

CHILD = r"""
import gc, statistics, sys, time
import numpy as np

n, reps, what = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]

def case(n):
    rng = np.random.default_rng(12345)
    v1 = np.round(rng.uniform(-2.0, 2.0, (n, n)), 5)
    v2 = np.round(rng.uniform(-500.0, 1000.0, (n, n)), 3)
    upper = np.triu(np.round(rng.uniform(0.2, 0.47, (n, n)), 4), 1)
    alpha = upper + upper.T
    i, j = np.triu_indices(n, 1)
    differ = rng.random(i.size) < 0.5
    alpha[j[differ], i[differ]] = np.round(alpha[j[differ], i[differ]] + 0.01, 4)
    mask = np.eye(n, dtype=bool)
    arrays = {k: np.ma.masked_array(x, mask=mask) for k, x in
              (("alpha", alpha), ("v1", v1), ("v2", v2))}
    components = [("P%04d" % (k + 1), "C%dH%d" % (6 + k % 20, 14 + k % 40)) for k in range(n)]
    return arrays, components

TOLERANCE = 1.0e-6  # the host's symmetry tolerance, as a problem without one has it

def numpy_alpha(given):
    # The reconciled alpha: pair (i, j), i < j, is row i, column j; its other side row j.
    x = np.ma.filled(given, 0.3)
    first_not_given = ~(np.abs(x - 0.3) > TOLERANCE)
    side = np.where(first_not_given, x.T, x)  # the pair's value, read at (i, j), i < j
    upper = np.triu(np.ones(x.shape, dtype=bool), 1)
    out = np.where(upper, side, side.T)
    np.fill_diagonal(out, np.nan)
    given_both = ~first_not_given & ~first_not_given.T
    conflicts = int(np.count_nonzero(upper & given_both & (x != x.T)))
    return out, conflicts

arrays, components = case(n)
import vorax
from vorax import _vorax

def vorax_round(phases=None):
    t = time.perf_counter()
    problem = vorax.Problem(components=components, nrtl=arrays)
    read = time.perf_counter()
    report = problem.run()
    ran = time.perf_counter()
    alpha = report.values("alpha")
    if phases is not None:
        phases["read"].append(read - t)
        phases["run"].append(ran - read)
        phases["values"].append(time.perf_counter() - ran)
    return report, alpha

def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024

if what == "peak":
    held = sum(x.data.nbytes + np.ma.getmaskarray(x).nbytes for x in arrays.values())
    gc.collect()
    base = status("VmRSS")
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    report, alpha = vorax_round()
    print(status("VmHWM") - base, held)
    sys.exit(0)

floor_args = vorax.Problem(components=components, nrtl=arrays)._arrays_run
times = {"numpy": [], "vorax": [], "floor": [], "read": [], "run": [], "values": []}
for _ in range(reps):
    gc.collect()
    t = time.perf_counter()
    expected, conflicts = numpy_alpha(arrays["alpha"])
    times["numpy"].append(time.perf_counter() - t)
    gc.collect()
    t = time.perf_counter()
    report, alpha = vorax_round(times)
    times["vorax"].append(time.perf_counter() - t)
    got = alpha.to_numpy()
    off = ~np.eye(n, dtype=bool)
    if not np.array_equal(got[off].view(np.int64), expected[off].view(np.int64)):
        sys.exit("the reconciled alpha of numpy and vorax differ in %d cells"
                 % np.count_nonzero(got[off] != expected[off]))
    if report.warnings_printed != conflicts:
        sys.exit("numpy finds %d conflicts, the run printed %d warnings"
                 % (conflicts, report.warnings_printed))
    del report, alpha, got
    gc.collect()
    # A module without the floor's entry (an older build, measured for comparison): no floor.
    floor = getattr(_vorax, "_floor", None)
    times["floor"].append(floor(*floor_args)[0] if floor else float("nan"))
print(" ".join("%s=%.6f" % (k, statistics.median(v)) for k, v in times.items()), conflicts)
"""


def child(n, reps, what):
    out = subprocess.run([sys.executable, "-c", CHILD, str(n), str(reps), what],
                         capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit("the child (n = %d, %s) failed: %s" % (n, what, out.stderr[-2000:]))
    return out.stdout.split()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sizes", default="1000,2000")
    ap.add_argument("--repetitions", type=int, default=5)
    args = ap.parse_args()
    print("| n | warnings | numpy ms | floor ms | vorax ms (Problem + run + values) | "
          "vorax / numpy | vorax / floor | floor + reading ms | vorax / (floor + reading) | "
          "peak MiB | host arrays + inputs MiB | peak / (host + inputs) |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for n in [int(x) for x in args.sizes.split(",")]:
        *figures, conflicts = child(n, args.repetitions, "time")
        t = {k: float(v) for k, v in (f.split("=") for f in figures)}
        peak, held = (int(x) for x in child(n, 1, "peak"))
        budget = 8 * 8 * n * n + held
        floor_read = t["floor"] + t["read"]
        print("| %d | %s | %.1f | %.1f | %.1f (%.0f + %.0f + %.0f) | %.1f | %.2f | %.1f | %.2f | "
              "%.0f | %.0f | %.2f |"
              % (n, f"{int(conflicts):,}", 1e3 * t["numpy"], 1e3 * t["floor"], 1e3 * t["vorax"],
                 1e3 * t["read"], 1e3 * t["run"], 1e3 * t["values"], t["vorax"] / t["numpy"],
                 t["vorax"] / t["floor"], 1e3 * floor_read, t["vorax"] / floor_read,
                 peak / 2**20, budget / 2**20, peak / budget), flush=True)


if __name__ == "__main__":
    main()
