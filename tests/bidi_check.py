"""Checks, through the Unicode bidirectional algorithm itself (Debian
python3-pyfribidi), that every text which can reach a player of a
right-to-left language shows its left-to-right parts in their own order: the
texts of res/lang/ar.rc and of the mirrored pseudo-language qps-plocm (made
by res/pseudo_locale.py), formatted by the launcher's own formatting code
(src/lang/directional_text.cpp, built here for the host with
tests/bidi/format_texts.cpp) with the values it inserts: a path holding
Arabic and Latin letters, the setup script's English with its full stop, an
option name, a version, numbers, and its own Arabic texts.

A part "keeps its order" when the text's visual order (a right-to-left
paragraph, as the mirrored window and the boxes read) holds the part's
visual order on a left-to-right line of its own (a right-to-left one for a
value that starts right to left). The parts are the inserted values, line by
line, and the fixed left-to-right runs of the text itself (a file name, a
path, an option, a pattern, the catalogue number). A text that Windows draws
in the direction of its own language (the title, the open-file dialog's
title and filters, the reason for a held log-off) must show the same in a
left-to-right paragraph as in a right-to-left one.
    python3 tests/bidi_check.py BUILD_DIR --junit report.xml
"""
import argparse
import itertools
import os
import pathlib
import re
import subprocess
import sys
import tempfile

try:
    import pyfribidi
except ImportError:
    # Debian's module is built for Debian's python3; another one first on PATH lacks it.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("pyfribidi is missing: bash scripts/deps.sh installs python3-pyfribidi")

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_report import report  # noqa: E402

top = pathlib.Path(__file__).resolve().parent.parent
entry = re.compile(r'^\s*(IDS_\w+)\s*,\s*"((?:[^"]|"")*)"\s*$')
placeholder = re.compile(r"%(?:%|ls|lu|lx)")
marks = re.compile("[\u202a-\u202e\u2066-\u2069]")
line_end = re.compile("[\n\r\u2029]")

# The flags of format_directional (src/lang/directional_text.h).
EMBED_VALUES, EMBED_WHOLE_RTL = 1, 2
# The texts Windows draws in the direction of its own language.
DRAWN_BY_WINDOWS = {"IDS_WINDOW_TITLE", "IDS_DIALOG_TITLE", "IDS_FILTER_ISO", "IDS_FILTER_ALL",
                    "IDS_SESSION_END_REASON"}

PATH = "C:\\Users\\\u0633\u0627\u0631\u0629\\Games\\Lornvale Dizido (v2)"
SCRIPT_ENGLISH = "Cannot read D:\\images\\game.iso: file is damaged."
OPTION = "Run Lornvale.exe with --setup."
VERSION = "0.9.1-beta"
STRINGS = [PATH, SCRIPT_ENGLISH, OPTION, VERSION]
NUMBERS = {"%lu": ["1460"], "%lx": ["0xc0000005"]}
# Where the launcher inserts a text of its own table: (id, slot) -> ids.
OWN_TEXTS = {("IDS_SETUP_FAILED", 0): ["IDS_BUILD_STOPPED", "IDS_PARTS_MISSING", "IDS_PYTHON_NOT_STARTED"],
             ("IDS_GAME_STOPPED", 1): ["IDS_NO_REASON", "IDS_PLAY_LOG_NOT_WRITTEN"]}


def read_table(source):
    texts = {}
    for line in source.splitlines():
        m = entry.match(line)
        if m:
            texts[m.group(1)] = m.group(2)
    return texts


def unescape(text):
    """The text the resource compiler stores: its escapes and doubled quotes undone."""
    return re.sub(r'\\(.)|""', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1) or '"'), text)


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


class formatter:
    """The launcher's formatting code, built for the host."""

    def __init__(self, folder):
        self.program = os.path.join(folder, "format_texts")
        sources = [top / "tests" / "bidi" / "format_texts.cpp", top / "src" / "lang" / "directional_text.cpp"]
        subprocess.run(["c++", "-std=c++17", "-O1", "-Wall", "-I", str(top / "src")] + [str(s) for s in sources] +
                       ["-o", self.program], check=True)

    def format(self, requests):
        """requests: [(flags, format, [values])] -> [text]"""
        lines = "".join("\t".join([str(flags), escape(form)] + [escape(v) for v in values]) + "\n"
                        for flags, form, values in requests)
        out = subprocess.run([self.program], input=lines.encode("utf-8"), stdout=subprocess.PIPE, check=True).stdout
        return [unescape_answer(line) for line in out.decode("utf-8").split("\n")[:len(requests)]]


def unescape_answer(line):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), line)


def visual(text, direction):
    return pyfribidi.log2vis(text, direction, clean=True)


def strong_direction(text):
    """The paragraph direction Unicode's rules (P2, P3) give text."""
    for c in marks.sub("", text):
        if c == "\u200f" or "\u0590" <= c <= "\u08ff" or "\ufb1d" <= c <= "\ufdff" or "\ufe70" <= c <= "\ufefe":
            if not ("\u0660" <= c <= "\u066c" or "\u06f0" <= c <= "\u06f9"):
                return pyfribidi.RTL
        if c.isalpha() or c == "\u200e":
            return pyfribidi.LTR
    return pyfribidi.LTR


def fixed_runs(form):
    """The left-to-right runs of a text's own: the longest stretches of
    printable ASCII between placeholders, without the punctuation and unmatched
    brackets at their edges, that hold a letter or digit."""
    runs = []
    for piece in placeholder.split(marks.sub("", form)):
        for run in re.findall(r"[!-~]+(?: +[!-~]+)*", piece):
            while True:
                before = run
                run = run.strip(" .,:;!?")
                for open_, close in ("()", "[]"):
                    if run.endswith(open_) or (run.endswith(close) and run.count(open_) < run.count(close)):
                        run = run[:-1]
                    if run.startswith(close) or (run.startswith(open_) and run.count(open_) > run.count(close)):
                        run = run[1:]
                if run == before:
                    break
            if re.search(r"[A-Za-z0-9]", run):
                runs.append(run)
    return runs


def paragraphs(text):
    return [p for p in line_end.split(text) if p]


def misplaced(text, parts, directions):
    """The parts (text, its own direction) that text does not show in their
    order, in a paragraph of each of directions."""
    problems = []
    shown = {d: [visual(p, d) for p in paragraphs(text)] for d in directions}
    for part, own in parts:
        for line in paragraphs(part):
            wanted = visual(line, own)
            for d in directions:
                if not any(wanted in p for p in shown[d]):
                    problems.append("%r shows as %r" % (line, " | ".join(shown[d])))
    return problems


def check_language(tag, table, english, fmt):
    """The cases of one right-to-left language's table."""
    cases = []
    # Every way the launcher formats each text: the values in each slot
    # (a text of its own where it inserts one).
    own = {}
    requests, plans = [], []
    for name, raw in table.items():
        form = unescape(raw)
        slots = placeholder.findall(raw)
        slots = [s for s in slots if s != "%%"]
        flags = EMBED_VALUES | (EMBED_WHOLE_RTL if name in DRAWN_BY_WINDOWS else 0)
        if not slots and name not in DRAWN_BY_WINDOWS:
            plans.append((name, form, None, []))   # shown as it is
            continue
        choices = []
        for i, slot in enumerate(slots):
            if slot == "%ls":
                choices.append([(v, pyfribidi.LTR) for v in STRINGS] + [("@" + t, None) for t in OWN_TEXTS.get((name, i), [])])
            else:
                choices.append([(v, pyfribidi.LTR) for v in NUMBERS[slot]])
        for combination in itertools.product(*choices):
            plans.append((name, form, flags, list(combination)))
    # The launcher's own texts that it inserts, formatted first.
    for ids in OWN_TEXTS.values():
        for other in ids:
            raw = table.get(other, english.get(other, ""))
            slots = [s for s in placeholder.findall(raw) if s != "%%"]
            values = [PATH if s == "%ls" else NUMBERS[s][0] for s in slots]
            requests.append((EMBED_VALUES, unescape(raw), values))
    formatted_own = fmt.format(requests) if requests else []
    i = 0
    for ids in OWN_TEXTS.values():
        for other in ids:
            own[other] = formatted_own[i]
            i += 1

    requests = []
    for name, form, flags, values in plans:
        if flags is None:
            continue
        shown_values = []
        for value, direction in values:
            if value.startswith("@"):
                shown_values.append(own[value[1:]])
            else:
                shown_values.append(value)
        requests.append((flags, form, shown_values))
    answers = iter(fmt.format(requests))

    failures = {}
    for name, form, flags, values in plans:
        text = form if flags is None else next(answers)
        parts = [(run, pyfribidi.LTR) for run in fixed_runs(form)]
        for value, direction in values:
            if value.startswith("@"):
                shown = own[value[1:]]
                parts.append((shown, strong_direction(shown)))
            else:
                parts.append((value[2:] if value.startswith("0x") else value, direction))   # %lx shows no 0x
        directions = [pyfribidi.RTL]
        if name in DRAWN_BY_WINDOWS:
            directions.append(pyfribidi.LTR)
        problems = misplaced(text, parts, directions)
        if name in DRAWN_BY_WINDOWS:
            rtl, ltr = (" | ".join(visual(p, d) for p in paragraphs(text)) for d in (pyfribidi.RTL, pyfribidi.LTR))
            if rtl != ltr:
                problems.append("reads %r on a left-to-right Windows, %r on a right-to-left one" % (ltr, rtl))
        if problems:
            failures.setdefault(name, []).extend(problems)
    for name in table:
        problems = failures.get(name)
        cases.append(("%s: %s keeps its values and left-to-right runs in order" % (tag, name),
                      "; ".join(sorted(set(problems))[:4]) if problems else None))
    return cases


def check_stage(fmt):
    """The status line shows the script's stage alone, in the mirrored window."""
    stages = [SCRIPT_ENGLISH, OPTION, "Compiling shaders (3/10)...", "\u0628\u0646\u0627\u0621 (2/5) Lornvale."]
    texts = fmt.format([(EMBED_VALUES, "%ls", [s]) for s in stages])
    problems = []
    for stage, text in zip(stages, texts):
        problems += misplaced(text, [(stage, strong_direction(stage))], [pyfribidi.RTL, pyfribidi.LTR])
    return [("the setup script's stage in the status line keeps its order", "; ".join(problems) or None)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--junit", required=True)
    args = parser.parse_args()
    english = read_table((top / "res" / "lang" / "en.rc").read_text(encoding="utf-8"))
    with tempfile.TemporaryDirectory() as folder:
        fmt = formatter(folder)
        pseudo = os.path.join(folder, "pseudo.rc")
        subprocess.run([sys.executable, str(top / "res" / "pseudo_locale.py"), str(top / "res" / "lang" / "en.rc"),
                        pseudo], check=True)
        source = pathlib.Path(pseudo).read_text(encoding="utf-8")
        mirrored = read_table(source[source.index("// qps-plocm"):])
        arabic = read_table((top / "res" / "lang" / "ar.rc").read_text(encoding="utf-8"))
        cases = check_language("ar", arabic, english, fmt)
        cases += check_language("qps-plocm", mirrored, english, fmt)
        cases += check_stage(fmt)
    return report("bidi", cases, args.junit)


if __name__ == "__main__":
    sys.exit(main())
