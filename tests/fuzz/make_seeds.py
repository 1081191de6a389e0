#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/)
from the unit tests' cases, each in its target's input form. Run it again
after changing a target's input form; libFuzzer grows its own corpus in
build/fuzz/work/ from these."""
import pathlib
import re
import shutil
import struct

here = pathlib.Path(__file__).resolve().parent
corpus = here / "corpus"
LINE_MAX = 8191
full = b"x" * LINE_MAX


def write(target, seeds):
    folder = corpus / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in seeds:
        slug = re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")
        (folder / slug).write_bytes(data)


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def reads(output, *sizes):
    """Output fed in the given read sizes (none: whole reads)."""
    return bytes([len(sizes)]) + b"".join(struct.pack("<H", s - 1) for s in sizes) + output


cutter_outputs = [
    ("nothing", b""),
    ("cr lf and lf alike", b"one\r\ntwo\n"),
    ("cr anywhere vanishes", b"a\rb\n\r\rc\r\n"),
    ("lf lf gives an empty line", b"a\n\nb\n"),
    ("no final lf", b"a\nlast"),
    ("only cr after the last lf", b"a\n\r\r"),
    ("zero bytes stay in the line", b"a\0b\n"),
    ("malformed utf-8 passes unchanged", b"\xff\xc3(\xe2\x82\n"),
    ("8190 bytes", b"x" * 8190 + b"\n"),
    ("8191 bytes and lf", full + b"\nnext\n"),
    ("8191 bytes cr lf", full + b"\r\nnext\n"),
    ("8192 bytes", full + b"y\n"),
    ("8191 bytes at the end", full),
    ("two full lines and a rest", full + full + b"zz"),
    ("long error line", b"@error " + b"e" * 3000 + b"\n"),
]
write("line_cutter", [(n, reads(o)) for n, o in cutter_outputs]
      + [(n + " one byte a read", reads(o, 1)) for n, o in cutter_outputs[:8]]
      + [(n + " odd reads", reads(o, 4093, 17)) for n, o in cutter_outputs[8:]])

protocol_lines = ["@progress 42", "@progress -5", "@progress", "@stage Unpacking", "@stage ",
                  "@error disc unreadable", "@need-iso", "@need-iso now", "@done", "@done ", "@DONE",
                  "@Stage x", "@@twice", "mail a@b", "", "@stage Caf\u00e9 \u20ac \U0001F3AE"]
script = "\r\n".join(protocol_lines).encode() + b"\r\n"
write("line_protocol", [("every keyword", reads(script)), ("every keyword in small reads", reads(script, 3, 1, 7)),
                        ("done after a zero byte", reads(b"@done\0junk\n")),
                        ("done after a long line", reads(full + b"@done\n")),
                        ("need-iso with cr", reads(b"@need-iso\r\n@stage x\r"))]
      + [(n, reads(o)) for n, o in cutter_outputs])

trims = [b"0.1\r\n", b"0.1 \t\n", b"0.1\n0.2\n", b"", b"\r\n \n", b"\xef\xbb\xbf0.1\n", b"0.1\0junk",
         b"0.1 \0\n", b" 0.1", b"caf\xc3\xa9\n", b"caf\xe9\n", b"v" * 62 + b"\xc3\xa9"]
stamps = [b"release=0.1\n", b"release=0.1\r\n", b"release=0.1\rrest", b"release=0.1\nbuilt=today\n",
          b"release=0.1", b"release=0.10\n", b"release=0.1 \n", b"Release=0.1\n", b"\xef\xbb\xbfrelease=0.1\n",
          b"\nrelease=0.1\n", b"release = 0.1\n", b"release=0.", b"", b"release=\n"]
write("version_stamp", [(f"trim {i}", bytes([len(v)]) + v + b"release=" + v.strip(b"\r\n ") + b"\n")
                        for i, v in enumerate(trims)]
      + [(f"stamp {i}", bytes([4]) + b"0.1\n" + s) for i, s in enumerate(stamps)])

long_tail = b"x" * 700
write("stop_scan", [
    ("empty", b""), ("plain stop", b"hello\nSTOP: window closed\n"), ("framed stop", b"==== STOP: window closed\n"),
    ("cr and spaces trimmed", b"STOP: window closed \r \r\n"), ("no lf at the end", b"a\nSTOP: window closed"),
    ("later line wins", b"STOP: window closed\nSTOP: out of memory\n"), ("later empty reason wins", b"STOP: window closed\nSTOP: \n"),
    ("leading space", b" STOP: window closed\n"), ("lower case", b"stop: window closed\n==== crash here\n"),
    ("no space after colon", b"STOP:window closed\n"), ("prefix cut short", b"STOP"),
    ("crash is the whole line", b"==== CRASH at 0x1234 \r\n"), ("crash before stop", b"==== CRASH a\nSTOP: window closed\n"),
    ("last crash wins", b"==== CRASH a\n==== CRASH b\nok\n"), ("zero byte ends the scan", b"STOP: first\n\0STOP: second\n"),
    ("stop of 700 bytes", b"STOP: " + long_tail + b"\n"), ("framed stop of 700 bytes", b"==== STOP: " + long_tail),
    ("crash of 700 bytes", b"==== CRASH" + long_tail + b"\nend"), ("spaces after a cut", b"STOP: " + b" " * 600 + b"x\n"),
    ("cr inside is kept", b"STOP: a\rb\n")])

python = "C:\\G\\engine\\python\\python.exe"
setup = "C:\\G\\engine\\src\\tools\\release\\setup.py"
isos = ["", "D:\\My Images\\lornvale & co!.iso", "D:\\images\\", "D:\\images\\\\", "D:\\a\"b.iso", "D:\\a\\\"b.iso",
        "D:\\a\\\\\"b.iso", "\" --root C:\\evil", "--root", "\\\\server\\share\\x.iso", "a\tb  c", "\"", "\\",
        "i" * 1500, "\"" * 800, "caf\u00e9 \U0001F3AE.iso"]
write("command_line", [(f"iso {i} cap {cap}", struct.pack("<H", cap) + utf16("\0".join([python, setup, "C:\\G", iso])))
                       for i, iso in enumerate(isos) for cap in (1624, 90)])

names = ["", "C:\\x\\Lornvale.exe", "C:\\x\\Lornvale.exe \t ", "\"C:\\a b\\Lornvale.exe\"", "\"C:\\a b\\Lornvale.exe\"   ",
         "\"C:\\a b\\Lornvale.exe\"\t", "\"C:\\a b\\Lornvale.exe --batch", "\"\"", "\"C:\\a b\\\" ", "C:\\x\"y\\Lornvale.exe",
         "C:\\x\\Lornvale.exe\n", "C:\\x\\Lornvale.exe --batch", "C:\\x\\Lornvale.exe\t--setup",
         "\"C:\\a b\\Lornvale.exe\" --batch", "\"C:\\a b\\Lornvale.exe\" \"\"", "C:\\x\"y z\\Lornvale.exe\"",
         "\"C:\\a\"b --batch", "\"C:\\a\"b", "\"C:\\a b\\Lornvale.exe\"--batch", " C:\\x\\Lornvale.exe",
         "\"C:\\a b\\Lornvale.exe\"\n", "\"C:\\a b\\Lornvale.exe\"\r\n"]
write("program_name", [(f"line {i}", utf16(n)) for i, n in enumerate(names)])

# The formatting of right-to-left texts: flags, the buffer's size, the format
# and its values (tests/unit/directional_text_test.cpp).
formats = [("\u0623 %ls \u0628", ["D:\\images\\game.iso: file is damaged.", "x"]),
           ("\u0623 %ls.\r\n\n\u0628 %lu", ["v1\nv2"]),
           ("%ls|0x%lx|%d|%%|%q", ["Z:\\Lornvale \u0644\u0639\u0628\u0629\\x"]),
           ("%ls %ls %ls", ["a\u202cb", "\u202eexe.txt", "\u2066a\u202eb\u2069c\u2069"])]
write("directional_text", [(f"format {i} flags {flags} cap {cap}",
                            bytes([flags]) + struct.pack("<H", cap) + utf16("\0".join([form] + values)))
                           for i, (form, values) in enumerate(formats) for flags in (1, 3) for cap in (699, 9)])

reasons = [(1, b"Radeon \xc3\xbc 100%s"), (0, b"no Vulkan loader"), (0, b""), (0, b"x" * 699), (1, b"GPU"),
           (1, b"GPU\r\nrenderer = software\n")]
write("settings_text", [(f"reason {i} cap {cap}", bytes([gpu]) + struct.pack("<H", cap) + r)
                        for i, (gpu, r) in enumerate(reasons) for cap in (1024, 64)])


def pane(start, lines, length, flush_every):
    out = struct.pack("<I", start)[:3]
    for i in range(min(lines, 1365)):
        flush = flush_every and (i + 1) % flush_every == 0
        out += struct.pack("<H", length) + bytes([(0x80 if flush else 0) | 0x21])
    return out


write("pane_content", [(f"{n} lines of {length} flush every {every} from {start}", pane(start, n, length, every))
                     for start, n, length, every in [(0, 700, 98, 1), (0, 700, 98, 40), (0, 700, 98, 37), (0, 300, 2047, 1),
                                                     (0, 1365, 0, 300), (0, 700, 98, 1000), (0, 1365, 30, 0),
                                                     (0, 300, 2047, 0), (60000, 2, 1, 0), (59990, 40, 98, 3)]])

write("control_layout", [(f"{w}x{h} at {dpi}", struct.pack("<III", w, h, dpi))
                         for w, h, dpi in [(600, 400, 96), (900, 600, 144), (0, 0, 96), (750, 500, 120), (624, 421, 96),
                                           (1, 1, 0), (3840, 2160, 480)]] +
        [(f"{w}x{h} at {dpi} needs {needs}", struct.pack("<III", w, h, dpi) + struct.pack("<7I", *needs))
         for w, h, dpi, needs in [(600, 400, 96, (104, 92, 48, 19, 52, 330, 13)),
                                  (700, 400, 96, (260, 170, 130, 34, 96, 0, 24)),
                                  (1234, 760, 192, (600, 330, 260, 60, 250, 0, 40)),
                                  (900, 600, 144, (420, 260, 170, 44, 160, 900, 30))]] +
        # The window's rectangle after a move from 200% to 100%: the work area
        # (offsets from the middle of the range, sizes), then the rectangle.
        [(f"fit {w}x{h} at {dpi} in {rect}", struct.pack("<III", w, h, dpi) + struct.pack("<7I", *([0] * 7))
          + struct.pack("<8I", 1 << 15, 1 << 15, 1280, 760, (1 << 13) + 100, (1 << 13) + 50, *rect))
         for w, h, dpi, rect in [(624, 421, 96, (640, 460)), (760, 421, 96, (640, 460)),
                                 (1300, 900, 96, (1280, 920))]])

recordings = [(1, "20260101-120000"), (0, "20260101-120001"), (1, "20260101-1200000"), (1, "2026011-120000"),
              (1, "abcdefgh-ijklmn")]
many = [(1, "2026%04d-120000" % i) for i in range(30, 0, -1)]
write("recording_pruning", [("table cases", utf16("\0".join(chr(0x30 + f) + n for f, n in recordings))),
                           ("thirty folders newest first", utf16("\0".join(chr(0x31) + n for _, n in many)))])

other, integrated, discrete, virtual_gpu, cpu = 0, 1, 2, 3, 4
v1_0, v1_1, v1_2, v1_3 = 0x400000, 0x401000, 0x402000, 0x403000
choices = [[], [(integrated, v1_2, 1), (discrete, v1_3, 1)], [(discrete, v1_1, 1), (discrete, v1_3, 1)],
           [(discrete, v1_0, 1), (integrated, v1_1, 1)], [(virtual_gpu, v1_1, 1)], [(discrete, v1_1 - 1, 1)],
           [(discrete, 0x20000000 | v1_0, 1)], [(cpu, v1_3, 1)], [(cpu, v1_3, 1), (other, v1_1, 1)],
           [(discrete, v1_3, 0), (virtual_gpu, v1_1, 1)], [(other, v1_1, 1), (virtual_gpu, v1_3, 1)],
           [(77, v1_1, 1), (integrated, v1_1, 1)], [(-1, v1_1, 1)],
           [(other, v1_1, 1), (integrated, v1_1, 1), (discrete, v1_1, 1)]]
write("renderer_choice", [(f"devices {i}", b"".join(struct.pack("<iIB", t, v, c) for t, v, c in d))
                          for i, d in enumerate(choices)])


def lock_record(pid, window):
    head = b"LVL1" + struct.pack("<IQ", pid, window)
    check = 2166136261
    for b in head:
        check = ((check ^ b) * 16777619) & 0xFFFFFFFF
    return head + struct.pack("<I", check)


def image_payload(sender, path):
    return struct.pack("<II", sender, len(path)) + utf16(path) + b"\0\0"


write("handover_records", [("lock record", b"\0" + lock_record(1234, 0x2013A)),
                           ("lock record without window", b"\0" + lock_record(8, 0)),
                           ("sign-extended window", b"\0" + lock_record(12, 0xFFFFFFFF80000000)),
                           ("empty lock file", b"\0"),
                           ("payload", b"\1" + image_payload(4321, "C:\\Games\\disc.iso")),
                           ("share payload", b"\1" + image_payload(1, "\\\\server\\share\\disc.iso")),
                           ("relative payload", b"\1" + image_payload(1, "disc.iso")),
                           ("payload beyond the caller", b"\1" + image_payload(1, "C:\\" + "x" * 700))])

# Options: the first byte says which arguments name existing files (bit i % 8
# for argument i, counted from 1).
option_lists = [
    (0x00, []), (0x00, ["--batch", "--no-start"]), (0x00, ["--setup"]), (0x00, ["--iso", "C:\\a.iso"]),
    (0xFF, ["--iso", "--batch"]), (0x00, ["--batch", "--iso"]), (0x00, ["--iso", ""]),
    (0x00, ["--iso", "a.iso", "--iso", "b.iso"]), (0x00, ["--BATCH", "--batch=1", "-batch", "/batch", "--no-start "]),
    (0x00, ["--iso", "x" * 600]), (0x02, ["C:\\Games\\disc.iso"]), (0x04, ["--batch", "D:\\DISC.ISO"]),
    (0x02, ["rel.Iso", "--no-start"]), (0x08, ["--iso", "a.iso", "D:\\DISC.ISO"]), (0x02, ["D:\\DISC.ISO", "--iso", "b.iso"]),
    (0x04, ["--iso", "C:\\Games\\disc.iso"]), (0x00, ["C:\\missing.iso"]), (0x02, ["C:\\x.iso.txt"]), (0x02, [".iso"]),
    (0x02, ["iso"]), (0x02, ["x" * 515 + ".iso"]), (0x02, ["x" * 516 + ".iso"]),
    (0x06, ["C:\\Program Files\\Lornvale \"Dizido\"\\disc.iso", "E:\\a b\\\\c.iSo"]),
    # Past the 32767 characters a command line holds, and just within: U+FDD0
    # and a unit n repeat the unit before them n times.
    (0x00, ["--iso", "x\uFDD0" + chr(32767)]), (0x00, ["--iso", "x\uFDD0" + chr(32766)]),
    (0x02, ["C:\\x\uFDD0" + chr(32766) + ".iso"]), (0x02, ["C:\\x\uFDD0" + chr(32756) + ".iso"]),
    (0x00, ["--language", "de"]), (0x00, ["--language", "--iso", "a.iso"]), (0x00, ["--batch", "--language"]),
    (0x00, ["--language", "de-" + "x" * 83]),
]
write("options", [(f"arguments {i}", bytes([found]) + utf16("\0".join(a))) for i, (found, a) in enumerate(option_lists)])

# The language choice: two bytes whose bits pick the offered languages (the
# high bit of the second says that the first string is the --language tag,
# the next that an empty tag ends the player's own list and Windows'
# fallbacks follow), then the tags.
everything = 0x7FF
language_lists = [
    (everything, None, ["en-US"]), (everything, None, ["de-AT", "en-US"]), (everything, None, ["zh-TW", "ja-JP"]),
    (everything, None, ["zh-Hans-HK"]), (everything, None, ["pt-PT"]), (everything, None, ["es-419"]),
    (everything, None, ["ko-KR", "th-TH"]), (everything, None, []), (everything, "ar", ["en-US"]),
    (everything, "xx", ["fr_CA"]), (0x601, "qps-ploc", ["qps-plocm"]), (0x006, None, ["en-GB"]),
    # With Windows' fallbacks (0x4000): the player's own, an empty tag, then
    # what Windows adds after each.
    (everything | 0x4000, None, ["ca-ES", "", "es-ES", "es"]), (everything | 0x4000, None, ["kk-KZ", "", "ru-RU"]),
    (everything | 0x4000, None, ["zh-TW", "", "zh-Hant", "zh", "en-US"]), (everything | 0x4000, "pt-PT", ["ko", ""]),
]
write("language_choice", [(f"choice {i}", struct.pack("<H", bits | (0x8000 if hand is not None else 0))
                           + utf16("\0".join(([hand] if hand is not None else []) + tags)))
                          for i, (bits, hand, tags) in enumerate(language_lists)])
