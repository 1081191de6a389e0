#!/usr/bin/env python3
"""Makes the pseudo-languages of the launcher's test copy from the English
string table, as Windows' own pseudo-locales look:

  qps-ploc  (0x0501) every letter accented, the text in brackets and about
            40% longer (filler words at the end), so that a text cut off or
            a text left in English shows at a glance;
  qps-plocm (0x09FF) the same, but right to left: each run of words in a
            right-to-left override of its own (its letters shown in mirrored
            order), so that the text reads right to left as Arabic does,
            while what reads left to right inside it stays so. The values
            inserted at run time (the placeholders) stand bare in it, as in
            any translation, so that the launcher must keep their order
            itself; the fixed left-to-right runs of English (a file name, a
            path, an option, a pattern, the catalogue number) stand in a
            left-to-right embedding, as a translator writes them.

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
# escapes, the fixed left-to-right runs (TECHNICAL) and the product's name.
KEPT = re.compile(r'%[-+ #0]*[0-9]*(?:\.[0-9]+)?(?:ll|l|h|I64)?[a-zA-Z%]|\\.|""|Lornvale Dizido|Lornvale')
# A left-to-right run that holds more than letters: a file name or path (the
# table's backslashes doubled), an option, a pattern, a catalogue number, or
# a bracket of such runs; never the full stop after it.
_PART = r'(?:[-.*\w:]|\\\\)'
TECHNICAL = re.compile(r'\(' + _PART + r'+(?:, ' + _PART + r'+)*\)'
                       r'|(?:--|[A-Za-z0-9])' + _PART + r'*[A-Za-z0-9*]|[0-9]')


def technical(token):
    return bool(re.search(r'[-.*:0-9]|\\\\', token))


FILLER = "ļöŕéɱ îþšûɱ ðöļöŕ šîţ åɱéţ çöñšéçţéţûŕ åðîþîšçîñĝ éļîţ".split()

RLO, LRE, PDF, RLM = "\u202e", "\u202a", "\u202c", "\u200f"

LANGUAGES = [
    # tag, LANGUAGE statement (primary, sub), mirrored
    ("qps-ploc", "0x101, 0x01", False),
    ("qps-plocm", "0x1ff, 0x02", True),
]


def visible_length(text):
    """Characters a player sees: an escape or a doubled quote is one."""
    return len(re.sub(r'\\.|""', "x", text))


def segments(text, mirrored):
    """(kind, text) in order: "plain" words and punctuation, "kept" as
    written, "technical" left-to-right runs (only where mirrored: the
    accented pseudo-language accents them too)."""
    out, at = [], 0
    while at < len(text):
        tech = TECHNICAL.match(text, at) if mirrored else None
        kept = KEPT.match(text, at)
        if tech and technical(tech.group(0)) and (not kept or len(tech.group(0)) > len(kept.group(0))):
            out.append(("technical", tech.group(0)))
            at = tech.end()
        elif kept:
            out.append(("kept", kept.group(0)))
            at = kept.end()
        else:
            if out and out[-1][0] == "plain":
                out[-1] = ("plain", out[-1][1] + text[at])
            else:
                out.append(("plain", text[at]))
            at += 1
    return out


def pseudo(text, mirrored):
    parts = segments(text, mirrored)
    # About 40% longer, as in Windows' pseudo-locale, with filler words at
    # the end. Words, not Windows' "!!!" groups: no line may break before
    # "!" (Unicode's line breaking, which Wine follows), so a long text's
    # padding would be one unbreakable word.
    extra = max(1, (visible_length(text) * 4 + 9) // 10 - 2)
    pad = ""
    while len(pad) < extra:
        pad += ("" if not pad else " ") + FILLER[len(pad.split()) % len(FILLER)]
    parts = [("plain", "[")] + parts + [("plain", " " + pad[:extra].rstrip() + "]")]
    out = []
    for kind, part in parts:
        if kind == "plain":
            part = "".join(ACCENTED.get(c, c) for c in part)
        if part == '""':
            # A doubled quote (one quote in the text) as a typographic one:
            # the preprocessor the resource compiler runs would take it for
            # the end of the string and find the mirrored text's marks unpaired.
            part = "\u201d"
        if mirrored and kind == "technical":
            part = LRE + part + PDF
        elif mirrored and kind == "plain" and re.search(r"\w", part):
            # Spaces at a run's edges stay outside it, to be read in the
            # direction around them.
            core = part.strip(" ")
            lead = part[:len(part) - len(part.lstrip(" "))]
            trail = part[len(part.rstrip(" ")):]
            # A right-to-left mark on each side keeps the run apart from
            # what stands beside it, at the paragraph's own level as
            # Arabic letters are: an override is a level deeper, where a
            # value or left-to-right run next to it would join it.
            part = lead + RLM + RLO + core + PDF + RLM + trail
        out.append(part)
    return "".join(out)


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
