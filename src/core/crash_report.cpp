#include "core/crash_report.h"
#include "core/crash_text.h"
#include "core/image_base.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/reading_direction.h"
#include "core/release_paths.h"
#include "core/ui_text.h"
#include <dbghelp.h>
#include <delayimp.h>

// Everything the report needs once the process is damaged is made ready at
// start: the handler itself allocates nothing, uses no C runtime stream, and
// writes its log line with one WriteFile on the log's own handle.
//
// The crashed thread only hands over: a fresh thread (the reporter) writes
// the dump (on a thread of its own again), the line and shows the box, so
// that a stack overflow still gets all three, and the box's modal loop runs
// on a thread without windows, dispatching nothing to the launcher window.
// Every step that may need the loader (a new thread, dbghelp.dll, user32.dll)
// runs on those threads under a time limit: when the crash holds the loader
// lock, the crashed thread writes the line itself and ends the process.

typedef BOOL(WINAPI* write_dump_fn)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                    PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
typedef int(WINAPI* message_box_fn)(HWND, const wchar_t*, const wchar_t*, UINT);
typedef BOOL(WINAPI* show_window_fn)(HWND, int);
typedef HWND(WINAPI* last_popup_fn)(HWND);
typedef BOOL(WINAPI* exception_policy_fn)(DWORD);

namespace {

enum : DWORD {
    box_text_chars = 1200,    // the longest box text of any language with a 259-character folder
    crash_line_bytes = 1024,  // the longest line needs about 500
    module_path_chars = MAX_PATH,
    dump_wait_ms = 60000,     // under Wine a dump takes a few seconds
    start_wait_ms = 5000,     // for the reporter to start: a crash in the loader keeps it out
    ready_wait_ms = dump_wait_ms + 15000,   // for the reporter's line and its box to be ready
    poll_ms = 20,
    // Left to a thread after its stack overflowed, for its hand-over (the
    // exception's dispatch, a new thread, hiding the window).
    stack_guarantee = 64 * 1024,
};

const char dump_name[] = "logs\\launcher-crash.dmp";

struct crash_record {
    volatile LONG entered;           // set by the first crash
    volatile LONG line_taken;        // set by whoever writes the one line
    DWORD thread;                    // the crashed thread
    DWORD code;                      // its exception code, the exit status
    EXCEPTION_POINTERS* info;
    DWORD main_thread;               // the window's thread
    volatile DWORD reporter_thread, writer_thread;
    volatile DWORD writer_code;      // the exception that ended the dump's writer
    HANDLE log;                      // the launcher log's own handle, or null
    HANDLE dump_file;                // deleted unless the dump is whole
    volatile LONG dump_whole;
    volatile LONG ready;             // the reporter's line is written, its box can come
    volatile LONG hidden;            // the window is hidden: the box comes
    int batch;
    BOOL dump_ok;                    // the writer's results
    const char* dump_failure;
    DWORD dump_error;
    message_box_fn box;
    show_window_fn show_async;
    HWND popup;   // a box of the window's own, up when it crashed
    crash_facts facts;               // the image at start; the crash's code and address
    wchar_t dump_path[path_chars];
    wchar_t box_with_dump[box_text_chars];
    wchar_t box_without_dump[box_text_chars];
    UINT box_reading;   // right to left in a language that reads so
    wchar_t module_path[module_path_chars];
    char line[crash_line_bytes];
};

crash_record crash;

#ifdef LV_TEST_HOOKS
// The test build's ways to crash on purpose (LV_TEST_CRASH), never in the
// shipped launcher.
enum { hook_none, hook_overflow, hook_writer_crash, hook_writer_hang, hook_missing_library, hook_missing_function };
int test_hook;
// A writer that hangs on purpose is given up sooner.
#define dump_wait (test_hook == hook_writer_hang ? 2000u : (DWORD)dump_wait_ms)
#else
#define dump_wait dump_wait_ms
#endif

// The dump, when the report ends without it whole, is deleted with the
// last handle to it: a cut dump would only mislead. The writer may still
// hold it, so it is not closed here.
void drop_dump()
{
    if (crash.dump_file && !crash.dump_whole) {
        FILE_DISPOSITION_INFO drop = {TRUE};
        SetFileInformationByHandle(crash.dump_file, FileDispositionInfo, &drop, sizeof drop);
    }
}

// Forms the line and writes it, unless it is written already.
void write_line(crash_facts* facts)
{
    if (InterlockedExchange(&crash.line_taken, 1) != 0)
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    facts->hour = now.wHour;
    facts->minute = now.wMinute;
    facts->second = now.wSecond;
    size_t n = format_crash_line(facts, crash.line, crash_line_bytes);
    if (crash.log) {
        // The log's handle only appends: the line lands whole at its end.
        DWORD written = 0;
        WriteFile(crash.log, crash.line, (DWORD)n, &written, nullptr);
    }
}

// The end when the report cannot go on: the line with what is known (no
// dump) unless it is written, and the exception code as the exit status.
[[noreturn]] void end_without_report(const char* why, DWORD error, DWORD crash_code)
{
    crash_facts facts = crash.facts;
    facts.dump_written = 0;
    facts.dump_failure = why;
    facts.dump_error = error;
    facts.dump_crash_code = crash_code;
    write_line(&facts);
    drop_dump();
    TerminateProcess(GetCurrentProcess(), crash.code);
    Sleep(INFINITE);
    __builtin_unreachable();
}

// Writes the minidump of the crash into crash.dump_file.
DWORD WINAPI write_dump(void*)
{
    crash.writer_thread = GetCurrentThreadId();
#ifdef LV_TEST_HOOKS
    if (test_hook == hook_writer_crash || test_hook == hook_writer_hang) {
        DWORD written;
        WriteFile(crash.dump_file, "MDMP", 4, &written, nullptr);
        if (test_hook == hook_writer_hang)
            Sleep(INFINITE);
        *(volatile int*)(uintptr_t)8 = 1;
    }
#endif
    HMODULE dbghelp = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    write_dump_fn write =
        dbghelp ? (write_dump_fn)(void (*)())GetProcAddress(dbghelp, "MiniDumpWriteDump") : nullptr;
    if (!write) {
        crash.dump_failure = dbghelp ? "dbghelp.dll has no MiniDumpWriteDump" : "dbghelp.dll could not be loaded";
        crash.dump_error = GetLastError();
        return 0;
    }
    MINIDUMP_EXCEPTION_INFORMATION exception = {crash.thread, crash.info, FALSE};
    crash.dump_ok = write(GetCurrentProcess(), GetCurrentProcessId(), crash.dump_file,
                          (MINIDUMP_TYPE)(MiniDumpNormal | MiniDumpWithThreadInfo), &exception, nullptr, nullptr);
    if (!crash.dump_ok) {
        crash.dump_failure = "MiniDumpWriteDump failed";
        crash.dump_error = GetLastError();
    }
    return 0;
}

// The dump is written on a thread of its own, given up after dump_wait_ms
// (a lock held by a damaged thread) or when it crashes itself; the report
// goes on without it then. What the writer uses is static, so it stays valid.
void write_dump_aside(crash_facts* facts)
{
    facts->dump_name = dump_name;
    HANDLE file = CreateFileW(crash.dump_path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        facts->dump_failure = "logs\\launcher-crash.dmp could not be created";
        facts->dump_error = GetLastError();
        return;
    }
    crash.dump_file = file;
    HANDLE writer = CreateThread(nullptr, 0, write_dump, nullptr, 0, nullptr);
    DWORD end = WAIT_OBJECT_0;
    if (writer) {
        for (DWORD waited = 0; (end = WaitForSingleObject(writer, poll_ms)) != WAIT_OBJECT_0 && !crash.writer_code &&
                               waited < dump_wait;
             waited += poll_ms) {
        }
    } else {
        write_dump(nullptr);
    }
    if (crash.writer_code) {
        facts->dump_failure = "the minidump writer crashed";
        facts->dump_crash_code = crash.writer_code;
    } else if (end == WAIT_OBJECT_0) {
        crash.dump_whole = facts->dump_written = crash.dump_ok;
        facts->dump_failure = crash.dump_failure;
        facts->dump_error = crash.dump_error;
    } else {
        facts->dump_failure = "the minidump was not written in time";
        facts->dump_error = ERROR_TIMEOUT;
    }
    drop_dump();
}

// The module that holds an address outside Lornvale.exe, into facts.
void find_module(uint64_t address, crash_facts* facts)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (const wchar_t*)address, &module))
        return;
    DWORD n = GetModuleFileNameW(module, crash.module_path, module_path_chars);
    if (n == 0 || n >= module_path_chars)
        return;
    facts->module_path = crash.module_path;
    facts->module_base = (uint64_t)module;
}

// The reporter, on a fresh thread: the dump, the line, and the box once
// the crashed thread has hidden the window.
DWORD WINAPI report(void*)
{
    crash.reporter_thread = GetCurrentThreadId();
    crash_facts& facts = crash.facts;
    const EXCEPTION_RECORD* record = crash.info->ExceptionRecord;
    DWORD code = record->ExceptionCode;
    if ((code == 0xC06D007Eu || code == 0xC06D007Fu) && record->NumberParameters >= 1) {
        // What our delay-load helper (and the platform's) says of the load.
        const DelayLoadInfo* load = (const DelayLoadInfo*)record->ExceptionInformation[0];
        if (load->cb == sizeof *load) {
            facts.delay_dll = load->szDll;
            if (load->dlp.fImportByName)
                facts.delay_function = load->dlp.szProcName;
            else
                facts.delay_ordinal = load->dlp.dwOrdinal;
        }
    }
    if (facts.address - facts.exe_base >= facts.exe_size)
        find_module(facts.address, &facts);
    write_dump_aside(&facts);
    write_line(&facts);
    if (!crash.batch) {
        // Loaded here, not on the crashed thread, which may hold the loader.
        HMODULE user32 = LoadLibraryExA("user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (user32) {
            crash.show_async = (show_window_fn)(void (*)())GetProcAddress(user32, "ShowWindowAsync");
            crash.box = (message_box_fn)(void (*)())GetProcAddress(user32, "MessageBoxW");
            last_popup_fn last_popup = (last_popup_fn)(void (*)())GetProcAddress(user32, "GetLastActivePopup");
            if (last_popup && launcher_state.main_window)
                crash.popup = last_popup(launcher_state.main_window);
        }
    }
    crash.ready = 1;
    if (crash.box) {
        while (!crash.hidden)
            Sleep(poll_ms);
        crash.box(nullptr, facts.dump_written ? crash.box_with_dump : crash.box_without_dump, L"Lornvale Dizido",
                  MB_OK | MB_SETFOREGROUND | MB_ICONERROR | crash.box_reading);
    }
    // As Windows would end it, but without its own box; the setup job
    // goes with us.
    TerminateProcess(GetCurrentProcess(), crash.code);
    return 0;
}

LONG WINAPI report_crash(EXCEPTION_POINTERS* info)
{
    DWORD self = GetCurrentThreadId();
    DWORD code = info->ExceptionRecord->ExceptionCode;
    if (InterlockedCompareExchange(&crash.entered, 1, 0) != 0) {
        // A crash in the dump's writer leaves the report without a dump; one
        // in the report itself ends it at once with the first code. Another
        // thread that crashes meanwhile waits for the end.
        if (self == crash.writer_thread)
            crash.writer_code = code;
        else if (self == crash.reporter_thread || self == crash.thread)
            end_without_report("the report crashed", 0, code);
        Sleep(INFINITE);
    }
    crash.thread = self;
    crash.code = code;
    crash.info = info;
    launcher_state.crashed = 1;   // the window does nothing of its own from now on
    crash.facts.code = code;
    crash.facts.address = (uint64_t)info->ExceptionRecord->ExceptionAddress;

    // The loader runs a new thread's start only when no other thread holds
    // it: a crash inside the loader would keep the reporter out for good (as
    // would a thread that cannot be made at all).
    CreateThread(nullptr, 0, report, nullptr, 0, nullptr);
    for (DWORD waited = 0; !crash.ready; waited += poll_ms) {
        if (waited >= (crash.reporter_thread ? ready_wait_ms : start_wait_ms))
            end_without_report("the report did not finish in time", ERROR_TIMEOUT, 0);
        Sleep(poll_ms);
    }

    // The window would only offer what can no longer happen, and a box it
    // showed would stay up beside ours, answering nothing once its thread is
    // the one that crashed: both go. The window's own thread hides them here
    // (it dispatches nothing while the box is up); from another thread they
    // are hidden by the window's.
    HWND window = launcher_state.main_window;
    HWND shown[2] = {crash.popup != window ? crash.popup : nullptr, window};
    for (HWND w : shown) {
        if (!crash.box || !w)
            continue;
        if (self == crash.main_thread)
            ShowWindow(w, SW_HIDE);
        else if (crash.show_async)
            crash.show_async(w, SW_HIDE);
    }
    crash.hidden = 1;
    // The reporter ends the process, after the box.
    Sleep(INFINITE);
    return EXCEPTION_EXECUTE_HANDLER;
}

// First in line for every exception: a fault in the launcher's own code or
// a failed delay load is always the launcher's crash, and is reported even
// where the system would swallow it (an exception in a window procedure
// that the kernel called back, 64-bit Windows without the process policy
// below, and Wine always). Everything else goes on to the frames' handlers
// and, unhandled, to report_crash as the process's filter.
LONG WINAPI report_launcher_fault(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    DWORD code = record->ExceptionCode;
    int hardware_fault_here =
        (code & 0xF0000000u) == 0xC0000000u && (uint64_t)record->ExceptionAddress - crash.facts.exe_base < crash.facts.exe_size;
    if (hardware_fault_here || code == 0xC06D007Eu || code == 0xC06D007Fu)
        return report_crash(info);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Every thread of the launcher keeps stack_guarantee of stack for its
// report after a stack overflow (the loader calls this for each new thread).
// (At a thread's or the process's end it changes nothing that matters.)
void NTAPI keep_stack_for_report(void*, DWORD, void*)
{
    ULONG size = stack_guarantee;
    SetThreadStackGuarantee(&size);
}

#ifdef LV_TEST_HOOKS
__attribute__((noinline)) unsigned overflow(volatile unsigned* depth)
{
    volatile unsigned frame[128];
    frame[0] = *depth + 1;
    return frame[0] == 0 ? 0 : overflow(frame) + frame[1];
}

extern "C" __declspec(dllimport) void WINAPI LvAbsent();
extern "C" __declspec(dllimport) void WINAPI LvNoSuchFunction();

void run_test_hook()
{
    const char* names[] = {"", "overflow", "writer-crash", "writer-hang", "missing-library", "missing-function"};
    char value[32] = "";
    GetEnvironmentVariableA("LV_TEST_CRASH", value, sizeof value);
    for (int i = 1; i < (int)(sizeof names / sizeof *names); ++i)
        if (lstrcmpA(value, names[i]) == 0)
            test_hook = i;
    volatile unsigned start = 0;
    switch (test_hook) {
    case hook_overflow: overflow(&start); break;
    case hook_writer_crash:
    case hook_writer_hang: *(volatile int*)(uintptr_t)8 = 1; break;
    case hook_missing_library: LvAbsent(); break;
    case hook_missing_function: LvNoSuchFunction(); break;
    }
}
#endif

// The loader's thread callbacks of the executable (the C runtime's TLS
// directory runs every pointer placed between its own).
__attribute__((section(".CRT$XLF"), used)) PIMAGE_TLS_CALLBACK keep_stack_callback = keep_stack_for_report;

}  // namespace

void install_crash_report()
{
    crash.log = launcher_state.log_file;
    crash.batch = launcher_state.batch;
    crash.main_thread = GetCurrentThreadId();
    form_path(crash.dump_path, rel::crash_dump);
    const unsigned char* image = (const unsigned char*)&__ImageBase;
    const IMAGE_NT_HEADERS* headers = (const IMAGE_NT_HEADERS*)(image + __ImageBase.e_lfanew);
    crash.facts.exe_base = (uint64_t)image;
    crash.facts.exe_size = headers->OptionalHeader.SizeOfImage;
    format_text(crash.box_with_dump, box_text_chars, ui_text(IDS_CRASH_WITH_DUMP), launcher_state.install_dir);
    format_text(crash.box_without_dump, box_text_chars, ui_text(IDS_CRASH_WITHOUT_DUMP), launcher_state.install_dir);
    crash.box_reading = box_reading_style();
    // Where the platform has the policy (64-bit Windows 7 SP1 and later),
    // an exception in a callback from the kernel is no longer swallowed:
    // its one flag, PROCESS_CALLBACK_FILTER_ENABLED, is cleared.
    exception_policy_fn set_policy = (exception_policy_fn)(void (*)())GetProcAddress(
        GetModuleHandleW(L"kernel32.dll"), "SetProcessUserModeExceptionPolicy");
    if (set_policy)
        set_policy(0);
    AddVectoredExceptionHandler(1, report_launcher_fault);
    SetUnhandledExceptionFilter(report_crash);
#ifdef LV_TEST_HOOKS
    run_test_hook();
#endif
}
