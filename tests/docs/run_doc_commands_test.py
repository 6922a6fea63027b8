#!/usr/bin/env python3
"""Tests of the runner of the docs' commands, on small docs in a checkout of their own: a doc
that shows what its commands print passes, and each way a doc can drift fails with its place."""

import re
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # nothing left in the checkout
sys.path.insert(0, str(Path(__file__).resolve().parent))
import run_doc_commands as runner  # noqa: E402

# A stand-in for an interactive program: it shows a prompt only on a terminal, as the shell does.
PROMPTING = "while read -r -p 'zorhost> ' line; do echo \"got $line\"; done; echo bye"


def fence(language, body):
    return f"```{language}\n{textwrap.dedent(body).strip()}\n```\n"


class RunnerTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        (self.root / "examples").mkdir()
        (self.root / "examples" / "sample.txt").write_text("a\nb\nc\n")
        (self.root / "build" / "bin").mkdir(parents=True)

    def tearDown(self):
        self.folder.cleanup()

    def run_doc(self, text, name="doc.md"):
        """What the runner says of a doc: its failures, with the checkout's path taken out."""
        (self.root / name).write_text(text)
        failures, ran, skipped = runner.run_docs(self.root, [self.root / name])
        shown = "\n\n".join(failures).replace(str(self.root), "ROOT")
        return re.sub(r"doc-commands-\w+", "WORK", shown), ran, skipped

    def test_docs_that_show_what_their_commands_print_pass(self):
        cases = [
            ("exact output", fence("console", """
                $ cat examples/sample.txt
                a
                b
                c
                """)),
            ("a `...` line for the lines between", fence("console", """
                $ cat examples/sample.txt
                a
                ...
                c
                """)),
            ("a `...` line for no line at all", fence("console", """
                $ echo a
                a
                ...
                """)),
            ("a command continued on the next line", fence("console", """
                $ echo one \\
                    two
                one two
                """)),
            ("standard error where the terminal shows it", fence("console", """
                $ echo out; echo err >&2
                out
                err
                """)),
            ("an exit code shown by the doc", fence("console", """
                $ false || echo "exit code $?"
                exit code 1
                """)),
            ("a session typed on a terminal", fence("console", f"""
                $ {PROMPTING}
                zorhost> one
                got one
                zorhost> two words
                got two words
                """)),
            ("sh lines that succeed, comments skipped", fence("sh", """
                # a comment line
                test -f examples/sample.txt   # found through the folder's link
                echo whatever is printed is not compared
                """)),
            ("a file written in the folder of a command of docs/, not in the checkout",
             fence("sh", "echo x > scratch.txt && test -f scratch.txt")),
            ("a block marked not run", "<!-- not run: it needs root -->\n" + fence("sh", "exit 1")),
            ("blocks of other languages", fence("json", '{"$ x": 1}') + fence("", "$ exit 1")),
        ]
        for name, text in cases:
            with self.subTest(name):
                self.assertEqual(self.run_doc(text)[0], "")

    def test_each_drift_fails_with_the_doc_line_the_command_and_the_difference(self):
        cases = [
            ("a changed line", "intro\n\n" + fence("console", """
                $ cat examples/sample.txt
                a
                B
                c
                """), """
                doc.md:4: $ cat examples/sample.txt
                doc.md:4: the output differs from the doc's (- doc, + program):
                --- doc.md:5
                +++ output
                @@ -1,3 +1,3 @@
                 a
                -B
                +b
                 c
                """),
            ("output the doc does not show, and no `...` for it", fence("console", """
                $ cat examples/sample.txt
                a
                b
                """), """
                doc.md:2: $ cat examples/sample.txt
                doc.md:2: the output differs from the doc's (- doc, + program):
                --- doc.md:3
                +++ output
                @@ -1,2 +1,3 @@
                 a
                 b
                +c
                """),
            ("a `...` that cannot bridge a wrong last line", fence("console", """
                $ cat examples/sample.txt
                a
                ...
                d
                """), """
                doc.md:2: $ cat examples/sample.txt
                doc.md:2: the output differs from the doc's (- doc, + program):
                --- doc.md:3
                +++ output
                @@ -1,3 +1,3 @@
                 a
                -...
                -d
                +b
                +c
                """),
            ("a console command that fails with the shown output", fence("console", """
                $ echo shown; exit 3
                shown
                """), """
                doc.md:2: $ echo shown; exit 3
                doc.md:2: exit code 3, not 0
                output:
                shown
                """),
            ("an sh line that fails, after one that passes", fence("sh", """
                true
                ls examples/missing
                """), """
                doc.md:3: $ ls examples/missing
                doc.md:3: exit code 2, not 0
                output:
                ls: cannot access 'examples/missing': No such file or directory
                """),
            ("a typed line whose answer differs, and the exit code", fence("console", f"""
                $ {PROMPTING}; exit 4
                zorhost> one
                got two
                """), f"""
                doc.md:2: $ {PROMPTING}; exit 4
                doc.md:2: exit code 4, not 0
                doc.md:2: the output differs from the doc's (- doc, + program):
                --- doc.md:3
                +++ output
                @@ -1,2 +1,2 @@
                 zorhost> one
                -got two
                +got one
                """),
            ("a file left in the checkout", fence("sh", "touch examples/left.txt"), """
                files left in the checkout: examples/left.txt
                """),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_doc(text)[0], textwrap.dedent(expected).strip("\n"))

    def test_a_readme_command_that_leaves_a_file_in_its_folder_fails(self):
        text = fence("sh", "echo x > picture.dot\ntrue\nmkdir pictures") + fence("sh", "mkdir build/x")
        self.assertEqual(self.run_doc(text, "README.md")[0], textwrap.dedent("""
            README.md:2: $ echo x > picture.dot
            README.md:2: run from the checkout, it leaves picture.dot there (write under build/)

            README.md:4: $ mkdir pictures
            README.md:4: run from the checkout, it leaves pictures there (write under build/)""").strip())

    def test_dots_stand_for_any_number_of_lines(self):
        long = [str(n) for n in range(5000)]
        cases = [
            (["a", "...", "b", "c"], ["a", "b", "x", "b", "c"], True),  # the first b is not the one
            (["...", "a"], ["a", "a"], True),
            (["a", "...", "a"], ["a"], False),  # one line cannot be both ends
            (["...", "b", "...", "d"], ["a", "b", "c", "d"], True),
            (["...", "b", "...", "d"], ["a", "c", "d"], False),
            (["a", "..."], [], False),
            (["..."], [], True),
            (["0", "...", "4999"], long, True),
            (long, long, True),  # a long output matched line by line
            (long[:-1] + ["x"], long, False),
        ]
        for expected, got, result in cases:
            with self.subTest(expected=expected[:5], got=got[:5]):
                self.assertEqual(runner.matches(expected, got), result)

    def test_counts_commands_run_and_blocks_not_run(self):
        text = (fence("console", "$ echo a\na\n$ echo b\nb") + fence("sh", "true\ntrue") +
                "<!-- not run: long -->\n" + fence("console", "$ sleep 600"))
        self.assertEqual(self.run_doc(text), ("", 4, 1))

    def test_output_with_no_command_above_it_is_refused(self):
        with self.assertRaisesRegex(SystemExit, r"doc.md:2: a console block's output has no `\$`"):
            self.run_doc(fence("console", "stray output\n$ echo a\na"))


if __name__ == "__main__":
    unittest.main()
