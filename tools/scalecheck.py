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
session's CPU time less that of the same session without those lines, played in the same round;
every session of a host series is played once unmeasured before the rounds, and the rounds go on
until each median is steady (`steady`), as the benchmarks' repetitions do.
A ratio of sizes is also printed as a multiple of linear (1.00 x linear: in step with the size).
Beside the times, the peak memory of a staircase drawn point by point on the routing page and
committed with OK (ScaleSessionMemory, 2,000 and 8,000 points): at most 2 KB for each point past
the 2,000th, and 80 MB at 8,000, also with 100 steps undone and redone before OK and with its
document opened again on the DWG-type host in Russian.
A PDMS file of 1,000 and 4,000 branches of one tube each imported with ImportPDMStubes
(ScaleHostPdms, at most 1.25 x linear, 4,000 branches within 2 s), timed as the host series are.
A weld-joint route of one line typed on the routing page and divided by "Auto build all fittings"
into 1,000, 4,000 and 10,000 tubes of the maximal pipe length (ScaleLongRunDivision, each step at
most 1.25 x linear, 10,000 tubes within 3 s) is the session's CPU time less that of the same route
of one tube; ScaleLongRunCorner the same for two lines of half that length at a corner.

On a shared machine one core can run at half the speed of another for minutes, and a ratio is
only fair when both of its sizes met the same machine: every program runs on one core (the one
least busy when the check starts, not one another check is pinned to), and the repetitions of
the sizes are interleaved in a random order. Every size warms up alike: a program's first
repetition of each size is not counted (the benchmarks warm up and start each timed part alike
within a repetition: bench/support/steady.h). REPETITIONS is the least number of samples a
figure takes: more are taken, round after round, until each median is steady (`steady`, which
every series calls), at most STEADY_MOST times as many. Exits with 1 when a limit is passed."""

import functools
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
import time
from pathlib import Path

import pdmsgen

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
SESSION_MEMORY_SIZES = (2000, 8000)
# Peak resident memory in KB (as the kernel counts it: 1,024 bytes), and MB of 1,000 of them.
SESSION_MEMORY_PER_POINT_LIMIT_KB = 2.0
SESSION_MEMORY_PEAK_LIMIT_MB = 80.0
# The steps undone and redone before OK in the next step of the largest staircase.
SESSION_MEMORY_WALKED = 100
# A median is steady when it is known to within this part of itself: the spread of the middle half
# of its samples over the root of their number. Three runs then give a ratio of two medians within
# about 0.1 x of each other.
STEADY_ERROR = 0.015
# The fewest samples whose spread tells how steady their median is.
STEADY_LEAST = 4
# A figure that is not steady by then takes at most this many times the repetitions asked for.
STEADY_MOST = 4


def busy_cores(seconds=0.5):
    """{core: the part of `seconds` it was busy} of the cores this process may run on."""
    def counts():
        found = {}
        with open("/proc/stat") as stat:
            for line in stat:
                name, *fields = line.split()
                if name.startswith("cpu") and name[3:].isdigit():
                    ticks = [int(field) for field in fields[:8]]
                    found[int(name[3:])] = (ticks[3] + ticks[4], sum(ticks))
        return found
    before = counts()
    time.sleep(seconds)
    after = counts()
    return {core: 1 - (after[core][0] - before[core][0]) / max(1, after[core][1] - before[core][1])
            for core in os.sched_getaffinity(0) if core in before and core in after}


def pinned_runners():
    """{core: how many running processes are pinned to it alone}: another check's benchmarks."""
    pinned = {}
    for status in Path("/proc").glob("[0-9]*/status"):
        try:
            text = status.read_text()
        except OSError:
            continue
        core = re.search(r"^Cpus_allowed_list:\s*(\d+)$", text, re.M)
        if core and re.search(r"^State:\s*R", text, re.M):
            pinned[int(core.group(1))] = pinned.get(int(core.group(1)), 0) + 1
    return pinned


@functools.cache
def measuring_core():
    """The core every program measured runs on: the one fewest running processes are pinned to,
    the least busy of those at the start, so that two checks run side by side are not pinned to
    one core (on a machine busy on every core, how busy a core is tells them apart no longer).
    The last core when none can be told apart."""
    busy = busy_cores()
    pinned = pinned_runners()
    return min(sorted(busy, reverse=True), key=lambda core: (pinned.get(core, 0), busy[core])) if busy \
        else max(os.sched_getaffinity(0))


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
# The same route of two lines of {half} at a corner, drawn by picks (ScaleLongRunCorner).
LONG_RUN_CORNER_SCRIPT = LONG_RUN_SCRIPT.split("  set 1013")[0] + """end
pick {half},0,0
dialog 1118
  press 1005 1064
end
pick {half},{half},0
dialog 1118
  press 1266 1671
  press 1266 1671
  press 1277 1694
  press 1266 1675
end
"""


def one_core():
    """What pins a child process to the measuring core."""
    core = measuring_core()
    return lambda: os.sched_setaffinity(0, {core})


def median_error(samples):
    """How far the median of `samples` may be from that of many more, as a part of it."""
    if len(samples) < STEADY_LEAST:
        return math.inf
    low, median, high = statistics.quantiles(samples, n=4)
    return (high - low) / (math.sqrt(len(samples)) * abs(median)) if median else math.inf


def steady(take, least):
    """{key: [samples]} taken by rounds of `take(count)`, which returns {key: [count samples]} of
    every key, the keys interleaved in a random order: `least` samples first (STEADY_LEAST at the
    fewest), then rounds of as many more as the least steady median needs (its error falls with
    the root of the number of samples) until the median of every key is steady, or STEADY_MOST
    times `least` are taken."""
    samples = {}
    count = max(least, STEADY_LEAST)
    while count:
        for key, values in take(count).items():
            samples.setdefault(key, []).extend(values)
        taken = min(len(values) for values in samples.values())
        error = max(median_error(values) for values in samples.values())
        if error <= STEADY_ERROR:
            break
        needed = taken * (error / STEADY_ERROR) ** 2 - taken if error < math.inf else least
        count = max(0, min(max(math.ceil(needed), least), STEADY_MOST * least - taken))
    return samples


# {part of the check: wall-clock seconds it took}, for the closing line.
SPENT = {}


def timed(part, measure):
    start = time.monotonic()
    result = measure()
    SPENT[part] = time.monotonic() - start
    return result


def medians(samples):
    return {key: statistics.median(values) for key, values in samples.items()}


def run_json(program, arguments):
    out = subprocess.run([str(program), "--benchmark_format=json", *arguments], check=True, capture_output=True,
                         text=True, preexec_fn=one_core()).stdout
    return json.loads(out)["benchmarks"]


def cpu_ms(entry):
    return entry["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]


def samples_of(program, pattern, repetitions):
    """{run name: [CPU ms of each repetition]} of the benchmarks matching `pattern`, the sizes
    interleaved; the first repetition of each, which warms it up, is not counted."""
    samples = {}
    for entry in run_json(program, [f"--benchmark_filter={pattern}",
                                    f"--benchmark_repetitions={repetitions + 1}",
                                    "--benchmark_enable_random_interleaving=true"]):
        if entry.get("run_type") == "iteration" and entry.get("repetition_index", 0) > 0:
            samples.setdefault(entry["run_name"], []).append(cpu_ms(entry))
    return samples


def steady_medians_of(program, pattern, least):
    """{run name: median CPU ms} of the benchmarks matching `pattern`, repeated until steady."""
    return medians(steady(lambda count: samples_of(program, pattern, count), least))


def program_at(bindir, name):
    program = bindir / name
    if not program.exists():
        sys.exit(f"{program} is missing: build with -DTRM_BENCH=ON")
    return program


def scale_medians(bindir, repetitions):
    """{what: {size: median CPU ms}} over every program that has Scale benchmarks."""
    found = {}
    for name in PROGRAMS:
        program = program_at(bindir, name)
        for run_name, ms in timed(name, lambda: steady_medians_of(program, "^Scale", repetitions)).items():
            what, size = re.match(r"(Scale\w+)/(\d+)", run_name).groups()
            found.setdefault(what, {})[int(size)] = ms
    return found


def baseline_ratios(bindir, repetitions):
    """(benchmark, baseline, ratio, limit) of every path measured against a baseline."""
    ratios = []
    for name in sorted({program for program, *_ in BASELINES}):
        pairs = [(bench, base, limit) for program, bench, base, limit in BASELINES if program == name]
        names = sorted({n for bench, base, _ in pairs for n in (bench, base)})
        times = steady_medians_of(program_at(bindir, name), "^(" + "|".join(names) + ")$", repetitions)
        ratios += [(bench, base, times[bench] / times[base], limit) for bench, base, limit in pairs]
    return ratios


def first_builds(bindir):
    """The first route build of fresh processes, in ms: it runs once per process, and is cold by
    design."""
    def take(count):
        return {"FirstRouteBuild": [cpu_ms(run_json(bindir / "bench_trmpipe", ["--benchmark_filter=^FirstRouteBuild"])[0])
                                    for _ in range(count)]}
    return steady(take, FIRST_BUILD_PROCESSES)["FirstRouteBuild"]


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


def host_differences(trmhost, folder, runs, count):
    """{(what, size): [CPU ms]} of `count` rounds of the sessions `runs` ({(what, size): lines}),
    each played once a round in a random order: a sized session less the session of the same
    round without the lines measured, (what, 0), so that both met the same machine."""
    differences = {}
    for _ in range(count):
        order = list(runs)
        random.shuffle(order)
        times = {key: host_session_ms(trmhost, folder, f"{key[0]}{key[1]}", runs[key]) for key in order}
        for (what, size), ms in times.items():
            if size:
                differences.setdefault((what, size), []).append(ms - times[(what, 0)])
    return differences


def steady_host_medians(trmhost, folder, runs, least):
    """{what: {size: median CPU ms}} of the sessions `runs` ({(what, size): lines}), each less its
    session without the lines measured, (what, 0): every session is played once unmeasured first
    (it reads the host, its plug-ins and its files from the disk), then in rounds, the sessions of
    a round in a random order, until every median is steady."""
    host_differences(trmhost, folder, runs, 1)
    times = medians(steady(lambda count: host_differences(trmhost, folder, runs, count), least))
    found = {}
    for (what, size), ms in times.items():
        found.setdefault(what, {})[size] = ms
    return found


def host_medians(bindir, repetitions):
    """{what: {size: median CPU ms}} of the host's own path, each less its session without the
    lines measured."""
    trmhost = program_at(bindir, "trmhost")
    inserts = {n: [INSERT_LINE.format(x=100 * (i % 100), y=100 * (i // 100)) for i in range(n)]
               for n in HOST_INSERT_SIZES}
    one_part = [INSERT_LINE.format(x=0, y=0)]
    runs = {("ScaleHostInsert", 0): [], ("HostEmptyCommand", 0): one_part,
            ("HostEmptyCommand", HOST_EMPTY_COMMANDS): one_part + ["command objects\n"] * HOST_EMPTY_COMMANDS}
    runs.update({("ScaleHostInsert", n): lines for n, lines in inserts.items()})
    with tempfile.TemporaryDirectory(prefix="trm-scale-") as folder:
        return steady_host_medians(trmhost, Path(folder), runs, repetitions)


def check_host(host):
    inserts = host["ScaleHostInsert"]
    failed = False
    for small, large in zip(HOST_INSERT_SIZES, HOST_INSERT_SIZES[1:]):
        ratio = inserts[large] / inserts[small]
        limit = (large / small) * HOST_INSERT_DOUBLING_LIMIT ** math.log2(large / small)
        verdict = "ok" if ratio <= limit else "TOO STEEP"
        failed |= ratio > limit
        print(f"{'ScaleHostInsert':18} {small:>6} -> {large:<6} {ratio:5.2f} x = {ratio * small / large:4.2f} x linear "
              f"(limit {limit:.3g})  {verdict}")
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


def staircase(points, walked=0):
    """The lines of a session drawing a staircase of `points` points one pick after another on the
    routing page, as data/examples/routesteps.trms does, and committing it with OK; with `walked`,
    that many steps are undone and redone before OK."""
    lines = ["command route\n", "pick 0,0,0\n", "dialog 1118\n  press 1266 1671\nend\n"]
    for n in range(1, points + 1):
        # After a line along X the next is freed from the direction to rise along Y.
        if n % 2 == 0:
            lines.append("dialog 1118\n  press 1005 1064\nend\n")
        lines.append(f"pick {300 * ((n + 1) // 2)},{300 * (n // 2)},0\n")
    lines.append("dialog 1118\n" + "  press 1034 1724\n" * walked + "  press 1034 1725\n" * walked +
                 "  press 1266 1675\nend\n")
    return lines


def host_session_peak_kb(trmhost, folder, name, lines, document=None, host=("--host", "inventor")):
    """The peak resident memory (KB) of one trmhost session playing `lines` on a new document (or
    on `document`, opened again), and the size of the document it saved."""
    script = folder / f"{name}.trms"
    script.write_text("".join(lines))
    if document is None:
        document = folder / f"{name}.trmdoc"
        document.unlink(missing_ok=True)
    process = subprocess.Popen([str(trmhost), *host, "--doc", str(document), "--script", str(script)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=one_core())
    # The process's own peak: the children's summed usage keeps the largest child's so far.
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{trmhost} ended with {process.returncode} on the staircase of {name}")
    return usage.ru_maxrss, document.stat().st_size


def session_memory(bindir, repetitions):
    """{points: (median peak KB, document bytes)} of the staircase drawn point by point, the sizes
    interleaved in a random order."""
    trmhost = program_at(bindir, "trmhost")
    order = [n for n in SESSION_MEMORY_SIZES for _ in range(repetitions)]
    random.shuffle(order)
    peaks = {}
    with tempfile.TemporaryDirectory(prefix="trm-scale-") as folder:
        for n in order:
            peaks.setdefault(n, []).append(host_session_peak_kb(trmhost, Path(folder), f"ScaleSessionMemory{n}",
                                                                staircase(n)))
    memory = {n: (statistics.median(kb for kb, _ in runs), runs[0][1]) for n, runs in peaks.items()}
    return memory, walked_memory(trmhost)


def walked_memory(trmhost):
    """The next steps of the largest staircase: its peak with a hundred steps undone and redone
    before OK, and that of its document opened again on the DWG-type host in Russian."""
    large = SESSION_MEMORY_SIZES[-1]
    with tempfile.TemporaryDirectory(prefix="trm-scale-") as name:
        folder = Path(name)
        walked, _ = host_session_peak_kb(trmhost, folder, "ScaleSessionWalked", staircase(large, SESSION_MEMORY_WALKED))
        reopened, _ = host_session_peak_kb(trmhost, folder, "ScaleSessionReopened", ["command objects\n"],
                                           folder / "ScaleSessionWalked.trmdoc", ("--host", "dwg", "--lang", "ru"))
    return {"undo and redo": walked, "reopened": reopened}


def check_session_memory(measured):
    memory, walked = measured
    failed = False
    small, large = SESSION_MEMORY_SIZES
    per_point = (memory[large][0] - memory[small][0]) / (large - small)
    verdict = "ok" if per_point <= SESSION_MEMORY_PER_POINT_LIMIT_KB else "TOO MUCH"
    failed |= per_point > SESSION_MEMORY_PER_POINT_LIMIT_KB
    print(f"{'ScaleSessionMemory':18} {small:>6} -> {large:<6} {per_point:.3g} KB a point "
          f"(limit {SESSION_MEMORY_PER_POINT_LIMIT_KB:g})  {verdict}")
    peak = memory[large][0] / 1000
    verdict = "ok" if peak <= SESSION_MEMORY_PEAK_LIMIT_MB else "TOO MUCH"
    failed |= peak > SESSION_MEMORY_PEAK_LIMIT_MB
    print(f"{'ScaleSessionMemory':18} {peak:.4g} MB peak at {large} points (limit {SESSION_MEMORY_PEAK_LIMIT_MB:g})  "
          f"{verdict}")
    print(f"{'':18} " + ", ".join(f"{n}: {kb / 1000:.4g} MB peak, document {size / 1e6:.3g} MB"
                                  for n, (kb, size) in sorted(memory.items())))
    for step, kb in walked.items():
        verdict = "ok" if kb / 1000 <= SESSION_MEMORY_PEAK_LIMIT_MB else "TOO MUCH"
        failed |= kb / 1000 > SESSION_MEMORY_PEAK_LIMIT_MB
        print(f"{'ScaleSessionMemory':18} {kb / 1000:.4g} MB peak at {large} points, {step} "
              f"(limit {SESSION_MEMORY_PEAK_LIMIT_MB:g})  {verdict}")
    return not failed


# A plant of many branches, one tube each, one per 100 along Y.
HOST_PDMS_SIZES = (1000, 4000)
HOST_PDMS_LINEAR_LIMIT = 1.25
HOST_PDMS_LARGEST_LIMIT_MS = 2000.0


def host_pdms_medians(bindir, repetitions):
    """{branches: median CPU ms} of ImportPDMStubes on the host, less the same session without
    it, timed as the host series are."""
    trmhost = program_at(bindir, "trmhost")
    with tempfile.TemporaryDirectory(prefix="trm-scale-") as name:
        folder = Path(name)
        runs = {("ScaleHostPdms", 0): []}
        for n in HOST_PDMS_SIZES:
            plant = folder / f"plant{n}.xml"
            pdmsgen.write(pdmsgen.tubes(n), plant)
            runs[("ScaleHostPdms", n)] = ["command ImportPDMStubes\n", f'file "{plant}"\n']
        return steady_host_medians(trmhost, folder, runs, repetitions)["ScaleHostPdms"]


def check_host_pdms(imports):
    failed = False
    small, large = HOST_PDMS_SIZES
    ratio = imports[large] / imports[small]
    limit = (large / small) * HOST_PDMS_LINEAR_LIMIT
    verdict = "ok" if ratio <= limit else "TOO STEEP"
    failed |= ratio > limit
    print(f"{'ScaleHostPdms':18} {small:>6} -> {large:<6} {ratio:5.2f} x (limit {limit:.3g})  {verdict}")
    print(f"{'':18} " + ", ".join(f"{n}: {imports[n]:.4g} ms" for n in HOST_PDMS_SIZES))
    verdict = "ok" if imports[large] <= HOST_PDMS_LARGEST_LIMIT_MS else "TOO SLOW"
    failed |= imports[large] > HOST_PDMS_LARGEST_LIMIT_MS
    print(f"{'ScaleHostPdms':18} {imports[large]:.4g} ms for {large} branches "
          f"(limit {HOST_PDMS_LARGEST_LIMIT_MS:g})  {verdict}")
    return not failed


def long_run_medians(bindir, repetitions):
    """{series: {tubes: median CPU ms}} of the division of one long line, and of two long lines at
    a corner, into that many tubes, each less the session of the same route of one tube a line,
    timed as the host series are."""
    trmhost = program_at(bindir, "trmhost")
    lengths = {n: n * LONG_RUN_PIPE for n in LONG_RUN_SIZES}
    lengths[0] = LONG_RUN_PIPE // 2
    runs = {("ScaleLongRunDivision", n): [LONG_RUN_SCRIPT.format(length=length)] for n, length in lengths.items()}
    runs.update({("ScaleLongRunCorner", n): [LONG_RUN_CORNER_SCRIPT.format(half=length // 2)]
                 for n, length in lengths.items()})
    with tempfile.TemporaryDirectory(prefix="trm-scale-") as folder:
        return steady_host_medians(trmhost, Path(folder), runs, repetitions)


def check_long_runs(series):
    failed = False
    for name, tubes in sorted(series.items()):
        failed |= not check_long_run(name, tubes)
    return not failed


def check_long_run(name, tubes):
    failed = False
    for small, large in zip(LONG_RUN_SIZES, LONG_RUN_SIZES[1:]):
        ratio = tubes[large] / tubes[small]
        limit = (large / small) * LONG_RUN_STEP_LIMIT
        verdict = "ok" if ratio <= limit else "TOO STEEP"
        failed |= ratio > limit
        print(f"{name:18} {small:>6} -> {large:<6} {ratio:5.2f} x (limit {limit:.3g})  {verdict}")
    print(f"{'':18} " + ", ".join(f"{n}: {tubes[n]:.4g} ms" for n in LONG_RUN_SIZES))
    largest = LONG_RUN_SIZES[-1]
    verdict = "ok" if tubes[largest] <= LONG_RUN_LIMIT_MS else "TOO SLOW"
    failed |= tubes[largest] > LONG_RUN_LIMIT_MS
    print(f"{name:18} {tubes[largest]:.4g} ms for {largest} tubes (limit {LONG_RUN_LIMIT_MS:g})  {verdict}")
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
            linear = "" if what in FLAT else f" = {ratio * small / large:4.2f} x linear"
            print(f"{what:18} {small:>6} -> {large:<6} {ratio:5.2f} x{linear} (limit {limit:g})  {verdict}")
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
    scale = scale_medians(bindir, repetitions)
    first = timed("FirstRouteBuild", lambda: first_builds(bindir))
    baselines = timed("baselines", lambda: baseline_ratios(bindir, repetitions))
    host = timed("host", lambda: host_medians(bindir, repetitions))
    memory = timed("ScaleSessionMemory", lambda: session_memory(bindir, repetitions))
    ok = check(scale, first, baselines)
    ok = check_host(host) and ok
    ok = check_session_memory(memory) and ok
    ok = check_host_pdms(timed("ScaleHostPdms", lambda: host_pdms_medians(bindir, repetitions))) and ok
    ok = check_long_runs(timed("ScaleLongRunDivision", lambda: long_run_medians(bindir, repetitions))) and ok
    print(f"measured on core {measuring_core()}: " + ", ".join(f"{part} {seconds:.0f} s" for part, seconds in SPENT.items()))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
