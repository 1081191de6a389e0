#include "core/crash_text.h"
#include <gtest/gtest.h>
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
    f.dump_written = 1;
    f.dump_name = "logs\\launcher-crash.dmp";
    return f;
}

std::string line_of(const crash_facts& f, size_t cap = 256)
{
    std::string out(cap, '#');
    size_t n = format_crash_line(&f, &out[0], cap);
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
                                  "; minidump logs\\launcher-crash.dmp\n");
    }
}

TEST(CrashLine, SaysWhyThereIsNoDump)
{
    crash_facts f = facts_at(exe_base + 0x10);
    f.hour = 23;
    f.minute = 59;
    f.second = 58;
    f.code = 0x3;
    f.dump_written = 0;
    f.dump_failure = "dbghelp.dll could not be loaded";
    f.dump_error = 126;
    EXPECT_EQ(line_of(f), "23:59:58 the launcher crashed: exception 0x00000003 at Lornvale.exe+0x10; no minidump: "
                          "dbghelp.dll could not be loaded (Windows error 126)\n");
}

// A buffer too small for the line still gets a whole line: cut text, its
// line feed and the terminator, and nothing written past cap.
TEST(CrashLine, CutLineStillEndsTheLine)
{
    crash_facts f = facts_at(exe_base + 0x10);
    for (size_t cap : {2u, 3u, 12u, 40u}) {
        std::string out(cap + 8, '#');
        size_t n = format_crash_line(&f, &out[0], cap);
        EXPECT_EQ(n, cap - 1);
        EXPECT_EQ(out.substr(0, n), std::string("09:05:00 the launcher crashed: exception").substr(0, cap - 2) + "\n");
        EXPECT_EQ(out[n], '\0');
        EXPECT_EQ(out.substr(cap), std::string(8, '#'));
    }
}
