#!/usr/bin/env python3
"""Checks that the floors of each plug-in run one way.

Inside a plug-in a folder may include its own headers and those of the folders below it, never
those of a folder above it, so that the model at the bottom builds and reads without the commands,
dialogs and exports over it. The order is the file `floors` at the project's root, a line a
plug-in, bottom first; folders that hold the parts of one class share a floor, joined by "+":

    src/trmpipe: route pipe routing+fittings pdms

Each quoted include is found as the compiler finds it (beside the source first, then from the
plug-in's root), so an include that reaches a higher folder without naming it is caught too. The
plug-in's root (its start-up, resource ids and module services) is not a floor: any floor may
include it. Prints each include that climbs and exits 1 when there is one.

usage: floorcheck.py [PROJECT_ROOT]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = ('.h', '.cpp', '.inl')


def read_floors(path):
    """{plug-in root: {folder: rank}} from the floors file."""
    plugins = {}
    with open(path, encoding='utf-8') as lines:
        for number, line in enumerate(lines, 1):
            line = line.split('#')[0].strip()
            if not line:
                continue
            if ':' not in line:
                sys.exit(f'{path}:{number}: expected "ROOT: FLOOR FLOOR ...", got "{line}"')
            root, floors = line.split(':', 1)
            plugins[root.strip()] = {folder: rank for rank, floor in enumerate(floors.split())
                                     for folder in floor.split('+')}
    return plugins


def resolve(include, source_dir, plugin_root):
    """The file an include names, as the compiler looks for it; None for one outside the plug-in."""
    for base in (source_dir, plugin_root):
        candidate = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(candidate):
            return candidate
    return None


def folder_of(path, plugin_root):
    relative = os.path.relpath(path, plugin_root)
    return relative.split(os.sep)[0] if os.sep in relative else None


def climbs(plugin_root, ranks):
    found = []
    for folder, rank in ranks.items():
        for dirpath, _, files in os.walk(os.path.join(plugin_root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding='utf-8', errors='replace') as source:
                    text = source.read()
                for match in INCLUDE.finditer(text):
                    target = resolve(match.group(1), dirpath, plugin_root)
                    above = folder_of(target, plugin_root) if target else None
                    if above in ranks and ranks[above] > rank:
                        line = text.count('\n', 0, match.start()) + 1
                        found.append(f'{path}:{line}: {folder}/ includes "{match.group(1)}" ({above}/ is above it)')
    return found


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    os.chdir(top)
    plugins = read_floors('floors')
    total = 0
    for root, ranks in plugins.items():
        plugin_root = os.path.normpath(root)
        missing = [folder for folder in ranks if not os.path.isdir(os.path.join(plugin_root, folder))]
        if missing:
            sys.exit(f'floors: {root} has no folder {", ".join(missing)}')
        unplaced = sorted(name for name in os.listdir(plugin_root)
                          if os.path.isdir(os.path.join(plugin_root, name)) and name not in ranks and name != 'res')
        if unplaced:
            sys.exit(f'floors: the folders {", ".join(unplaced)} of {root} are on no floor')
        found = climbs(plugin_root, ranks)
        total += len(found)
        for line in found:
            print(line)
    if total:
        print(f'floorcheck: {total} includes climb a floor (the order is in the file floors)')
        return 1
    print(f'floorcheck: the floors of {len(plugins)} plug-ins run one way')
    return 0


if __name__ == '__main__':
    sys.exit(main())
