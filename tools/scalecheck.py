#!/usr/bin/env python3
"""Checks that the cost of the work grows in step with its size.

    scalecheck.py BINDIR [REPETITIONS]

Runs the `Scale<What>/<N>` benchmarks of the bench_* programs in BINDIR (a Release build with
TRM_BENCH=ON) and the process's first route build, and compares the CPU-time medians of
consecutive sizes: t(10N) may be at most 12.5 x t(N), the update of one point in a route at
most 3 x from the smallest route to the largest, and the first build at most 40 ms.

The repetitions of the sizes are interleaved in a random order: on a shared machine a core can
slow down by half for seconds at a time, and a ratio is only fair when both of its sizes met
the same machine. Exits with 1 when a limit is passed."""

import json
import re
import statistics
import subprocess
import sys
from pathlib import Path

PROGRAMS = ["bench_pipebuild", "bench_trmpipe", "bench_pdms", "bench_specexport"]
STEP_LIMIT = 12.5
FLAT = {"ScaleRouteUpdate": 3.0}
FIRST_BUILD_LIMIT_MS = 40.0
FIRST_BUILD_PROCESSES = 5


def run_json(program, arguments):
    out = subprocess.run([str(program), "--benchmark_format=json", *arguments],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"]


def scale_medians(bindir, repetitions):
    """{what: {size: median CPU ms}} over every program that has Scale benchmarks."""
    medians = {}
    for name in PROGRAMS:
        program = bindir / name
        if not program.exists():
            sys.exit(f"{program} is missing: build with -DTRM_BENCH=ON")
        for entry in run_json(program, ["--benchmark_filter=^Scale",
                                        f"--benchmark_repetitions={repetitions}",
                                        "--benchmark_enable_random_interleaving=true",
                                        "--benchmark_report_aggregates_only=true"]):
            if entry.get("aggregate_name") != "median":
                continue
            what, size = re.match(r"(Scale\w+)/(\d+)", entry["run_name"]).groups()
            medians.setdefault(what, {})[int(size)] = entry["cpu_time"]
    return medians


def first_builds(bindir):
    """The first route build of fresh processes, in ms: it runs once per process."""
    times = []
    for _ in range(FIRST_BUILD_PROCESSES):
        entry = run_json(bindir / "bench_trmpipe", ["--benchmark_filter=^FirstRouteBuild"])[0]
        times.append(entry["cpu_time"])
    return times


def check(medians, first):
    failed = False
    for what, sizes in sorted(medians.items()):
        ordered = sorted(sizes)
        figures = ", ".join(f"{n}: {sizes[n]:.3g} ms" for n in ordered)
        if what in FLAT:
            pairs = [(ordered[0], ordered[-1], FLAT[what])]
        else:
            pairs = [(a, b, STEP_LIMIT) for a, b in zip(ordered, ordered[1:])]
        for small, large, limit in pairs:
            ratio = sizes[large] / sizes[small]
            verdict = "ok" if ratio <= limit else "TOO STEEP"
            failed |= ratio > limit
            print(f"{what:18} {small:>6} -> {large:<6} {ratio:5.2f} x (limit {limit:g})  {verdict}")
        print(f"{'':18} {figures}")
    median = statistics.median(first)
    verdict = "ok" if median <= FIRST_BUILD_LIMIT_MS else "TOO SLOW"
    failed |= median > FIRST_BUILD_LIMIT_MS
    print(f"{'FirstRouteBuild':18} median {median:.3g} ms of {', '.join(f'{t:.3g}' for t in first)}"
          f" (limit {FIRST_BUILD_LIMIT_MS:g})  {verdict}")
    return not failed


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    bindir = Path(sys.argv[1])
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    ok = check(scale_medians(bindir, repetitions), first_builds(bindir))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
