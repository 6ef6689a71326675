#!/usr/bin/env python3
"""Checks that every source the unity build groups compiles on its own.

A unity unit compiles its sources one after another in one file, so a source that uses a name
without including its header still builds when an earlier source of its unit included it; the
default configuration (one source at a time) then fails. Each source after the first of its unit
is compiled alone here with its unit's own command (unoptimised, uninstrumented), through ccache
when there is one, so that a source and headers compiled before cost nothing; the objects go to a
scratch folder.

usage: includecheck.py BUILD_DIR [JOBS]
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

UNITY_INCLUDE = re.compile(r'^#include "(.+)"$', re.M)
# As the build's own launcher sets it, so that the units' precompiled headers are cached.
CCACHE_ENV = dict(os.environ,
                  CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime")


def unit_sources(unit_path):
    with open(unit_path, encoding="utf-8") as unit:
        return UNITY_INCLUDE.findall(unit.read())


def is_code_generation(argument):
    """Flags that shape the code made, not what compiles: left out, the check costs a third less."""
    return (argument.startswith(("-fsanitize", "-fno-sanitize", "-O", "-g"))
            or argument == "-fno-omit-frame-pointer")


def command_for(entry, source, object_path, launcher):
    """The unit's command with the unit replaced by one of its sources, unoptimised."""
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    result = []
    skip_next = False
    for argument in arguments:
        if skip_next:
            skip_next = False
            continue
        if argument in ("-o", "-MF", "-MT", "-MQ"):
            skip_next = True
            continue
        if argument in ("-c", "-MD", "-MMD", "-Winvalid-pch") or argument == entry["file"]:
            continue
        if is_code_generation(argument):
            continue
        result.append(argument)
    return launcher + result + ["-O0", "-g0", "-c", source, "-o", object_path]


def check(job):
    directory, command, source = job
    run = subprocess.run(command, cwd=directory, capture_output=True, text=True, env=CCACHE_ENV)
    return source, run.returncode, run.stderr



def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build_dir = sys.argv[1]
    jobs_count = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 2
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as listing:
        entries = json.load(listing)
    launcher = [shutil.which("ccache")] if shutil.which("ccache") else []
    scratch = os.path.join(os.path.abspath(build_dir), "includecheck")
    os.makedirs(scratch, exist_ok=True)
    jobs = []
    for entry in entries:
        if not os.path.basename(entry["file"]).startswith("unity_"):
            continue
        # The first source of a unit already compiles with nothing before it.
        for source in unit_sources(entry["file"])[1:]:
            object_path = os.path.join(scratch, f"{len(jobs)}.o")
            jobs.append((entry["directory"], command_for(entry, source, object_path, launcher), source))
    if not jobs:
        print(f"includecheck: no unity units in {build_dir}", file=sys.stderr)
        return 2
    failed = 0
    with ThreadPoolExecutor(max_workers=jobs_count) as pool:
        for source, status, errors in pool.map(check, jobs):
            if status != 0:
                failed += 1
                print(f"includecheck: {source} does not compile on its own:\n{errors}", file=sys.stderr)
    print(f"includecheck: {len(jobs) - failed} of {len(jobs)} grouped sources compile on their own")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
