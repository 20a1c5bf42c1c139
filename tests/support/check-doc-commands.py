#!/usr/bin/env python3
"""The documents' commands and links lead to what is there.

Reads README.md, docs/*.md and bench/RESULTS.md of a source tree and checks:

- every command of a ```sh, ```bash or ```console block (each command of a
  line joined by &&, ||, ; or |, continued lines joined): its program is a
  script of the repository that is there and can be run, a build output whose
  folder and name the build knows, or a program on PATH; every argument that
  names a file of the repository names one that is there; every setting
  given as -DKESTRANO_...= or as a KESTRANO_/BENCH_ variable is one that the
  build or the scripts read; and, given the test tree, every -R pattern of
  scripts/test.sh or ctest selects at least one test;
- every path of the repository, and every KESTRANO_/BENCH_ setting, written in
  backticks in the text is there, or read by the build or the scripts;
- every relative link (and image) leads to a file that is there, and a link
  to a heading leads to a heading of that name.

    check-doc-commands.py SOURCE_DIR [--test-tree BUILD_DIR]
"""
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys

SHELL_BLOCKS = {"sh", "bash", "shell", "console"}
SHELL_BUILTINS = {"cd", "export", "read", "set", "source", ".", "echo", "test", "[", "true", "false", "unset"}
OPERATORS = {"&&", "||", ";", "|", "&"}
BUILD_ARCHES = {"i686", "x86_64", "<arch>"}
SETTING = re.compile(r"^(?:KESTRANO|BENCH)_[A-Z0-9_]+$")


class Checker:
    def __init__(self, root, test_tree):
        self.root = root
        self.test_tree = test_tree
        self.problems = []
        self.top_entries = set(os.listdir(root)) - {".git", "build"}
        self.build_text = self._build_text()

    def _build_text(self):
        """What the build and the scripts say: where names of outputs, folders and settings come from."""
        # Walked without following links and without the build trees, whose
        # Wine prefixes hold a link to the host's root.
        names = glob.glob(os.path.join(self.root, ".ci", "*"))
        for folder, subfolders, files in os.walk(self.root):
            if folder == self.root:
                subfolders[:] = [d for d in subfolders if d not in (".git", "build")]
            for file in files:
                if file == "CMakeLists.txt" or file.endswith((".cmake", ".sh", ".py", ".in")):
                    names.append(os.path.join(folder, file))
        text = []
        for name in sorted(set(names)):
            relative = os.path.relpath(name, self.root)
            if relative.startswith(("build" + os.sep, ".git" + os.sep)) or not os.path.isfile(name):
                continue
            if os.path.basename(name) == os.path.basename(__file__):
                continue
            with open(name, encoding="utf-8", errors="replace") as f:
                text.append(f.read())
        return "\n".join(text)

    def report(self, where, message):
        self.problems.append(f"{where}: {message}")

    # Paths ---------------------------------------------------------------

    def looks_like_repo_path(self, token):
        if "/" not in token or token.startswith(("/", "~", "$", "-")) or "://" in token:
            return False
        return token.split("/", 1)[0] in self.top_entries or token.startswith("build/")

    def check_path(self, where, token, must_run=False):
        token = token.rstrip(".,:;")
        if token.startswith("build/"):
            self.check_build_path(where, token)
            return
        pattern = token.replace("<arch>", "*")
        matches = glob.glob(os.path.join(self.root, pattern))
        if not matches:
            self.report(where, f"'{token}' is not in the repository")
        elif must_run and not any(os.path.isfile(m) and os.access(m, os.X_OK) for m in matches):
            self.report(where, f"'{token}' cannot be run (not an executable file)")

    def check_build_path(self, where, token):
        """build/<arch>/... : an output of the build, not of the repository. Its folder is a
        source folder or one the build or scripts name; a file's name is one they name."""
        parts = [p for p in token.split("/") if p]
        if len(parts) < 2:
            return
        if parts[1] not in BUILD_ARCHES:
            self.report(where, f"'{token}': no build tree '{parts[1]}' (build/i686 or build/x86_64)")
            return
        rest = parts[2:]
        if not rest:
            return
        folders, file_name = (rest, None) if token.endswith("/") else (rest[:-1], rest[-1])
        depth = 0
        while depth < len(folders) and os.path.isdir(os.path.join(self.root, *folders[: depth + 1])):
            depth += 1
        # The first folder that is no source folder is one the build makes; what lies below it,
        # the build's own content, is not looked at.
        if depth < len(folders):
            folder = folders[depth]
            if "<" not in folder and not re.search(r"\b" + re.escape(folder) + r"\b", self.build_text):
                self.report(where, f"'{token}': the build makes no folder '{folder}'")
        if file_name and "<" not in file_name and "*" not in file_name:
            stem = file_name.split(".", 1)[0]
            if not re.search(r"\b" + re.escape(stem) + r"\b", self.build_text):
                self.report(where, f"'{token}': the build makes no '{file_name}'")

    def check_setting(self, where, name):
        if SETTING.match(name) and not re.search(r"\b" + re.escape(name) + r"\b", self.build_text):
            self.report(where, f"the setting {name} is read by no build file or script")

    # Commands ------------------------------------------------------------

    def check_command_line(self, where, line):
        try:
            lexer = shlex.shlex(line, posix=True, punctuation_chars="&|;")
            lexer.whitespace_split = True
            lexer.commenters = "#"
            tokens = list(lexer)
        except ValueError as error:
            self.report(where, f"cannot read the command ({error}): {line}")
            return
        command = []
        for token in tokens + [";"]:
            if token in OPERATORS:
                if command:
                    self.check_command(where, command)
                command = []
            else:
                command.append(token)

    def check_command(self, where, words):
        while words and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]):
            name, value = words[0].split("=", 1)
            self.check_setting(where, name)
            if self.looks_like_repo_path(value):
                self.check_path(where, value)
            words = words[1:]
        if not words:
            return
        program, arguments = words[0], words[1:]
        if "/" in program:
            if not program.startswith("/"):
                self.check_path(where, program, must_run=not program.startswith("build/"))
        elif program not in SHELL_BUILTINS and shutil.which(program) is None:
            self.report(where, f"no program '{program}' on this machine")
        for i, argument in enumerate(arguments):
            if program in SHELL_BUILTINS and SETTING.match(argument):
                self.check_setting(where, argument)
            value = argument
            setting = re.match(r"^-D([A-Za-z0-9_]+)=(.*)$", argument)
            if setting:
                self.check_setting(where, setting.group(1))
                value = setting.group(2)
            elif argument.startswith("-") and "=" in argument:
                value = argument.split("=", 1)[1]
            if self.looks_like_repo_path(value):
                self.check_path(where, value)
            if argument == "-R" and i + 1 < len(arguments) and self.runs_ctest(program, arguments):
                self.check_test_pattern(where, arguments[i + 1])

    @staticmethod
    def runs_ctest(program, arguments):
        return program == "ctest" or program.endswith("scripts/test.sh")

    def check_test_pattern(self, where, pattern):
        if not self.test_tree:
            return
        listing = subprocess.run(["ctest", "--test-dir", self.test_tree, "-N", "-R", pattern],
                                 capture_output=True, text=True)
        found = re.search(r"Total Tests:\s*(\d+)", listing.stdout)
        if listing.returncode != 0 or not found or int(found.group(1)) == 0:
            self.report(where, f"-R '{pattern}' selects no test")

    # Documents -----------------------------------------------------------

    def check_document(self, relative):
        path = os.path.join(self.root, relative)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        fence, fence_lang, pending, pending_line = None, "", "", 0
        for number, line in enumerate(lines, 1):
            where = f"{relative}:{number}"
            opening = re.match(r"^\s*(```+|~~~+)\s*([\w+-]*)", line)
            if fence is None and opening:
                fence, fence_lang = opening.group(1), opening.group(2).lower()
                continue
            if fence is not None:
                if line.strip().startswith(fence):
                    fence = None
                    continue
                if fence_lang not in SHELL_BLOCKS:
                    continue
                text = line
                if fence_lang == "console":
                    prompt = re.match(r"^\s*[$#]\s+(.*)$", line)
                    if not prompt and not pending:
                        continue
                    text = prompt.group(1) if prompt and not pending else line
                if not pending:
                    pending_line = number
                if text.rstrip().endswith("\\"):
                    pending += text.rstrip()[:-1] + " "
                    continue
                self.check_command_line(f"{relative}:{pending_line}", pending + text)
                pending = ""
                continue
            self.check_text_line(where, relative, line)

    def check_text_line(self, where, relative, line):
        for span in re.findall(r"`([^`]+)`", line):
            for token in span.split():
                value = token
                assignment = re.match(r"^(?:-D)?([A-Za-z_][A-Za-z0-9_]*)=(.*)$", token)
                if assignment:
                    self.check_setting(where, assignment.group(1))
                    value = assignment.group(2)
                else:
                    self.check_setting(where, token)
                if self.looks_like_repo_path(value):
                    self.check_path(where, value)
        for target in re.findall(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)", line):
            self.check_link(where, relative, target)

    def check_link(self, where, relative, target):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target):
            return
        file_part, _, anchor = target.partition("#")
        document = os.path.join(os.path.dirname(os.path.join(self.root, relative)), file_part) if file_part \
            else os.path.join(self.root, relative)
        document = os.path.normpath(document)
        if not os.path.realpath(document).startswith(os.path.realpath(self.root) + os.sep):
            self.report(where, f"the link '{target}' leaves the repository")
        elif not os.path.exists(document):
            self.report(where, f"the link '{target}' leads to no file")
        elif anchor and document.endswith(".md") and anchor not in headings_of(document):
            self.report(where, f"the link '{target}' leads to no heading '#{anchor}'")

    def run(self):
        documents = ["README.md"] + sorted(
            os.path.relpath(p, self.root) for p in glob.glob(os.path.join(self.root, "docs", "*.md")))
        if os.path.exists(os.path.join(self.root, "bench", "RESULTS.md")):
            documents.append(os.path.join("bench", "RESULTS.md"))
        for relative in documents:
            self.check_document(relative)
        return documents


def heading_slug(title):
    """The anchor GitHub gives a heading."""
    title = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", title.strip()).lower()
    title = re.sub(r"[^\w\- ]", "", title)
    return title.replace(" ", "-")


def headings_of(document):
    slugs, seen = set(), {}
    fence = None
    with open(document, encoding="utf-8") as f:
        for line in f:
            opening = re.match(r"^\s*(```+|~~~+)", line)
            if opening:
                fence = None if fence and line.strip().startswith(fence) else (fence or opening.group(1))
                continue
            heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
            if heading and not fence:
                slug = heading_slug(heading.group(1))
                count = seen.get(slug, 0)
                seen[slug] = count + 1
                slugs.add(slug if count == 0 else f"{slug}-{count}")
    return slugs


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--test-tree"):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    checker = Checker(os.path.abspath(argv[1]), argv[3] if len(argv) == 4 else None)
    documents = checker.run()
    for problem in checker.problems:
        print(problem)
    if checker.problems:
        print(f"{len(checker.problems)} problem(s) in the documents' commands and links")
        return 1
    print(f"the commands and links of {len(documents)} documents lead to what is there")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
