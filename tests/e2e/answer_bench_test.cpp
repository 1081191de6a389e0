// Not a test: the measurement behind bench/answers.sh, kept here to use the
// harness and the UI driver. Disabled, so it runs only when asked for:
//   e2e_tests.exe --gtest_also_run_disabled_tests --gtest_filter='AnswerBench.*'
// How fast the launcher's window answers a sent message while the setup
// floods its output, against a window of the same class that only takes its
// messages (bench/idle_window.cpp), both pinged with WM_NULL
// (SendMessageTimeoutW) every 10 ms, side by side in one run: rounds with
// two busy loops on every core, then rounds on the machine as it is. The
// idle window is the floor under the same load. LV_BENCH_LINES sets the
// number of 100-byte lines (default 200000), LV_BENCH_ROUNDS the rounds of
// each kind (default 3).
#include "e2e/cpu_load.h"
#include "e2e/bench_numbers.h"
#include "e2e/harness.h"
#include "e2e/pane_lag.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>
#include <psapi.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <stdio.h>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

// WM_NULL to window every 10 ms (from the start of one to the start of the
// next; a late answer is followed by the next at once) until stop is set or
// the window is gone; the answer times.
std::vector<double> ping_until(HWND window, const std::atomic<bool>& stop)
{
    std::vector<double> answers;
    double next = precise_now_ms();
    while (!stop) {
        double before = precise_now_ms();
        DWORD_PTR result = 0;
        LRESULT answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        double took = precise_now_ms() - before;
        if (!answered && !IsWindow(window))
            break;
        answers.push_back(took);
        next += 10;
        double now = precise_now_ms();
        if (next > now)
            Sleep((DWORD)(next - now + 0.5));
        else
            next = now;
    }
    return answers;
}

struct answer_figures {
    double p50, p95, p99, max;
    size_t count;
};

answer_figures figures(const std::vector<double>& answers)
{
    return {percentile(answers, 0.5), percentile(answers, 0.95), percentile(answers, 0.99),
            percentile(answers, 1.0), answers.size()};
}

// The launcher's working set and its peak, in KiB (Wine tells no private
// bytes of another process).
struct memory_kib {
    size_t working_set = 0, peak_working_set = 0;
};

memory_kib memory_of(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    memory_kib m;
    if (K32GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        m.working_set = counters.WorkingSetSize / 1024;
        m.peak_working_set = counters.PeakWorkingSetSize / 1024;
    }
    return m;
}

void print_figures(const char* who, const answer_figures& f)
{
    printf("  %-8s %5zu answers: p50 %6.1f  p95 %6.1f  p99 %6.1f  max %6.1f ms\n", who, f.count, f.p50, f.p95,
           f.p99, f.max);
}

// One round: the flood in the launcher's window from its first line shown
// up to the disc-image question, the launcher and the idle window pinged
// meanwhile.
void measure_round(HWND idle, unsigned long lines, const wchar_t* suffix, const char* name,
                   std::vector<double>& ratios)
{
    release r(suffix);
    r.setup_script("spam " + std::to_string(lines) + " 100\nprint @need-iso\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    // From the flood's first line on: the start of the script before it is
    // not what is measured.
    ASSERT_TRUE(wait_until([&] { return !ui.text(ui.output).empty(); }, 60000));
    memory_kib at_start = memory_of(l.process);
    std::atomic<bool> stop(false);
    std::vector<double> launcher_answers, idle_answers;
    std::thread launcher_pings([&] { launcher_answers = ping_until(ui.window, stop); });
    std::thread idle_pings([&] { idle_answers = ping_until(idle, stop); });
    double t0 = precise_now_ms();
    bool asked = ui.wait_text(ui.status, L"Choose your disc image to begin.", 600000);
    double flood_ms = precise_now_ms() - t0;
    memory_kib at_end = memory_of(l.process);
    stop = true;
    launcher_pings.join();
    idle_pings.join();
    ui.click(ui.close);
    l.wait();
    ASSERT_TRUE(asked);
    answer_figures launcher = figures(launcher_answers), floor = figures(idle_answers);
    double goal = std::max(2 * floor.p99, 16.0);
    printf("%s: flood %.0f ms; launcher's working set %zu KiB at the first line, %zu at the end (peak %zu)\n", name,
           flood_ms, at_start.working_set, at_end.working_set, at_end.peak_working_set);
    print_figures("launcher", launcher);
    print_figures("idle", floor);
    printf("  p99 ratio %.2f; goal p99 <= %.1f ms: %s\n", launcher.p99 / floor.p99, goal,
           launcher.p99 <= goal ? "met" : "MISSED");
    fflush(stdout);
    ratios.push_back(launcher.p99 / floor.p99);
}

}  // namespace

TEST(AnswerBench, DISABLED_WindowAgainstIdleWindowDuringAFlood)
{
    unsigned long lines = bench_number("LV_BENCH_LINES", 200000);
    unsigned long rounds = bench_number("LV_BENCH_ROUNDS", 3);
    printf("lines %lu of 100 bytes, WM_NULL every 10 ms to both windows\n", lines);
    launch idle = start_program(build_folder() + L"\\bench\\idle_window.exe", L"", {}, L"");
    ui_driver idle_ui(idle.id);
    ASSERT_TRUE(idle_ui.found());
    for (int busy = 1; busy >= 0; --busy) {
        std::vector<double> ratios;
        for (unsigned long round = 0; round < rounds; ++round) {
            std::unique_ptr<cpu_load> load(busy ? new cpu_load() : nullptr);
            if (load && !load->running()) {   // told by cpu_load; the other rounds still count
                printf("busy round %lu: the busy loops did not all start; left out\n", round + 1);
                continue;
            }
            char name[64];
            snprintf(name, sizeof name, "%s round %lu%s", busy ? "busy" : "quiet", round + 1,
                     busy ? " (two busy loops a core)" : "");
            measure_round(idle_ui.window, lines, busy ? L"-busy" : L"-quiet", name, ratios);
        }
        printf("p99 ratio %s: median %.2f\n", busy ? "busy " : "quiet", percentile(ratios, 0.5));
    }
    PostMessageW(idle_ui.window, WM_CLOSE, 0, 0);
    idle.wait();
}
