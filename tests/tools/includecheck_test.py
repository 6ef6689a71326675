#!/usr/bin/env python3
"""Plays tools/includecheck.py on unity units made here, each with one source that compiles only
after the source before it, and sources that compile alone.

usage: includecheck_test.py INCLUDECHECK COMPILER
"""
import json
import os
import subprocess
import sys
import tempfile

# The first source of each unit includes what the second one leans on; the third compiles alone.
CASES = {
    "a macro of a header": {
        "weights.h": "#pragma once\n#define FW_BOLD 700\n",
        "first.cpp": '#include "weights.h"\nint First() { return FW_BOLD; }\n',
        "second.cpp": "int Second() { return FW_BOLD + 1; }\n",
        "third.cpp": "int Third() { return 3; }\n",
    },
    "a stream declared, not defined": {
        "first.cpp": "#include <sstream>\nstd::string First() { std::ostringstream o; o << 1; return o.str(); }\n",
        "second.cpp": "#include <string>\nstd::string Second() { std::ostringstream o; o << 2; return o.str(); }\n",
        "third.cpp": "#include <string>\nstd::string Third() { return std::string(3, 'x'); }\n",
    },
    "a function of the source before": {
        "first.cpp": "namespace { int Twice(int n) { return 2 * n; } }\nint First() { return Twice(1); }\n",
        "second.cpp": "int Second() { return Twice(2); }\n",
        "third.cpp": "struct Counter { int Twice(int n) const { return n + n; } };\n"
                     "int Third() { return Counter().Twice(3); }\n",
    },
}


def write_unit(folder, files, compiler):
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
            file.write(text)
    unit = os.path.join(folder, "unity_case_0_cxx.cxx")
    with open(unit, "w", encoding="utf-8") as file:
        for name in ("first.cpp", "second.cpp", "third.cpp"):
            file.write(f'#include "{os.path.join(folder, name)}"\n')
    command = f"{compiler} -std=c++20 -Wall -I{folder} -o unit.o -c {unit}"
    with open(os.path.join(folder, "compile_commands.json"), "w", encoding="utf-8") as file:
        json.dump([{"directory": folder, "command": command, "file": unit}], file)
    # The unit itself builds: the fault shows only source by source.
    subprocess.run(command.split(), cwd=folder, check=True)


def main():
    check, compiler = sys.argv[1], sys.argv[2]
    failures = []
    for case, files in CASES.items():
        with tempfile.TemporaryDirectory() as folder:
            write_unit(folder, files, compiler)
            done = subprocess.run([sys.executable, check, folder, "2"], capture_output=True, text=True)
            said = done.stdout + done.stderr
            if done.returncode != 1 or "second.cpp does not compile on its own" not in said:
                failures.append(f"{case}: the source that leans on the one before it was not found:\n{said}")
            if "1 of 2 grouped sources to compile alone" not in said:
                failures.append(f"{case}: the source that compiles alone was not passed over:\n{said}")
            # Given its own include, or its own copy of what it used, the unit passes.
            with open(os.path.join(folder, "second.cpp"), "w", encoding="utf-8") as file:
                file.write(files["first.cpp"].replace("First", "Second"))
            done = subprocess.run([sys.executable, check, folder, "2"], capture_output=True, text=True)
            if done.returncode != 0:
                failures.append(f"{case}: mended, the unit still fails:\n{done.stdout}{done.stderr}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
