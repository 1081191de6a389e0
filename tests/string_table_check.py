"""Checks the string tables in res/lang against English (res/lang/en.rc):
every language is added to res/strings.rc once, declares the LANGID the
launcher knows it by, and has every text of English and no other. The texts
that the launcher formats are those of LV_FORMATTED_TEXTS in res/text_ids.h
(the list the code takes them by, lang/ui_text.h; the sources never show
one as it is): each has English's placeholders, the same kinds in the same
order (the launcher formats every language with the same arguments), and
writes a percent sign as %%. Every other text is shown as it is: a % there
is one sign, and %% would show as two, as a placeholder would show as
written. The catalogue number, the file type and the product name stay as
they are.
    python3 tests/string_table_check.py BUILD_DIR --junit report.xml [--res RES_DIR]
"""
import argparse
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_report import report  # noqa: E402

top = pathlib.Path(__file__).resolve().parent.parent

# The tags and LANGIDs the launcher knows, from its one table.
language_table = top / "src" / "lang" / "languages.inc"
langids = {m.group(1): int(m.group(2), 16) for m in
           re.finditer(r'^\{L"([^"]+)",\s*0x([0-9A-Fa-f]{4}),\s*[01]\},\s*$', language_table.read_text(), re.M)}

# A printf conversion as the launcher's formats use them.
conversion = re.compile(r"%(?:%|[-+ #0]*\d*(?:\.\d+)?(?:hs|ls|lu|lx|d|u|ls|s|x|lX|X))")
# Where the sources take a text to show as it is, by its id.
taken_as_it_is = re.compile(r"\b(?:ui_text|ui_text_english)\(\s*(IDS_\w+)\s*\)|\breport_ui_text\([^;]*?\b(IDS_\w+)")
# What a text shown as it is must not hold: a doubled sign, or a placeholder
# of the kinds the launcher's formats use, either of which shows as written.
shown_as_written = re.compile(r"%%|%(?:l[sux]|l?[duxX]|h?s)")
entry = re.compile(r'^\s*(IDS_\w+)\s*,\s*"((?:[^"]|"")*)"\s*$')
# Texts that stay as they are in every language, where English has them.
fixed = ["VSPH-00417", ".iso", "Lornvale Dizido", "logs\\\\launcher.log", "logs\\\\play.log",
         "logs\\\\launcher-crash.dmp", "README.txt", "Lornvale.exe", "--setup", "C:\\\\Games"]


def read_ids(res):
    """({id name: number}, [names in LV_FORMATTED_TEXTS] or None when it is missing)"""
    ids, source = {}, (res / "text_ids.h").read_text()
    for m in re.finditer(r"^#define\s+(IDS_\w+)\s+(\d+)", source, re.M):
        if m.group(1) not in ("IDS_FIRST", "IDS_LAST"):
            ids[m.group(1)] = int(m.group(2))
    m = re.search(r"^#define\s+LV_FORMATTED_TEXTS\(X\)((?:.*\\\n)*.*)$", source, re.M)
    formatted = re.findall(r"X\((IDS_\w+)\)", m.group(1)) if m else None
    return ids, formatted


def read_table(path):
    """(LANGID or None, {id name: text}, problems)"""
    problems, texts, langid = [], {}, None
    raw = path.read_bytes()
    try:
        source = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        return None, {}, ["not UTF-8: %s" % e]
    if raw.startswith(b"\xef\xbb\xbf"):
        problems.append("starts with a byte-order mark, which windres reads as text")
    if "#pragma code_page(65001)" not in source:
        problems.append("lacks #pragma code_page(65001)")
    m = re.search(r"^LANGUAGE\s+(0x[0-9A-Fa-f]+|\d+)\s*,\s*(0x[0-9A-Fa-f]+|\d+)", source, re.M)
    if m:
        langid = int(m.group(1), 0) | (int(m.group(2), 0) << 10)
    else:
        problems.append("no LANGUAGE statement")
    inside = False
    for number, line in enumerate(source.splitlines(), 1):
        stripped = line.strip()
        if stripped == "BEGIN":
            inside = True
        elif stripped == "END":
            inside = False
        elif inside and stripped and not stripped.startswith("//"):
            m = entry.match(line)
            if not m:
                problems.append("line %d is no IDS_NAME, \"text\" entry" % number)
            elif m.group(1) in texts:
                problems.append("%s twice" % m.group(1))
            else:
                texts[m.group(1)] = m.group(2)
    return langid, texts, problems


def kinds(text):
    return [c for c in conversion.findall(text) if c != "%%"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--junit", required=True)
    parser.add_argument("--res", help="the resource folder (res in this tree)")
    args = parser.parse_args()
    res = pathlib.Path(args.res) if args.res else top / "res"
    cases = []
    ids, formatted = read_ids(res)
    numbers = sorted(ids.values())
    problem = None
    if numbers != list(range(1, len(numbers) + 1)):
        problem = "the ids are not 1 to %d without gaps: %s" % (len(numbers), numbers)
    cases.append(("text ids from 1 without gaps", problem))

    files = sorted((res / "lang").glob("*.rc"))
    listed = re.findall(r'^#include\s+"lang/([^"]+)\.rc"', (res / "strings.rc").read_text(), re.M)
    tags = [f.stem for f in files]
    problem = None
    if sorted(listed) != sorted(tags) or len(set(listed)) != len(listed):
        problem = "res/strings.rc lists %s, res/lang holds %s" % (listed, tags)
    cases.append(("every language file once in res/strings.rc", problem))

    unread = [line for line in language_table.read_text().splitlines()
              if line.strip() and not line.startswith("//") and not re.match(r'^\{L"([^"]+)",\s*0x([0-9A-Fa-f]{4}),\s*[01]\},\s*$', line)]
    problem = None
    if unread or "en" not in langids:
        problem = "src/lang/languages.inc: lines not in the form {L\"tag\", 0xLANG, 0|1}: %s" % unread
    cases.append(("the language table read whole", problem))

    _, english, english_problems = read_table(res / "lang" / "en.rc")
    problem = None
    if formatted is None:
        problem = "res/text_ids.h has no LV_FORMATTED_TEXTS(X) list"
        formatted = []
    else:
        unknown = [name for name in formatted if name not in ids]
        unlisted = [name for name in sorted(english, key=lambda n: ids.get(n, 0))
                    if kinds(english[name]) and name not in formatted]
        problem = "; ".join(
            (["LV_FORMATTED_TEXTS names no text: " + ", ".join(unknown)] if unknown else []) +
            (["English has placeholders in texts shown as they are: " + ", ".join(unlisted)] if unlisted else [])
        ) or None
    cases.append(("the formatted texts are those of LV_FORMATTED_TEXTS", problem))

    # The formats the sources show as they are (ui_format refuses the other way round when compiling).
    shown = set()
    for source in sorted((top / "src").rglob("*.cpp")) + sorted((top / "src").rglob("*.h")):
        for m in taken_as_it_is.finditer(source.read_text(encoding="utf-8")):
            name = m.group(1) or m.group(2)
            if name in formatted:
                shown.add("%s in %s" % (name, source.relative_to(top)))
    cases.append(("no formatted text is shown as it is",
                  "shown as it is, where %% would show as two signs: " + ", ".join(sorted(shown)) if shown else None))
    for tag in tags:
        langid, texts, problems = read_table(res / "lang" / (tag + ".rc"))
        if tag not in langids:
            problems.append("no LANGID known for the tag %s (src/lang/languages.inc)" % tag)
        elif langid != langids[tag]:
            problems.append("LANGUAGE gives 0x%04X, the launcher knows %s as 0x%04X"
                            % (langid or 0, tag, langids[tag]))
        missing = sorted(set(ids) - set(texts), key=ids.get)
        extra = sorted(set(texts) - set(ids))
        if missing:
            problems.append("missing: " + ", ".join(missing))
        if extra:
            problems.append("not in res/text_ids.h: " + ", ".join(extra))
        cases.append(("%s: the table and its ids" % tag, "; ".join(problems) or None))

        bad = []
        for name in sorted(set(texts) & set(english), key=ids.get):
            text, original = texts[name], english[name]
            if name in formatted:
                if kinds(text) != kinds(original):
                    bad.append("%s has %s, English %s" % (name, kinds(text) or "none", kinds(original) or "none"))
                if conversion.sub("", text).count("%"):
                    bad.append("%s is formatted and has a %% that is no placeholder (write %%%% for one)" % name)
            else:
                written = shown_as_written.findall(text)
                if written:
                    bad.append("%s is shown as it is, where %s shows as written (write %% for one sign)"
                               % (name, " and ".join(written)))
            if not text.strip():
                bad.append("%s is empty" % name)
            for word in fixed:
                if word in original and word not in text:
                    bad.append("%s drops %s" % (name, word.replace("\\\\", "\\")))
        cases.append(("%s: placeholders and fixed texts as in English" % tag, "; ".join(bad) or None))
    return report("string_tables", cases, args.junit)


if __name__ == "__main__":
    sys.exit(main())
