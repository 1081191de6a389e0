// The log line of a crash of the launcher itself, formed without the heap
// or the C runtime's formatting, so that it can be written from a process
// whose heap may be damaged.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct crash_facts {
    int hour, minute, second;     // local time of the crash
    uint32_t code;                // exception code
    uint64_t address;             // where it happened
    uint64_t exe_base, exe_size;  // where Lornvale.exe lies in memory
    // When the address lies outside Lornvale.exe: the path of the module
    // that holds it and that module's base, or null when no module does.
    const wchar_t* module_path;
    uint64_t module_base;
    // A failed delay load (exception 0xC06D007E or 0xC06D007F): the library
    // and the function, by name or, when delay_function is null, by ordinal.
    // Null when the crash was no delay load.
    const char* delay_dll;
    const char* delay_function;
    uint32_t delay_ordinal;
    // The minidump: written (dump_name), or why not (dump_failure, with
    // the Windows error dump_error, or with the exception dump_crash_code
    // when its writer crashed). While it is still to be written (the crash
    // line comes first) dump_failure is null.
    int dump_written;
    const char* dump_name;
    const char* dump_failure;
    uint32_t dump_error;
    uint32_t dump_crash_code;
};

// "hh:mm:ss the launcher crashed: exception 0x%08x at <place>; [<load>; ]<dump>\n",
// where the place is "Lornvale.exe+0x<offset>", "<module file name>+0x<offset>"
// (non-ASCII characters as '?') or the bare address "0x<address>", the load
// part "delay load of <library>!<function or #ordinal> failed", and the
// dump part "writing minidump <name>" while the dump is still to come, or
// "no minidump: <why> (Windows error <n>)" ("(exception 0x%08x)" when the
// writer crashed) when the report ends before it.
// Writes at most cap - 1 characters and a terminator (cap at least 2); a line
// that does not fit is cut but still ends with its line feed. Returns its
// length.
size_t format_crash_line(const crash_facts* facts, char* out, size_t cap);

// The line that follows once the dump has ended: "hh:mm:ss minidump <name>
// written\n", or "hh:mm:ss no minidump: <why> (...)\n" as above. The same
// limits as format_crash_line.
size_t format_dump_line(const crash_facts* facts, char* out, size_t cap);
