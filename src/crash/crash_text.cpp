#include "crash/crash_text.h"

namespace {

// Appends to a fixed buffer and keeps room for the final line feed.
struct line_writer {
    char* out;
    size_t cap;   // including the line feed and the terminator
    size_t n;

    void put(char c)
    {
        if (n + 2 < cap)
            out[n++] = c;
    }
    void hex(uint64_t value, int min_digits)
    {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (; count < min_digits; --min_digits)
            put('0');
        while (count > 0)
            put(digits[--count]);
    }
    void decimal(uint64_t value, int min_digits)
    {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = (char)('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (; count < min_digits; --min_digits)
            put('0');
        while (count > 0)
            put(digits[--count]);
    }
    // Text as it is, but for characters outside printable ASCII ('?').
    void text(const char* s)
    {
        for (; *s; ++s)
            put(*s >= 0x20 && *s < 0x7F ? *s : '?');
    }
    void file_name(const wchar_t* path)
    {
        const wchar_t* name = path;
        for (const wchar_t* p = path; *p; ++p)
            if (*p == L'\\' || *p == L'/')
                name = p + 1;
        for (; *name; ++name)
            put(*name >= 0x20 && *name < 0x7F ? (char)*name : '?');
    }
    void time(int hour, int minute, int second)
    {
        decimal((uint64_t)hour, 2);
        put(':');
        decimal((uint64_t)minute, 2);
        put(':');
        decimal((uint64_t)second, 2);
    }
    void no_dump(const crash_facts* facts)
    {
        text("no minidump: ");
        text(facts->dump_failure);
        if (facts->dump_crash_code) {
            text(" (exception 0x");
            hex(facts->dump_crash_code, 8);
        } else {
            text(" (Windows error ");
            decimal(facts->dump_error, 1);
        }
        put(')');
    }
    size_t end()
    {
        out[n++] = '\n';
        out[n] = '\0';
        return n;
    }
};

}  // namespace

// Kept a function of its own in the optimised launcher: a fault while the
// report is written then shows under its own name, and the crash tests start
// a faulting thread here. Not a clone either: the debug information names
// a clone made at the link by no function.
#if defined(__clang__)
__attribute__((noinline))
#else
__attribute__((noinline, noclone))
#endif
size_t format_crash_line(const crash_facts* facts, char* out, size_t cap)
{
    line_writer w = {out, cap, 0};
    w.time(facts->hour, facts->minute, facts->second);
    w.text(" the launcher crashed: exception 0x");
    w.hex(facts->code, 8);
    w.text(" at ");
    if (facts->address - facts->exe_base < facts->exe_size) {
        w.text("Lornvale.exe+0x");
        w.hex(facts->address - facts->exe_base, 1);
    } else if (facts->module_path) {
        w.file_name(facts->module_path);
        w.text("+0x");
        w.hex(facts->address - facts->module_base, 1);
    } else {
        w.text("0x");
        w.hex(facts->address, 1);
    }
    if (facts->delay_dll) {
        w.text("; delay load of ");
        w.text(facts->delay_dll);
        w.put('!');
        if (facts->delay_function) {
            w.text(facts->delay_function);
        } else {
            w.put('#');
            w.decimal(facts->delay_ordinal, 1);
        }
        w.text(" failed");
    }
    w.text("; ");
    if (facts->dump_failure) {
        w.no_dump(facts);
    } else {
        w.text("writing minidump ");
        w.text(facts->dump_name);
    }
    return w.end();
}

size_t format_dump_line(const crash_facts* facts, char* out, size_t cap)
{
    line_writer w = {out, cap, 0};
    w.time(facts->hour, facts->minute, facts->second);
    w.put(' ');
    if (facts->dump_written) {
        w.text("minidump ");
        w.text(facts->dump_name);
        w.text(" written");
    } else {
        w.no_dump(facts);
    }
    return w.end();
}
