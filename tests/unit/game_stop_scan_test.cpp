/*
 * Runs tails of a log through the scan and compares the stop reason and the crash line it finds. A
 * later line of one kind replaces an earlier one, while the two kinds are kept apart, so a stop
 * does not erase a crash. The last test checks where the tail of a log of a given size starts.
 */
#include "game/stop_scan.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// An empty reason is expected both where no stop line is found and where one gives no reason; the
// result does not tell them apart.
struct scan_case {
    const char* name;
    std::string tail;
    std::string reason;
    std::string crash;
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

stop_lines scan(const std::string& tail)
{
    stop_lines out;
    memset(&out, 0x5A, sizeof out);   // the scan must clear what it does not fill
    scan_stop_lines(tail.c_str(), &out);
    return out;
}
}  // namespace

TEST(StopScan, LinesOfTheTail)
{
    // A line counts up to 590 bytes, prefix included: the 6 bytes of "STOP: " leave 584 for the
    // reason, the 11 of the framed prefix leave 579. The cut comes before the trim, so 600 spaces
    // and an x give an empty reason.
    const std::string long_tail = repeat('x', 700);
    const scan_case cases[] = {
        {"empty", "", "", ""},
        {"plain stop", "hello\nSTOP: window closed\n", "window closed", ""},
        {"framed stop", "==== STOP: window closed\n", "window closed", ""},
        {"CR and spaces trimmed", "STOP: window closed \r \r\n", "window closed", ""},
        {"no LF at the end", "a\nSTOP: window closed", "window closed", ""},
        {"later line wins", "STOP: window closed\nSTOP: out of memory\n", "out of memory", ""},
        {"later empty reason wins", "STOP: window closed\nSTOP: \n", "", ""},
        {"empty reason", "STOP: \r\n", "", ""},
        {"leading space", " STOP: window closed\n", "", ""},
        {"lower case", "stop: window closed\n==== crash here\n", "", ""},
        {"no space after colon", "STOP:window closed\n", "", ""},
        {"space after prefix is kept", "STOP:  window closed\n", " window closed", ""},
        {"prefix cut short", "STOP", "", ""},
        {"crash is the whole line", "==== CRASH at 0x1234 \r\n", "", "==== CRASH at 0x1234"},
        {"crash before stop", "==== CRASH a\nSTOP: window closed\n", "window closed", "==== CRASH a"},
        {"last crash wins", "==== CRASH a\n==== CRASH b\nok\n", "", "==== CRASH b"},
        {"zero byte ends the scan", std::string("STOP: first\n\0STOP: second\n", 27), "first", ""},
        {"stop of 700 bytes", "STOP: " + long_tail.substr(6) + "\n", long_tail.substr(6, 584), ""},
        {"framed stop of 700 bytes", "==== STOP: " + long_tail.substr(11), long_tail.substr(11, 579), ""},
        {"crash of 700 bytes", "==== CRASH" + long_tail.substr(10) + "\nend", "",
         "==== CRASH" + long_tail.substr(10, 580)},
        {"cut line keeps inner spaces until trimmed", "STOP: " + repeat(' ', 600) + "x\n", "", ""},
        {"CR inside is kept", "STOP: a\rb\n", "a\rb", ""},
    };
    for (const scan_case& c : cases) {
        stop_lines out = scan(c.tail);
        EXPECT_EQ(std::string(out.reason), c.reason) << c.name;
        EXPECT_EQ(std::string(out.crash), c.crash) << c.name;
    }
}

TEST(StopScan, CapLeavesTerminators)
{
    // The second line has no line feed, so the cut must also hold at the end of the tail.
    stop_lines out = scan("==== CRASH" + repeat('c', 5000) + "\nSTOP: " + repeat('r', 5000));
    EXPECT_EQ(strlen(out.crash), 590u);
    EXPECT_EQ(strlen(out.reason), 584u);
}

TEST(StopScan, TailStart)
{
    // The tail is at most 65536 bytes: 100000 - 65536 = 34464. The 6 GB case needs 64-bit
    // arithmetic, and a size below zero starts at 0.
    const struct { long long size, start; } cases[] = {
        {-1, 0}, {0, 0}, {65535, 0}, {65536, 0}, {100000, 34464}, {6LL << 30, (6LL << 30) - 65536},
    };
    for (const auto& c : cases)
        EXPECT_EQ(play_log_tail_start(c.size), c.start) << c.size;
}
