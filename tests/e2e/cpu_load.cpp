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

// How a loop is told from one that only started. Two loops a core share the
// machine, so a loop alone gets half a core's time; other work on the machine
// (a build, another test run) takes its share as well, and a 2-core machine
// shared this way gave a loop a third of the wall time at worst. A loop that
// waits instead of spinning gains nothing after its start, and starting a
// process costs its main thread about 40 ms once. So a loop is busy when its
// CPU time grew by at least a quarter of the wall time in each of two windows
// in a row of about 200 ms: half of its fair share, still several times what
// a start alone would give two windows running.
const DWORD window_ms = 200;
const ULONGLONG share_divisor = 4;
const int windows_needed = 2;
const DWORD patience_ms = 10000;

struct loop_watch {
    ULONGLONG cpu = 0;
    int busy_windows = 0;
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
    // Every loop watched in the same windows, until each was busy in enough
    // windows in a row, one of them ended, or patience ran out.
    std::vector<loop_watch> watch(loops_.size());
    for (size_t i = 0; i < loops_.size(); ++i)
        thread_cpu_time(loops_[i].hThread, &watch[i].cpu);
    std::string why;
    ULONGLONG start = GetTickCount64(), before = start;
    while (why.empty()) {
        Sleep(window_ms);
        ULONGLONG now = GetTickCount64(), wall = (now - before) * 10000;
        before = now;
        bool all_busy = true;
        for (size_t i = 0; i < loops_.size() && why.empty(); ++i) {
            ULONGLONG cpu = 0;
            if (WaitForSingleObject(loops_[i].hProcess, 0) != WAIT_TIMEOUT)
                why = "busy loop " + std::to_string(i + 1) + " ended early";
            else if (!thread_cpu_time(loops_[i].hThread, &cpu))
                why = "cannot read the CPU time of busy loop " + std::to_string(i + 1) + " (Windows error " +
                      std::to_string(GetLastError()) + ")";
            else {
                ULONGLONG gained = cpu - watch[i].cpu;
                watch[i].cpu = cpu;
                watch[i].busy_windows = gained * share_divisor >= wall ? watch[i].busy_windows + 1 : 0;
                all_busy = all_busy && watch[i].busy_windows >= windows_needed;
            }
        }
        if (why.empty() && all_busy)
            break;
        if (why.empty() && now - start >= patience_ms) {
            for (size_t i = 0; i < loops_.size(); ++i)
                if (watch[i].busy_windows < windows_needed)
                    why = "busy loop " + std::to_string(i + 1) + " of " + std::to_string(count) +
                          " never used a quarter of the wall time in " + std::to_string(windows_needed) +
                          " windows of " + std::to_string(window_ms) + " ms in a row";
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
