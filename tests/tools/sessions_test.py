#!/usr/bin/env python3
"""Plays tools/sessions.py on a stand-in trmhost with one fault planted at a time: the driver must
find it within a dozen sessions, name its kind, and cut its sessions down to the line that shows it.

usage: sessions_test.py SESSIONS
"""
import importlib.util
import os
import subprocess
import sys
import tempfile
from pathlib import Path

# A trmhost that plays any script by adding its lines to the document, lists the objects its
# document's insertPart lines made, and has the fault FAULT planted:
#   crash      a script that erases an object ends by SIGSEGV;
#   invariant  a copy breaks an invariant, said as trmhost --check says it;
#   resave     the document saved unchanged at the terminal gains a byte;
#   refused    a move is refused in words, yet the document is saved.
FAKE_HOST = r'''#!/usr/bin/env python3
import os, signal, sys
fault = os.environ["FAKE_FAULT"]
args = sys.argv[1:]
if "--help" in args:
    print("usage: trmhost [--check] [--help]")
    print("Commands (\"command NAME ARGS\" in a script or at the prompt):")
    for name in ["analysis", "copy", "drawingPicture", "erase", "grip", "insertPart", "move", "objects", "pipe",
                 "Position", "property", "route", "Specification", "specexport", "undo", "update"]:
        print(f"  {name} ARGS\n      text")
    print("Script actions:")
    for form in ["command NAME", "play \"FILE\"", "edit object N", "property N", "picture \"MODULE\" ID \"FILE\"",
                 "dialog ID ... end", "answer ID BUTTON", "file \"PATH\"", "menu ID", "page ok", "pick X,Y,Z",
                 "move X,Y,Z", "keyword K", "type \"VALUE\"", "enter | esc", "clock +MS", "close", "key KEY",
                 "focus ID", "set ID \"text\"", "choose ID ITEM", "check ID on", "click ID | dblclick | rclick",
                 "cell ID ROW COLUMN", "tick ID ROW on", "expand ID ITEM", "tab ID INDEX", "press ID COMMAND",
                 "menubar ID", "hover ID", "drag ID FROM TO | rdrag", "wheel ID NOTCHES", "choice ID ROW COLUMN \"t\"",
                 "spin ID up", "scroll ID POSITION"]:
        print(f"  {form}\n      text")
    sys.exit(0)
doc = args[args.index("--doc") + 1]
held = open(doc, "rb").read() if os.path.exists(doc) else b""
if "--script" not in args:
    sys.stdout.write("[the host's next command] > ")
    sys.stdout.flush()
    sys.stdin.read()
    if not os.path.exists(doc):
        open(doc, "wb").write(held + (b"!" if fault == "resave" else b""))
    sys.exit(0)
lines = open(args[args.index("--script") + 1], encoding="utf-8").read().splitlines()
parts = held.decode(errors="replace").count("insertPart")
for number, line in enumerate(lines, 1):
    words = line.split()
    parts += "insertPart" in line
    if fault == "crash" and words[:2] == ["command", "erase"]:
        os.kill(os.getpid(), signal.SIGSEGV)
    if fault == "invariant" and words[:2] == ["command", "copy"]:
        print('trmhost: command "copy" broke an invariant of the document: object 2 (Pipe): its drawing is its '
              'path (drawn 10, its path 12)', file=sys.stderr)
        print(f"trmhost: the document was not saved: line {number} failed", file=sys.stderr)
        sys.exit(1)
    if fault == "refused" and words[:2] == ["command", "move"]:
        open(doc, "wb").write(held + b"moved\n")
        print(f"trmhost: the document was not saved: line {number} failed", file=sys.stderr)
        sys.exit(1)
    if words[:2] == ["command", "objects"]:
        print(f"the document holds {parts} objects")
        for n in range(1, parts + 1):
            print(f"  {n} Part")
open(doc, "wb").write(held + "\n".join(lines).encode() + b"\n")
'''

CASES = {
    # fault: (what the driver must say, its folder's name, a line the cut-down last script must hold)
    "crash": ("crash: SIGSEGV", "crash", "command erase"),
    "invariant": ("invariant: (Pipe): its drawing is its path", "invariant", "command copy"),
    "resave": ("resave: opened and saved again, other bytes", "resave", None),
    "refused": ("saved after a refusal", "saved-after-a-refusal", "command move"),
}


# A trmhost at the terminal that, saving its document, writes what `FAKE_SAVE` says: "repairs"
# marks a file it did not write once (a reader repairing a shipped document), "grows" adds a byte
# at every save.
SAVING_HOST = r'''#!/usr/bin/env python3
import os, sys
args = sys.argv[1:]
doc = args[args.index("--doc") + 1]
held = open(doc, "rb").read()
sys.stdout.write("[the host's next command] > ")
sys.stdout.flush()
sys.stdin.read()
if os.environ["FAKE_SAVE"] == "grows":
    held += b"!"
elif not held.startswith(b"repaired\n"):
    held = b"repaired\n" + held
if not os.path.exists(doc):
    open(doc, "wb").write(held)
'''


def resave_failures(sessions):
    """A forced save of a document unchanged: one these sessions saved keeps its bytes; one they
    did not (shipped, its reader may repair it) keeps at its second save the bytes of its first."""
    spec = importlib.util.spec_from_file_location("sessions", sessions)
    module = importlib.util.module_from_spec(spec)
    sys.modules["sessions"] = module
    spec.loader.exec_module(module)
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        host = Path(folder) / "trmhost"
        host.write_text(SAVING_HOST, encoding="utf-8")
        host.chmod(0o755)
        player = module.Player(str(host), module.Help({}, {}, False), 30)
        run = module.Run("resave", "inventor", "en")
        doc = Path(folder) / "doc.trmdoc"
        # (the host's saves, trusted: saved by these sessions, the finding's signature or None)
        for save, trusted, said in [("repairs", False, None), ("repairs", True, "opened and saved again"),
                                    ("grows", False, "opened and saved twice"),
                                    ("grows", True, "opened and saved again")]:
            doc.write_bytes(b"shipped\n")
            os.environ["FAKE_SAVE"] = save
            outcome = player.play(run, Path(folder), doc, 1, trusted)
            found = outcome.finding[1] if outcome.finding else None
            if (said is None) != (found is None) or (said and said not in found):
                failures.append(f"resave of a host that {save}, trusted {trusted}: found {found!r}, wanted {said!r}")
            if doc.read_bytes() != b"shipped\n":
                failures.append(f"resave of a host that {save}, trusted {trusted}: the document was not put back")
    return failures


# A trmhost that reads a script as the real one does before anything plays: a pick that is no
# point does not parse (exit 2, its line named), a command it does not know is refused (exit 1).
READING_HOST = r'''#!/usr/bin/env python3
import re, sys
args = sys.argv[1:]
lines = open(args[args.index("--script") + 1], encoding="utf-8").read().splitlines()
for number, line in enumerate(lines, 1):
    if re.fullmatch(r"pick -?[\d.]+,-?[\d.]+", line.strip()):
        print(f"trmhost: script: line {number}: pick takes a point x,y,z", file=sys.stderr)
        sys.exit(2)
for number, line in enumerate(lines, 1):
    if line.startswith("command sessions-"):
        print(f"trmhost: line {number}: unknown command", file=sys.stderr)
        sys.exit(1)
'''


def typed_mistake_failures(sessions):
    """A typed session's mistake (a pick that is no point, asked again at the terminal) leaves its
    step out of the vocabulary, which would refuse any script as it is read; the other steps, the
    scripts' steps among them, are kept."""
    module = sys.modules["sessions"]
    with tempfile.TemporaryDirectory() as folder:
        host = Path(folder) / "trmhost"
        host.write_text(READING_HOST, encoding="utf-8")
        host.chmod(0o755)
        steps = [module.Step("a.txt", ["command pipe", "pick 1,2,3", "enter"], ""),
                 module.Step("a.txt", ["command pipe", "pick 1,2", "pick 1,2,3", "enter"], ""),
                 module.Step("b.trms", ["command objects"], "dwg"),
                 module.Step("b.txt", ["keyword Q", "pick 4,5"], ""),
                 module.Step("b.txt", ["command objects"], "")]
        kept = module.readable_steps(str(host), steps)
        if kept != [steps[0], steps[2], steps[4]]:
            return [f"typed mistakes: kept {[step.lines for step in kept]}"]
    return []


def main():
    sessions = sys.argv[1]
    failures = resave_failures(sessions)
    failures += typed_mistake_failures(sessions)
    with tempfile.TemporaryDirectory() as folder:
        host = Path(folder) / "trmhost"
        host.write_text(FAKE_HOST, encoding="utf-8")
        host.chmod(0o755)
        for fault, (said, kind, line) in CASES.items():
            out = Path(folder) / fault
            # The same twelve sessions however loaded the machine: each fault shows within them.
            # --out named relative to where the driver starts, while each host plays in a folder
            # of its own: the scripts must still be found there.
            done = subprocess.run([sys.executable, sessions, str(host), "240", "7", "--sessions", "12", "--jobs", "2",
                                   "--cut-seconds", "20", "--out", fault], capture_output=True, text=True, cwd=folder,
                                  env=dict(os.environ, FAKE_FAULT=fault), timeout=300)
            # The first of its kind is cut down; the others are kept whole.
            found = [f for f in sorted(out.glob(f"seed-*-{kind}"))
                     if "cut down from" in (f / "finding.txt").read_text(encoding="utf-8")]
            scripts = sorted(found[0].glob("run-*.trms")) if found else []
            cut_lines = scripts[-1].read_text(encoding="utf-8").splitlines() if scripts else []
            if done.returncode != 1 or said not in done.stdout or not found:
                failures.append(f"{fault}: not found as \"{said}\" (exit {done.returncode})\n{done.stdout}\n{done.stderr}")
            elif line and not (len(cut_lines) <= 2 and any(l.startswith(line) for l in cut_lines)):
                failures.append(f"{fault}: its last script not cut down to \"{line}\":\n" + "\n".join(cut_lines))
            elif not (found[0] / "replay.sh").is_file():
                failures.append(f"{fault}: no replay.sh in {found[0]}")
    for failure in failures:
        print(failure)
    print(f"{len(failures)} failures over {len(CASES)} planted faults, the resave's judgement and the typed mistakes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
