#!/usr/bin/env python3
"""Makes the pseudo-languages of the launcher's test copy from the English
string table, as Windows' own pseudo-locales look:

  qps-ploc  (0x0501) every letter accented, the text in brackets and about
            40% longer (filler words at the end), so that a text cut off or
            a text left in English shows at a glance;
  qps-plocm (0x09FF) the same, read right to left (the letters shown in
            mirrored order), for the mirrored window.

Placeholders (%ls, %lu, %lx, %%), escapes (\\n, \\\\, "") and the product's
name stay as they are, so that the texts format exactly as English does.

  pseudo_locale.py res/lang/en.rc out.rc
"""
import re
import sys

ACCENTED = dict(zip(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "åƀçðéƒĝĥîĵķļɱñöþǫŕšţûṽŵẋýžÅƁÇÐÉƑĜĤÎĴĶĻṀÑÖÞǪŔŠŢÛṼŴẊÝŽ"))

# What stays as written: printf placeholders, the resource compiler's
# escapes, and the product's name.
KEPT = re.compile(r'%[-+ #0]*[0-9]*(?:\.[0-9]+)?(?:ll|l|h|I64)?[a-zA-Z%]|\\.|""|Lornvale Dizido|Lornvale')

FILLER = "ļöŕéɱ îþšûɱ ðöļöŕ šîţ åɱéţ çöñšéçţéţûŕ åðîþîšçîñĝ éļîţ".split()

RLO, LRE, PDF = "\u202e", "\u202a", "\u202c"

LANGUAGES = [
    # tag, LANGUAGE statement (primary, sub), mirrored
    ("qps-ploc", "0x101, 0x01", False),
    ("qps-plocm", "0x1ff, 0x02", True),
]


def visible_length(text):
    """Characters a player sees: an escape or a doubled quote is one."""
    return len(re.sub(r'\\.|""', "x", text))


def pseudo(text, mirrored):
    out, at = [], 0
    for kept in KEPT.finditer(text):
        out.append("".join(ACCENTED.get(c, c) for c in text[at:kept.start()]))
        token = kept.group(0)
        # A placeholder inside mirrored text still reads left to right (a
        # path, a number).
        out.append(LRE + token + PDF if mirrored and token.startswith("%") and token != "%%" else token)
        at = kept.end()
    out.append("".join(ACCENTED.get(c, c) for c in text[at:]))
    # A doubled quote (one quote in the text) as a typographic one: the
    # preprocessor the resource compiler runs would take it for the end of
    # the string and find the mirrored text's controls unpaired.
    body = "".join(out).replace('""', "\u201d")
    # About 40% longer, as in Windows' pseudo-locale, with filler words at
    # the end. Words, not Windows' "!!!" groups: no line may break before
    # "!" (Unicode's line breaking, which Wine follows), so a long text's
    # padding would be one unbreakable word.
    extra = max(1, (visible_length(text) * 4 + 9) // 10 - 2)
    pad = ""
    while len(pad) < extra:
        pad += ("" if not pad else " ") + FILLER[len(pad.split()) % len(FILLER)]
    body = "[" + body + " " + pad[:extra].rstrip() + "]"
    return RLO + body + PDF if mirrored else body


def main():
    source, target = sys.argv[1], sys.argv[2]
    entry = re.compile(r'^\s*(IDS_[A-Z0-9_]+)\s*,\s*"((?:[^"]|"")*)"\s*$')
    entries = []
    with open(source, encoding="utf-8") as f:
        for line in f:
            m = entry.match(line)
            if m:
                entries.append((m.group(1), m.group(2)))
    if not entries:
        sys.exit(f"{source}: no string table entries")
    lines = ["// Made by res/pseudo_locale.py from " + source.replace("\\", "/").split("/")[-1] +
             " at build time: the test copy's pseudo-languages.",
             "#pragma code_page(65001)", ""]
    for tag, language, mirrored in LANGUAGES:
        lines += [f"// {tag}", f"LANGUAGE {language}", "STRINGTABLE", "BEGIN"]
        lines += [f'    {name}, "{pseudo(text, mirrored)}"' for name, text in entries]
        lines += ["END", ""]
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
