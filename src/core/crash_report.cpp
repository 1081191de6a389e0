#include "core/crash_report.h"
#include "core/crash_text.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/release_paths.h"
#include <dbghelp.h>

// Everything the report needs once the process is damaged is made ready at
// start: the handler itself allocates nothing, uses no C runtime stream, and
// writes its log line with one WriteFile on the log's own handle.

typedef BOOL(WINAPI* write_dump_fn)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                    PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

namespace {

enum {
    box_text_chars = 600,     // the longest text below with a 259-character folder
    crash_line_bytes = 1024,  // the longest line needs about 400
    module_path_chars = MAX_PATH,
    dump_wait_ms = 60000,     // under Wine a dump takes a few seconds
};

const char dump_name[] = "logs\\launcher-crash.dmp";

struct crash_record {
    volatile LONG entered;           // set by the first crash
    volatile DWORD thread;           // the thread that reports it
    DWORD code;                      // its exception code, the exit status
    HANDLE log;                      // the launcher log's own handle, or null
    int batch;
    uint64_t exe_base, exe_size;
    wchar_t dump_path[path_chars];
    wchar_t box_with_dump[box_text_chars];
    wchar_t box_without_dump[box_text_chars];
    wchar_t module_path[module_path_chars];
    char line[crash_line_bytes];
};

crash_record crash;

struct dump_request {
    EXCEPTION_POINTERS* info;
    DWORD thread;          // the crashing thread
    crash_facts* facts;    // the writer's own copy of the dump part
};

// Writes the minidump of the crash; fills the dump part of facts.
DWORD WINAPI write_dump(void* parameter)
{
    const dump_request* request = (const dump_request*)parameter;
    crash_facts* facts = request->facts;
    facts->dump_name = dump_name;
    HANDLE file = CreateFileW(crash.dump_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        facts->dump_failure = "logs\\launcher-crash.dmp could not be created";
        facts->dump_error = GetLastError();
        return 0;
    }
    HMODULE dbghelp = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    write_dump_fn write =
        dbghelp ? (write_dump_fn)(void (*)())GetProcAddress(dbghelp, "MiniDumpWriteDump") : nullptr;
    if (!write) {
        facts->dump_failure = dbghelp ? "dbghelp.dll has no MiniDumpWriteDump" : "dbghelp.dll could not be loaded";
        facts->dump_error = GetLastError();
    } else {
        MINIDUMP_EXCEPTION_INFORMATION exception = {request->thread, request->info, FALSE};
        facts->dump_written = write(GetCurrentProcess(), GetCurrentProcessId(), file,
                                    (MINIDUMP_TYPE)(MiniDumpNormal | MiniDumpWithThreadInfo), &exception, nullptr,
                                    nullptr);
        if (!facts->dump_written) {
            facts->dump_failure = "MiniDumpWriteDump failed";
            facts->dump_error = GetLastError();
        }
    }
    CloseHandle(file);
    if (!facts->dump_written)
        DeleteFileW(crash.dump_path);   // a cut dump would only mislead
    return 0;
}

// The dump is written on a thread of its own: the crashed thread may have
// little stack left (a stack overflow). A writer that cannot get on (a lock
// held by a damaged thread) is given up after dump_wait_ms and the report
// goes on without it; what it uses is static, so it stays valid.
void write_dump_aside(EXCEPTION_POINTERS* info, crash_facts* facts)
{
    static crash_facts written;
    static dump_request request;
    request = {info, GetCurrentThreadId(), &written};
    HANDLE writer = CreateThread(nullptr, 0, write_dump, &request, 0, nullptr);
    if (!writer) {
        write_dump(&request);
    } else if (WaitForSingleObject(writer, dump_wait_ms) != WAIT_OBJECT_0) {
        written.dump_written = 0;
        written.dump_failure = "the minidump was not written in time";
        written.dump_error = ERROR_TIMEOUT;
    }
    facts->dump_written = written.dump_written;
    facts->dump_name = written.dump_name;
    facts->dump_failure = written.dump_failure;
    facts->dump_error = written.dump_error;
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

LONG WINAPI report_crash(EXCEPTION_POINTERS* info)
{
    DWORD self = GetCurrentThreadId();
    if (InterlockedCompareExchange(&crash.entered, 1, 0) != 0) {
        // The report itself crashed: end at once with the first code.
        // Another thread that crashes meanwhile waits for the end.
        if (crash.thread == self)
            TerminateProcess(GetCurrentProcess(), crash.code);
        Sleep(INFINITE);
    }
    crash.thread = self;
    crash.code = info->ExceptionRecord->ExceptionCode;

    crash_facts facts = {};
    facts.code = crash.code;
    facts.address = (uint64_t)info->ExceptionRecord->ExceptionAddress;
    facts.exe_base = crash.exe_base;
    facts.exe_size = crash.exe_size;
    write_dump_aside(info, &facts);
    if (facts.address - crash.exe_base >= crash.exe_size)
        find_module(facts.address, &facts);
    SYSTEMTIME now;
    GetLocalTime(&now);
    facts.hour = now.wHour;
    facts.minute = now.wMinute;
    facts.second = now.wSecond;
    size_t n = format_crash_line(&facts, crash.line, crash_line_bytes);
    if (crash.log) {
        // The log's handle only appends: the line lands whole at its end.
        DWORD written = 0;
        WriteFile(crash.log, crash.line, (DWORD)n, &written, nullptr);
    }

    if (!crash.batch) {
        // The window would only offer what can no longer happen.
        if (launcher_state.main_window)
            ShowWindowAsync(launcher_state.main_window, SW_HIDE);
        MessageBoxW(nullptr, facts.dump_written ? crash.box_with_dump : crash.box_without_dump, L"Lornvale Dizido",
                    MB_OK | MB_SETFOREGROUND | MB_ICONERROR);
    }
    // As Windows would end it, but without its own box; the setup job
    // goes with us.
    TerminateProcess(GetCurrentProcess(), crash.code);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void install_crash_report()
{
    crash.log = launcher_state.log_file;
    crash.batch = launcher_state.batch;
    form_path(crash.dump_path, rel::crash_dump);
    const unsigned char* image = (const unsigned char*)GetModuleHandleW(nullptr);
    const IMAGE_NT_HEADERS* headers = (const IMAGE_NT_HEADERS*)(image + ((const IMAGE_DOS_HEADER*)image)->e_lfanew);
    crash.exe_base = (uint64_t)image;
    crash.exe_size = headers->OptionalHeader.SizeOfImage;
    format_text(crash.box_with_dump, box_text_chars,
                L"The launcher stopped because of an error in the launcher itself.\n\nThe details are in "
                L"logs\\launcher.log and logs\\launcher-crash.dmp (in %ls). If you report this, please attach "
                L"those two files.",
                launcher_state.install_dir);
    format_text(crash.box_without_dump, box_text_chars,
                L"The launcher stopped because of an error in the launcher itself.\n\nThe details are in "
                L"logs\\launcher.log (in %ls). If you report this, please attach that file.",
                launcher_state.install_dir);
    SetUnhandledExceptionFilter(report_crash);
}
