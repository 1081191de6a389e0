// Not a test: the measurement behind bench/window.sh, kept here to use the
// harness and the UI driver. Disabled, so it runs only when asked for:
//   e2e_tests.exe --gtest_also_run_disabled_tests --gtest_filter='WindowBench.*'
// LV_BENCH_LINES sets the number of 100-byte output lines (default 200000).
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <stdio.h>
#include <vector>

using namespace e2e;

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(p * (double)(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

TEST(WindowBench, DISABLED_OutputStreamWindowAgainstBatch)
{
    char lines_text[32] = "200000";
    GetEnvironmentVariableA("LV_BENCH_LINES", lines_text, sizeof lines_text);
    unsigned long lines = strtoul(lines_text, nullptr, 10);
    // The build never appears, so both modes end right after the setup
    // with "no build after setup": only the stream differs between them.
    std::string scenario = "spam " + std::to_string(lines) + " 100\nprint @done\nexit 0\n";

    release batch_release(L"-batch");
    batch_release.setup_script(scenario);
    double t0 = now_ms();
    DWORD batch_status = batch_release.run(L"--batch", INFINITE);
    double batch_ms = now_ms() - t0;

    release window_release(L"-window");
    window_release.setup_script(scenario);
    t0 = now_ms();
    launch l = window_release.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    std::vector<double> answers;
    for (;;) {
        double s = now_ms();
        DWORD_PTR result = 0;
        LRESULT ok = SendMessageTimeoutW(ui.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        if (!ok && !ui.alive())
            break;
        answers.push_back(now_ms() - s);
        Sleep(50);
    }
    DWORD window_status = l.wait(INFINITE);
    double window_ms = now_ms() - t0;

    printf("lines %lu of 100 bytes\n", lines);
    printf("batch:  %.0f ms (status %lu)\n", batch_ms, batch_status);
    printf("window: %.0f ms (status %lu)\n", window_ms, window_status);
    printf("ratio window/batch: %.2f (goal <= 1.3)\n", window_ms / batch_ms);
    printf("WM_NULL answers: %zu, median %.1f ms, p99 %.1f ms (goal <= 50), max %.1f ms\n", answers.size(),
           percentile(answers, 0.5), percentile(answers, 0.99), percentile(answers, 1.0));
}
