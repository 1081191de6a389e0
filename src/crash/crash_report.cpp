#include "crash/crash_report.h"
#include "crash/crash_marker.h"
#include "crash/crash_text.h"
#include "core/delay_load.h"
#include "core/fresh_file.h"
#include "core/image_base.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/private_object.h"
#include "lang/reading_direction.h"
#include "core/release_paths.h"
#include "lang/ui_text.h"
#include <dbghelp.h>
#include <delayimp.h>
#include <winternl.h>

// Everything the report needs once the process is damaged is made ready at
// start: the handler itself allocates nothing, uses no C runtime stream, and
// writes its log line with one WriteFile on the log's own handle.
//
// The crashed thread only hands over: a fresh thread (the reporter) writes
// the line, has the window hidden, writes the dump (on a thread of its own
// again) and shows the box, so that a stack overflow still gets all of it,
// and the box's modal loop runs on a thread without windows, dispatching
// nothing to the launcher window. The line comes first and the window goes
// before the dump, so that a slow dump is neither a silent log nor a frozen
// window. Every step that may need the loader (a new thread, dbghelp.dll,
// user32.dll) runs on those threads under a time limit: when the crash holds
// the loader lock, the crashed thread writes the line itself and ends the
// process. Every wait of the report is bounded, by time read from the clock.
//
// The end when the report did not finish may come while another thread
// holds the process heap's lock or the loader's: from the crash to
// TerminateProcess on that path nothing takes either (no heap, no C runtime,
// no library to load; the older dump goes through ntdll with its path made
// at start, since DeleteFileW forms the system's path on the heap). The
// limits are kept twice: by the crashed thread, and by a guard thread made
// at start, which takes neither lock to wake, for when the crashed thread's
// own steps are held (a new thread, the section, hiding the window may each
// want the heap).

typedef BOOL(WINAPI* write_dump_fn)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                    PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
typedef int(WINAPI* message_box_fn)(HWND, const wchar_t*, const wchar_t*, UINT);
typedef BOOL(WINAPI* show_window_fn)(HWND, int);
typedef HWND(WINAPI* last_popup_fn)(HWND);
typedef HHOOK(WINAPI* set_hook_fn)(int, HOOKPROC, HINSTANCE, DWORD);
typedef LRESULT(WINAPI* next_hook_fn)(HHOOK, int, WPARAM, LPARAM);
typedef LONG(NTAPI* open_file_fn)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, IO_STATUS_BLOCK*, ULONG, ULONG);
typedef BOOLEAN(NTAPI* system_path_fn)(const wchar_t*, UNICODE_STRING*, const wchar_t**, void*);
typedef void(NTAPI* free_string_fn)(UNICODE_STRING*);

namespace {

enum : DWORD {
    box_text_chars = 1200,    // the longest box text of any language with a 259-character folder
    crash_line_bytes = 1024,  // the longest line needs about 500
    module_path_chars = MAX_PATH,
    dump_wait_ms = 60000,     // under Wine a dump takes a few seconds
    start_wait_ms = 5000,     // for the reporter to start: a crash in the loader keeps it out
    ready_wait_ms = 10000,    // then for its line and its box's library
    hide_wait_ms = 5000,      // for the window to be hidden before the dump
    // For the reporter to reach its box (or the end) once the window is hidden.
    box_wait_ms = hide_wait_ms + dump_wait_ms + 15000,
    box_made_wait_ms = 30000,   // then for the box's window to be made
    poll_ms = 20,
    // Left to a thread after its stack overflowed, for its hand-over (the
    // exception's dispatch, a new thread, hiding the window).
    stack_guarantee = 64 * 1024,
};

const char dump_name[] = "logs\\launcher-crash.dmp";

// The dump's new name, handed to SetFileInformationByHandle whole.
struct dump_rename {
    FILE_RENAME_INFO info;
    wchar_t name[path_chars];   // the rest of info.FileName, with its terminator
};

struct crash_record {
    volatile LONG entered;           // set by the first crash
    volatile LONG line_taken;        // set by whoever writes the crash line
    volatile LONG dump_line_taken;   // set by whoever writes the line after the dump
    DWORD thread;                    // the crashed thread
    DWORD code;                      // its exception code, the exit status
    EXCEPTION_POINTERS* info;
    DWORD main_thread;               // the window's thread
    volatile DWORD reporter_thread, writer_thread, guard_thread;
    HANDLE crashed;                  // set at the crash: the guard wakes
    volatile ULONGLONG crashed_at;   // GetTickCount64 then
    volatile DWORD writer_code;      // the exception that ended the dump's writer
    HANDLE log;                      // the launcher log's own handle, or null
    HANDLE dump_file;                // the dump under its temporary name, gone unless whole
    volatile LONG dump_whole;        // moved into place
    volatile LONG ready;             // the reporter's line is written: the window may go
    volatile LONG hidden;            // the window is hidden: the dump comes
    volatile LONG boxed;             // the reporter is at its box, or at the end
    int batch;
    BOOL dump_ok;                    // the writer's results
    const char* dump_failure;
    DWORD dump_error;
    message_box_fn box;
    show_window_fn show_async;
    set_hook_fn set_hook;
    next_hook_fn next_hook;
    volatile LONG box_watched;       // a hook tells the guard when the box's window is made
    volatile LONG box_made;
    crash_marker* marker;            // what later starts read, or null
    user_only_security marker_security;
    int marker_private;              // marker_security is made
    open_file_fn open_file;          // ntdll's NtOpenFile, or null
    UNICODE_STRING dump_system_name; // dump_path as the system names it, in dump_system_path
    HWND popup;   // a box of the window's own, up when it crashed
    crash_facts facts;               // the image at start; the crash's code and address
    wchar_t dump_path[path_chars];
    wchar_t dump_temp_path[path_chars];
    wchar_t dump_system_path[path_chars + 16];
    dump_rename rename;
    wchar_t marker_name[crash_marker_name_chars];
    wchar_t box_with_dump[box_text_chars];
    wchar_t box_without_dump[box_text_chars];
    UINT box_reading;   // right to left in a language that reads so
    wchar_t module_path[module_path_chars];
    // Each line has a buffer of its own: it is formed once, by whoever takes
    // it, while another thread may form the other.
    char line[crash_line_bytes];
    char dump_line[crash_line_bytes];
    volatile LONG ending;            // set by whoever ends without the report
    volatile DWORD ender;
};

crash_record crash;

#ifdef LV_TEST_HOOKS
// The test build's ways to crash on purpose (LV_TEST_CRASH), never in the
// shipped launcher.
// "writer-stall" crashes nothing: the test crashes the launcher when it
// likes, and the dump's writer then hangs like "writer-hang", without its
// shorter patience, so that the test can end the process during the dump.
enum {
    hook_none,
    hook_overflow,
    hook_writer_crash,
    hook_writer_hang,
    hook_missing_library,
    hook_missing_function,
    hook_writer_stall,
    hook_heap_locked,
    hook_held_hand_over,
    hook_box_held,
};
int test_hook;
// LV_TEST_SLOW_PAUSES: every pause of the report lasts twenty times as long
// as asked, as on a starved machine.
DWORD pause_scale = 1;
// A writer that hangs on purpose is given up sooner, and so is a box that
// is held on purpose.
#define dump_wait (test_hook == hook_writer_hang ? 2000u : (DWORD)dump_wait_ms)
#define box_made_wait (test_hook == hook_box_held ? 3000u : (DWORD)box_made_wait_ms)
#else
#define dump_wait dump_wait_ms
#define box_made_wait box_made_wait_ms
#endif

// The pause between two looks of the report's waits. Every limit is time
// read from the clock, never a count of pauses: one may last longer than
// asked (Sleep(20) takes about 31 ms at Windows' default timer resolution,
// and any time at all on a starved machine).
void pause(DWORD ms)
{
#ifdef LV_TEST_HOOKS
    ms *= pause_scale;
#endif
    Sleep(ms);
}

// Milliseconds from since (a GetTickCount64 reading) to now.
ULONGLONG elapsed_since(ULONGLONG since)
{
    return GetTickCount64() - since;
}

// Marks the dump under its temporary name for deletion with its last
// handle (on), or keeps it (off).
BOOL delete_on_close(HANDLE file, BOOL on)
{
    FILE_DISPOSITION_INFO drop = {(BOOLEAN)on};
    return SetFileInformationByHandle(file, FileDispositionInfo, &drop, sizeof drop);
}

// Without a new whole dump an older one goes too: it would pass for this
// crash's. (A process killed during the dump keeps it: the line after the
// dump is missing then.) Its name alone goes, as DeleteFileW would remove
// it, but without the heap.
void drop_older_dump()
{
    if (crash.dump_whole || !crash.open_file)
        return;
    OBJECT_ATTRIBUTES name;
    InitializeObjectAttributes(&name, &crash.dump_system_name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    IO_STATUS_BLOCK io;
    HANDLE file = nullptr;
    if (crash.open_file(&file, DELETE, &name, &io, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_DELETE_ON_CLOSE)
        >= 0)
        CloseHandle(file);
}

// Forms a line into the buffer and appends it to the log.
void append_line(size_t (*format)(const crash_facts*, char*, size_t), crash_facts* facts, char* line)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    facts->hour = now.wHour;
    facts->minute = now.wMinute;
    facts->second = now.wSecond;
    size_t n = format(facts, line, crash_line_bytes);
    if (crash.log) {
        // The log's handle only appends: the line lands whole at its end.
        DWORD written = 0;
        WriteFile(crash.log, line, (DWORD)n, &written, nullptr);
    }
}

// The crash line, unless it is written already.
void write_crash_line_once(crash_facts* facts)
{
    if (InterlockedExchange(&crash.line_taken, 1) == 0)
        append_line(format_crash_line, facts, crash.line);
}

// The line that tells how the dump ended, unless it is written already.
void write_dump_line(crash_facts* facts)
{
    if (InterlockedExchange(&crash.dump_line_taken, 1) == 0)
        append_line(format_dump_line, facts, crash.dump_line);
}

// The end when the report cannot go on: what is known (no dump) in the
// crash line, or in the line after it when that is written, and the
// exception code as the exit status. A dump under way goes with its handle.
[[noreturn]] void end_without_report(const char* why, DWORD error, DWORD crash_code)
{
    // Once: the guard and the crashed thread keep the same limits. A crash
    // of the one that ends it ends it at once.
    if (InterlockedCompareExchange(&crash.ending, 1, 0) != 0) {
        if (crash.ender == GetCurrentThreadId())
            TerminateProcess(GetCurrentProcess(), crash.code);
        Sleep(INFINITE);
    }
    crash.ender = GetCurrentThreadId();
    crash_facts facts = crash.facts;
    facts.dump_written = 0;
    facts.dump_failure = why;
    facts.dump_error = error;
    facts.dump_crash_code = crash_code;
    if (crash.line_taken)
        write_dump_line(&facts);
    else
        write_crash_line_once(&facts);
    drop_older_dump();
    TerminateProcess(GetCurrentProcess(), crash.code);
    Sleep(INFINITE);
    __builtin_unreachable();
}

// Writes the minidump of the crash into crash.dump_file.
DWORD WINAPI write_dump(void*)
{
    crash.writer_thread = GetCurrentThreadId();
#ifdef LV_TEST_HOOKS
    if (test_hook == hook_writer_crash || test_hook == hook_writer_hang || test_hook == hook_writer_stall) {
        DWORD written;
        WriteFile(crash.dump_file, "MDMP", 4, &written, nullptr);
        if (test_hook != hook_writer_crash)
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
// goes on without it then. It is written under a temporary name that goes
// with its last handle, so that a process killed meanwhile leaves no cut
// file, and only a whole dump replaces the older one. What the writer uses
// is static, so it stays valid.
void write_dump_aside(crash_facts* facts)
{
    // A new file of its own, never one that a link at its name leads to.
    HANDLE file = create_fresh_file(crash.dump_temp_path, GENERIC_WRITE | DELETE, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        facts->dump_failure = "logs\\launcher-crash.dmp.tmp could not be created";
        facts->dump_error = GetLastError();
        drop_older_dump();
        return;
    }
    delete_on_close(file, TRUE);
    crash.dump_file = file;
    HANDLE writer = CreateThread(nullptr, 0, write_dump, nullptr, 0, nullptr);
    DWORD end = WAIT_OBJECT_0;
    if (writer) {
        ULONGLONG started = GetTickCount64();
        while ((end = WaitForSingleObject(writer, 0)) != WAIT_OBJECT_0 && !crash.writer_code
               && elapsed_since(started) < dump_wait)
            pause(poll_ms);
    } else {
        write_dump(nullptr);
    }
    if (crash.writer_code) {
        facts->dump_failure = "the minidump writer crashed";
        facts->dump_crash_code = crash.writer_code;
    } else if (end != WAIT_OBJECT_0) {
        facts->dump_failure = "the minidump was not written in time";
        facts->dump_error = ERROR_TIMEOUT;
    } else if (!crash.dump_ok) {
        facts->dump_failure = crash.dump_failure;
        facts->dump_error = crash.dump_error;
    } else if (!delete_on_close(file, FALSE)) {
        facts->dump_failure = "the minidump could not be kept";
        facts->dump_error = GetLastError();
    } else if (SetFileInformationByHandle(file, FileRenameInfo, &crash.rename, sizeof crash.rename)) {
        crash.dump_whole = facts->dump_written = 1;
    } else {
        // A rename through the handle refused (a file system without it):
        // by name then, once the handle is closed; only a process killed
        // in between leaves the whole dump under its temporary name.
        CloseHandle(file);
        file = nullptr;
        crash.dump_whole = facts->dump_written =
            MoveFileExW(crash.dump_temp_path, crash.dump_path, MOVEFILE_REPLACE_EXISTING);
        if (!facts->dump_written) {
            facts->dump_failure = "the minidump could not be moved into place";
            facts->dump_error = GetLastError();
            DeleteFileW(crash.dump_temp_path);
        }
    }
    // A writer still at work keeps its handle; else the file is done with.
    if (end == WAIT_OBJECT_0 && file)
        CloseHandle(file);
    drop_older_dump();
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

// Tells later starts that this launcher crashed, and which thread shows
// its box: a second start then brings the box forward and sends nothing to
// the crashed thread. The section stays until the process ends. It is ours
// alone: open to the current user only, and never an object of its name
// that another program made first (which could take the mark back); a
// second start that finds such an object there says that it cannot tell.
void publish_crash(DWORD box_thread)
{
    SetLastError(ERROR_SUCCESS);
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE,
                                        crash.marker_private ? &crash.marker_security.attributes : nullptr,
                                        PAGE_READWRITE, 0, sizeof(crash_marker), crash.marker_name);
    if (section && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(section);
        return;
    }
    crash_marker* marker = section ? (crash_marker*)MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (!marker)
        return;
    marker->box_thread = box_thread;
    InterlockedExchange((volatile LONG*)&marker->mark, (LONG)crash_marker_mark);
    crash.marker = marker;
}

// The reporter's box is being made: what could hold it back (the heap, the
// loader) has let it come. (A hook of the reporter's thread alone.)
LRESULT CALLBACK note_box_made(int code, WPARAM w, LPARAM l)
{
    if (code == HCBT_CREATEWND)
        crash.box_made = 1;
    return crash.next_hook(nullptr, code, w, l);
}

// The reporter, on a fresh thread: the line, then (once the crashed thread
// has hidden the window) the dump and the line after it, then the box.
DWORD WINAPI report(void*)
{
    crash.reporter_thread = GetCurrentThreadId();
    crash_facts& facts = crash.facts;
    const EXCEPTION_RECORD* record = crash.info->ExceptionRecord;
    if (raised_by_our_delay_load(record)) {
        // What our delay-load helper says of the load.
        const DelayLoadInfo* load = (const DelayLoadInfo*)record->ExceptionInformation[0];
        facts.delay_dll = load->szDll;
        if (load->dlp.fImportByName)
            facts.delay_function = load->dlp.szProcName;
        else
            facts.delay_ordinal = load->dlp.dwOrdinal;
    }
    if (facts.address - facts.exe_base >= facts.exe_size)
        find_module(facts.address, &facts);
    facts.dump_name = dump_name;
    write_crash_line_once(&facts);
    if (!crash.batch) {
        // Loaded here, not on the crashed thread, which may hold the loader.
        HMODULE user32 = LoadLibraryExA("user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (user32) {
            crash.show_async = (show_window_fn)(void (*)())GetProcAddress(user32, "ShowWindowAsync");
            crash.box = (message_box_fn)(void (*)())GetProcAddress(user32, "MessageBoxW");
            crash.set_hook = (set_hook_fn)(void (*)())GetProcAddress(user32, "SetWindowsHookExW");
            crash.next_hook = (next_hook_fn)(void (*)())GetProcAddress(user32, "CallNextHookEx");
            last_popup_fn last_popup = (last_popup_fn)(void (*)())GetProcAddress(user32, "GetLastActivePopup");
            if (last_popup && launcher_state.main_window)
                crash.popup = last_popup(launcher_state.main_window);
        }
    }
    crash.ready = 1;
    ULONGLONG ready_at = GetTickCount64();
    while (!crash.hidden && elapsed_since(ready_at) < hide_wait_ms)
        pause(poll_ms);
    write_dump_aside(&facts);
    write_dump_line(&facts);
    crash.box_watched = crash.box && crash.set_hook && crash.next_hook;
    crash.boxed = 1;
    if (crash.marker)
        InterlockedExchange(&crash.marker->box_coming, 1);
    follow_ui_language();   // the box's OK in the launcher's language, as on every box of ours
    if (crash.box) {
        if (crash.box_watched && !crash.set_hook(WH_CBT, note_box_made, nullptr, GetCurrentThreadId()))
            crash.box_watched = 0;
#ifdef LV_TEST_HOOKS
        if (test_hook == hook_box_held)
            Sleep(INFINITE);   // as a heap lock held elsewhere would hold the box
#endif
        crash.box(nullptr, facts.dump_written ? crash.box_with_dump : crash.box_without_dump, L"Lornvale Dizido",
                  MB_OK | MB_SETFOREGROUND | MB_ICONERROR | crash.box_reading);
    }
    // As Windows would end it, but without its own box; the setup job
    // goes with us.
    TerminateProcess(GetCurrentProcess(), crash.code);
    return 0;
}

// Until the reporter's line is written, for start_wait_ms from the crash
// (a crash in the loader keeps a new thread out), ready_wait_ms more once
// it runs; past that the report ends without the rest.
void wait_until_ready()
{
    while (!crash.ready) {
        if (elapsed_since(crash.crashed_at)
            >= (crash.reporter_thread ? start_wait_ms + ready_wait_ms : start_wait_ms))
            end_without_report("the report did not finish in time", ERROR_TIMEOUT, 0);
        pause(poll_ms);
    }
}

// Until the reporter is at its box (or at the end), box_wait_ms from since.
void wait_until_boxed(ULONGLONG since)
{
    while (!crash.boxed) {
        if (elapsed_since(since) >= box_wait_ms)
            end_without_report("the report did not finish in time", ERROR_TIMEOUT, 0);
        pause(poll_ms);
    }
}

// The guard, parked from start: it keeps the report's limits also when the
// crashed thread is held in its own steps, and gives the box's window
// box_made_wait_ms to be made (a box held back would leave a launcher that
// shows nothing and never ends). A box once made waits for the player.
DWORD WINAPI guard_report(void*)
{
    crash.guard_thread = GetCurrentThreadId();
    WaitForSingleObject(crash.crashed, INFINITE);
    wait_until_ready();
    wait_until_boxed(GetTickCount64());
    ULONGLONG boxed_at = GetTickCount64();
    while (crash.box_watched && !crash.box_made) {
        if (elapsed_since(boxed_at) >= box_made_wait)
            end_without_report("the report did not finish in time", ERROR_TIMEOUT, 0);
        pause(poll_ms);
    }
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
        else if (self == crash.reporter_thread || self == crash.thread || self == crash.guard_thread)
            end_without_report("the report crashed", 0, code);
        Sleep(INFINITE);
    }
    crash.thread = self;
    crash.code = code;
    crash.info = info;
    launcher_state.crashed = 1;   // the window does nothing of its own from now on
    crash.facts.code = code;
    crash.facts.address = (uint64_t)info->ExceptionRecord->ExceptionAddress;
    crash.crashed_at = GetTickCount64();
    if (crash.crashed)
        SetEvent(crash.crashed);
#ifdef LV_TEST_HOOKS
    if (test_hook == hook_held_hand_over)
        Sleep(INFINITE);   // as a heap lock held elsewhere would hold it
#endif

    // The loader runs a new thread's start only when no other thread holds
    // it: a crash inside the loader would keep the reporter out for good (as
    // would a thread that cannot be made at all).
    DWORD reporter = 0;
    CreateThread(nullptr, 0, report, nullptr, 0, &reporter);
    publish_crash(crash.batch ? 0 : reporter);
    wait_until_ready();

    // The window would only offer what can no longer happen, and a box it
    // showed would stay up beside ours, answering nothing once its thread is
    // the one that crashed: both go, before the dump. The window's own thread
    // hides them here (it dispatches nothing while the report runs); from
    // another thread they are hidden by the window's.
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
    wait_until_boxed(GetTickCount64());
    Sleep(INFINITE);
    return EXCEPTION_EXECUTE_HANDLER;
}

// First in line for every exception: a fault in the launcher's own code or
// a failure of our own delay-load helper is always the launcher's crash,
// and is reported even where the system would swallow it (an exception in a
// window procedure that the kernel called back: 64-bit Windows may, Wine
// always does). Everything else goes on to the frames' handlers and,
// unhandled, to report_crash as the process's filter: the same delay-load
// codes from other programs' DLLs in our process (raised for an optional
// library of theirs, and caught in their own frames) are not ours.
LONG WINAPI report_launcher_fault(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    DWORD code = record->ExceptionCode;
    int hardware_fault_here =
        (code & 0xF0000000u) == 0xC0000000u && (uint64_t)record->ExceptionAddress - crash.facts.exe_base < crash.facts.exe_size;
    if (hardware_fault_here || raised_by_our_delay_load(record))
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

DWORD WINAPI hold_heap_lock(void* locked)
{
    HeapLock(GetProcessHeap());
    SetEvent(locked);
    Sleep(INFINITE);
    return 0;
}

extern "C" __declspec(dllimport) void WINAPI LvAbsent();
extern "C" __declspec(dllimport) void WINAPI LvNoSuchFunction();

void run_test_hook()
{
    const char* names[] = {"",           "overflow",         "writer-crash",     "writer-hang",
                           "missing-library", "missing-function", "writer-stall",  "heap-locked",
                           "held-hand-over",  "box-held"};
    char value[32] = "";
    if (GetEnvironmentVariableA("LV_TEST_SLOW_PAUSES", value, sizeof value))
        pause_scale = 20;
    GetEnvironmentVariableA("LV_TEST_CRASH", value, sizeof value);
    for (int i = 1; i < (int)(sizeof names / sizeof *names); ++i)
        if (lstrcmpA(value, names[i]) == 0)
            test_hook = i;
    volatile unsigned start = 0;
    switch (test_hook) {
    case hook_overflow: overflow(&start); break;
    case hook_writer_crash:
    case hook_writer_hang:
    case hook_held_hand_over:
    case hook_box_held: *(volatile int*)(uintptr_t)8 = 1; break;
    case hook_missing_library: LvAbsent(); break;
    case hook_missing_function: LvNoSuchFunction(); break;
    case hook_heap_locked: {
        // Another thread holds the process heap's lock when we crash.
        HANDLE locked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        CreateThread(nullptr, 0, hold_heap_lock, locked, 0, nullptr);
        WaitForSingleObject(locked, INFINITE);
        *(volatile int*)(uintptr_t)8 = 1;
        break;
    }
    }
}
#endif

// The loader's thread callbacks of the executable (the C runtime's TLS
// directory runs every pointer placed between its own).
__attribute__((section(".CRT$XLF"), used)) PIMAGE_TLS_CALLBACK keep_stack_callback = keep_stack_for_report;

// The older dump's name as the system names it, for drop_older_dump, with
// ntdll's function that opens it: both made here, where the heap may be used.
void prepare_dump_removal()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return;
    system_path_fn system_path = (system_path_fn)(void (*)())GetProcAddress(ntdll, "RtlDosPathNameToNtPathName_U");
    free_string_fn free_string = (free_string_fn)(void (*)())GetProcAddress(ntdll, "RtlFreeUnicodeString");
    open_file_fn open_file = (open_file_fn)(void (*)())GetProcAddress(ntdll, "NtOpenFile");
    UNICODE_STRING name = {};
    if (!system_path || !free_string || !open_file || !system_path(crash.dump_path, &name, nullptr, nullptr))
        return;
    const DWORD chars = name.Length / sizeof(wchar_t);
    if (chars < sizeof crash.dump_system_path / sizeof(wchar_t)) {
        for (DWORD i = 0; i < chars; ++i)
            crash.dump_system_path[i] = name.Buffer[i];
        crash.dump_system_name.Length = crash.dump_system_name.MaximumLength = name.Length;
        crash.dump_system_name.Buffer = crash.dump_system_path;
        crash.open_file = open_file;
    }
    free_string(&name);
}

}  // namespace

void install_crash_report()
{
    crash.log = launcher_state.log_file;
    crash.batch = launcher_state.batch;
    crash.main_thread = GetCurrentThreadId();
    form_path(crash.dump_path, rel::crash_dump);
    form_path(crash.dump_temp_path, rel::crash_dump_temp);
    // The new name for SetFileInformationByHandle: a full path, ended by a
    // zero that Wine reads and Windows does not need.
    crash.rename.info.ReplaceIfExists = TRUE;
    crash.rename.info.FileNameLength = (DWORD)(lstrlenW(crash.dump_path) * sizeof(wchar_t));
    lstrcpyW(crash.rename.info.FileName, crash.dump_path);
    prepare_dump_removal();
    crash_marker_name(crash.marker_name, GetCurrentProcessId());
    crash.marker_private = make_user_only_security(&crash.marker_security);
    const unsigned char* image = (const unsigned char*)&__ImageBase;
    const IMAGE_NT_HEADERS* headers = (const IMAGE_NT_HEADERS*)(image + __ImageBase.e_lfanew);
    crash.facts.exe_base = (uint64_t)image;
    crash.facts.exe_size = headers->OptionalHeader.SizeOfImage;
    format_shown(crash.box_with_dump, box_text_chars, ui_format<IDS_CRASH_WITH_DUMP>(), launcher_state.install_dir);
    format_shown(crash.box_without_dump, box_text_chars, ui_format<IDS_CRASH_WITHOUT_DUMP>(), launcher_state.install_dir);
    crash.box_reading = box_reading_style();
    crash.crashed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE guard = crash.crashed ? CreateThread(nullptr, 0, guard_report, nullptr, 0, nullptr) : nullptr;
    if (guard)
        CloseHandle(guard);
    // No process-wide exception policy: our own faults reach the vectored
    // handler first, also inside callbacks from the kernel, and another
    // module's fault there is left to the system as in any program, rather
    // than ending the launcher with a report that blames it.
    AddVectoredExceptionHandler(1, report_launcher_fault);
    SetUnhandledExceptionFilter(report_crash);
#ifdef LV_TEST_HOOKS
    run_test_hook();
#endif
}
