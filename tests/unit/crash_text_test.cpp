#include "crash/crash_text.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>

namespace {

const uint64_t exe_base = 0x140000000ull;

crash_facts facts_at(uint64_t address)
{
    crash_facts f = {};
    f.hour = 9;
    f.minute = 5;
    f.second = 0;
    f.code = 0xC0000005u;
    f.address = address;
    f.exe_base = exe_base;
    f.exe_size = 0x80000;
    f.dump_name = "logs\\launcher-crash.dmp";
    return f;
}

std::string line_of(const crash_facts& f, size_t cap = 256,
                    size_t (*format)(const crash_facts*, char*, size_t) = format_crash_line)
{
    std::string out(cap, '#');
    size_t n = format(&f, &out[0], cap);
    EXPECT_EQ(out[n], '\0');
    return out.substr(0, n);
}

}  // namespace

TEST(CrashLine, NamesThePlaceOfTheCrash)
{
    const wchar_t ntdll[] = L"C:\\windows\\system32\\ntdll.dll";
    const wchar_t odd[] = L"C:\\mods\\\x00e9t\x00e9 x.dll";
    struct {
        uint64_t address;
        const wchar_t* module;
        uint64_t module_base;
        const char* place;
    } cases[] = {
        {exe_base, nullptr, 0, "Lornvale.exe+0x0"},
        {exe_base + 0x1a2b3, nullptr, 0, "Lornvale.exe+0x1a2b3"},
        {exe_base + 0x7ffff, nullptr, 0, "Lornvale.exe+0x7ffff"},
        // Just past the image, and below it: not ours.
        {exe_base + 0x80000, nullptr, 0, "0x140080000"},
        {exe_base - 1, nullptr, 0, "0x13fffffff"},
        {0x8, nullptr, 0, "0x8"},
        {0x7ffb12345678ull, ntdll, 0x7ffb12300000ull, "ntdll.dll+0x45678"},
        {0x10000010ull, odd, 0x10000000ull, "?t? x.dll+0x10"},
    };
    for (const auto& c : cases) {
        crash_facts f = facts_at(c.address);
        f.module_path = c.module;
        f.module_base = c.module_base;
        EXPECT_EQ(line_of(f), std::string("09:05:00 the launcher crashed: exception 0xc0000005 at ") + c.place +
                                  "; writing minidump logs\\launcher-crash.dmp\n");
    }
}

// The crash line names the dump it is about to write; the line after the
// dump says that it was written, or why not: a Windows error, or the
// exception that ended the dump's writer. A report that ends before the
// dump says why in the crash line itself.
TEST(CrashLine, TellsHowTheDumpEnded)
{
    struct {
        int written;
        const char* failure;
        uint32_t error, crash_code;
        const char* why;   // null: written
    } cases[] = {
        {1, nullptr, 0, 0, nullptr},
        {0, "dbghelp.dll could not be loaded", 126, 0, "dbghelp.dll could not be loaded (Windows error 126)"},
        {0, "the minidump writer crashed", 0, 0xC00000FDu, "the minidump writer crashed (exception 0xc00000fd)"},
    };
    for (const auto& c : cases) {
        crash_facts f = facts_at(exe_base + 0x10);
        f.hour = 23;
        f.minute = 59;
        f.second = 58;
        f.code = 0x3;
        const std::string crashed = "23:59:58 the launcher crashed: exception 0x00000003 at Lornvale.exe+0x10; ";
        EXPECT_EQ(line_of(f), crashed + "writing minidump logs\\launcher-crash.dmp\n");
        f.dump_written = c.written;
        f.dump_failure = c.failure;
        f.dump_error = c.error;
        f.dump_crash_code = c.crash_code;
        f.second = 59;
        EXPECT_EQ(line_of(f, 256, format_dump_line),
                  c.why ? std::string("23:59:59 no minidump: ") + c.why + "\n"
                        : std::string("23:59:59 minidump logs\\launcher-crash.dmp written\n"));
        if (c.why) {
            f.dump_written = 0;
            EXPECT_EQ(line_of(f), "23:59:59 the launcher crashed: exception 0x00000003 at Lornvale.exe+0x10; "
                                  "no minidump: " + std::string(c.why) + "\n");
        }
    }
}

// A failed delay load names the library and the function (by name or by
// ordinal) between the place and the dump; unprintable bytes come as '?'.
TEST(CrashLine, NamesAFailedDelayLoad)
{
    struct {
        uint32_t code;
        const char* dll;
        const char* function;
        uint32_t ordinal;
        const char* part;
    } cases[] = {
        {0xC06D007Eu, "lvmissing.dll", "LvAbsent", 0, "lvmissing.dll!LvAbsent"},
        {0xC06D007Fu, "user32.dll", nullptr, 2345, "user32.dll!#2345"},
        {0xC06D007Fu, "od\x01" "d.dll", "F\xe9", 0, "od?d.dll!F?"},
    };
    for (const auto& c : cases) {
        crash_facts f = facts_at(0x7ff800001234ull);
        f.code = c.code;
        f.delay_dll = c.dll;
        f.delay_function = c.function;
        f.delay_ordinal = c.ordinal;
        char code[16];
        snprintf(code, sizeof code, "%08x", c.code);
        EXPECT_EQ(line_of(f), std::string("09:05:00 the launcher crashed: exception 0x") + code +
                                  " at 0x7ff800001234; delay load of " + c.part +
                                  " failed; writing minidump logs\\launcher-crash.dmp\n");
    }
}

// A buffer too small for the line still gets a whole line: cut text, its
// line feed and the terminator, and nothing written past cap.
TEST(CrashLine, CutLineStillEndsTheLine)
{
    crash_facts f = facts_at(exe_base + 0x10);
    f.dump_failure = "the minidump was not written in time";
    struct {
        size_t (*format)(const crash_facts*, char*, size_t);
        const char* start;
    } lines[] = {{format_crash_line, "09:05:00 the launcher crashed: exception"},
                 {format_dump_line, "09:05:00 no minidump: the minidump was not"}};
    for (const auto& line : lines) {
        for (size_t cap : {2u, 3u, 12u, 40u}) {
            std::string out(cap + 8, '#');
            size_t n = line.format(&f, &out[0], cap);
            EXPECT_EQ(n, cap - 1);
            EXPECT_EQ(out.substr(0, n), std::string(line.start).substr(0, cap - 2) + "\n");
            EXPECT_EQ(out[n], '\0');
            EXPECT_EQ(out.substr(cap), std::string(8, '#'));
        }
    }
}
