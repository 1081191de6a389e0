// Two small roles for the later-start benchmark (bench/later_start.sh):
//   lv_starter.exe            the least a starter can do: start bin\lvboot.exe
//                             beside itself as the launcher does (command line,
//                             working folder, NUL input, output into
//                             logs\play.log) and wait; ends with its status.
//   lv_starter.exe time <folder> <runs>
//                             runs <folder>\Lornvale.exe and <folder>\lv_starter.exe
//                             alternately, timing CreateProcess to end of each
//                             with QueryPerformanceCounter, and prints the medians.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <string>
#include <vector>

static std::wstring own_folder()
{
    wchar_t path[1024];
    DWORD n = GetModuleFileNameW(nullptr, path, 1024);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\'));
}

static int start_game()
{
    std::wstring top = own_folder();
    std::wstring game = top + L"\\bin\\lvboot.exe", bin = top + L"\\bin", play_log = top + L"\\logs\\play.log";
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE log = CreateFileW(play_log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    SetEnvironmentVariableW(L"LV_INI", L"..\\lv.ini");
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = log;
    si.hStdError = log;
    std::wstring cmd = L"\"" + game + L"\" -q";
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(game.c_str(), &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, bin.c_str(),
                        &si, &pi))
        return 1;
    CloseHandle(log);
    CloseHandle(nul);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return (int)status;
}

// Milliseconds from CreateProcessW to the end of the process; negative when
// it failed to start or ended with a non-zero status.
static double timed_run(const std::wstring& exe, const std::wstring& args, const std::wstring& folder)
{
    std::wstring cmd = L"\"" + exe + L"\"" + args;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    QueryPerformanceCounter(&t1);
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    double ms = (double)(t1.QuadPart - t0.QuadPart) * 1000.0 / (double)freq.QuadPart;
    return status == 0 ? ms : -1;
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static int time_both(const std::wstring& folder, int runs)
{
    std::wstring launcher = folder + L"\\Lornvale.exe", starter = folder + L"\\lv_starter.exe";
    // One of each first, untimed, so that both start from warm caches.
    if (timed_run(launcher, L"", folder) < 0 || timed_run(starter, L"", folder) < 0) {
        printf("a warm-up run failed\n");
        return 1;
    }
    std::vector<double> a, b, ratio;
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so neither always follows the other.
        double ta, tb;
        if (i % 2 == 0) {
            ta = timed_run(launcher, L"", folder);
            tb = timed_run(starter, L"", folder);
        } else {
            tb = timed_run(starter, L"", folder);
            ta = timed_run(launcher, L"", folder);
        }
        if (ta < 0 || tb < 0) {
            printf("run %d failed\n", i + 1);
            return 1;
        }
        printf("run %2d  Lornvale.exe %8.2f ms   lv_starter.exe %8.2f ms   ratio %.3f\n", i + 1, ta, tb, ta / tb);
        a.push_back(ta);
        b.push_back(tb);
        ratio.push_back(ta / tb);
    }
    printf("median Lornvale.exe   %.2f ms\n", median(a));
    printf("median lv_starter.exe %.2f ms\n", median(b));
    printf("ratio of the medians  %.3f\n", median(a) / median(b));
    printf("median of the ratios  %.3f (goal <= 1.15)\n", median(ratio));
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && wcscmp(argv[1], L"time") == 0)
        return time_both(argv[2], _wtoi(argv[3]));
    return start_game();
}
