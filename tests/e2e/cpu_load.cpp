#include "e2e/cpu_load.h"
#include "e2e/harness.h"
#include <string>

namespace e2e {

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
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                           &pi)) {
            CloseHandle(pi.hThread);
            loops_.push_back(pi);
        }
    }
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
