// Two small roles for the later-start benchmark (bench/later_start.sh):
//   lv_starter.exe            the least a starter can do: start bin\lvboot.exe
//                             beside itself as the launcher does (command line,
//                             working folder, NUL input, output into
//                             logs\play.log) and wait; ends with its status.
//   lv_starter.exe time <folder> <runs>
//                             runs <folder>\Lornvale.exe, <folder>\lv_starter.exe
//                             and <folder>\lv_starter_gui.exe in turn, timing
//                             CreateProcess to the end of each with
//                             QueryPerformanceCounter, and prints the medians.
// lv_starter_gui.exe is the same starter as a GUI program with user32 and
// shell32 loaded at start, to show what loading those libraries costs under
// Wine (Lornvale.exe loads them on first call only).
#include <windows.h>
#include <shellapi.h>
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

struct timed {
    const wchar_t* exe;
    std::vector<double> ms;
};

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static int time_all(const std::wstring& folder, int runs)
{
    timed all[] = {{L"Lornvale.exe", {}}, {L"lv_starter.exe", {}}, {L"lv_starter_gui.exe", {}}};
    const int kinds = 3;
    // One of each first, untimed, so that all start from warm caches.
    for (timed& t : all)
        if (timed_run(folder + L"\\" + t.exe, L"", folder) < 0) {
            printf("the warm-up run of %ls failed\n", t.exe);
            return 1;
        }
    std::vector<double> ratio_min, ratio_gui;
    for (int i = 0; i < runs; ++i) {
        // Rotate which goes first, so that none always follows another.
        double ms[kinds];
        for (int k = 0; k < kinds; ++k) {
            int which = (i + k) % kinds;
            ms[which] = timed_run(folder + L"\\" + all[which].exe, L"", folder);
            if (ms[which] < 0) {
                printf("run %d of %ls failed\n", i + 1, all[which].exe);
                return 1;
            }
            all[which].ms.push_back(ms[which]);
        }
        ratio_min.push_back(ms[0] / ms[1]);
        ratio_gui.push_back(ms[0] / ms[2]);
        printf("run %2d  Lornvale.exe %8.2f ms  lv_starter.exe %8.2f ms  lv_starter_gui.exe %8.2f ms\n", i + 1,
               ms[0], ms[1], ms[2]);
    }
    for (timed& t : all)
        printf("median %-18ls %8.2f ms\n", t.exe, median(t.ms));
    printf("Lornvale.exe / lv_starter.exe:     ratio of the medians %.3f, median of the ratios %.3f (goal <= 1.15)\n",
           median(all[0].ms) / median(all[1].ms), median(ratio_min));
    printf("Lornvale.exe / lv_starter_gui.exe: ratio of the medians %.3f, median of the ratios %.3f\n",
           median(all[0].ms) / median(all[2].ms), median(ratio_gui));
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
#ifdef LV_STARTER_LINKS_LIKE_LAUNCHER
    if (argc < 0) {   // never true: keeps user32 and shell32 among the imports
        MessageBoxW(nullptr, CommandLineToArgvW(L"", &argc)[0], L"", MB_OK);
        return 1;
    }
#endif
    if (argc == 4 && wcscmp(argv[1], L"time") == 0)
        return time_all(argv[2], _wtoi(argv[3]));
    return start_game();
}
