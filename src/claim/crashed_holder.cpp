#include "claim/crashed_holder.h"
#include "crash/crash_marker.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/message_box.h"
#include "lang/ui_text.h"

enum {
    crash_box_wait_ms = 1000,   // for a crashed launcher's box to show once its dump is done
    crash_box_poll_ms = 50,
    // The crash report marks its section right after making it: one still
    // unmarked this long is not the report's.
    marker_settle_ms = 300,
};

crashed_holder_seams holder_check_seams = {Sleep};

enum marker_reading { marker_absent, marker_crashed, marker_unreadable };

// What the crash report of a launcher published, or why it cannot be read.
struct marker_read {
    crash_marker marker;
    const wchar_t* why;
    DWORD error;
};

static marker_reading unreadable(marker_read* out, const wchar_t* why, DWORD error)
{
    out->why = why;
    out->error = error;
    return marker_unreadable;
}

// What the crash report of the launcher process_id published
// (crash/crash_marker.h). No object of that name is the one sign that it has
// not crashed; anything else there that holds no mark of the report's is
// unreadable, not taken for a launcher that runs.
static marker_reading read_crash_marker(DWORD process_id, marker_read* out)
{
    wchar_t name[crash_marker_name_chars];
    crash_marker_name(name, process_id);
    HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
    if (!section) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? marker_absent : unreadable(out, L"cannot be opened", error);
    }
    const crash_marker* marker = (const crash_marker*)MapViewOfFile(section, FILE_MAP_READ, 0, 0, sizeof(crash_marker));
    marker_reading reading;
    if (!marker) {
        reading = unreadable(out, L"cannot be read", GetLastError());
    } else {
        ULONGLONG settled = GetTickCount64() + marker_settle_ms;
        while (marker->mark == 0 && GetTickCount64() < settled)
            holder_check_seams.sleep(crash_box_poll_ms);
        if (marker->mark == crash_marker_mark) {
            out->marker.box_thread = marker->box_thread;
            out->marker.box_coming = marker->box_coming;
            reading = marker_crashed;
        } else {
            reading = unreadable(out, L"holds no crash report", ERROR_INVALID_DATA);
        }
        UnmapViewOfFile(marker);
    }
    CloseHandle(section);
    return reading;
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
        marker_read crashed;
        while (WaitForSingleObject(sender, crash_box_poll_ms) == WAIT_TIMEOUT) {
            if (read_crash_marker(receiver, &crashed) != marker_absent) {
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

// A holder whose crash marker is there but cannot be read: it may have
// crashed, so its window gets nothing; the player learns that it runs.
static int answered_unknown_holder(const lock_record* holder, const marker_read* read)
{
    wchar_t line[300], message_line[128];
    const wchar_t* lines[2] = {line, message_line};
    format_text(line, 300,
                L"another launcher runs from this folder (process %lu), but whether it crashed cannot be told: its "
                L"crash marker %ls (Windows error %lu); nothing was handed over",
                (unsigned long)holder->process_id, read->why, (unsigned long)read->error);
    format_text(message_line, 128, L"message: %ls", ui_text_english(IDS_ALREADY_RUNNING));
    log_lines_aside(lines, 2);
    show_message(ui_text(IDS_ALREADY_RUNNING), MB_ICONINFORMATION);
    return 1;
}

int answered_crashed_holder(const lock_record* holder)
{
    marker_read read;
    marker_reading reading = read_crash_marker(holder->process_id, &read);
    if (reading == marker_absent)
        return 0;
    if (reading == marker_unreadable)
        return answered_unknown_holder(holder, &read);
    const crash_marker& marker = read.marker;
    DWORD box_thread = marker.box_coming ? marker.box_thread : 0;
    int dump_under_way = marker.box_thread && !marker.box_coming;
    HWND box = nullptr;
    ULONGLONG given_up = GetTickCount64() + crash_box_wait_ms;
    while (!launcher_state.batch && box_thread) {
        EnumThreadWindows(box_thread, take_crash_box, (LPARAM)&box);
        DWORD owner = 0;
        if (box && GetWindowThreadProcessId(box, &owner) && owner == holder->process_id)
            break;
        box = nullptr;
        if (GetTickCount64() >= given_up)
            break;
        holder_check_seams.sleep(crash_box_poll_ms);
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
