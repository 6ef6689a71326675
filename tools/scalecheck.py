#!/usr/bin/env python3
"""Checks that the cost of the work grows in step with its size.

    scalecheck.py BINDIR [REPETITIONS]

Runs the `Scale<What>/<N>` benchmarks of the bench_* programs in BINDIR (a Release build with
TRM_BENCH=ON) and the process's first route build, and compares the CPU-time medians of
consecutive sizes: t(10N) may be at most 12.5 x t(N), the update of one point in a route (and
the same edit played through the route wizard) at most 3 x from the smallest route to the
largest, and the first build at most 40 ms. Beside
them, each platform stream path may take at most 2 x the byte vector's time, and the PDMS
import's parse at most 3 x pugixml's parse of the same file.

On a shared machine one core can run at half the speed of another for minutes, and a ratio is
only fair when both of its sizes met the same machine: every program runs on one core, and
the repetitions of the sizes are interleaved in a random order. Exits with 1 when a limit is
passed."""

import json
import os
import re
import statistics
import subprocess
import sys
from pathlib import Path

PROGRAMS = ["bench_pipebuild", "bench_routewizard", "bench_trmpipe", "bench_pdms", "bench_specexport"]
# (program, benchmark, the baseline it is measured against, limit)
BASELINES = [("bench_tmtyp", f"{op}{kind}{via}Stream", f"{op}{kind}Vector", 2.0)
             for op in ("Write", "Read") for kind in ("Doubles", "Texts")
             for via in (("", "Platform") if op == "Read" else ("",))]
BASELINES.append(("bench_pdms", "ImportParse", "PugixmlAlone", 3.0))
STEP_LIMIT = 12.5
FLAT = {"ScaleRouteUpdate": 3.0, "ScaleWizardEdit": 3.0}
FIRST_BUILD_LIMIT_MS = 40.0
FIRST_BUILD_PROCESSES = 5


def run_json(program, arguments):
    core = max(os.sched_getaffinity(0))
    out = subprocess.run([str(program), "--benchmark_format=json", *arguments], check=True, capture_output=True,
                         text=True, preexec_fn=lambda: os.sched_setaffinity(0, {core})).stdout
    return json.loads(out)["benchmarks"]


def cpu_ms(entry):
    return entry["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]


def medians_of(program, pattern, repetitions):
    """{run name: median CPU ms} of the benchmarks matching `pattern`, sizes interleaved."""
    medians = {}
    for entry in run_json(program, [f"--benchmark_filter={pattern}",
                                    f"--benchmark_repetitions={repetitions}",
                                    "--benchmark_enable_random_interleaving=true",
                                    "--benchmark_report_aggregates_only=true"]):
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = cpu_ms(entry)
    return medians


def program_at(bindir, name):
    program = bindir / name
    if not program.exists():
        sys.exit(f"{program} is missing: build with -DTRM_BENCH=ON")
    return program


def scale_medians(bindir, repetitions):
    """{what: {size: median CPU ms}} over every program that has Scale benchmarks."""
    medians = {}
    for name in PROGRAMS:
        for run_name, time in medians_of(program_at(bindir, name), "^Scale", repetitions).items():
            what, size = re.match(r"(Scale\w+)/(\d+)", run_name).groups()
            medians.setdefault(what, {})[int(size)] = time
    return medians


def baseline_ratios(bindir, repetitions):
    """(benchmark, baseline, ratio, limit) of every path measured against a baseline."""
    ratios = []
    for name in sorted({program for program, *_ in BASELINES}):
        pairs = [(bench, base, limit) for program, bench, base, limit in BASELINES if program == name]
        names = sorted({n for bench, base, _ in pairs for n in (bench, base)})
        medians = medians_of(program_at(bindir, name), "^(" + "|".join(names) + ")$", repetitions)
        ratios += [(bench, base, medians[bench] / medians[base], limit) for bench, base, limit in pairs]
    return ratios


def first_builds(bindir):
    """The first route build of fresh processes, in ms: it runs once per process."""
    times = []
    for _ in range(FIRST_BUILD_PROCESSES):
        entry = run_json(bindir / "bench_trmpipe", ["--benchmark_filter=^FirstRouteBuild"])[0]
        times.append(cpu_ms(entry))
    return times


def check(medians, first, baselines):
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
    for bench, base, ratio, limit in baselines:
        verdict = "ok" if ratio <= limit else "TOO SLOW"
        failed |= ratio > limit
        print(f"{bench:26} / {base:16} {ratio:5.2f} x (limit {limit:g})  {verdict}")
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
    ok = check(scale_medians(bindir, repetitions), first_builds(bindir), baseline_ratios(bindir, repetitions))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
