#include "e2e/cpu_load.h"
#include "e2e/harness.h"
#include <gtest/gtest.h>
#include <string>

namespace e2e {

static ULONGLONG cpu_time(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return ((ULONGLONG)user.dwHighDateTime << 32 | user.dwLowDateTime) +
           ((ULONGLONG)kernel.dwHighDateTime << 32 | kernel.dwLowDateTime);
}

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
        CloseHandle(pi.hThread);
        loops_.push_back(pi);
    }
    // Each loop must be seen spinning: still there, with CPU time used.
    size_t spinning = 0;
    for (ULONGLONG end = GetTickCount64() + 10000; spinning < loops_.size() && GetTickCount64() < end;) {
        if (WaitForSingleObject(loops_[spinning].hProcess, 0) != WAIT_TIMEOUT)
            break;
        if (cpu_time(loops_[spinning].hProcess) > 0)
            ++spinning;
        else
            Sleep(20);
    }
    running_ = spinning == loops_.size();
    if (!running_)
        ADD_FAILURE() << "busy loop " << spinning + 1 << " of " << count << " never spun: the machine is not loaded";
}

cpu_load::~cpu_load()
{
    for (const PROCESS_INFORMATION& pi : loops_) {
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
    }
}

}  // namespace e2e
