// Not tests: the measurements behind bench/window.sh and bench/pane_lag.sh,
// kept here to use the harness and the UI driver. Disabled, so they run only
// when asked for:
//   e2e_tests.exe --gtest_also_run_disabled_tests --gtest_filter='WindowBench.*'
// LV_BENCH_LINES sets the number of 100-byte output lines (default 200000
// for the first, 60000 for the second).
#include "e2e/cpu_load.h"
#include "e2e/bench_numbers.h"
#include "e2e/harness.h"
#include "e2e/pane_lag.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <stdio.h>
#include <vector>

using namespace e2e;

namespace {

// A window run of the release's script, with WM_NULL sent to the window
// every 50 ms (the answer times go to answers): the time until the status
// line reads question (when given; the window is then closed) or else until
// the launcher ended.
double time_window_run(const release& r, const wchar_t* question, std::vector<double>& answers)
{
    double t0 = precise_now_ms();
    launch l = r.start(L"");
    ui_driver ui(l.id);
    EXPECT_TRUE(ui.found());
    for (;;) {
        double s = precise_now_ms();
        DWORD_PTR result = 0;
        LRESULT ok = SendMessageTimeoutW(ui.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        if (!ok && !ui.alive())
            break;
        answers.push_back(precise_now_ms() - s);
        if (question && ui.text(ui.status) == question) {
            double asked = precise_now_ms() - t0;
            ui.click(ui.close);
            l.wait();
            return asked;
        }
        Sleep(50);
    }
    l.wait(INFINITE);
    return precise_now_ms() - t0;
}

double time_batch_run(const release& r)
{
    double t0 = precise_now_ms();
    r.run(L"--batch", INFINITE);
    return precise_now_ms() - t0;
}

}  // namespace

// The same flood in both modes, twice: a run to its end (the build never
// appears, so both end right after the setup with "no build after setup",
// the window closing first), and a run up to the disc-image question (which
// leaves the window's closing out).
TEST(WindowBench, DISABLED_OutputStreamWindowAgainstBatch)
{
    unsigned long lines = bench_number("LV_BENCH_LINES", 200000);
    std::string flood = "spam " + std::to_string(lines) + " 100\n";
    struct { const char* name; const char* end; const wchar_t* question; } runs[] = {
        {"whole run", "print @done\nexit 0\n", nullptr},
        {"up to the question", "print @need-iso\nexit 0\n", L"Choose your disc image to begin."},
    };
    printf("lines %lu of 100 bytes\n", lines);
    std::vector<double> answers;
    for (const auto& run : runs) {
        release batch_release(L"-batch");
        batch_release.setup_script(flood + run.end);
        double batch_ms = time_batch_run(batch_release);
        release window_release(L"-window");
        window_release.setup_script(flood + run.end);
        double window_ms = time_window_run(window_release, run.question, answers);
        printf("%s: batch %.0f ms, window %.0f ms\n", run.name, batch_ms, window_ms);
        printf("ratio %s: %.2f (goal <= 1.2)\n", run.name, window_ms / batch_ms);
    }
    printf("WM_NULL answers: %zu, median %.1f ms, p99 %.1f ms (goal <= 50), max %.1f ms\n", answers.size(),
           percentile(answers, 0.5), percentile(answers, 0.99), percentile(answers, 1.0));
}

// The pane's lag behind the status line once a flood pauses, three rounds on
// a quiet machine and three with two busy loops on every core.
TEST(WindowBench, DISABLED_PaneLagAfterFlood)
{
    unsigned long lines = bench_number("LV_BENCH_LINES", 60000);
    printf("lines %lu of 100 bytes, then a pause of 1.5 s\n", lines);
    for (int busy = 0; busy < 2; ++busy) {
        std::vector<double> lags;
        for (int round = 0; round < 3; ++round) {
            std::unique_ptr<cpu_load> load(busy ? new cpu_load() : nullptr);
            pane_lag lag = measure_pane_lag(lines, busy ? L"-busy" : L"-quiet");
            ASSERT_TRUE(lag.status_seen && lag.pane_seen && lag.whole_seen);
            lags.push_back(lag.lag_ms);
        }
        printf("pane lag %s: %.0f %.0f %.0f ms, median %.0f ms (goal <= 250, at most 1000)\n",
               busy ? "busy " : "quiet", lags[0], lags[1], lags[2], percentile(lags, 0.5));
    }
}
