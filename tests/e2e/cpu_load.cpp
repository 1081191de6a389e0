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

// How a spinning loop is told from one that waits. Each loop says when it
// has started (its start costs its main thread about 40 ms once, measured
// under Wine); from then on a loop that waits instead of spinning gains no
// CPU time at all, while a spinning one gains its share of a core, however
// busy the machine is: two loops a core get half a core at most, and
// whatever else runs takes its share too. On a 2-core machine shared with
// other builds and test runs a loop's share measured 18 to 24% once the loops
// ran, and about 14% at a load average of 14. So a loop is busy once, from
// its start on, its CPU time grew by at least a twentieth of the wall time
// over at least a second (50 ms), which
// holds up to a load of about 40 on two cores; with 30 s to get there. When
// the load ends, every loop must still be there and gain as much over a
// last second.
const DWORD window_ms = 200;
const DWORD judged_ms = 1000;
const int least_share_percent = 5;
const DWORD patience_ms = 30000;

struct sample {
    ULONGLONG tick_ms = 0;
    ULONGLONG cpu = 0;   // the loop's, in 100 ns units
};

// The share of the wall time between two samples that the loop spent, in percent.
int share_percent(const sample& from, const sample& to)
{
    ULONGLONG wall = (to.tick_ms - from.tick_ms) * 10000;
    return wall ? (int)((to.cpu - from.cpu) * 100 / wall) : 0;
}

int next_load = 0;   // names each load's start events apart

}  // namespace

cpu_load::cpu_load()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    DWORD count = 2 * (info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1);
    job_ = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job_ || !SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        ADD_FAILURE() << "cannot make the busy loops' job (Windows error " << GetLastError() << ")";
        return;
    }
    std::wstring prefix = L"Local\\lv-busy-loop-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::to_wstring(++next_load) + L"-";
    std::vector<HANDLE> started;
    std::string why;
    for (DWORD i = 0; i < count && why.empty(); ++i) {
        std::wstring event = prefix + std::to_wstring(i);
        HANDLE e = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        if (!e) {
            why = "cannot make the start event of busy loop " + std::to_string(i + 1) + " (Windows error " +
                  std::to_string(GetLastError()) + ")";
            break;
        }
        started.push_back(e);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        std::wstring line = L"\"" + build_folder() + L"\\tests\\python.exe\" --spin " + event;
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                            nullptr, &si, &pi)) {
            why = "cannot start busy loop " + std::to_string(i + 1) + " of " + std::to_string(count) +
                  " (Windows error " + std::to_string(GetLastError()) + ")";
            break;
        }
        loops_.push_back(pi);
        if (!AssignProcessToJobObject(job_, pi.hProcess))
            why = "cannot put busy loop " + std::to_string(i + 1) + " in its job (Windows error " +
                  std::to_string(GetLastError()) + ")";
        else
            ResumeThread(pi.hThread);
    }
    // Each loop judged from the moment it said it started, every loop
    // sampled at the same moments, until each is busy, one ended, or
    // patience ran out.
    std::vector<sample> from(loops_.size()), last(loops_.size());
    std::vector<bool> begun(loops_.size()), busy(loops_.size());
    for (ULONGLONG start = GetTickCount64(); why.empty(); Sleep(window_ms)) {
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
            else if (!begun[i] && WaitForSingleObject(started[i], 0) == WAIT_OBJECT_0) {
                begun[i] = true;
                from[i] = s;
            }
            last[i] = s;
            busy[i] = busy[i] || (begun[i] && now - from[i].tick_ms >= judged_ms &&
                                  share_percent(from[i], s) >= least_share_percent);
            all_busy = all_busy && busy[i];
        }
        if (!why.empty() || all_busy)
            break;
        if (now - start >= patience_ms) {
            for (size_t i = 0; i < loops_.size() && why.empty(); ++i)
                if (!begun[i])
                    why = "busy loop " + std::to_string(i + 1) + " of " + std::to_string(count) +
                          " never said it started";
                else if (!busy[i])
                    why = "busy loop " + std::to_string(i + 1) + " of " + std::to_string(count) +
                          " gained only " + std::to_string(share_percent(from[i], last[i])) +
                          "% of the wall time as CPU time since it started, want " +
                          std::to_string(least_share_percent) + "%";
            break;
        }
    }
    for (HANDLE e : started)
        CloseHandle(e);
    running_ = why.empty();
    if (!running_)
        ADD_FAILURE() << why << ": the machine is not loaded";
}

cpu_load::~cpu_load()
{
    // A loop that has ended, or stopped spinning, left part of the test on
    // a machine less busy than it claims.
    if (running_) {
        std::vector<sample> from(loops_.size());
        bool readable = true;
        ULONGLONG began = GetTickCount64();
        for (size_t i = 0; i < loops_.size(); ++i) {
            from[i].tick_ms = began;
            readable = thread_cpu_time(loops_[i].hThread, &from[i].cpu) && readable;
        }
        Sleep(judged_ms);
        ULONGLONG now = GetTickCount64();
        for (size_t i = 0; i < loops_.size(); ++i) {
            sample s;
            s.tick_ms = now;
            if (WaitForSingleObject(loops_[i].hProcess, 0) != WAIT_TIMEOUT) {
                ADD_FAILURE() << "busy loop " << i + 1 << " ended before its test did";
                break;
            }
            if (readable && thread_cpu_time(loops_[i].hThread, &s.cpu) &&
                share_percent(from[i], s) < least_share_percent) {
                ADD_FAILURE() << "busy loop " << i + 1 << " no longer spins at the end of its test ("
                              << share_percent(from[i], s) << "% of the last second)";
                break;
            }
        }
    }
    for (const PROCESS_INFORMATION& pi : loops_) {
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    if (job_)
        CloseHandle(job_);
}

}  // namespace e2e
