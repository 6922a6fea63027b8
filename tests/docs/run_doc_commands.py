#!/usr/bin/env python3
"""Runs the commands that README.md and docs/*.md show, and compares what they print with what
the docs show, so that a doc that drifts from the program fails the test script.

How a doc shows a command:

- A fenced block marked `console` is a session: a line `$ COMMAND` is run (a line ending in `\\`
  goes on to the next one), and the lines below it, up to the next `$` line, are what it prints,
  standard output and standard error as a terminal shows them. It must end with exit code 0.
  A line `...` alone in the output stands for any number of lines (none included): for an
  excerpt of a long output, or output that varies. In the session of `zorhost shell`, a line
  `zorhost> TEXT` is typed: the command runs on a terminal of its own, TEXT is typed there once
  the prompt shows, and Ctrl-D at each prompt after the last typed line ends the session; what
  the session prints from that prompt on is not compared, but its exit code 0 is.
- A fenced block marked `sh` is run a line at a time (with the same continuations) and each
  line must end with exit code 0; it shows no output, so none is compared.
- A block that must not run (it needs root, installs packages, runs for long, or is the test
  script itself) has the line `<!-- not run: REASON -->` just above its fence.
- Other fenced blocks (JSON, C++, plain text) are not run.

Commands run with bash in a fresh temporary folder that holds a link to every top-level entry of
the checkout (so `examples/...` and `build/bin/zorhost` work as from the checkout, and a file a
command writes in its folder is gone afterwards), with build/bin first on PATH, one after another
in doc order, a whole doc's blocks in one folder. Files a command leaves in the checkout itself
(outside build/) fail the run; so do files a command of README.md leaves in its folder, since a
person runs those from the checkout (the manuals in docs/ show commands run anywhere).

Usage: run_doc_commands.py [DOC.md ...]   (default README.md and docs/*.md; from anywhere)
"""

import difflib
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TIMEOUT = 300  # seconds per command: the demo builds first
SHELL_PROMPT = "zorhost> "
SKIP_MARK = re.compile(r"^<!--\s*not run:\s*(.+?)\s*-->\s*$")
FENCE = re.compile(r"^(\s*)(`{3,})\s*([\w-]*)")


@dataclass
class Command:
    doc: str
    line: int  # of the `$` line (or of the sh line), 1-based
    text: str  # as bash runs it
    expected: list = field(default_factory=list)  # None for an sh line: nothing is compared
    typed: list = field(default_factory=list)  # lines typed after the prompt, in order

    @property
    def compared(self):
        return self.expected is not None


def read_blocks(path, doc):
    """The fenced blocks of a Markdown file: (language, first content line, lines, skip reason)."""
    lines = path.read_text(encoding="utf-8").split("\n")
    blocks, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence, language = m.group(1), m.group(2), m.group(3)
        skip = SKIP_MARK.match(lines[i - 1].strip()) if i > 0 else None
        body, j = [], i + 1
        while j < len(lines) and not lines[j].strip().startswith(fence):
            body.append(lines[j][len(indent):] if lines[j].startswith(indent) else lines[j])
            j += 1
        if j == len(lines):
            raise SystemExit(f"{doc}:{i + 1}: the fenced block is never closed")
        blocks.append((language, i + 2, body, skip.group(1) if skip else None))
        i = j + 1
    return blocks


def joined(body, k):
    """The command that starts at body[k], with its continuation lines; and the next index."""
    parts = [body[k]]
    while parts[-1].endswith("\\") and k + 1 < len(body):
        k += 1
        parts.append(body[k])
    return "\n".join(parts), k + 1


def commands_of(doc, blocks):
    commands = []
    for language, first, body, skip in blocks:
        if skip or language not in ("console", "sh"):
            continue
        k = 0
        while k < len(body):
            if language == "sh":
                if body[k].strip() and not body[k].lstrip().startswith("#"):
                    text, nxt = joined(body, k)
                    commands.append(Command(doc, first + k, text, None))
                else:
                    nxt = k + 1
                k = nxt
                continue
            if not body[k].startswith("$ "):
                raise SystemExit(f"{doc}:{first + k}: a console block's output has no `$` "
                                 f"command above it: {body[k]!r}")
            text, k2 = joined(body, k)
            command = Command(doc, first + k, text[2:])
            while k2 < len(body) and not body[k2].startswith("$ "):
                command.expected.append(body[k2])
                if body[k2].startswith(SHELL_PROMPT):
                    command.typed.append(body[k2][len(SHELL_PROMPT):])
                k2 += 1
            commands.append(command)
            k = k2
    return commands


def matches(expected, got):
    """Whether the lines match, a `...` line standing for any number of lines: on a mismatch, the
    last `...` takes one more line and the lines after it are tried again."""
    e = g = 0
    wildcard, taken = None, 0  # the last `...` seen, and where the lines it took end
    while g < len(got):
        if e < len(expected) and expected[e] == "...":
            wildcard, taken = e, g
            e += 1
        elif e < len(expected) and expected[e] == got[g]:
            e += 1
            g += 1
        elif wildcard is not None:
            taken += 1
            e, g = wildcard + 1, taken
        else:
            return False
    while e < len(expected) and expected[e] == "...":
        e += 1
    return e == len(expected)


def environment(root, home):
    env = dict(os.environ)
    env["PATH"] = f"{root / 'build' / 'bin'}{os.pathsep}{env.get('PATH', '')}"
    # A home and a temporary folder of their own: the shell's history, the pictures of .picture.
    env.update(HOME=str(home), TMPDIR=str(home), LC_ALL="C.UTF-8", TERM="dumb")
    for name in ("ZORHOST_PLUGIN", "LD_LIBRARY_PATH"):
        env.pop(name, None)
    return env


def run_piped(command, work, env):
    done = subprocess.run(["bash", "-c", command.text], cwd=work, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def settled(fd, last_output):
    """Whether the program that showed a prompt reads what is typed now: a line editor has taken
    the terminal out of line mode (typing before that, the terminal would echo the line as well
    as the editor), or a program that reads whole lines has been quiet for a moment."""
    if not termios.tcgetattr(fd)[3] & termios.ICANON:
        return True
    return time.monotonic() - last_output > 0.3


def run_on_terminal(command, work, env):
    """Runs the command on a terminal of its own, typing each line once the prompt shows; what
    the terminal shows, with its line ends as `\\n`."""
    pid, fd = pty.fork()
    if pid == 0:
        # A wide terminal: no typed line wraps, so the line editor draws each as it is typed.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 400, 0, 0))
        os.chdir(work)
        os.execvpe("bash", ["bash", "-c", command.text], env)
    shown, typed, deadline = b"", list(command.typed), time.monotonic() + TIMEOUT
    prompt = SHELL_PROMPT.encode()
    ended_at = None  # where the session's end begins: the prompt first answered with Ctrl-D
    answered = 0  # the length of what was shown when the last prompt was answered
    last_output = time.monotonic()
    while True:
        if shown.endswith(prompt) and len(shown) > answered and settled(fd, last_output):
            answered = len(shown)
            if typed:  # the prompt is there: the program waits for this line
                os.write(fd, typed.pop(0).encode("utf-8") + b"\r")
            else:
                # Ctrl-D ends the session, as a person would, again if the program asks.
                os.write(fd, b"\x04")
                ended_at = ended_at or len(shown) - len(prompt)
        left = deadline - time.monotonic()
        if left <= 0:
            os.kill(pid, 9)
            shown += b"\n[timed out]"
            break
        ready, _, _ = select.select([fd], [], [], min(left, 0.05))
        if not ready:
            continue
        last_output = time.monotonic()
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the terminal closed: the program ended
            break
        if not chunk:
            break
        shown += chunk
    _, status = os.waitpid(pid, 0)
    if ended_at is not None:
        shown = shown[:ended_at]  # the doc's session ends before its end
    text = shown.decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "")
    return os.waitstatus_to_exitcode(status), text


def checkout_files(root):
    """Every path of the checkout outside .git and the build folders."""
    found = set()
    for top, dirs, files in os.walk(root):
        rel = Path(top).relative_to(root)
        if rel == Path("."):
            dirs[:] = [d for d in dirs if d != ".git" and not d.startswith("build") and d != ".cache"]
        found.update(str(rel / name) for name in dirs + files)
    return found


def mirror(root, work):
    for entry in root.iterdir():
        if entry.name != ".git":
            os.symlink(entry, work / entry.name)


def report(command, code, got):
    where = f"{command.doc}:{command.line}"
    lines = [f"{where}: $ {command.text}"]
    if code != 0:
        lines.append(f"{where}: exit code {code}, not 0")
    if command.compared and not matches(command.expected, got):
        lines.append(f"{where}: the output differs from the doc's (- doc, + program):")
        lines += difflib.unified_diff(command.expected, got, f"{command.doc}:{command.line + 1}",
                                      "output", lineterm="", n=2)
    elif code != 0:
        lines += ["output:"] + got
    return "\n".join(lines)


def run_docs(root, docs):
    """Runs the commands of the docs (paths below root); the failures, the commands run and the
    blocks marked not run."""
    before = checkout_files(root)
    failures, ran, skipped = [], 0, 0
    for path in docs:
        doc = str(path.relative_to(root))
        blocks = read_blocks(path, doc)
        skipped += sum(1 for b in blocks if b[3] and b[0] in ("console", "sh"))
        with tempfile.TemporaryDirectory(prefix="doc-commands-") as folder:
            work, home = Path(folder) / "work", Path(folder) / "home"
            work.mkdir()
            home.mkdir()
            mirror(root, work)
            env = environment(root, home)
            seen = set()
            for command in commands_of(doc, blocks):
                runner = run_on_terminal if command.typed else run_piped
                try:
                    code, text = runner(command, work, env)
                except subprocess.TimeoutExpired:
                    code, text = -1, f"[timed out after {TIMEOUT} s]\n"
                got = text.split("\n")
                if got and got[-1] == "":
                    got.pop()
                ran += 1
                if code != 0 or (command.compared and not matches(command.expected, got)):
                    failures.append(report(command, code, got))
                strays = sorted({p.name for p in work.iterdir() if not p.is_symlink()} - seen)
                seen.update(strays)
                if strays and doc == "README.md":
                    failures.append(f"{doc}:{command.line}: $ {command.text}\n{doc}:{command.line}: "
                                    f"run from the checkout, it leaves {', '.join(strays)} there "
                                    f"(write under build/)")
    left = sorted(checkout_files(root) - before)
    if left:
        failures.append("files left in the checkout: " + ", ".join(left))
    return failures, ran, skipped


def main(arguments):
    docs = [Path(a).resolve() for a in arguments] or [ROOT / "README.md",
                                                      *sorted((ROOT / "docs").glob("*.md"))]
    if not (ROOT / "build" / "bin" / "zorhost").exists():
        raise SystemExit("run_doc_commands: build/bin/zorhost is not built (the docs run build/)")
    failures, ran, skipped = run_docs(ROOT, docs)
    for failure in failures:
        print(failure, end="\n\n", file=sys.stderr)
    print(f"doc commands: {ran} run, {skipped} blocks marked not run, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
