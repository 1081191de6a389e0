#include "e2e/cpu_load.h"
#include "e2e/harness.h"
#include <gtest/gtest.h>
#include <string>

namespace e2e {

// CPU time (kernel and user, in 100 ns units) of one thread. Each loop spins
// on its main thread, so that thread's time is the loop's work. The thread is
// asked, not the process: Wine 8 answers GetProcessTimes of another process
// with zero, and QueryProcessCycleTime and QueryThreadCycleTime with zero
// cycles, however hard it spins; GetThreadTimes it answers from the system's
// own count, as Windows does.
static bool thread_cpu_time(HANDLE thread, ULONGLONG* time)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return false;
    *time = ((ULONGLONG)user.dwHighDateTime << 32 | user.dwLowDateTime) +
            ((ULONGLONG)kernel.dwHighDateTime << 32 | kernel.dwLowDateTime);
    return true;
}

namespace {

// How a spinning loop is told from one that only started. Two loops a core
// share the machine, so a loop gets half a core's time at most; whatever
// else runs takes its share too. On a 2-core machine shared with other
// builds and test runs, a loop's share of the wall time measured 9 to 41%
// over 200 ms, and 2 to 46% over 400 ms: the least while the loops were
// still starting, 18 to 24% at worst once they ran, and every loop was past
// a fifth within 2.5 s. A loop that waits instead of spinning gains nothing
// once it started, and starting costs its main thread about 40 ms once
// (measured under Wine). So a loop is busy once its CPU time grew by at
// least a fifth of the wall time over its last two windows of 200 ms
// (80 ms, twice what its start alone gives), with time to get there on a
// machine busier than ours was.
const DWORD window_ms = 200;
const int windows_judged = 2;
const int least_share_percent = 20;
const DWORD patience_ms = 30000;

struct sample {
    ULONGLONG tick_ms = 0;
    ULONGLONG cpu = 0;   // the loop's, in 100 ns units
};

// A loop's last samples, the oldest first.
struct loop_watch {
    sample samples[windows_judged + 1];
    int taken = 0;
    int share_percent = 0;   // over the windows judged last

    void add(sample s)
    {
        if (taken == windows_judged + 1) {
            for (int i = 0; i < windows_judged; ++i)
                samples[i] = samples[i + 1];
            --taken;
        }
        samples[taken++] = s;
        if (taken == windows_judged + 1) {
            ULONGLONG wall = (samples[taken - 1].tick_ms - samples[0].tick_ms) * 10000;
            ULONGLONG gained = samples[taken - 1].cpu - samples[0].cpu;
            share_percent = wall ? (int)(gained * 100 / wall) : 0;
        }
    }
    bool busy() const { return taken == windows_judged + 1 && share_percent >= least_share_percent; }
};

}  // namespace

cpu_load::cpu_load(DWORD bound_ms)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    DWORD count = 2 * (info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1);
    std::wstring cmd = L"\"" + build_folder() + L"\\tests\\python.exe\" --spin " + std::to_wstring(bound_ms);
    for (DWORD i = 0; i < count; ++i) {
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        std::wstring line = cmd;
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                            &pi)) {
            ADD_FAILURE() << "cannot start busy loop " << i + 1 << " of " << count << " (Windows error "
                          << GetLastError() << ")";
            return;
        }
        loops_.push_back(pi);
    }
    // Every loop sampled at the same moments, until each is busy, one
    // ended, or patience ran out.
    std::vector<loop_watch> watch(loops_.size());
    std::string why;
    for (ULONGLONG start = GetTickCount64();; Sleep(window_ms)) {
        ULONGLONG now = GetTickCount64();
        bool all_busy = true;
        for (size_t i = 0; i < loops_.size() && why.empty(); ++i) {
            sample s;
            s.tick_ms = now;
            if (WaitForSingleObject(loops_[i].hProcess, 0) != WAIT_TIMEOUT)
                why = "busy loop " + std::to_string(i + 1) + " ended early";
            else if (!thread_cpu_time(loops_[i].hThread, &s.cpu))
                why = "cannot read the CPU time of busy loop " + std::to_string(i + 1) + " (Windows error " +
                      std::to_string(GetLastError()) + ")";
            watch[i].add(s);
            all_busy = all_busy && watch[i].busy();
        }
        if (!why.empty() || all_busy)
            break;
        if (now - start >= patience_ms) {
            for (size_t i = 0; i < loops_.size() && why.empty(); ++i)
                if (!watch[i].busy())
                    why = "busy loop " + std::to_string(i + 1) + " of " + std::to_string(count) +
                          " never gained " + std::to_string(least_share_percent) + "% of the wall time as CPU time over " +
                          std::to_string(windows_judged * window_ms) + " ms (" +
                          std::to_string(watch[i].share_percent) + "% the last time)";
            break;
        }
    }
    running_ = why.empty();
    if (!running_)
        ADD_FAILURE() << why << ": the machine is not loaded";
}

cpu_load::~cpu_load()
{
    for (const PROCESS_INFORMATION& pi : loops_) {
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

}  // namespace e2e
