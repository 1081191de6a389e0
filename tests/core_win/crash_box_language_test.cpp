// The crash report's box comes in the launcher's language, Windows' own
// words (its OK) included: the thread that shows it makes the chosen
// language its preferred UI language first, as the main thread did. The
// crash ends the process, so the test runs this program once more as the
// crashing launcher: the copy chooses its language from a Kazakh player's
// display languages (Russian, by Windows' fallback), installs the crash
// report, crashes, and records each call of the thread's UI languages (the
// seam) in a file; this side answers the box and compares the threads.
#include "crash/crash_report.h"
#include "core/launcher_state.h"
#include "lang/ui_text.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>

namespace {

const wchar_t child_switch[] = L"LV_CRASH_BOX_RECORD";   // the record file's path, in the copy's environment
HANDLE record = INVALID_HANDLE_VALUE;

// "<thread id> <tags separated by |>\n", one line a call.
int __stdcall record_thread_languages(unsigned long, const wchar_t* languages, unsigned long* count)
{
    char line[256];
    int n = snprintf(line, sizeof line, "%lu ", GetCurrentThreadId());
    for (const wchar_t* p = languages; *p && n < 200; p += wcslen(p) + 1)
        n += snprintf(line + n, sizeof line - n, "%ls|", p);
    n += snprintf(line + n, sizeof line - n, "\n");
    DWORD written = 0;
    WriteFile(record, line, (DWORD)n, &written, nullptr);
    *count = 0;
    return TRUE;
}

int kazakh_player(wchar_t* out, unsigned long cap, int with_fallbacks)
{
    static const wchar_t own[] = L"kk-KZ\0", full[] = L"kk-KZ\0kk\0ru-RU\0ru\0en-US\0en\0";
    const wchar_t* list = with_fallbacks ? full : own;
    size_t n = with_fallbacks ? sizeof full / sizeof *full : sizeof own / sizeof *own;
    if (n > cap)
        return 0;
    memcpy(out, list, n * sizeof *list);
    return 1;
}

// The copy: the launcher's start as far as the crash report, then a crash
// in this program's own code. The report ends the process.
int crash_when_asked()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(child_switch, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 0;
    record = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    *wcsrchr(path, L'\\') = L'\0';
    lstrcpyW(launcher_state.install_dir, path);   // the dump goes to its logs folder
    ui_language_source = kazakh_player;
    ui_thread_languages_setter = record_thread_languages;
    choose_ui_language(nullptr);
    install_crash_report();
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    Sleep(INFINITE);
    return 1;
}
// Before the tests' main, in the copy.
const int crashed = crash_when_asked();

struct found_box {
    DWORD process;
    HWND box;
};

BOOL CALLBACK find_box(HWND window, LPARAM param)
{
    found_box* found = (found_box*)param;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t type[16] = L"";
    GetClassNameW(window, type, 16);
    if (process == found->process && IsWindowVisible(window) && lstrcmpW(type, L"#32770") == 0) {
        found->box = window;
        return FALSE;
    }
    return TRUE;
}

std::vector<std::string> lines_of(const std::wstring& path)
{
    std::vector<std::string> lines;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return lines;
    char line[512];
    while (fgets(line, sizeof line, f))
        lines.emplace_back(line);
    fclose(f);
    return lines;
}

}  // namespace

TEST(CrashBoxLanguage, TheBoxThreadTakesTheChosenLanguage)
{
    ASSERT_EQ(crashed, 0);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"lv-crash-box-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\logs").c_str(), nullptr);
    std::wstring record_path = folder + L"\\languages.txt";
    DeleteFileW(record_path.c_str());

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=-*";
    SetEnvironmentVariableW(child_switch, record_path.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION copy = {};
    BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &copy);
    SetEnvironmentVariableW(child_switch, nullptr);
    ASSERT_TRUE(started) << GetLastError();

    // The box comes once the dump is written (a few seconds under Wine).
    found_box found = {copy.dwProcessId, nullptr};
    for (int waited = 0; !found.box && waited < 90000; waited += 100) {
        if (WaitForSingleObject(copy.hProcess, 100) == WAIT_OBJECT_0)
            break;
        EnumWindows(find_box, (LPARAM)&found);
    }
    DWORD box_thread = 0;
    if (found.box) {
        box_thread = GetWindowThreadProcessId(found.box, nullptr);
        PostMessageW(found.box, WM_COMMAND, IDOK, 0);
    }
    if (WaitForSingleObject(copy.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(copy.hProcess, 1);
    DWORD status = 0;
    GetExitCodeProcess(copy.hProcess, &status);
    CloseHandle(copy.hProcess);
    CloseHandle(copy.hThread);
    ASSERT_NE(found.box, nullptr) << "no crash box";
    EXPECT_EQ(status, 0xC0000005u);

    // Russian on the main thread at the choice, and on the box's thread
    // before its box.
    std::vector<std::string> lines = lines_of(record_path);
    std::vector<std::string> expected = {std::to_string(copy.dwThreadId) + " ru-RU|ru|\n",
                                         std::to_string(box_thread) + " ru-RU|ru|\n"};
    EXPECT_EQ(lines, expected);

    DeleteFileW(record_path.c_str());
    DeleteFileW((folder + L"\\logs\\launcher-crash.dmp").c_str());
    RemoveDirectoryW((folder + L"\\logs").c_str());
    RemoveDirectoryW(folder.c_str());
}
