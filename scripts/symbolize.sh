#!/usr/bin/env bash
# Reads a crash report of Lornvale.exe back into source terms.
#
#   bash scripts/symbolize.sh [--dbg Lornvale.dbg] "<the launcher log's crash line>"
#   bash scripts/symbolize.sh [--dbg Lornvale.dbg] launcher-crash.dmp
#
# For the log line ("the launcher crashed: exception 0x... at Lornvale.exe+0x...")
# it prints the function and source line of the crash address. For a minidump
# it prints the exception, the place of the crash, and the crashing thread's
# stack: no minidump debugger is at hand on Debian, so the stack is found by
# scanning the thread's stack memory for addresses inside Lornvale.exe (likely
# return addresses, possibly stale ones), innermost first.
# The symbols come from Lornvale.dbg of the same build as the crashed
# Lornvale.exe (default: $LV_DBG, else build/mingw/Lornvale.dbg).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dbg=${LV_DBG:-$top/build/mingw/Lornvale.dbg}
if [ "${1:-}" = "--dbg" ]; then
  dbg=$2
  shift 2
fi
if [ $# -ne 1 ]; then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
fi
[ -f "$dbg" ] || { echo "no symbol file $dbg (build with: cmake --preset mingw && cmake --build --preset mingw)" >&2; exit 2; }
addr2line=$(command -v x86_64-w64-mingw32-addr2line || true)
[ -n "$addr2line" ] || { echo "x86_64-w64-mingw32-addr2line is missing (Debian binutils-mingw-w64-x86-64)" >&2; exit 2; }

exec python3 - "$dbg" "$addr2line" "$1" <<'EOF'
import os
import re
import struct
import subprocess
import sys

dbg, addr2line, what = sys.argv[1:]


def pe_facts(path):
    """Image base and link time stamp of a PE file (the symbol file is one)."""
    with open(path, "rb") as f:
        head = f.read(4096)
    pe = struct.unpack_from("<I", head, 0x3C)[0]
    stamp = struct.unpack_from("<I", head, pe + 8)[0]
    base = struct.unpack_from("<Q", head, pe + 24 + 24)[0]   # PE32+ optional header
    return base, stamp


image_base, dbg_stamp = pe_facts(dbg)


def symbolize(offsets):
    """'function at file:line' for each offset into Lornvale.exe, with the
    functions it was inlined into on further lines."""
    if not offsets:
        return []
    out = subprocess.run([addr2line, "-a", "-f", "-C", "-i", "-p", "-e", dbg]
                         + ["%#x" % (image_base + o) for o in offsets],
                         check=True, capture_output=True, text=True).stdout.splitlines()
    entries = []
    for line in out:
        if line.startswith("0x"):
            entries.append(line.split(": ", 1)[1])
        elif entries:
            entries[-1] += "\n    " + line.strip()
    # Without line information addr2line knows no function: the nearest
    # symbol below the address names it.
    for i, offset in enumerate(offsets):
        if entries[i].startswith("??"):
            below = [(a, n) for a, n in function_symbols() if a <= image_base + offset]
            if below:
                entries[i] = "%s+%#x (no line information)" % (below[-1][1], image_base + offset - below[-1][0])
    # The line information of link-time optimised code has the bare name
    # only: the function's symbol gives its parameters too.
    for i, offset in enumerate(offsets):
        name = entries[i].split(" at ", 1)[0]
        if "(" not in name and not name.startswith("??"):
            below = [n for a, n in function_symbols() if a <= image_base + offset]
            if below and below[-1].startswith(name + "("):
                entries[i] = below[-1] + entries[i][len(name):]
    return entries


symbols = []


def function_symbols():
    """(address, name) of the code symbols in the symbol file, sorted."""
    if not symbols:
        nm = addr2line[:-len("addr2line")] + "nm"
        out = subprocess.run([nm, "-C", "--defined-only", dbg], check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[1] in "Tt":
                symbols.append((int(parts[0], 16), parts[2]))
        symbols.sort()
    return symbols


is_file = os.path.isfile(what)
if not is_file and "Lornvale.exe+0x" not in what and re.search(r"\bat \S+;", what):
    place = re.search(r"\bat (\S+?);", what)
    print("the crash address %s lies outside Lornvale.exe: no launcher symbols for it"
          % (place.group(1) if place else "?"))
    sys.exit(0)

m = re.search(r"Lornvale\.exe\+0x([0-9a-fA-F]+)", what)
if m and not is_file:
    offset = int(m.group(1), 16)
    print("Lornvale.exe+%#x: %s" % (offset, symbolize([offset])[0]))
    sys.exit(0)

try:
    with open(what, "rb") as f:
        dump = f.read()
except OSError as e:
    sys.exit("neither a crash line with Lornvale.exe+0x... nor a readable dump: %s" % e)
if dump[:4] != b"MDMP":
    sys.exit("%s is not a minidump" % what)

streams = {}
count, directory = struct.unpack_from("<II", dump, 8)
for i in range(count):
    kind, size, rva = struct.unpack_from("<III", dump, directory + 12 * i)
    streams.setdefault(kind, (rva, size))
THREADS, MODULES, EXCEPTION = 3, 4, 6
if EXCEPTION not in streams or MODULES not in streams:
    sys.exit("the dump has no exception or no module list")

modules = []
rva = streams[MODULES][0]
for i in range(struct.unpack_from("<I", dump, rva)[0]):
    base, size, _, stamp, name_rva = struct.unpack_from("<QIIII", dump, rva + 4 + 108 * i)
    length = struct.unpack_from("<I", dump, name_rva)[0]
    name = dump[name_rva + 4:name_rva + 4 + length].decode("utf-16-le")
    modules.append((base, size, stamp, name.split("\\")[-1]))


def module_of(address):
    for base, size, stamp, name in modules:
        if base <= address < base + size:
            return base, size, stamp, name
    return None


def place(address):
    m = module_of(address)
    return "%s+%#x" % (m[3], address - m[0]) if m else "%#x" % address


exe = next((m for m in modules if m[3].lower() == "lornvale.exe"), None)
if exe is None:
    sys.exit("the dump lists no Lornvale.exe")
if exe[2] != dbg_stamp:
    print("warning: %s is not from the build that crashed (link time %#x, the dump's %#x)"
          % (dbg, dbg_stamp, exe[2]))

rva = streams[EXCEPTION][0]
thread_id = struct.unpack_from("<I", dump, rva)[0]
code, _, _, address = struct.unpack_from("<IIQQ", dump, rva + 8)
print("exception %#010x in thread %u at %s" % (code, thread_id, place(address)))
if module_of(address) == exe:
    print("  " + symbolize([address - exe[0]])[0])

# The crashing thread's stack: from its stack pointer up, every value that
# points into Lornvale.exe.
stack = None
if THREADS in streams:
    rva = streams[THREADS][0]
    for i in range(struct.unpack_from("<I", dump, rva)[0]):
        tid, _, _, _, _, start, size, mem_rva, ctx_size, ctx_rva = struct.unpack_from("<IIIIQQIIII", dump,
                                                                                     rva + 4 + 48 * i)
        if tid == thread_id and ctx_size >= 0x100:
            rsp = struct.unpack_from("<Q", dump, ctx_rva + 0x98)[0]
            stack = (start, dump[mem_rva:mem_rva + size], rsp)
if stack is None:
    print("the dump holds no stack of the crashing thread")
    sys.exit(0)
start, memory, rsp = stack
frames = []
for at in range(max(0, rsp - start) & ~7, len(memory) - 7, 8):
    value = struct.unpack_from("<Q", memory, at)[0]
    if exe[0] <= value < exe[0] + exe[1]:
        frames.append((start + at, value - exe[0]))
print("stack of thread %u (scanned from rsp %#x; no minidump debugger at hand, so these are the values on the "
      "stack that point into Lornvale.exe):" % (thread_id, rsp))
if not frames:
    print("  none: the thread ran no launcher code below the crash")
for (slot, offset), text in zip(frames, symbolize([o for _, o in frames])):
    print("  [rsp+%#x] Lornvale.exe+%#x %s" % (slot - rsp, offset, text))
EOF
