#include "claim/crashed_holder.h"
#include "crash/crash_marker.h"
#include "core/launcher_state.h"
#include "core/log.h"

enum {
    crash_box_wait_ms = 1000,   // for a crashed launcher's box to show once its dump is done
    crash_box_poll_ms = 50,
};

// What the crash report of the launcher process_id published (crash/crash_marker.h):
// returns 0 when it has not crashed.
static int read_crash_marker(DWORD process_id, crash_marker* out)
{
    wchar_t name[crash_marker_name_chars];
    crash_marker_name(name, process_id);
    HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
    const crash_marker* marker =
        section ? (const crash_marker*)MapViewOfFile(section, FILE_MAP_READ, 0, 0, sizeof(crash_marker)) : nullptr;
    int crashed = marker && marker->mark == crash_marker_mark;
    if (crashed) {
        out->box_thread = marker->box_thread;
        out->box_coming = marker->box_coming;
    }
    if (marker)
        UnmapViewOfFile(marker);
    if (section)
        CloseHandle(section);
    return crashed;
}

// The hand-over's send runs on a thread of its own while this one watches
// for a crash of the receiving launcher, whose window's thread then takes no
// messages: it is given up at once, not at the send's time limit. What the
// sending thread uses is static, as it may finish after we gave it up.
static struct {
    HWND window;
    UINT message, flags, timeout;
    WPARAM w;
    COPYDATASTRUCT copy;
    DWORD_PTR answer;
    LRESULT result;
    DWORD error;
} watched;

static DWORD WINAPI send_watched(void*)
{
    watched.result = SendMessageTimeoutW(watched.window, watched.message, watched.w, (LPARAM)&watched.copy,
                                         watched.flags, watched.timeout, &watched.answer);
    watched.error = GetLastError();
    return 0;
}

LRESULT WINAPI send_unless_crashed(HWND window, UINT message, WPARAM w, LPARAM l, UINT flags, UINT timeout,
                                          PDWORD_PTR answer)
{
    watched.window = window;
    watched.message = message;
    watched.w = w;
    watched.copy = *(const COPYDATASTRUCT*)l;
    watched.flags = flags;
    watched.timeout = timeout;
    DWORD receiver = 0;
    GetWindowThreadProcessId(window, &receiver);
    HANDLE sender = CreateThread(nullptr, 0, send_watched, nullptr, 0, nullptr);
    if (!sender) {
        send_watched(nullptr);
    } else {
        crash_marker crashed;
        while (WaitForSingleObject(sender, crash_box_poll_ms) == WAIT_TIMEOUT) {
            if (read_crash_marker(receiver, &crashed)) {
                SetLastError(ERROR_TIMEOUT);
                return 0;
            }
        }
        CloseHandle(sender);
    }
    *answer = watched.answer;
    SetLastError(watched.error);
    return watched.result;
}

// A visible message box of the crash report's thread, in lParam.
static BOOL CALLBACK take_crash_box(HWND window, LPARAM found)
{
    wchar_t type[8];
    if (IsWindowVisible(window) && GetClassNameW(window, type, 8) && lstrcmpW(type, L"#32770") == 0) {
        *(HWND*)found = window;
        return FALSE;
    }
    return TRUE;
}

int answered_crashed_holder(const lock_record* holder)
{
    crash_marker marker;
    if (!read_crash_marker(holder->process_id, &marker))
        return 0;
    DWORD box_thread = marker.box_coming ? marker.box_thread : 0;
    int dump_under_way = marker.box_thread && !marker.box_coming;
    HWND box = nullptr;
    for (DWORD waited = 0; !launcher_state.batch && box_thread; waited += crash_box_poll_ms) {
        EnumThreadWindows(box_thread, take_crash_box, (LPARAM)&box);
        DWORD owner = 0;
        if (box && GetWindowThreadProcessId(box, &owner) && owner == holder->process_id)
            break;
        box = nullptr;
        if (waited >= crash_box_wait_ms)
            break;
        Sleep(crash_box_poll_ms);
    }
    if (box) {
        // Neither call waits for the box's thread.
        ShowWindowAsync(box, SW_SHOWNORMAL);
        SetForegroundWindow(box);
    }
    wchar_t line[200];
    const wchar_t* lines[1] = {line};
    format_text(line, 200, L"another launcher runs from this folder (process %lu), but it crashed%ls",
                (unsigned long)holder->process_id,
                launcher_state.batch ? L""
                : box                ? L"; its crash report was brought to the front"
                : dump_under_way     ? L"; its crash report is still being written"
                                     : L"");
    log_lines_aside(lines, 1);
    return 1;
}
