#!/usr/bin/env python3
"""Checks that the cost of the work grows in step with its size.

    scalecheck.py BINDIR [REPETITIONS]

Runs the `Scale<What>/<N>` benchmarks of the bench_* programs in BINDIR (a Release build with
TRM_BENCH=ON) and the process's first route build, and compares the CPU-time medians of
consecutive sizes: t(10N) may be at most 12.5 x t(N), the update of one point in a route (and
the same edit played through the route wizard) at most 3 x from the smallest route to the
largest, a step of a route drawn point by point at most 1.7 x from 1,000 to 4,000 points (1.3 x
a doubling), and the first build at most 40 ms. Beside
them, each platform stream path may take at most 2 x the byte vector's time, and the PDMS
import's parse at most 3 x pugixml's parse of the same file.

The host's own path is timed on trmhost (built beside the benchmarks): a script inserting
1,000, 4,000 and 16,000 parts one command a line (ScaleHostInsert, each step at most 1.25 x
linear per doubling, 10,000 parts within 10 s), and a command that does almost nothing played
2,000 times on a one-part document (HostEmptyCommand, at most 0.3 ms a command). Each is the
session's CPU time less that of the same session without those lines. A weld-joint route of one
line typed on the routing page and divided by "Auto build all fittings" into 1,000, 4,000 and
10,000 tubes of the maximal pipe length (ScaleLongRunDivision, each step at most 1.25 x linear,
10,000 tubes within 3 s) is the session's CPU time less that of the same route of one tube.

On a shared machine one core can run at half the speed of another for minutes, and a ratio is
only fair when both of its sizes met the same machine: every program runs on one core, and
the repetitions of the sizes are interleaved in a random order. Exits with 1 when a limit is
passed."""

import json
import math
import os
import random
import re
import resource
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

PROGRAMS = ["bench_pipebuild", "bench_routewizard", "bench_routedrawing", "bench_trmpipe", "bench_pdms", "bench_specexport"]
# (program, benchmark, the baseline it is measured against, limit)
BASELINES = [("bench_tmtyp", f"{op}{kind}{via}Stream", f"{op}{kind}Vector", 2.0)
             for op in ("Write", "Read") for kind in ("Doubles", "Texts")
             for via in (("", "Platform") if op == "Read" else ("",))]
BASELINES.append(("bench_pdms", "ImportParse", "PugixmlAlone", 3.0))
STEP_LIMIT = 12.5
# A route drawn point by point: a step may cost at most 1.3 x more for each doubling of the route.
FLAT = {"ScaleRouteUpdate": 3.0, "ScaleWizardEdit": 3.0, "ScaleRouteDrawing": 1.7}
FIRST_BUILD_LIMIT_MS = 40.0
FIRST_BUILD_PROCESSES = 5
HOST_INSERT_SIZES = (1000, 4000, 16000)
# How much steeper than linear each doubling of the parts may be.
HOST_INSERT_DOUBLING_LIMIT = 1.25
HOST_INSERT_PER_PART_LIMIT_MS = 10000.0 / 10000
HOST_EMPTY_COMMANDS = 2000
HOST_EMPTY_COMMAND_LIMIT_MS = 0.3
INSERT_LINE = "command insertPart 19075000000001.0 {x},{y},0\n"
LONG_RUN_SIZES = (1000, 4000, 10000)
# How much steeper than linear each step of the tubes may be, and the largest run's CPU time.
LONG_RUN_STEP_LIMIT = 1.25
LONG_RUN_LIMIT_MS = 3000.0
LONG_RUN_PIPE = 1000
# A weld-joint route whose long segments are divided at LONG_RUN_PIPE, one line typed along X on
# the routing page, its fittings and tubes built by "Auto build all fittings", then OK.
LONG_RUN_SCRIPT = """command route
pick 0,0,0
dialog 1118
  choose 1240 "Weld joint"
  cell 1244 "Divide long segments" 1
  menu "Yes"
  cell 1244 "Maximal pipe length" 1
""" + "".join(f"  key {digit}\n" for digit in str(LONG_RUN_PIPE)) + """  key enter
  press 1266 1671
  set 1013 "{length}"
  key enter
  press 1266 1671
  press 1266 1671
  press 1277 1694
  press 1266 1675
end
"""


def one_core():
    """What pins a child process to one core (the last this one may run on)."""
    core = max(os.sched_getaffinity(0))
    return lambda: os.sched_setaffinity(0, {core})


def run_json(program, arguments):
    out = subprocess.run([str(program), "--benchmark_format=json", *arguments], check=True, capture_output=True,
                         text=True, preexec_fn=one_core()).stdout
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


def host_session_ms(trmhost, folder, name, lines):
    """The CPU time of one Inventor-type trmhost session playing `lines` on a new document."""
    script = folder / f"{name}.trms"
    script.write_text("".join(lines) or "clock +1\n")
    document = folder / f"{name}.trmdoc"
    document.unlink(missing_ok=True)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run([str(trmhost), "--host", "inventor", "--doc", str(document), "--script", str(script)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=one_core())
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return 1e3 * (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)


def host_medians(bindir, repetitions):
    """{what: {size: median CPU ms}} of the host's own path, each less its session without the
    lines measured, the sizes interleaved in a random order."""
    trmhost = program_at(bindir, "trmhost")
    inserts = {n: [INSERT_LINE.format(x=100 * (i % 100), y=100 * (i // 100)) for i in range(n)]
               for n in HOST_INSERT_SIZES}
    one_part = [INSERT_LINE.format(x=0, y=0)]
    runs = {("ScaleHostInsert", 0): [], ("HostEmptyCommand", 0): one_part,
            ("HostEmptyCommand", HOST_EMPTY_COMMANDS): one_part + ["command objects\n"] * HOST_EMPTY_COMMANDS}
    runs.update({("ScaleHostInsert", n): lines for n, lines in inserts.items()})
    order = [key for key in runs for _ in range(repetitions)]
    random.shuffle(order)
    times = {}
    with tempfile.TemporaryDirectory(prefix="trm-scale-") as folder:
        for key in order:
            times.setdefault(key, []).append(host_session_ms(trmhost, Path(folder), f"{key[0]}{key[1]}", runs[key]))
    base = {what: statistics.median(times[(what, 0)]) for what in ("ScaleHostInsert", "HostEmptyCommand")}
    return {what: {n: statistics.median(t) - base[what] for (w, n), t in times.items() if w == what and n}
            for what in base}


def check_host(host):
    inserts = host["ScaleHostInsert"]
    failed = False
    for small, large in zip(HOST_INSERT_SIZES, HOST_INSERT_SIZES[1:]):
        ratio = inserts[large] / inserts[small]
        limit = (large / small) * HOST_INSERT_DOUBLING_LIMIT ** math.log2(large / small)
        verdict = "ok" if ratio <= limit else "TOO STEEP"
        failed |= ratio > limit
        print(f"{'ScaleHostInsert':18} {small:>6} -> {large:<6} {ratio:5.2f} x (limit {limit:.3g})  {verdict}")
    print(f"{'':18} " + ", ".join(f"{n}: {inserts[n]:.4g} ms" for n in HOST_INSERT_SIZES))
    largest = HOST_INSERT_SIZES[-1]
    per_part = inserts[largest] / largest
    verdict = "ok" if per_part <= HOST_INSERT_PER_PART_LIMIT_MS else "TOO SLOW"
    failed |= per_part > HOST_INSERT_PER_PART_LIMIT_MS
    print(f"{'ScaleHostInsert':18} {per_part:.3g} ms a part at {largest} (limit {HOST_INSERT_PER_PART_LIMIT_MS:g}: "
          f"10,000 parts within 10 s)  {verdict}")
    each = host["HostEmptyCommand"][HOST_EMPTY_COMMANDS] / HOST_EMPTY_COMMANDS
    verdict = "ok" if each <= HOST_EMPTY_COMMAND_LIMIT_MS else "TOO SLOW"
    failed |= each > HOST_EMPTY_COMMAND_LIMIT_MS
    print(f"{'HostEmptyCommand':18} {each:.3g} ms a command over {HOST_EMPTY_COMMANDS} "
          f"(limit {HOST_EMPTY_COMMAND_LIMIT_MS:g})  {verdict}")
    return not failed


def long_run_medians(bindir, repetitions):
    """{tubes: median CPU ms} of the division of one long line into that many tubes, each less the
    session of a route of one tube, the sizes interleaved in a random order."""
    trmhost = program_at(bindir, "trmhost")
    lengths = {n: n * LONG_RUN_PIPE for n in LONG_RUN_SIZES}
    lengths[0] = LONG_RUN_PIPE // 2
    order = [n for n in lengths for _ in range(repetitions)]
    random.shuffle(order)
    times = {}
    with tempfile.TemporaryDirectory(prefix="trm-scale-") as folder:
        session = lambda n: host_session_ms(trmhost, Path(folder), f"ScaleLongRunDivision{n}",
                                            [LONG_RUN_SCRIPT.format(length=lengths[n])])
        # Unmeasured: the first session reads the host and its plug-ins from the disk.
        session(0)
        for n in order:
            times.setdefault(n, []).append(session(n))
    base = statistics.median(times.pop(0))
    return {n: statistics.median(t) - base for n, t in times.items()}


def check_long_runs(tubes):
    failed = False
    for small, large in zip(LONG_RUN_SIZES, LONG_RUN_SIZES[1:]):
        ratio = tubes[large] / tubes[small]
        limit = (large / small) * LONG_RUN_STEP_LIMIT
        verdict = "ok" if ratio <= limit else "TOO STEEP"
        failed |= ratio > limit
        print(f"{'ScaleLongRunDivision':18} {small:>6} -> {large:<6} {ratio:5.2f} x (limit {limit:.3g})  {verdict}")
    print(f"{'':18} " + ", ".join(f"{n}: {tubes[n]:.4g} ms" for n in LONG_RUN_SIZES))
    largest = LONG_RUN_SIZES[-1]
    verdict = "ok" if tubes[largest] <= LONG_RUN_LIMIT_MS else "TOO SLOW"
    failed |= tubes[largest] > LONG_RUN_LIMIT_MS
    print(f"{'ScaleLongRunDivision':18} {tubes[largest]:.4g} ms for {largest} tubes (limit {LONG_RUN_LIMIT_MS:g})  {verdict}")
    return not failed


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
    ok = check_host(host_medians(bindir, repetitions)) and ok
    ok = check_long_runs(long_run_medians(bindir, repetitions)) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
