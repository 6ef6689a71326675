#!/usr/bin/env python3
"""Groups a target's sources into unity units that can be compiled as one file.

Two sources may share a unit only when no name private to one of them (an anonymous namespace's
member, a static function or variable, a macro, a class of the file's own) is also private to the
other: in one unit they would be redefinitions. Nor may one source's private names meet the names
of a namespace that another source opens with a using-directive. The names come from
universal-ctags.

usage: unity_groups.py SIZE LISTING ROOT   (LISTING: "TARGET<TAB>SOURCE" lines; ROOT: the
       project, whose headers declare the namespaces' names)
       ->  "TARGET<TAB>SOURCE<TAB>GROUP" lines on stdout
"""
import json
import pathlib
import re
import subprocess
import sys

ANONYMOUS = re.compile(r"(^|::)__anon[0-9a-f]+$")
CODE_FILE = re.compile(r"\.(cpp|cc|cxx)$")
USING_DIRECTIVE = re.compile(r"^using namespace ([\w:]+);", re.MULTILINE)
USING_DECLARATION = re.compile(r"^using (?!namespace )[\w:]*::(\w+);", re.MULTILINE)


TYPES_AND_VARIABLES = ("variable", "class", "struct", "union", "enum", "typedef")


# What the test frameworks' macros expand to is named by their arguments, not by the macro.
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "INSTANTIATE_TEST_SUITE_P",
               "TRM_FUZZ_TARGET", "TRM_FUZZ_SEEDS"}


def private_key(tag):
    """The key a tag takes in a unit's shared scope, or None when it cannot clash."""
    scope = tag.get("scope", "")
    if tag.get("kind") == "namespace" or tag["name"] in TEST_MACROS or tag["name"].startswith("__anon"):
        return None
    if tag.get("kind") == "macro":
        return "#" + tag["name"]
    if ANONYMOUS.search(scope):
        return ANONYMOUS.sub("", scope) + "::" + tag["name"]
    if scope and tag.get("scopeKind") != "namespace":
        return None
    # A source's own types, constants and functions at namespace scope: a function of one may
    # meet another's private function of that name as an ambiguous overload.
    if tag.get("kind") in TYPES_AND_VARIABLES or tag.get("kind") == "function" or tag.get("file"):
        return scope + "::" + tag["name"]
    return None


def tags(paths):
    output = subprocess.run(
        ["ctags", "--output-format=json", "--fields=+KSZf", "--extras=-q", "--languages=C++",
         "--language-force=C++", "-f", "-"] + paths,
        check=True, capture_output=True, text=True).stdout
    for line in output.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag":
            yield tag


class Source:
    def __init__(self):
        self.private = set()   # scoped keys of its own names
        self.exposed = set()   # names its using-directives bring into its scope

    @property
    def bare(self):
        """Its own names without their scopes."""
        return {key.rsplit("::", 1)[-1].lstrip("#") for key in self.private}


def read_sources(sources, root):
    result = {source: Source() for source in sources}
    namespaces = {}
    top = pathlib.Path(root)
    headers = [str(path) for path in top.rglob("*.h") if "build" not in path.relative_to(top).parts]
    for tag in tags(sources + headers):
        if (tag.get("scopeKind") == "namespace" and not ANONYMOUS.search(tag["scope"])
                and not tag["name"].startswith("__anon")):
            namespaces.setdefault(tag["scope"].split("::")[-1], set()).add(tag["name"])
        key = private_key(tag) if tag["path"] in result else None
        if key:
            result[tag["path"]].private.add(key)
    for path, source in result.items():
        with open(path, encoding="utf-8", errors="replace") as file:
            text = file.read()
        for name in USING_DIRECTIVE.findall(text):
            source.exposed |= namespaces.get(name.split("::")[-1], set())
        # A name brought in by a using-declaration clashes with another source's own of that name.
        for name in USING_DECLARATION.findall(text):
            source.private.add("::" + name)
    return result


def clash(one, other):
    return bool(one.private & other.private or one.exposed & other.bare or other.exposed & one.bare)


def group(paths, sources, size):
    groups = []
    for path in paths:
        for members in groups:
            if len(members) < size and not any(clash(sources[path], sources[m]) for m in members):
                members.append(path)
                break
        else:
            groups.append([path])
    return groups


def main():
    size, listing, root = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    by_target = {}
    users = {}
    with open(listing, encoding="utf-8") as file:
        for line in file:
            target, _, source = line.rstrip("\n").partition("\t")
            if CODE_FILE.search(source):
                by_target.setdefault(target, set()).add(source)
                users.setdefault(source, set()).add(target)
    # A source compiled into several libraries stays alone: a unit holding it would bring its
    # definitions along with the others' into a program that links two of those libraries.
    for target in by_target:
        by_target[target] = {source for source in by_target[target] if len(users[source]) == 1}
    sources = read_sources(sorted(set().union(*by_target.values())), root)
    for target, paths in sorted(by_target.items()):
        if len(paths) < 2:
            continue
        for index, members in enumerate(group(sorted(paths), sources, size)):
            for source in members:
                print(f"{target}\t{source}\t{target}_{index}")


if __name__ == "__main__":
    main()
