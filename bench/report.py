#!/usr/bin/env python3
"""Tables for bench/README.md from a vorax_bench JSON result.

    python3 bench/report.py result.json
    python3 bench/report.py --compare before.json after.json
    python3 bench/report.py --compare b1.json,b2.json,b3.json a1.json,a2.json,a3.json

Prints, in Markdown: the machine, the ratio routine / roofline of every case at every size, the
ratio routine / definition-order floor of every pair routine's case (the least its definition's
order of the pairs allows: bench/README.md), the time per call, and the scaling exponents: the slope of ln(time) against ln(n) fitted by least
squares over n = 100 to 2000, beside the same slope of the bytes the case touches (the data's own
growth), and the time's slope between n = 1000 and 2000 alone, where every pair array has left
the caches. A case is named when its ratio exceeds 3 at n = 1000 or its time grows faster than its
data (time exponent more than 0.15 above the data exponent).

With --compare, two results of the same cases (one run each, say of two libraries run back to
back by the same harness) side by side at n = 1000 and 2000: both ratios (routine / sequential
pass, routine / definition-order floor), time per call and the time's slope from 1000 to 2000, and for a case with trace lines the time per line. Given several files
per side (comma-separated), each figure is the median over them.
"""

import json
import math
import sys
from collections import OrderedDict

FIT_SIZES = (100, 500, 1000, 2000)
RATIO_LIMIT = 3.0
EXPONENT_MARGIN = 0.15


def per_call_list(title, rows, number):
    """A titled Markdown list of `name: cost per call`, when there are rows."""
    if not rows:
        return
    print(title)
    print()
    for name, ns in rows:
        print(f"- {name}: " + number.format(ns) + " ns")
    print()


def slope(points):
    xs = [math.log(n) for n, _ in points]
    ys = [math.log(v) for _, v in points]
    mx = sum(xs) / len(xs)
    my = sum(ys) / len(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    return sxy / sxx


def to_us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["real_time"] * scale


def fmt_time(us):
    if us >= 1e6:
        return f"{us / 1e6:.2f} s"
    if us >= 1e3:
        return f"{us / 1e3:.1f} ms"
    return f"{us:.1f} µs" if us >= 10 else f"{us:.2f} µs"


def has_medians(result):
    return any(b.get("aggregate_name") == "median" for b in result["benchmarks"])


def chosen_runs(result):
    """The runs that stand for each benchmark, with their name's parts: with
    --benchmark_repetitions the medians, otherwise the single runs."""
    medians = has_medians(result)
    for b in result["benchmarks"]:
        if medians and b.get("aggregate_name") != "median":
            continue
        if not medians and b.get("run_type", "iteration") != "iteration":
            continue
        yield b, b["name"].split("/")


def load_cases(result):
    """The cases of one result, (routine, variant) -> {n: benchmark}, medians where there are."""
    cases = OrderedDict()
    for b, parts in chosen_runs(result):
        if parts[0] in ("host", "libm"):
            continue
        n = int(parts[2].split(":")[1])
        cases.setdefault((parts[0], parts[1]), {})[n] = b
    return cases


def median_cases(paths):
    """Several runs of the same cases (comma-separated files) as one: each figure the median over
    the runs, so that rounds alternated between two libraries on a shared machine compare alike."""
    runs = []
    for path in paths.split(","):
        with open(path) as f:
            runs.append(load_cases(json.load(f)))
    if len(runs) == 1:
        return runs[0]
    merged = OrderedDict()
    for key, sizes in runs[0].items():
        for n, first in sizes.items():
            found = [r[key][n] for r in runs if key in r and n in r[key]]
            b = dict(first)
            for field in ("real_time", "ratio", "order_ratio"):
                if any(field not in x for x in found):
                    continue
                values = sorted(x[field] for x in found)
                b[field] = values[len(values) // 2]
            merged.setdefault(key, {})[n] = b
    return merged


def compare(before_paths, after_paths):
    before = median_cases(before_paths)
    after = median_cases(after_paths)
    print("| routine | case | / sequential n=1000 | / sequential n=2000 | / definition order n=1000 "
          "| / definition order n=2000 | time n=1000 | time n=2000 | time exp. 1000→2000 |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for key, a in after.items():
        b = before.get(key, {})

        def pair(fmt, get):
            old = fmt(get(b)) if b else "—"
            return f"{old} → {fmt(get(a))}"

        def ratio(n, field="ratio"):
            return lambda c: c[n].get(field, float("nan")) if n in c else float("nan")

        def time(n):
            return lambda c: to_us(c[n]) if n in c else float("nan")

        def exponent(c):
            if 1000 not in c or 2000 not in c:
                return float("nan")
            return slope([(1000, to_us(c[1000])), (2000, to_us(c[2000]))])

        cells = [pair(lambda x: f"{x:.2f}", ratio(1000)), pair(lambda x: f"{x:.2f}", ratio(2000)),
                 pair(lambda x: f"{x:.2f}", ratio(1000, "order_ratio")),
                 pair(lambda x: f"{x:.2f}", ratio(2000, "order_ratio")),
                 pair(fmt_time, time(1000)), pair(fmt_time, time(2000)),
                 pair(lambda x: f"{x:.2f}", exponent)]
        print(f"| {key[0]} | {key[1]} | " + " | ".join(cells) + " |")
    lines = [(k, c) for k, c in after.items() if c.get(1000, {}).get("trace_lines", 0) > 0]
    if lines:
        print()
        for key, a in lines:
            b = before.get(key, {})
            for n in (1000, 2000):
                if n not in a:
                    continue
                per_after = to_us(a[n]) * 1e3 / a[n]["trace_lines"]
                per_before = to_us(b[n]) * 1e3 / b[n]["trace_lines"] if n in b else float("nan")
                print(f"- {key[0]} {key[1]} n={n}: {per_before:.0f} ns → {per_after:.0f} ns "
                      f"per trace line")


def main(path):
    with open(path) as f:
        result = json.load(f)
    ctx = result["context"]
    medians = has_medians(result)
    cases = load_cases(result)
    hosts = [(parts[1], b["ns_per_call"]) for b, parts in chosen_runs(result) if parts[0] == "host"]
    functions = [(parts[1], b["ns_per_call"]) for b, parts in chosen_runs(result)
                 if parts[0] == "libm"]

    sizes = sorted({n for c in cases.values() for n in c})
    print(f"Machine: {ctx.get('cpu_model', '?')}, {ctx['num_cpus']} CPUs (nproc), "
          f"{ctx['mhz_per_cpu']} MHz, caches "
          + ", ".join(f"L{c['level']} {c['type'][0]} {c['size'] // 1024} KiB"
                      + (f" shared by {c['num_sharing']}" if c['num_sharing'] > 1 else "")
                      for c in ctx["caches"])
          + f"; run {ctx['date']}; clock overhead {ctx.get('clock_overhead_ns', '?')} ns "
          f"(subtracted)"
          + ("; medians of the repetitions." if medians else "."))
    print()

    head = "| routine | case | " + " | ".join(f"n={n}" for n in sizes)
    rule = "|---|---|" + "---:|" * len(sizes)

    print("Ratio routine / roofline pass:")
    print()
    print(head + " | time exp. | data exp. | time exp. 1000→2000 |")
    print(rule + "---:|---:|---:|")
    named = []
    for (routine, variant), c in cases.items():
        ratios = []
        for n in sizes:
            ratios.append(f"{c[n]['ratio']:.2f}" if n in c else "—")
        fit = [(n, to_us(c[n])) for n in FIT_SIZES if n in c]
        data = [(n, c[n]["bytes"]) for n in FIT_SIZES if n in c]
        te = slope(fit) if len(fit) >= 2 else float("nan")
        de = slope(data) if len(data) >= 2 else float("nan")
        tail = [(n, to_us(c[n])) for n in (1000, 2000) if n in c]
        le = slope(tail) if len(tail) == 2 else float("nan")
        print(f"| {routine} | {variant} | " + " | ".join(ratios)
              + f" | {te:.2f} | {de:.2f} | {le:.2f} |")
        reasons = []
        if 1000 in c and c[1000]["ratio"] > RATIO_LIMIT:
            reasons.append(f"ratio {c[1000]['ratio']:.1f} at n=1000")
        if te - de > EXPONENT_MARGIN:
            reasons.append(f"time exponent {te:.2f} against data exponent {de:.2f}")
        if reasons:
            named.append(f"{routine} {variant}: " + "; ".join(reasons))
    print()

    ordered = [(k, c) for k, c in cases.items() if any("order_ratio" in b for b in c.values())]
    if ordered:
        print("Ratio routine / definition-order floor (the same pairs in the same order, only their "
              "lines touched, once per pass):")
        print()
        print(head + " |")
        print(rule)
        for (routine, variant), c in ordered:
            ratios = [f"{c[n]['order_ratio']:.2f}" if n in c and "order_ratio" in c[n] else "—"
                      for n in sizes]
            print(f"| {routine} | {variant} | " + " | ".join(ratios) + " |")
        print()

    print("Time per call:")
    print()
    print(head + " | bytes at n=2000 |")
    print(rule + "---:|")
    for (routine, variant), c in cases.items():
        times = [fmt_time(to_us(c[n])) if n in c else "—" for n in sizes]
        big = c.get(2000, {}).get("bytes", float("nan"))
        print(f"| {routine} | {variant} | " + " | ".join(times) + f" | {big / 1e6:.1f} MB |")
    print()

    per_call_list("Reference-host services, per call (logging included):", hosts, "{:.0f}")
    per_call_list("C library functions, per call (1000 independent arguments in [1, 20]):",
                  functions, "{:.1f}")

    print("Named (ratio above 3 at n=1000, or time growing faster than data):")
    print()
    for line in named:
        print(f"- {line}")


if __name__ == "__main__":
    if sys.argv[1] == "--compare":
        compare(sys.argv[2], sys.argv[3])
    else:
        main(sys.argv[1])
