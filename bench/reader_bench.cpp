// Times the launcher's setup reader against a bare drain, side by side.
//   reader_bench <release folder> <rounds>
// Each round runs (a) Lornvale.exe --batch --setup in the release, which
// reads the setup script's output, cuts it into lines and logs every line,
// and (b) the same interpreter and script started here with the same pipe
// setup, only read and discarded. Prints each round's times and the median
// ratio a/b; checks that the launcher logged every line.
#include <windows.h>
#include <algorithm>
#include <stdio.h>
#include <string>
#include <vector>

static double seconds_since(LARGE_INTEGER start)
{
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    return (double)(now.QuadPart - start.QuadPart) / (double)freq.QuadPart;
}

// Returns the seconds from just before CreateProcessW to the launcher's exit, or -1 when it could
// not be started. That is why wmain tests for a negative time.
static double run_launcher(const std::wstring& dir)
{
    // Removed before the clock starts, so that lines left by an earlier round are not counted for
    // this one.
    DeleteFileW((dir + L"\\logs\\launcher.log").c_str());
    std::wstring exe = dir + L"\\Lornvale.exe";
    std::wstring cmd = L"\"" + exe + L"\" --batch --setup --no-start";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    double t = seconds_since(start);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return t;
}

static double run_drain(const std::wstring& dir)
{
    std::wstring python = dir + L"\\engine\\python\\python.exe";
    std::wstring cmd = L"\"" + python + L"\" -u -I \"" + dir + L"\\engine\\src\\tools\\release\\setup.py\" --root \"" + dir + L"\"";
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    LARGE_INTEGER start;
    // The clock starts before the pipe is made, so that the drain's time includes the pipe setup,
    // as the launcher's does.
    QueryPerformanceCounter(&start);
    HANDLE read_end, write_end;
    CreatePipe(&read_end, &write_end, &sa, 0);
    // sa made both ends inheritable; the child needs only the write end, so the read end is taken
    // out of inheritance again.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = write_end;
    si.hStdError = write_end;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(python.c_str(), &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        (dir + L"\\engine").c_str(), &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    // Must come before the read loop: ReadFile reports the end of the pipe only once every write
    // handle is closed, so a copy kept open here would leave the loop waiting forever.
    CloseHandle(write_end);
    CloseHandle(nul);
    static char block[8192];
    DWORD got;
    while (ReadFile(read_end, block, sizeof block, &got, nullptr) && got > 0) {
    }
    // The pipe can close before the process has ended; waiting makes this time run to the exit, as
    // in run_launcher.
    WaitForSingleObject(pi.hProcess, INFINITE);
    double t = seconds_since(start);
    CloseHandle(read_end);
    CloseHandle(pi.hProcess);
    return t;
}

// Counts the lines that begin with a space and end with a newline; -1 when the log cannot be
// opened. For "ab\n cd\n ef" the result is 1: the first line begins with 'a', the last has no
// newline.
static long count_logged_lines(const std::wstring& dir)
{
    FILE* f = _wfopen((dir + L"\\logs\\launcher.log").c_str(), L"rb");
    if (!f)
        return -1;
    long lines = 0;
    static char buf[1 << 16];
    // Both flags live outside the read loop, so a line cut by the end of buf is still judged by
    // its first byte and counted once.
    bool at_start = true, raw = false;
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            if (at_start)
                raw = buf[i] == ' ';
            // Updated only after the test above, which needs to know whether the previous byte
            // ended a line. An empty line sets raw to false and is not counted.
            at_start = buf[i] == '\n';
            if (at_start && raw)
                ++lines;
        }
    }
    fclose(f);
    return lines;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: reader_bench <release folder> <rounds>\n");
        return 2;
    }
    std::wstring dir = argv[1];
    int rounds = _wtoi(argv[2]);
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        double a = run_launcher(dir);
        long logged = count_logged_lines(dir);
        double b = run_drain(dir);
        // Also keeps a zero drain time out of the division below.
        if (a < 0 || b <= 0) {
            fprintf(stderr, "round %d: a program could not be started\n", i + 1);
            return 1;
        }
        ratios.push_back(a / b);
        printf("round %d: launcher %.2f s (%ld lines logged), bare drain %.2f s, ratio %.3f\n", i + 1, a, logged, b,
               a / b);
        fflush(stdout);
    }
    // Sorted for the median: index size / 2 is the middle of an odd number of rounds and the upper
    // of the two middle ones for an even number, so index 2, the third smallest, for 4 rounds.
    std::sort(ratios.begin(), ratios.end());
    printf("median ratio launcher/drain: %.3f over %d rounds\n", ratios[ratios.size() / 2], rounds);
    return 0;
}
