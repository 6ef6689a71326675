#!/usr/bin/env python3
"""Checks that every source the unity build groups compiles on its own.

A unity unit compiles its sources one after another in one file, so a source that uses a name
without including its header still builds when an earlier source of its unit included it; the
default configuration (one source at a time) then fails.

Compiling each grouped source alone costs as much as a second build, so the sources are screened
first, at the cost of running the preprocessor once per source: a source can only lean on what
the sources before it in its unit brought in and it does not include itself (those sources, and
the headers only they include). When it names nothing those declare (their types, functions,
variables, enumerators and macros at namespace scope, read with universal-ctags), it compiles
alone as it does in its unit. Only the sources that do name something are compiled alone, with
their unit's own command (its precompiled header holds) and no code made. --all compiles every
grouped source alone, screened or not.

What the screen cannot see: an operator or a specialisation found only through a header the
source does not include; --all finds those too.

usage: includecheck.py BUILD_DIR [JOBS] [--all]
"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

UNITY_INCLUDE = re.compile(r'^#include "(.+)"$', re.M)
# A name, and whether it follows "." or "->": a member is looked up in its object's class.
IDENTIFIER = re.compile(r"(\.|->)?\s*\b([A-Za-z_]\w*)")
# Comments, and string and character literals, hold no names the compiler looks up.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
TYPE_NAME = re.compile(r"[A-Za-z_]\w*")
# Words of the language, which a header's macro may misleadingly define.
KEYWORDS = {"auto", "bool", "char", "char8_t", "char16_t", "char32_t", "const", "constexpr", "double", "float",
            "int", "long", "short", "signed", "unsigned", "void", "wchar_t", "inline", "static", "extern",
            "return", "if", "else", "for", "while", "do", "switch", "case", "default", "break", "continue",
            "true", "false", "nullptr", "this", "new", "delete", "sizeof", "template", "typename", "using",
            "namespace", "class", "struct", "union", "enum", "public", "private", "protected", "virtual",
            "override", "final", "operator", "noexcept", "throw", "try", "catch", "static_cast", "const_cast",
            "reinterpret_cast", "dynamic_cast", "decltype", "volatile", "mutable", "explicit", "friend",
            "typedef", "goto", "register", "alignas", "alignof", "consteval", "constinit", "co_await",
            "co_return", "co_yield", "concept", "requires", "static_assert", "thread_local", "typeid"}
# What a source may name from a header without naming its scope first.
DECLARING_KINDS = {"macro", "function", "prototype", "class", "struct", "union", "enum", "enumerator",
                   "typedef", "variable", "externvar", "alias", "name"}


def unit_sources(unit_path):
    with open(unit_path, encoding="utf-8") as unit:
        return UNITY_INCLUDE.findall(unit.read())


def unit_arguments(entry):
    """The unit's command without its input, output and dependency file."""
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
        if argument in ("-c", "-MD", "-MMD") or argument == entry["file"]:
            continue
        result.append(argument)
    return result


def run(job):
    directory, command = job
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def headers_of(make_rule):
    """The files a "-M" rule names after its target."""
    return set(make_rule.replace("\\\n", " ").split()[1:])


def full_name(tag):
    return tag["scope"] + "::" + tag["name"] if tag.get("scope") else tag["name"]


def declarations(paths):
    """For each name declared where a source may use it as it stands, the files that declare it;
    for each name declared at all (a member too), the files that do; and the types a typedef names."""
    listing = subprocess.run(["ctags", "--output-format=json", "--fields=+KZpt", "--fields-C++=+{properties}",
                              "--kinds-C++=+pxN", "--extras=-q", "--languages=C++", "--language-force=C++",
                              "-f", "-", "-L", "-"],
                             input="\n".join(sorted(paths)), capture_output=True, text=True, check=True).stdout
    tags = [tag for tag in map(json.loads, listing.splitlines()) if tag.get("_type") == "tag"]
    names_through = {}
    # The enumerators of an enum class, or of an enum in a class, are named through it.
    open_enums = {full_name(tag) for tag in tags if tag.get("kind") == "enum"
                  and "scopedenum" not in tag.get("properties", "") and tag.get("scopeKind") in (None, "namespace")}
    files_of = {}
    anywhere = {}
    for tag in tags:
        anywhere.setdefault(tag["name"], set()).add(tag["path"])
        # A stream typedef is declared before the class it names is defined: both are looked at.
        if tag.get("kind") == "typedef" and tag.get("typeref", "").startswith("typename:"):
            target = TYPE_NAME.match(tag["typeref"][len("typename:"):].split("<")[0].split("::")[-1])
            if target and target.group(0) != tag["name"]:
                names_through.setdefault(tag["name"], set()).add(target.group(0))
        if tag.get("kind") not in DECLARING_KINDS or tag["name"].startswith("operator"):
            continue
        if tag.get("scopeKind") == "enum" and tag.get("scope") not in open_enums:
            continue
        if tag.get("scopeKind") not in (None, "namespace", "enum"):
            continue
        files_of.setdefault(tag["name"], set()).add(tag["path"])
    return files_of, anywhere, names_through


def used_names(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        found = IDENTIFIER.findall(NOT_CODE.sub(" ", source.read()))
    return {name for access, name in found if not access} - KEYWORDS


def leans_on(declaring, declaring_anything, own, hidden):
    """A name only the files before the source in its unit declare; one its own files declare as
    well, even as a member of a class, is taken to be theirs."""
    return bool(declaring & hidden) and not declaring_anything & own


def screened(units, pool):
    """The grouped sources that name something only the sources before them brought in."""
    rules = {}
    jobs = [(unit, source) for unit, sources in units for source in sources]
    commands = [(unit["directory"], unit_arguments(unit) + ["-M", source]) for unit, source in jobs]
    for (unit, source), (status, rule, errors) in zip(jobs, pool.map(run, commands)):
        if status != 0:
            raise RuntimeError(f"includecheck: the preprocessor fails on {source}:\n{errors}")
        rules[source] = headers_of(rule)
    files_of, anywhere, names_through = declarations(set().union(*rules.values()) | set(rules))

    def needs(name, own, hidden):
        return leans_on(files_of.get(name, set()), anywhere.get(name, set()), own, hidden)

    flagged = []
    for unit, sources in units:
        before = set()
        for source in sources:
            own = rules[source] | {source}
            hidden = before - own
            before |= own
            used = used_names(source)
            used |= {target for name in used for target in names_through.get(name, ())}
            if any(needs(name, own, hidden) for name in used):
                flagged.append((unit, source))
    return flagged


def main():
    arguments = [argument for argument in sys.argv[1:] if argument != "--all"]
    everything = len(arguments) < len(sys.argv) - 1
    if not arguments:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build_dir = arguments[0]
    jobs_count = int(arguments[1]) if len(arguments) > 1 else os.cpu_count() or 2
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as listing:
        entries = json.load(listing)
    units = [(entry, unit_sources(entry["file"])) for entry in entries
             if os.path.basename(entry["file"]).startswith("unity_")]
    if not units:
        print(f"includecheck: no unity units in {build_dir}", file=sys.stderr)
        return 2
    grouped = [(unit, source) for unit, sources in units for source in sources[1:]]
    with ThreadPoolExecutor(max_workers=jobs_count) as pool:
        checked = grouped if everything else screened(units, pool)
        print(f"includecheck: {len(checked)} of {len(grouped)} grouped sources to compile alone", flush=True)
        commands = [(unit["directory"], unit_arguments(unit) + ["-fsyntax-only", source])
                    for unit, source in checked]
        failed = 0
        for (unit, source), (status, _, errors) in zip(checked, pool.map(run, commands)):
            if status != 0:
                failed += 1
                print(f"includecheck: {source} does not compile on its own:\n{errors}", file=sys.stderr)
    print(f"includecheck: {len(checked) - failed} of {len(checked)} compiled alone, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
