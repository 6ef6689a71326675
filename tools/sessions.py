#!/usr/bin/env python3
"""Random sessions through trmhost: a person's steps, and the next step after each.

    sessions.py TRMHOST SECONDS [SEED] [--jobs N] [--sessions N] [--cut-seconds S] [--timeout S] [--out DIR]

Each session starts where a step of `./run demo` left a document (tools/demo.sh: an example
played on a new document, on a copy of another's, on a shipped file), replays that path, and
then plays trmhost sessions on the document one after another, each a short script:

- steps a person takes in data/examples: each example script cut into its top-level steps (a
  command with the picks, dialog blocks and answers that follow it; the typed sessions' lines
  too, their bare answers read as `answer * WORD`), kept only where every line begins with an
  action `trmhost --help` lists and parses in a script (a typed session's mistakes do not), and
  the examples the demo plays next on that document whole;
- the next steps: the host's undo, move, grip, copy and erase of the document's objects, a
  property set to a text of the bad-value table (tests/trmpipe/typedvalues_table.h, and the
  values the examples type into properties), Escape in the middle of a dialog or at a pick, the
  routing page's undo and redo in the middle of the route wizard, the host's update;
- between the sessions: the document saved and opened again in a new session, now and then by
  the other host kind or in Russian, and forced to save unchanged (the session at the terminal,
  its file moved aside before the end: a session that changed nothing writes only a file that
  is gone), which must give the bytes it read.

A script is all or nothing: a step that may be refused (a step of another example, a bad value,
an Escape) ends its script, and when one is refused (exit 1, the line named), the steps before
it are played again alone, so that the document goes on from there. A refusal in words is no
finding; these are:

- a crash (a signal), a sanitizer report, a session that hangs past --timeout;
- a broken invariant (trmhost --check, passed when --help lists it), or one said at the open of
  a document these sessions saved whole;
- a document that these sessions saved and that no longer reads as its objects' classes;
- a refused script whose document was saved all the same, a failure with no line named;
- a saved document that, opened and saved again, gives other bytes.

Session K plays from seed K: SEED, SEED+1, ... (a random SEED when none is given); with
--sessions N, the seeds SEED to SEED+N-1 alone, so that a run with a seed plays the same
sessions however fast the machine is (within SECONDS). A finding
prints its seed and its sessions cut down (delta debugging by whole sessions, then by lines,
for at most --cut-seconds) to the lines that still show it, written under --out
(build/sessions) with the document it starts from and replay.sh. Exits with 1 after a finding.
"""

import argparse
import dataclasses
import hashlib
import math
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from dataclasses import dataclass, field
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
EXAMPLES = TOP / "data" / "examples"
DEMO = TOP / "tools" / "demo.sh"
BAD_VALUE_TABLE = TOP / "tests" / "trmpipe" / "typedvalues_table.h"

# What trmhost says, in both languages.
NOT_SAVED_AT_LINE = re.compile(r"the document was not saved: line (\d+)( of (\S+))? failed"
                               r"|документ не сохранён: сбой — строка (\d+)( файла (\S+))?")
# A script refused as it is read through, before anything plays (a command no plug-in knows):
# its line is named at the start, and no document is opened.
REFUSED_AT_READ = re.compile(r"^trmhost: (line|строка) \d+( of \S+| файла \S+)?: ", re.M)
BROKE_INVARIANT = re.compile(r"broke an invariant of the document: (.*)|нарушила правило документа: (.*)")
BROKEN_AT_OPEN = re.compile(r"breaks, as it was opened, what its objects must be: (.*?); this is said once"
                            r"|при открытии нарушает то, каким должны быть его объекты: (.*?); это сообщается")
# What the open says of a document it could not read whole: (pattern, signature).
READ_DAMAGED = [
    (re.compile(r"does not read as its class|не читается как объект своего класса"), "an object kept unread"),
    (re.compile(r"the reader repaired what was damaged|исправлено то, что в нём было повреждено"
                r"|was repaired as it was read|исправлен при чтении"), "repaired as it was read"),
]
SANITIZER = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)[^\n]*"
                       r"|^\S+:\d+:\d+: runtime error:[^\n]*|AddressSanitizer:DEADLYSIGNAL", re.M)
OBJECTS_HEADER = re.compile(r"^(?:the document holds (\d+) objects|объектов в документе: (\d+))$")
OBJECT_LINE = re.compile(r"^  (\d+) (.+)$")
PROPERTY_LINE = re.compile(r"^([A-Za-z_][\w ]*?) = ")
PROMPT = b"> "

# A question at the terminal is answered by a word of its buttons; in a script, by `answer`.
BUTTON_WORDS = {"ok", "cancel", "yes", "no", "retry", "abort", "ignore"}
TOP_LEVEL_STEP = {"command", "play", "property"}
# Actions on a dialog block's window: at the terminal one may type them as a dialog waits, in a
# script they stand in a block.
BLOCK_ONLY = {"close", "key", "focus", "set", "choose", "check", "click", "dblclick", "rclick", "cell", "tick",
              "choice", "expand", "tab", "spin", "scroll", "press", "dropdown", "menubar", "hover", "drag", "rdrag",
              "wheel"}


# ---------------------------------------------------------------------------------------------
# The vocabulary

def strip_comment(line):
    """The line without its comment (a # outside quotes) and trailing blanks."""
    end = comment_start(line)
    return (line if end < 0 else line[:end]).rstrip()


def comment_start(line):
    """Where the comment of the line begins: its length when it has none, -1 when a quoted text
    is not closed (a typed mistake)."""
    quoted = False
    escaped = False
    for i, c in enumerate(line):
        if escaped:
            escaped = False
        elif c == "\\":
            escaped = True
        elif c == '"':
            quoted = not quoted
        elif c == "#" and not quoted:
            return i
    return -1 if quoted else len(line)


def verb_of(line):
    words = line.split()
    return words[0] if words else ""


def starts_step(line):
    words = line.split()
    if not words:
        return False
    return words[0] in TOP_LEVEL_STEP or (words[0] == "edit" and len(words) > 1 and words[1] == "object")


def split_steps(lines, typed=False):
    """Top-level steps of a script: each begins with a command, an edit, a property or a play
    outside a dialog block and takes the lines after it up to the next one. Dialog templates
    drawn at the top level (picture "MODULE" ...) are no step of a document."""
    steps, current, depth = [], None, 0
    for raw in lines:
        line = strip_comment(raw)
        if not line.strip():
            continue
        if typed and line.strip().lower() in BUTTON_WORDS:
            line = "answer * " + line.strip().lower()
        verb = verb_of(line)
        if depth == 0 and (starts_step(line) or (verb == "picture" and line.count('"') >= 4)):
            if current:
                steps.append(current)
            current = [line] if verb != "picture" else None
        elif current is not None:
            current.append(line)
        if verb == "dialog":
            depth += 1
        elif verb == "end" and depth > 0:
            depth -= 1
    if current:
        steps.append(current)
    return [step for step in steps if depth_balanced(step)]


def depth_balanced(step):
    """Whether each dialog block of the step ends, and its window's actions stand in one."""
    depth = 0
    for line in step:
        verb = verb_of(line)
        depth += verb == "dialog"
        depth -= verb == "end"
        if depth < 0 or (depth == 0 and verb in BLOCK_ONLY):
            return False
    return depth == 0


def absolute_plays(lines):
    """A play names its file beside the example; the session's script stands elsewhere."""
    out = []
    for line in lines:
        match = re.match(r'^(\s*)play\s+"([^"]+)"\s*$', line)
        if match and not os.path.isabs(match.group(2)):
            line = f'{match.group(1)}play "{EXAMPLES / match.group(2)}"'
        out.append(line)
    return out


def example_lines(name, typed=False):
    lines = (EXAMPLES / name).read_text(encoding="utf-8", errors="replace").splitlines()
    kept = []
    for raw in lines:
        line = strip_comment(raw)
        if not line.strip():
            continue
        if typed and line.strip().lower() in BUTTON_WORDS:
            line = "answer * " + line.strip().lower()
        kept.append(line)
    return absolute_plays(kept)


@dataclass
class Help:
    commands: dict      # name -> its form, "move OBJECT DX,DY,DZ"
    verbs: dict         # the script actions, the same way
    check: bool


def read_help(trmhost):
    """The host's commands, the script actions and whether it has --check, as --help lists them."""
    done = subprocess.run([trmhost, "--help"], capture_output=True, text=True, timeout=300,
                          env=session_environment(tempfile.gettempdir()))
    text = done.stdout + done.stderr
    commands, verbs, section = {}, {}, None
    for line in text.splitlines():
        if line.startswith("Commands"):
            section = commands
        elif line.startswith("Script actions"):
            section = verbs
        elif section is not None and line.startswith("  ") and not line.startswith("      "):
            for form in line.strip().split(" | "):
                if form.split():
                    section.setdefault(form.split()[0], form)
    if not commands or not verbs:
        sys.exit(f"sessions: {trmhost} --help lists no commands or no script actions:\n{text}")
    # A dialog block's last line.
    verbs["end"] = "end"
    return Help(commands, verbs, "--check" in text)


@dataclass
class Step:
    source: str          # the example it comes from
    lines: list
    host: str            # the host kind it was played on, "" when not known


def gather_vocabulary(help_, hosts):
    """Every step of every example whose lines all begin with an action trmhost knows."""
    steps = []
    for path in sorted(EXAMPLES.iterdir()):
        typed = path.suffix == ".txt"
        if path.suffix not in (".trms", ".txt"):
            continue
        raw = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for lines in split_steps(raw, typed):
            if not all(verb_of(line) in help_.verbs and comment_start(line) >= 0 for line in lines):
                continue
            first = lines[0].split()
            if first[0] == "command" and (len(first) < 2 or first[1] not in help_.commands):
                continue
            steps.append(Step(path.name, absolute_plays(lines), hosts.get(path.name, "")))
    # A command the help lists that no example runs, run bare: its prompts and dialogs go unanswered.
    used = {step.lines[0].split()[1] for step in steps if verb_of(step.lines[0]) == "command"}
    for name, form in sorted(help_.commands.items()):
        if name not in used and name != "help" and form == name:
            steps.append(Step("trmhost --help", [f"command {name}"], ""))
    return steps


# A command no plug-in knows, which the host refuses as it reads the script through: a script ended
# by it is read and never played.
READ_ONLY_END = "command sessions-read-end"
# The line of a script that does not parse (exit 2), said before any command is looked at.
READ_REFUSAL = re.compile(r"^trmhost: script: line (\d+)", re.M)


def readable_steps(trmhost, steps):
    """The steps that read as a script. A typed session shows mistakes on purpose (a pick that is no
    point, which the host says and asks again at the terminal); in a script such a line does not
    parse, and the whole script is refused. The host reads the typed sessions' steps as one script
    ended by READ_ONLY_END, so that nothing plays; a step whose line does not parse is left out and
    the rest read again, until all parse."""
    typed = [step for step in steps if step.source.endswith(".txt")]
    with tempfile.TemporaryDirectory() as folder:
        script = Path(folder) / "read.trms"
        while typed:
            lines, owner = [], []
            for index, step in enumerate(typed):
                lines += step.lines
                owner += [index] * len(step.lines)
            script.write_text("\n".join(lines + [READ_ONLY_END]) + "\n", encoding="utf-8")
            done = subprocess.run([os.path.abspath(trmhost), "--script", str(script)], capture_output=True, text=True,
                                  timeout=300, env=session_environment(folder), cwd=folder)
            named = READ_REFUSAL.search(done.stderr)
            line = int(named.group(1)) - 1 if named else len(lines)
            if line >= len(lines):
                break
            dropped = typed.pop(owner[line])
            steps = [step for step in steps if step is not dropped]
    return steps


def bad_values():
    """The texts of the bad-value table, taken or refused, and the values the examples type into
    an object's properties."""
    values = set(re.findall(r'\{"((?:[^"\\]|\\.)*)",', BAD_VALUE_TABLE.read_text(encoding="utf-8")))
    names = set()
    for path in EXAMPLES.iterdir():
        if path.suffix not in (".trms", ".txt"):
            continue
        for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
            match = re.match(r'^\s*property\s+\S+\s+"([^"]*)"\s+"([^"]*)"', strip_comment(line))
            if match:
                names.add(match.group(1))
                values.add(match.group(2))
    return sorted(values), sorted(names)


# ---------------------------------------------------------------------------------------------
# Where the demo leaves documents: the scenes a session starts from

@dataclass
class Run:
    """One trmhost session of a session: a script, or the forced save of the document unchanged."""
    kind: str            # "script" or "resave"
    host: str
    lang: str
    lines: list = field(default_factory=list)
    steps: list = field(default_factory=list)   # index of the first line of each step
    what: str = ""

    def key(self):
        return (self.kind, self.host, self.lang, tuple(self.lines))


@dataclass
class Scene:
    name: str            # how the demo made it: "route.trms, then routeedit.trms"
    start: str           # a shipped document it starts from, "" for a new one
    runs: list           # the examples played on it, in order
    next_scripts: list   # the examples the demo plays on it (or on its copies) next


def demo_lines():
    """The demo's steps, each logical line of run_demo joined across its continuations."""
    text = DEMO.read_text(encoding="utf-8")
    body = text[text.index("run_demo() {"):]
    lines, pending = [], ""
    for raw in body.splitlines():
        line = raw.strip()
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        lines.append(pending + line)
        pending = ""
    return lines


def gather_scenes():
    """Each state a demo step leaves a document in, with the path that made it; documents the
    demo also changes by other means (links, modes, typed sessions, shared settings) stop there."""
    docs = {}       # name -> (start, [runs], name of the path)
    tainted = set()
    scenes, hosts = [], {}
    produced = {}   # (start, runs key) -> scene, to tie the next steps to it
    for line in demo_lines():
        try:
            words = shlex.split(line, comments=True)
        except ValueError:
            continue
        if not words:
            continue
        dir_names = [w[len("$dir/"):] for w in words if w.startswith("$dir/")]
        if words[0] == "cp" and len(words) == 3 and words[2].startswith("$dir/"):
            target = words[2][len("$dir/"):]
            if words[1].startswith("$dir/") and words[1][5:] in docs and words[1][5:] not in tainted:
                docs[target] = docs[words[1][5:]]
                tainted.discard(target)
            elif words[1].startswith("$top/data/examples/"):
                docs[target] = (words[1][len("$top/data/examples/"):], [], "the shipped " + words[1][19:])
                tainted.discard(target)
            else:
                tainted.add(target)
            continue
        if words[0] == "rm":
            for name in dir_names:
                docs.pop(name, None)
                tainted.discard(name)
            continue
        if words[0] in ("chmod", "ln", "mkdir"):
            tainted.update(dir_names)
            continue
        if words[0].startswith("demo_") and words[0] != "demo_step":
            if words[0] == "demo_typed" and len(words) > 3:
                hosts.setdefault(words[3], words[1])
            tainted.update(w for w in words[1:] if w.endswith(".trmdoc"))
            continue
        if words[0] != "demo_step" or len(words) < 4:
            continue
        host, doc, script, options = words[1], words[2], words[3], words[5:]
        hosts.setdefault(script, host)
        if doc in tainted or "/" in doc or "--settings" in options:
            tainted.add(doc)
            continue
        lang = options[options.index("--lang") + 1] if "--lang" in options else "en"
        start, runs, path = docs.get(doc, ("", [], "a new document"))
        before = produced.get((start, tuple(r.key() for r in runs)))
        run = Run("script", host, lang, example_lines(script, False), [0], script)
        runs = runs + [run]
        docs[doc] = (start, runs, f"{path}, then {script}")
        if before is not None:
            before.next_scripts.append(run)
        scene = Scene(f"{path}, then {script} ({host}{', ru' if lang == 'ru' else ''})", start, runs, [])
        produced[(start, tuple(r.key() for r in runs))] = scene
        scenes.append(scene)
    return scenes, hosts


# ---------------------------------------------------------------------------------------------
# Playing trmhost

def session_environment(folder):
    env = dict(os.environ)
    env["TRM_DOCUMENTS_DIR"] = str(Path(folder) / "build" / "demo")
    env["TRM_SETTINGS_DIR"] = str(Path(folder) / "settings")
    # A leak is a finding as any other report is; the reports name their source lines.
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    return env


def make_workspace(folder):
    """A session's folder: the examples' data where their scripts look for it, build/demo for
    what they write."""
    folder = Path(folder)
    (folder / "build" / "demo").mkdir(parents=True, exist_ok=True)
    (folder / "settings").mkdir(exist_ok=True)
    if not (folder / "data").exists():
        (folder / "data").symlink_to(TOP / "data")
    return folder


@dataclass
class Outcome:
    run: Run
    status: object       # the exit status, "hang" or a signal's name
    out: str
    err: str
    saved: bool          # the document's bytes changed
    finding: tuple = None   # (kind, signature, text)
    refused_step: int = -1  # the step of a refused script that was refused
    remembered: bool = False   # not played again: the memo knew it


def kill_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def run_process(command, folder, timeout, feed=None):
    """(status, stdout, stderr): status is the exit code, "hang" or the signal's name. `feed`
    is called with the process once it waits at the terminal; it may then move the document."""
    process = subprocess.Popen(command, cwd=folder, env=session_environment(folder), start_new_session=True,
                               stdin=subprocess.PIPE if feed else subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = b""
    try:
        if feed:
            out = wait_for_prompt(process, timeout)
            if out is None:
                kill_group(process)
                process.communicate()
                return "hang", "", ""
            if out.endswith(PROMPT):
                feed(process)
            process.stdin.close()
            process.stdin = None
        more, err = process.communicate(timeout=timeout)
        out += more
    except subprocess.TimeoutExpired:
        kill_group(process)
        more, err = process.communicate()
        return "hang", (out + more).decode(errors="replace"), err.decode(errors="replace")
    status = process.returncode
    if status < 0:
        status = signal.Signals(-status).name
    return status, out.decode(errors="replace"), err.decode(errors="replace")


def wait_for_prompt(process, timeout):
    """What the terminal session wrote up to its first prompt; None when it never came."""
    import select
    out = b""
    deadline = time.monotonic() + timeout
    while not out.endswith(PROMPT):
        left = deadline - time.monotonic()
        ready = select.select([process.stdout], [], [], max(left, 0))[0] if left > 0 else []
        if not ready:
            return None
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            return out
        out += chunk
    return out


class Player:
    """Plays runs on a document in a session's folder and judges what each shows."""

    def __init__(self, trmhost, help_, timeout):
        self.trmhost = trmhost
        self.help = help_
        self.timeout = timeout

    def options(self, run, doc):
        options = [self.trmhost, "--host", run.host, "--lang", run.lang, "--doc", str(doc)]
        return options + (["--check"] if self.help.check else [])

    def play(self, run, folder, doc, number, trusted):
        """One run on `doc`; `trusted`: the document was saved whole by these sessions, so what
        its open says of it is theirs."""
        before = doc.read_bytes() if doc.exists() else None
        if run.kind == "resave" and before is None:
            return Outcome(run, 0, "", "", False)     # nothing saved yet
        if run.kind == "resave":
            return self.resave(run, folder, doc, before, trusted)
        script = folder / f"run-{number:02d}.trms"
        script.write_text("\n".join(run.lines) + "\n", encoding="utf-8")
        status, out, err = run_process(self.options(run, doc) + ["--script", str(script)], folder, self.timeout)
        after = doc.read_bytes() if doc.exists() else None
        outcome = Outcome(run, status, out, err, after != before)
        outcome.finding = self.judge(outcome, trusted)
        if outcome.finding is None and status == 1:
            outcome.refused_step = refused_step(run, err)
        return outcome

    def resave(self, run, folder, doc, before, trusted):
        """The document opened at the terminal and, unchanged, forced to save: a document these
        sessions saved keeps its bytes. One they did not save (a shipped file, which its reader may
        convert or repair as it reads it) is held to its second save giving the bytes of its first."""
        outcome, after = self.force_save(run, folder, doc, before, trusted)
        if outcome.finding is None and not trusted and after is not None and after != before:
            doc.write_bytes(after)
            outcome, again = self.force_save(run, folder, doc, after, trusted)
            doc.write_bytes(before)
            if outcome.finding is None and again is not None and again != after:
                outcome.finding = ("resave", "opened and saved twice, other bytes",
                                   f"saved unchanged twice, the document gives other bytes: {len(after)} after the "
                                   f"first save, {len(again)} after the second, first difference at byte "
                                   f"{first_difference(after, again)}")
            return outcome
        if outcome.finding is None and trusted and after is not None and after != before:
            outcome.finding = ("resave", "opened and saved again, other bytes",
                               f"saved unchanged, the document gives other bytes: {len(before)} read, "
                               f"{len(after)} written, first difference at byte {first_difference(before, after)}")
        return outcome

    def force_save(self, run, folder, doc, before, trusted):
        """One forced save of the document unchanged: the outcome and the bytes it wrote (None when
        it wrote none); the document's file is left holding `before`. Its file is moved aside once
        the session waits for its first command, so the end of the input writes it."""
        aside = doc.with_name(doc.name + ".read")
        moved = []

        def move_aside(_process):
            os.replace(doc, aside)
            moved.append(True)

        status, out, err = run_process(self.options(run, doc), folder, self.timeout, feed=move_aside)
        after = doc.read_bytes() if doc.exists() else None
        if aside.exists():
            aside.unlink()
        if not doc.exists():
            doc.write_bytes(before)
        outcome = Outcome(run, status, out, err, False)
        outcome.finding = self.judge(outcome, trusted)
        if after is not None and after != before:
            doc.write_bytes(before)
        return outcome, (after or b"") if status == 0 and moved else None

    def judge(self, outcome, trusted):
        status, err = outcome.status, outcome.err
        if status == "hang":
            return ("hang", "hang", f"no end within {self.timeout} s")
        sanitizer = SANITIZER.search(err)
        if sanitizer:
            return ("sanitizer", normalise(sanitizer.group(0)), excerpt(err, sanitizer.start()))
        if isinstance(status, str):
            return ("crash", status, f"ended by {status}\n" + tail(err))
        broken = BROKE_INVARIANT.search(err)
        if broken:
            text = broken.group(1) or broken.group(2)
            return ("invariant", invariant_signature(text), line_of(err, broken.start()))
        if trusted:
            at_open = BROKEN_AT_OPEN.search(err)
            if at_open:
                text = at_open.group(1) or at_open.group(2)
                return ("invariant at open", invariant_signature(text), line_of(err, at_open.start()))
            for pattern, signature in READ_DAMAGED:
                damaged = pattern.search(err)
                if damaged:
                    said = line_of(err, damaged.start())
                    # The kinds of the objects it names, where it names them: "1 (Analysis)".
                    kinds = sorted(set(re.findall(r"\d+ \(([^)]+)\)", said)))
                    return ("damaged at open", signature + (f": {', '.join(kinds)}" if kinds else ""), said)
        if status == 2:
            return None     # the script does not read: the vocabulary's fault, said by the caller
        if status == 1 and outcome.run.kind == "script":
            if not NOT_SAVED_AT_LINE.search(err) and not (REFUSED_AT_READ.search(err) and not outcome.saved):
                return ("failure without its line", "no line named", tail(err))
            if outcome.saved:
                return ("saved after a refusal", "a refused script saved", tail(err))
            return None
        if status not in (0,):
            return ("failure", f"exit {status}", tail(err))
        return None


def refused_step(run, err):
    """The step of the run whose line was refused; -1 when it cannot be told."""
    match = NOT_SAVED_AT_LINE.search(err)
    if not match or match.group(2) or match.group(5):
        return -1
    line = int(match.group(1) or match.group(4)) - 1
    step = -1
    for index, first in enumerate(run.steps):
        if first <= line:
            step = index
    return step


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def normalise(text):
    return re.sub(r"0x[0-9a-f]+|\d+(\.\d+)?(e[-+]?\d+)?", "#", text).strip()


def invariant_signature(text):
    """The object's kind and the invariant, without the numbers and values that change from run
    to run: "object 3 (pipe): its drawing is its path (drawn ...)" gives "(pipe): its drawing is its path"."""
    match = re.match(r"object \d+ (\([^)]*\)): ([^(]*)", text)
    return normalise(f"{match.group(1)}: {match.group(2)}" if match else text)


def line_of(text, position):
    start = text.rfind("\n", 0, position) + 1
    end = text.find("\n", position)
    return text[start:end if end >= 0 else len(text)]


def excerpt(text, position, lines=24):
    return "\n".join(text[position:].splitlines()[:lines])


def tail(text, lines=8):
    return "\n".join(text.strip().splitlines()[-lines:])


# ---------------------------------------------------------------------------------------------
# A session

@dataclass
class Trace:
    """What a session played, enough to play it again: where it starts and its runs."""
    seed: int
    scene: Scene
    runs: list = field(default_factory=list)


class Memo:
    """The document after a path of runs, so that a path played again starts where its longest
    known beginning ended (a scene's examples, or what a cut-down try shares with the last)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.docs = {}

    @staticmethod
    def key(start, runs):
        digest = hashlib.sha1(start.encode())
        for run in runs:
            digest.update(repr(run.key()).encode())
        return digest.hexdigest()

    def get(self, start, runs):
        with self.lock:
            return self.docs.get(self.key(start, runs))

    def put(self, start, runs, value):
        with self.lock:
            self.docs[self.key(start, runs)] = value


def replay(player, memo, trace, folder):
    """Plays the trace's runs from its start in `folder`, up to the first finding; the outcome of
    each run, those of the beginning the memo knew remembered rather than played again."""
    folder = make_workspace(folder)
    doc = folder / "doc.trmdoc"
    runs = trace.runs
    remembered = []
    for n in range(1, len(runs) + 1):
        state = memo.get(trace.scene.start, runs[:n])
        if state is None:
            break
        remembered.append(state)
    if doc.exists():
        doc.unlink()
    trusted = False
    if remembered:
        data, trusted, _ = remembered[-1]
        if data is not None:
            doc.write_bytes(data)
    elif trace.scene.start:
        shutil.copyfile(EXAMPLES / trace.scene.start, doc)
    outcomes = [dataclasses.replace(outcome, remembered=True) for _, _, outcome in remembered]
    for index in range(len(remembered), len(runs)):
        outcome = player.play(runs[index], folder, doc, index + 1, trusted)
        outcomes.append(outcome)
        if outcome.finding:
            break
        if outcome.saved and outcome.status == 0:
            trusted = not trace.scene.start
        memo.put(trace.scene.start, runs[:index + 1], (doc.read_bytes() if doc.exists() else None, trusted, outcome))
    return outcomes


@dataclass
class Vocabulary:
    steps: list
    values: list
    property_names: list
    help: Help


class SessionMaker:
    """Makes the runs of a session from its seed as it goes, learning from what trmhost says."""

    def __init__(self, rng, vocabulary, scene):
        self.rng = rng
        self.vocabulary = vocabulary
        self.scene = scene
        self.host = scene.runs[-1].host if scene.runs else rng.choice(["inventor", "dwg"])
        self.objects = []        # (number, name) as the last listing said
        self.names_by_kind = {}  # the properties each kind of object listed in this session

    def learn(self, outcome):
        lines = outcome.out.splitlines()
        for i, line in enumerate(lines):
            header = OBJECTS_HEADER.match(line)
            if not header:
                continue
            self.objects = [(int(m.group(1)), m.group(2)) for m in map(OBJECT_LINE.match, lines[i + 1:]) if m]
            self.objects = self.objects[:int(header.group(1) or header.group(2))]
        if outcome.run.what.startswith("probe ") and outcome.status == 0:
            kind = outcome.run.what[len("probe "):]
            names = []
            for line in lines:
                if OBJECTS_HEADER.match(line):
                    break
                match = PROPERTY_LINE.match(line)
                if match:
                    names.append(match.group(1))
            self.names_by_kind.setdefault(kind, set()).update(names)

    def object(self):
        """An object of the document, by number or as last/last-N."""
        if self.objects and self.rng.random() < 0.8:
            return str(self.rng.choice(self.objects)[0])
        return self.rng.choice(["last", "last-1", "last-2", "1", "2"])

    def vector(self):
        return ",".join(str(self.rng.choice([0, 0, 10, -25, 50, 100, 0.5])) for _ in range(3))

    def next_step(self):
        """A host step after what the person did: the next thing one tries."""
        kind = self.rng.choice(["undo", "undo", "move", "grip", "copy", "erase", "update", "objects"])
        commands = self.vocabulary.help.commands
        if kind == "undo" and "undo" in commands:
            return ["command undo"]
        if kind == "move" and "move" in commands:
            return [f"command move {self.object()} {self.vector()}"]
        if kind == "grip" and "grip" in commands:
            return [f"command grip {self.object()} {self.rng.randint(0, 4)} {self.vector()}"]
        if kind == "copy" and "copy" in commands:
            return [f"command copy {self.object()} {self.vector()}"]
        if kind == "erase" and "erase" in commands:
            return [f"command erase {self.object()}"]
        if kind == "update" and "update" in commands:
            return ["command update"]
        return ["command objects"]

    def vocabulary_step(self):
        """A step of an example, of the host kind the session plays on when it can be told."""
        steps = [s for s in self.vocabulary.steps if s.host in ("", self.host)] or self.vocabulary.steps
        step = self.rng.choice(steps)
        lines = list(step.lines)
        if self.rng.random() < 0.3:
            lines = self.undo_redo_in_wizard(lines)
        return lines

    def undo_redo_in_wizard(self, lines):
        """The routing page's undo and redo, one after the other, at a place in the route wizard."""
        places = [i for i, line in enumerate(lines) if line.strip().startswith("press 1034 ")]
        if not places:
            return lines
        at = self.rng.choice(places) + 1
        indent = re.match(r"\s*", lines[at - 1]).group(0)
        return lines[:at] + [indent + "press 1034 1724", indent + "press 1034 1725"] + lines[at:]

    def escape_step(self):
        """A step of an example given up midway: Escape in a dialog block, or at a pick."""
        candidates = [s for s in self.vocabulary.steps
                      if any(verb_of(line) in ("dialog", "pick") for line in s.lines[1:])]
        if not candidates:
            return None
        lines = self.rng.choice(candidates).lines
        places = [i for i, line in enumerate(lines) if i > 0 and verb_of(line) in ("pick", "set", "click", "press",
                                                                                    "choose", "cell", "key", "check")]
        if not places:
            return None
        at = self.rng.choice(places)
        depth = sum(1 if verb_of(l) == "dialog" else -1 if verb_of(l) == "end" else 0 for l in lines[:at])
        cut = lines[:at]
        if depth > 0:
            indent = re.match(r"\s*", lines[at]).group(0)
            return cut + [indent + "key escape"] + ["end"] * depth
        return cut + ["esc"]

    def bad_value_step(self):
        """A property of an object set to a text of the bad-value table; the object's properties
        listed first when its kind has not listed them in this session."""
        if not self.objects:
            return None, ""
        number, kind = self.rng.choice(self.objects)
        if kind not in self.names_by_kind:
            return [f"property {number}", "command objects"], "probe " + kind
        # Now and then (and for a kind that lists none) a name the examples type into an object.
        names = sorted(self.names_by_kind[kind])
        name = self.rng.choice(names if names and self.rng.random() < 0.9 else self.vocabulary.property_names)
        value = self.rng.choice(self.vocabulary.values)
        if self.rng.random() < 0.25 and " " not in name and value.strip() and " " not in value:
            return [f"command property {number} {name} {value}"], f"bad value {value!r}"
        return [f'property {number} "{name}" "{value}"'], f"bad value {value!r}"

    def next_run(self):
        """The next session: its kind, host, language and script."""
        rng = self.rng
        if rng.random() < 0.15:
            self.host = other(self.host)
        lang = "ru" if rng.random() < 0.15 else "en"
        choice = rng.random()
        if choice < 0.12:
            return Run("resave", self.host if rng.random() < 0.7 else other(self.host), lang, what="resave")
        if choice < 0.27:
            lines, what = self.bad_value_step()
            if lines:
                return self.script(lang, [lines], what)
        if choice < 0.37:
            lines = self.escape_step()
            if lines:
                return self.script(lang, [lines, ["command objects"]], "escape")
        steps = []
        if self.scene.next_scripts and rng.random() < 0.2:
            steps.append(list(rng.choice(self.scene.next_scripts).lines))
        for _ in range(rng.randint(1, 4)):
            steps.append(self.vocabulary_step() if rng.random() < 0.5 else self.next_step())
        steps.append(["command objects"])
        return self.script(lang, steps, "steps")

    def script(self, lang, steps, what):
        run = Run("script", self.host, lang, what=what)
        for lines in steps:
            run.steps.append(len(run.lines))
            run.lines.extend(lines)
        return run


def other(host):
    return "dwg" if host == "inventor" else "inventor"


def prefix_run(run, step):
    """The steps of a refused script before the refused one, as a script of their own."""
    if step <= 0:
        return None
    end = run.steps[step]
    return Run("script", run.host, run.lang, run.lines[:end], run.steps[:step], run.what + ", up to its refusal")


# ---------------------------------------------------------------------------------------------
# Cutting a finding down

def ddmin(items, reproduces, deadline):
    """The delta-debugging minimum of `items` that still reproduces, as far as time allows."""
    granularity = 2
    while len(items) >= 2 and time.monotonic() < deadline:
        size = math.ceil(len(items) / granularity)
        for start in range(0, len(items), size):
            if time.monotonic() >= deadline:
                return items
            rest = items[:start] + items[start + size:]
            if rest and reproduces(rest):
                items = rest
                granularity = max(granularity - 1, 2)
                break
        else:
            if granularity >= len(items):
                return items
            granularity = min(len(items), granularity * 2)
    return items


def inline_plays(run):
    """The run with each example it plays written out in its place."""
    if run.kind != "script":
        return run
    lines = []
    for line in run.lines:
        match = re.match(r'^\s*play\s+"([^"]+)"\s*$', line)
        path = Path(match.group(1)) if match else None
        if path and path.parent == EXAMPLES and path.is_file():
            lines.extend(inline_plays(Run("script", run.host, run.lang, example_lines(path.name))).lines)
        else:
            lines.append(line)
    return Run("script", run.host, run.lang, lines, [0], run.what)


def rebuild(trace, kept):
    """The trace with only the (run, line) pairs kept; runs left with no line are dropped."""
    runs = []
    for index, run in enumerate(trace.runs):
        if run.kind == "resave":
            if (index, -1) in kept:
                runs.append(run)
            continue
        lines = [line for n, line in enumerate(run.lines) if (index, n) in kept]
        if lines:
            runs.append(Run("script", run.host, run.lang, lines, [0], run.what))
    return Trace(trace.seed, trace.scene, runs)


def cut_down(player, memo, trace, finding, folder, seconds):
    """The trace cut to the runs and lines that still show the finding's kind and signature: whole
    runs, then each run's lines from the last run back, again while that takes anything away."""
    deadline = time.monotonic() + seconds
    tries = [0]

    def reproduces(candidate):
        if time.monotonic() >= deadline:
            return False
        tries[0] += 1
        work = Path(folder) / f"try-{tries[0]}"
        try:
            outcomes = replay(player, memo, candidate, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return any(o.finding and o.finding[:2] == finding[:2] for o in outcomes)

    def with_runs(runs):
        return Trace(trace.seed, trace.scene, runs)

    # What the open of a document says needs no more of the last run than a line.
    last = trace.runs[-1]
    if last.kind == "script" and len(last.lines) > 1:
        listing = Run("script", last.host, last.lang, ["command objects"], [0], last.what)
        if reproduces(with_runs(trace.runs[:-1] + [listing])):
            trace = with_runs(trace.runs[:-1] + [listing])
    # The examples a line plays, line by line, where the finding still shows so.
    inlined = with_runs([inline_plays(run) for run in trace.runs])
    if any(a.lines != b.lines for a, b in zip(inlined.runs, trace.runs)) and reproduces(inlined):
        trace = inlined
    while time.monotonic() < deadline:
        before = [len(run.lines) for run in trace.runs]
        # Whole runs: all but the last, which showed it.
        last = trace.runs[-1:]
        if len(trace.runs) > 1 and reproduces(with_runs(last)):
            trace = with_runs(last)
        kept = ddmin(list(range(len(trace.runs) - 1)),
                     lambda part: reproduces(with_runs([trace.runs[i] for i in part] + last)), deadline)
        trace = with_runs([trace.runs[i] for i in kept] + last)
        # Lines, a run at a time from the last: a later run cut plays on the document the earlier
        # ones left, which the memo keeps.
        for index in reversed(range(len(trace.runs))):
            run = trace.runs[index]
            if run.kind != "script" or time.monotonic() >= deadline:
                continue
            others = {(i, n) for i, r in enumerate(trace.runs) if i != index
                      for n in (range(len(r.lines)) if r.kind == "script" else [-1])}
            part = ddmin([(index, n) for n in range(len(run.lines))],
                         lambda part: reproduces(rebuild(trace, others | set(part))), deadline)
            trace = rebuild(trace, others | set(part))
        if [len(run.lines) for run in trace.runs] == before:
            return trace, tries[0], True
    return trace, tries[0], False


def write_finding(out_dir, trace, finding, cut, tries, whole, check):
    """The finding's folder: its sessions as scripts, the document they start from, replay.sh."""
    kind = re.sub(r"\W+", "-", finding[0]).strip("-")
    folder = Path(out_dir) / f"seed-{trace.seed}-{kind}"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    commands = ["#!/usr/bin/env bash",
                f"# Seed {trace.seed}: {finding[0]}: {finding[1]}",
                f"# Starts from {cut.scene.name}: the first scripts below play that path.",
                "# Usage: replay.sh TRMHOST (the sanitize build's build/sanitize/bin/trmhost).",
                "set -u",
                'trmhost=${1:?usage: replay.sh TRMHOST}',
                'here=$(cd "$(dirname "$0")" && pwd)',
                'work=$(mktemp -d)',
                f'ln -s "{TOP / "data"}" "$work/data"',
                'mkdir -p "$work/build/demo" "$work/settings"',
                'export TRM_DOCUMENTS_DIR="$work/build/demo" TRM_SETTINGS_DIR="$work/settings"',
                'cd "$work"',
                'echo "the sessions play in $work"']
    if cut.scene.start:
        shutil.copyfile(EXAMPLES / cut.scene.start, folder / "start.trmdoc")
        commands.append('cp "$here/start.trmdoc" doc.trmdoc')
    check = " --check" if check else ""
    total = 0
    for number, run in enumerate(cut.runs, 1):
        options = f"--host {run.host} --lang {run.lang} --doc doc.trmdoc{check}"
        if run.kind == "resave":
            commands.append(f"# {number}: opened at the terminal and saved unchanged: the file must keep its bytes;")
            commands.append("# a file these sessions did not save (its reader may repair it) must keep those of its "
                            "first save at its second")
            for save in ("first", "second"):
                commands.append("cp doc.trmdoc doc.read")
                commands.append(f'(sleep 5; mv doc.trmdoc doc.moved) | "$trmhost" {options}')
                commands.append(f'cmp doc.read doc.trmdoc && echo "same bytes at the {save} save"')
            continue
        name = f"run-{number:02d}.trms"
        (folder / name).write_text("\n".join(run.lines) + "\n", encoding="utf-8")
        total += len(run.lines)
        commands.append(f'echo "== {name} ({run.host}, {run.lang})"; "$trmhost" {options} --script "$here/{name}"; '
                        'echo "exit $?"')
    (folder / "replay.sh").write_text("\n".join(commands) + "\n", encoding="utf-8")
    (folder / "replay.sh").chmod(0o755)
    size = f"{total} lines in {len(cut.runs)} sessions"
    cutting = (f"cut down from {sum(len(r.lines) for r in trace.runs)} lines in {len(trace.runs)} sessions to {size} "
               f"({tries} tries{'' if whole else ', stopped by the time limit'})") if tries else f"not cut down: {size}"
    (folder / "finding.txt").write_text(
        f"seed {trace.seed}\nkind: {finding[0]}\nsignature: {finding[1]}\nstarts from: {cut.scene.name}\n"
        f"{cutting}\n\n{finding[2]}\n", encoding="utf-8")
    return folder, total


# ---------------------------------------------------------------------------------------------
# The whole run

class Sessions:
    def __init__(self, args):
        self.args = args
        self.help = read_help(args.trmhost)
        self.scenes, hosts = gather_scenes()
        # A new document on either host kind, as well as each place the demo leaves one.
        self.scenes += [Scene(f"a new document ({host})", "", [], []) for host in ("inventor", "dwg")]
        values, names = bad_values()
        steps = readable_steps(args.trmhost, gather_vocabulary(self.help, hosts))
        self.vocabulary = Vocabulary(steps, values, names, self.help)
        self.player = Player(args.trmhost, self.help, args.timeout)
        self.memo = Memo()
        self.lock = threading.Lock()
        self.findings = []         # (trace, outcome)
        self.signatures = set()
        self.count = {"sessions": 0, "runs": 0, "steps": 0, "lines": 0, "refused": 0, "unreadable": 0}
        self.unreadable = set()
        self.driver_failed = False

    def play_session(self, seed, deadline):
        rng = random.Random(seed)
        scene = rng.choice(self.scenes)
        trace = Trace(seed, scene, list(scene.runs))
        maker = SessionMaker(rng, self.vocabulary, scene)
        work = Path(self.args.out) / "work" / f"seed-{seed}"
        shutil.rmtree(work, ignore_errors=True)
        try:
            # The scene's path, as far as it plays here (the demo may have set up what a later
            # example needs); then what the document holds.
            outcomes = self.advance(trace, maker, work)
            if outcomes is None:
                return
            refused = next((i for i, o in enumerate(outcomes) if o.status != 0), None)
            if refused is not None:
                del trace.runs[refused:]
            trace.runs.append(maker.script("en", [["command objects"]], "objects"))
            if self.advance(trace, maker, work) is None:
                return
            for _ in range(rng.randint(3, 8)):
                if time.monotonic() >= deadline:
                    break
                run = maker.next_run()
                trace.runs.append(run)
                outcomes = self.advance(trace, maker, work)
                if outcomes is None:
                    return
                last = outcomes[-1] if outcomes else None
                again = prefix_run(run, last.refused_step) if last and last.status == 1 else None
                if again:
                    trace.runs.append(again)
                    if self.advance(trace, maker, work) is None:
                        return
        finally:
            shutil.rmtree(work, ignore_errors=True)
            with self.lock:
                self.count["sessions"] += 1

    def advance(self, trace, maker, work):
        """Plays the runs of the trace the memo does not know; None after a finding."""
        outcomes = replay(self.player, self.memo, trace, work)
        for outcome in outcomes:
            self.tally(outcome, trace.seed)
            maker.learn(outcome)
            if outcome.finding:
                self.found(trace, outcome)
                return None
        return outcomes

    def tally(self, outcome, seed):
        if outcome.remembered:
            return
        if self.args.verbose:
            run = outcome.run
            print(f"  seed {seed}: {run.what or run.kind} (--host {run.host} --lang {run.lang}, {len(run.lines)} lines): "
                  f"{'exit ' if isinstance(outcome.status, int) else ''}{outcome.status}", flush=True)
        with self.lock:
            self.count["runs"] += 1
            self.count["steps"] += max(len(outcome.run.steps), 1)
            self.count["lines"] += len(outcome.run.lines)
            self.count["refused"] += outcome.status == 1 and not outcome.finding
            if outcome.status == 2:
                self.count["unreadable"] += 1
                said = (outcome.err.strip().splitlines() or ["exit 2"])[0]
                named = re.search(r"line (\d+):", said)
                line = int(named.group(1)) - 1 if named else -1
                self.unreadable.add(said + (f" ({outcome.run.lines[line]!r})" if 0 <= line < len(outcome.run.lines) else ""))

    def found(self, trace, outcome):
        # The trace ends with the run that showed it.
        del trace.runs[next(i for i, run in enumerate(trace.runs) if run is outcome.run) + 1:]
        with self.lock:
            fresh = outcome.finding[:2] not in self.signatures
            self.signatures.add(outcome.finding[:2])
            self.findings.append((trace, outcome, fresh))
        kind, signature, text = outcome.finding
        print(f"finding: seed {trace.seed}: {kind}: {signature}", flush=True)

    def worker(self, seeds, deadline):
        while time.monotonic() < deadline:
            with self.lock:
                seed = next(seeds, None)
            if seed is None:
                return
            try:
                self.play_session(seed, deadline)
            except Exception:      # the driver's own fault: said, and the other workers go on
                print(f"sessions: seed {seed}: the driver failed:\n{traceback.format_exc()}", file=sys.stderr, flush=True)
                with self.lock:
                    self.driver_failed = True
                return

    def run(self):
        seed = self.args.seed if self.args.seed is not None else random.SystemRandom().randrange(1, 2**31)
        print(f"sessions: {self.args.seconds} s from seed {seed}, {self.args.jobs} at a time; "
              f"{len(self.vocabulary.steps)} steps of {len({s.source for s in self.vocabulary.steps})} examples, "
              f"{len(self.scenes)} places to start, {len(self.vocabulary.values)} bad values"
              f"{', --check on' if self.help.check else ', trmhost has no --check'}", flush=True)
        started = time.monotonic()
        deadline = started + self.args.seconds
        seeds = iter(range(seed, seed + (self.args.sessions or 10**9)))
        threads = [threading.Thread(target=self.worker, args=(seeds, deadline)) for _ in range(self.args.jobs)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        elapsed = time.monotonic() - started
        c = self.count
        print(f"sessions: {c['sessions']} sessions, {c['runs']} trmhost runs, {c['steps']} steps, {c['lines']} lines "
              f"in {elapsed:.0f} s ({c['steps'] / elapsed:.2f} steps a second); {c['refused']} scripts refused in words",
              flush=True)
        for text in sorted(self.unreadable):
            print(f"sessions: a script of the vocabulary did not read: {text}", file=sys.stderr)
        return self.report()

    def report(self):
        if self.driver_failed:
            print("sessions: the driver failed (above)", file=sys.stderr)
        if not self.findings:
            print("sessions: no finding")
            return 1 if self.driver_failed else 0
        # Each kind of finding is cut down once; all of them within three times the time of one.
        budget = 3 * self.args.cut_seconds
        for trace, outcome, fresh in self.findings:
            kind, signature, text = outcome.finding
            if not fresh:
                # Kept whole: the same words may come of another fault.
                folder, _ = write_finding(self.args.out, trace, outcome.finding, trace, 0, False, self.help.check)
                print(f"\nfinding: seed {trace.seed}: {kind}: {signature} (as above; not cut down: {folder})")
                continue
            work = Path(self.args.out) / "work" / f"cut-{trace.seed}"
            started = time.monotonic()
            cut, tries, whole = cut_down(self.player, self.memo, trace, outcome.finding, work,
                                         min(self.args.cut_seconds, budget))
            budget -= time.monotonic() - started
            shutil.rmtree(work, ignore_errors=True)
            folder, lines = write_finding(self.args.out, trace, outcome.finding, cut, tries, whole, self.help.check)
            print(f"\nfinding: seed {trace.seed}: {kind}: {signature}\n{text}\n"
                  f"cut down to {lines} lines in {len(cut.runs)} sessions ({tries} tries"
                  f"{'' if whole else ', stopped by the time limit'}), from {cut.scene.name}: {folder}")
            for number, run in enumerate(cut.runs, 1):
                what = "a script" if run.kind == "script" else "opened and saved unchanged"
                print(f"-- session {number}: {what}, --host {run.host} --lang {run.lang}")
                for line in run.lines:
                    print("   " + line)
        return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("trmhost")
    parser.add_argument("seconds", type=float)
    parser.add_argument("seed", type=int, nargs="?")
    parser.add_argument("--jobs", type=int, default=min(os.cpu_count() or 1, 2))
    parser.add_argument("--sessions", type=int, help="play at most this many sessions")
    parser.add_argument("--timeout", type=float, default=120.0, help="a run longer than this hangs")
    parser.add_argument("--cut-seconds", type=float, default=120.0, help="the time to cut one finding down")
    parser.add_argument("--out", default=str(TOP / "build" / "sessions"))
    parser.add_argument("--verbose", "-v", action="store_true", help="a line for each trmhost session")
    args = parser.parse_args()
    args.trmhost = str(Path(args.trmhost).resolve())
    # trmhost plays in each session's folder: a relative --out would name scripts it cannot find,
    # and every run would go by as a script that does not read, with no finding.
    args.out = str(Path(args.out).resolve())
    Path(args.out).mkdir(parents=True, exist_ok=True)
    sys.exit(Sessions(args).run())


if __name__ == "__main__":
    main()
