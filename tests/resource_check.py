#!/usr/bin/env python3
"""Checks the built Lornvale.exe as a file: a 64-bit GUI executable with
ASLR, high-entropy addresses and DEP, importing only system DLLs, of which
only kernel32 and msvcrt load with the process (the rest on first call), and
carrying exactly its version block and its manifest with their values and
the string tables of every language in res/lang, and no debug information,
and small (LIMIT_KIB below).

    python3 tests/resource_check.py <mingw build dir> --junit <report.xml>
"""
# Room for the launcher's texts in every language it speaks, far below what
# debug information (about 270 KB) or a C++ runtime linked in by mistake
# (iostreams and locales: 500 KB and more) would add.
LIMIT_KIB = 256

import argparse
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ET
from io import BytesIO
from check_report import report

TOP = pathlib.Path(__file__).resolve().parent.parent

try:
    import pefile
except ImportError:  # a python3 of its own on PATH: use Debian's python3-pefile
    sys.path.append("/usr/lib/python3/dist-packages")
    import pefile

RT_STRING, RT_VERSION, RT_MANIFEST = 6, 16, 24
LANG_EN_US = 0x0409
START_DLLS = {"kernel32.dll", "msvcrt.dll"}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll",
               "shell32.dll", "advapi32.dll", "msvcrt.dll", "ole32.dll", "shlwapi.dll",
               "oleacc.dll", "oleaut32.dll"}

ASM1 = "urn:schemas-microsoft-com:asm.v1"
ASM3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
WS2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WS2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"


def el(ns, tag, attrs=None, text="", children=()):
    return ("{%s}%s" % (ns, tag), tuple(sorted((attrs or {}).items())), text, tuple(children))


# The manifest, element by element: (tag, attributes, text, children).
MANIFEST_ROOT = el(ASM1, "assembly", {"manifestVersion": "1.0"})
MANIFEST_CHILDREN = [
    el(ASM1, "assemblyIdentity", {"type": "win32", "name": "Lornvale.Dizido.Launcher",
                                  "version": "0.1.0.0", "processorArchitecture": "amd64"}),
    el(ASM1, "description", text="Lornvale Dizido launcher"),
    el(ASM1, "dependency", children=[
        el(ASM1, "dependentAssembly", children=[
            el(ASM1, "assemblyIdentity", {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                                          "version": "6.0.0.0", "processorArchitecture": "*",
                                          "language": "*", "publicKeyToken": "6595b64144ccf1df"})])]),
    el(ASM3, "trustInfo", children=[
        el(ASM3, "security", children=[
            el(ASM3, "requestedPrivileges", children=[
                el(ASM3, "requestedExecutionLevel", {"level": "asInvoker", "uiAccess": "false"})])])]),
    el(COMPAT, "compatibility", children=[
        el(COMPAT, "application", children=[
            el(COMPAT, "supportedOS", {"Id": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})])]),
    el(ASM3, "application", children=[
        el(ASM3, "windowsSettings", children=[
            el(WS2005, "dpiAware", text="true/pm"),
            el(WS2016, "dpiAwareness", text="PerMonitorV2"),
            el(WS2016, "longPathAware", text="true")])]),
]

cases = []  # (name, failure message or None)


def check(name):
    def run(fn):
        try:
            problem = fn()
        except Exception as e:  # a check that cannot even run is a failure
            problem = "%s: %s" % (type(e).__name__, e)
        cases.append((name, problem))
        return fn
    return run


def as_tuple(node):
    children = tuple(as_tuple(c) for c in node)
    return (node.tag, tuple(sorted(node.attrib.items())), (node.text or "").strip(), children)


def string_blocks():
    """The string blocks (16 ids each) that res/text_ids.h's ids fill."""
    ids = re.findall(r"#define\s+IDS_\w+\s+(\d+)", (TOP / "res" / "text_ids.h").read_text())
    return sorted({int(i) // 16 + 1 for i in ids})


def table_languages():
    """The LANGID of each string table in res/lang."""
    langs = []
    for f in sorted((TOP / "res" / "lang").glob("*.rc")):
        m = re.search(r"^LANGUAGE\s+(0x[0-9A-Fa-f]+|\d+)\s*,\s*(0x[0-9A-Fa-f]+|\d+)", f.read_text("utf-8"), re.M)
        langs.append(int(m.group(1), 0) | (int(m.group(2), 0) << 10))
    return langs


def resources(pe):
    found = {}
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for rid in rtype.directory.entries:
            for lang in rid.directory.entries:
                found.setdefault(rtype.id if rtype.id is not None else str(rtype.name), []).append(
                    (rid.id if rid.id is not None else str(rid.name), lang.id, lang.data.struct))
    return found


def delay_imports(pe):
    """{dll name: [function names]} of the DLLs loaded on first call."""
    if hasattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT"):
        return {e.dll.decode().lower(): [i.name.decode() for i in e.imports if i.name]
                for e in pe.DIRECTORY_ENTRY_DELAY_IMPORT}
    return {dll: names for dll, (iat, names) in delay_descriptors(pe).items()}


def delay_descriptors(pe):
    """{dll name: (RVA of its address table, [function names])} of the DLLs
    loaded on first call, as GNU ld leaves them.

    pefile reads them when the header's delay-import entry points at them
    (MSVC's linker sets it). GNU ld leaves that entry empty although the
    descriptors that dlltool's delay libraries bring are in the image and in
    use, so they are found by their shape: 32 bytes of RVAs, attributes 1, a
    name that ends in ".dll", a module handle in writable data, and a name
    table of named imports.
    """
    image = pe.get_memory_mapped_image()

    def section_of(rva):
        for sec in pe.sections:
            if sec.VirtualAddress <= rva < sec.VirtualAddress + sec.Misc_VirtualSize:
                return sec
        return None

    def text_at(rva, pattern):
        end = image.find(b"\0", rva, rva + 256)
        if not section_of(rva) or end < 0:
            return None
        text = image[rva:end].decode("ascii", "replace")
        return text if re.fullmatch(pattern, text) else None

    def names_in(int_rva):
        names = []
        for at in range(int_rva, len(image) - 8, 8):
            (entry,) = struct.unpack_from("<Q", image, at)
            if entry == 0:
                return names
            name = None if entry >> 63 else text_at((entry & 0x7FFFFFFF) + 2, r"[A-Za-z_][A-Za-z0-9_@]*")
            if name is None:
                return None
            names.append(name)
        return None

    found = {}
    for sec in pe.sections:
        start, size = sec.VirtualAddress, min(sec.Misc_VirtualSize, sec.SizeOfRawData)
        for at in range(start, start + size - 32 + 1, 4):
            attrs, name, hmod, iat, int_, bound, unload, stamp = struct.unpack_from("<8I", image, at)
            if attrs != 1 or bound or unload or stamp:
                continue
            dll = text_at(name, r"[A-Za-z0-9_.-]+\.[dD][lL][lL]")
            hmod_sec = section_of(hmod)
            if not dll or not hmod_sec or not hmod_sec.Characteristics & 0x80000000 or not section_of(iat):
                continue
            names = names_in(int_) if section_of(int_) else None
            if names:
                found[dll.lower()] = (iat, names)
    return found


def thunks_without_unwind_data(pe):
    """What keeps an exception raised in the delay-load helper from being
    unwound through the import thunks that called it: each function's slot
    first holds a stub (lea rax, [rip+slot]; jmp <the library's thunk>), and
    the library's thunk, which saves the argument registers on a frame of its
    own around the helper's call, must be covered by the exception table
    (.pdata) with unwind codes for that frame."""
    image = pe.get_memory_mapped_image()
    base = pe.OPTIONAL_HEADER.ImageBase
    table = pe.OPTIONAL_HEADER.DATA_DIRECTORY[3]   # IMAGE_DIRECTORY_ENTRY_EXCEPTION
    functions = [struct.unpack_from("<3I", image, table.VirtualAddress + at) for at in range(0, table.Size, 12)]

    def rel32(at):
        return struct.unpack_from("<i", image, at)[0]

    problems = []
    for dll, (iat, names) in sorted(delay_descriptors(pe).items()):
        for i, name in enumerate(names):
            slot = iat + 8 * i
            stub = struct.unpack_from("<Q", image, slot)[0] - base
            if image[stub:stub + 3] != b"\x48\x8d\x05" or image[stub + 7] != 0xE9 or stub + 7 + rel32(stub + 3) != slot:
                problems.append("%s!%s: no import stub at its slot" % (dll, name))
                continue
            thunk = stub + 12 + rel32(stub + 8)
            unwind = [info for begin, end, info in functions if begin <= thunk < end]
            if not unwind or image[unwind[0] + 2] == 0:   # the count of unwind codes
                problems.append("%s: its import thunk at %#x has no unwind data" % (dll, base + thunk))
                break
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--junit", required=True)
    args = ap.parse_args()
    exe = pathlib.Path(args.build) / "Lornvale.exe"
    pe = pefile.PE(str(exe))
    res = resources(pe) if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else {}

    def resource_bytes(rtype):
        struct = res[rtype][0][2]
        return pe.get_data(struct.OffsetToData, struct.Size)

    @check("machine_is_x86_64")
    def _():
        m = pe.FILE_HEADER.Machine
        return None if m == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"] else "machine %#x" % m

    @check("subsystem_is_windows_gui")
    def _():
        s = pe.OPTIONAL_HEADER.Subsystem
        return None if s == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"] else "subsystem %d" % s

    @check("aslr_high_entropy_and_dep")
    def _():
        flags = pe.OPTIONAL_HEADER.DllCharacteristics
        want = {"HIGH_ENTROPY_VA": 0x20, "DYNAMIC_BASE": 0x40, "NX_COMPAT": 0x100}
        missing = [n for n, bit in want.items() if not flags & bit]
        relocs = hasattr(pe, "DIRECTORY_ENTRY_BASERELOC") or not pe.FILE_HEADER.Characteristics & 1
        if not relocs:
            missing.append("relocations (stripped)")
        return "missing: " + ", ".join(missing) if missing else None

    @check("no_debug_information_and_within_its_limit")
    def _():
        problems = []
        names = [s.Name.rstrip(b"\0").decode("ascii", "replace") for s in pe.sections]
        # A name starting with "/" points into the symbol table's strings, where
        # the linker puts the long .debug_* names.
        debug = [n for n in names if n.startswith((".debug", "/"))]
        if debug:
            problems.append("debug sections: " + ", ".join(debug))
        if pe.FILE_HEADER.PointerToSymbolTable or pe.FILE_HEADER.NumberOfSymbols:
            problems.append("a symbol table of %d entries" % pe.FILE_HEADER.NumberOfSymbols)
        size = exe.stat().st_size
        if size > LIMIT_KIB * 1024:
            problems.append("%d bytes, more than %d KiB (%s)" % (size, LIMIT_KIB, ", ".join(
                "%s %d" % (n, s.SizeOfRawData) for n, s in zip(names, pe.sections) if s.SizeOfRawData)))
        return "; ".join(problems) or None

    start_dlls = {e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    delayed = delay_imports(pe)

    @check("imports_only_system_dlls")
    def _():
        other = sorted((start_dlls | set(delayed)) - SYSTEM_DLLS)
        return "not system DLLs: " + ", ".join(other) if other else None

    @check("only_kernel32_and_msvcrt_load_with_the_process")
    def _():
        problems = []
        if start_dlls != START_DLLS:
            problems.append("imported at start: %s" % ", ".join(sorted(start_dlls)))
        # The window code calls into user32; finding it shows the scan works.
        if "user32.dll" not in delayed:
            problems.append("user32.dll not among the delay-loaded DLLs %s" % sorted(delayed))
        if set(delayed) & START_DLLS:
            problems.append("delay-loaded as well: %s" % ", ".join(sorted(set(delayed) & START_DLLS)))
        return "; ".join(problems) or None

    @check("delay_import_thunks_carry_unwind_data")
    def _():
        if hasattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT"):
            return None   # the platform's own delay loading
        problems = thunks_without_unwind_data(pe)
        if not delayed:
            problems.append("no delay-loaded DLL found")
        return "; ".join(problems) or None

    @check("exactly_the_version_the_manifest_and_the_string_tables")
    def _():
        want = {RT_VERSION: [(1, LANG_EN_US)], RT_MANIFEST: [(1, LANG_EN_US)],
                RT_STRING: sorted((block, lang) for block in string_blocks() for lang in table_languages())}
        got = {t: sorted((i, l) for i, l, _ in entries) for t, entries in res.items()}
        return None if got == want else "resources %r, expected %r" % (got, want)

    @check("version_fixed_part")
    def _():
        fixed = pe.VS_FIXEDFILEINFO[0]
        want = {"FileVersionMS": 0x00000001, "FileVersionLS": 0, "ProductVersionMS": 0x00000001,
                "ProductVersionLS": 0, "FileFlagsMask": 0, "FileFlags": 0, "FileOS": 0x40004,
                "FileType": 1, "FileSubtype": 0, "FileDateMS": 0, "FileDateLS": 0}
        bad = ["%s %#x (want %#x)" % (k, getattr(fixed, k), v) for k, v in want.items() if getattr(fixed, k) != v]
        return "; ".join(bad) or None

    @check("version_strings_and_translation")
    def _():
        tables, translations = {}, []
        for info in pe.FileInfo[0]:
            for table in getattr(info, "StringTable", []):
                tables[table.LangID.decode()] = {k.decode(): v.decode() for k, v in table.entries.items()}
            for var in getattr(info, "Var", []):
                translations.extend(var.entry.items())
        want = {"040904b0": {"FileDescription": "Lornvale Dizido launcher", "FileVersion": "0.1",
                             "ProductName": "Lornvale Dizido", "ProductVersion": "0.1",
                             "OriginalFilename": "Lornvale.exe"}}
        problems = []
        for lang, entries in want.items():
            for k, v in entries.items():
                if tables.get(lang, {}).get(k) != v:
                    problems.append("%s %s = %r (want %r)" % (lang, k, tables.get(lang, {}).get(k), v))
        if set(tables) != set(want):
            problems.append("string tables %s" % sorted(tables))
        if translations != [(b"Translation", "0x0409 0x04b0")]:
            problems.append("translations %r" % translations)
        return "; ".join(problems) or None

    @check("manifest_is_utf8_lf_with_declaration")
    def _():
        text = resource_bytes(RT_MANIFEST)
        problems = []
        if text.startswith(b"\xef\xbb\xbf"):
            problems.append("byte-order mark")
        if b"\r" in text:
            problems.append("CR in line ends")
        text.decode("utf-8")
        first = text.split(b"\n", 1)[0]
        if first != b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>':
            problems.append("declaration %r" % first)
        return "; ".join(problems) or None

    def parsed_manifest():
        text = resource_bytes(RT_MANIFEST)
        prefixes = {}
        root = None
        for event, item in ET.iterparse(BytesIO(text), events=("start-ns", "start")):
            if event == "start-ns" and root is None:
                prefixes[item[0]] = item[1]
            elif event == "start" and root is None:
                root = item
        return ET.fromstring(text), prefixes

    @check("manifest_assembly_and_namespaces")
    def _():
        root, prefixes = parsed_manifest()
        problems = []
        got = (root.tag, tuple(sorted(root.attrib.items())))
        if got != MANIFEST_ROOT[:2]:
            problems.append("root %r" % (got,))
        if prefixes != {"": ASM1, "asmv3": ASM3}:
            problems.append("namespaces on the root %r" % prefixes)
        tags = [c.tag for c in root]
        if tags != [c[0] for c in MANIFEST_CHILDREN]:
            problems.append("elements %r" % tags)
        return "; ".join(problems) or None

    for i, want in enumerate(MANIFEST_CHILDREN):
        @check("manifest_" + want[0].split("}")[1] + ("_v3" if want[0].startswith("{" + ASM3) else ""))
        def _(i=i, want=want):
            root, _prefixes = parsed_manifest()
            children = list(root)
            got = as_tuple(children[i]) if i < len(children) else None
            return None if got == want else "got %r\nwant %r" % (got, want)

    return report("ResourceCheck", cases, args.junit)


if __name__ == "__main__":
    sys.exit(main())
