/*
 * Times the output pane against the status line by driving the launcher window through a scripted
 * flood. The expected pane text is built first, then status and pane are polled in turn on one
 * clock. The script waits for a file named go, so no later output disturbs the readings.
 */
#include "e2e/pane_lag.h"
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace e2e {

double precise_now_ms()
{
    static LARGE_INTEGER frequency = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * (double)t.QuadPart / (double)frequency.QuadPart;
}

void add_pane_line(std::wstring& pane, const std::wstring& line)
{
    // The size is tested before the line goes in, and the cut ignores line ends: with
    // 101-character lines, 595 make 60095, so the next add first cuts to 40095, starting two
    // characters into a line.
    if (pane.size() > 60000)
        pane.erase(0, 20000);
    pane += line + L"\r\n";
}

// Polls cond every poll_ms for at most timeout_ms; the time it first held, or
// a negative one.
static double time_when(const std::function<bool()>& cond, DWORD poll_ms, double timeout_ms)
{
    double end = precise_now_ms() + timeout_ms;
    for (;;) {
        // Tested before the deadline, so a condition that holds after a slow last check still
        // counts.
        if (cond())
            return precise_now_ms();
        if (precise_now_ms() > end)
            return -1;
        Sleep(poll_ms);
    }
}

pane_lag measure_pane_lag(unsigned long lines, const std::wstring& suffix, unsigned pause_ms)
{
    pane_lag lag;
    release r(suffix);
    r.setup_script("spam " + std::to_string(lines) +
                   " 100\nsleep " + std::to_string(pause_ms) + "\nprint @stage Tail\nprint tail marker\nwait-file go\nprint @need-iso\nexit 0\n");
    std::wstring expected;
    for (unsigned long i = 0; i < lines; ++i)
        add_pane_line(expected, std::wstring(99, L'x'));
    add_pane_line(expected, L"stage Tail");
    add_pane_line(expected, L"tail marker");

    launch l = r.start(L"");
    ui_driver ui(l.id);
    EXPECT_TRUE(ui.found());
    if (!ui.found())
        return lag;
    auto shows_tail = [&] {
        static const std::wstring tail = L"stage Tail\r\ntail marker\r\n";
        std::wstring text = ui.text(ui.output);
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    double status_at = time_when([&] { return ui.text(ui.status) == L"Tail"; }, 10, 300000);
    lag.status_seen = status_at >= 0;
    if (lag.status_seen) {
        double pane_at = time_when(shows_tail, 10, 30000);
        lag.pane_seen = pane_at >= 0;
        // A lag of 0 also stands for a pane never seen; check pane_seen first.
        lag.lag_ms = lag.pane_seen ? pane_at - status_at : 0;
        lag.whole_seen = wait_until([&] { return ui.text(ui.output) == expected; });
    }
    // Releases the script, which then asks for an image and exits.
    r.write(L"go", "");
    EXPECT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
    return lag;
}

}  // namespace e2e
