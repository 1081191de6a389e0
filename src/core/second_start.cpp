#include "core/second_start.h"
#include "core/crash_marker.h"
#include "core/exit_status.h"
#include "core/image_payload.h"
#include "core/launcher_state.h"
#include "core/log.h"

enum {
    image_send_ms = 10000,   // a launcher that does not take it within this never will
    crash_box_wait_ms = 1000,   // for a crashed launcher's box to show once its dump is done
    crash_box_poll_ms = 50,
    program_path_chars = 32768,
};

static LRESULT WINAPI send_unless_crashed(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);

second_start_seams hand_over_seams = {send_unless_crashed};

enum image_answer { image_not_taken, image_taken, image_refused_by_windows };

// The launcher window of the process that owns the folder, when it has one.
static HWND owner_window(const lock_record* record)
{
    HWND window = (HWND)(intptr_t)(int64_t)record->window;
    if (!window || !IsWindow(window))
        return nullptr;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner == record->process_id ? window : nullptr;
}

// Offers our disc image to the owner's window, by its full path: the
// owner's current folder is not ours. A launcher of higher integrity (run as
// administrator) never gets it: Windows keeps our message from its window
// and says access denied.
static image_answer send_image(HWND window)
{
    static wchar_t full[program_path_chars];
    static unsigned char payload[image_payload_header_bytes + (image_payload_max_chars + 1) * 2];
    DWORD n = GetFullPathNameW(launcher_state.iso_path, program_path_chars, full, nullptr);
    if (n == 0 || n >= program_path_chars)
        return image_not_taken;
    size_t size = make_image_payload(payload, sizeof payload, GetCurrentProcessId(), full);
    if (size == 0)
        return image_not_taken;
    COPYDATASTRUCT copy = {image_payload_tag, (DWORD)size, payload};
    DWORD_PTR answer = 0;
    if (hand_over_seams.send(window, WM_COPYDATA, 0, (LPARAM)&copy, SMTO_ABORTIFHUNG, image_send_ms, &answer))
        return answer == TRUE ? image_taken : image_not_taken;
    return GetLastError() == ERROR_ACCESS_DENIED ? image_refused_by_windows : image_not_taken;
}

// What the crash report of the launcher process_id published (core/crash_marker.h):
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

// Sends WM_COPYDATA (the one message a hand-over sends) as SendMessageTimeoutW would.
static LRESULT WINAPI send_unless_crashed(HWND window, UINT message, WPARAM w, LPARAM l, UINT flags, UINT timeout,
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

// A launcher that crashed is answered without a word to its threads: the
// one that crashed (the window's, maybe) takes no messages any more, so
// nothing is sent to its window, shown or brought forward there. The crash
// report's box, on a thread of its own, comes to the front instead
// (unless --batch); while the dump is still being written there is none
// yet, and the log says so. Returns 0 when the holder has not crashed.
static int answered_crashed_holder(const lock_record* holder)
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

DWORD hand_over_to(const lock_record* holder)
{
    if (answered_crashed_holder(holder))
        return exit_failure;
    // Without --batch only: a run without a window takes no focus either.
    HWND window = launcher_state.batch ? nullptr : owner_window(holder);
    image_answer image = window && launcher_state.iso_path[0] ? send_image(window) : image_not_taken;
    // A launcher that crashed meanwhile is answered as one found crashed.
    if (image != image_taken && answered_crashed_holder(holder))
        return exit_failure;

    static const wchar_t already[] = L"Lornvale Dizido is already running from this folder.";
    static const wchar_t elevated[] = L"Lornvale Dizido runs as administrator and cannot take this disc image. "
                                      L"Please choose it in its window.";
    const wchar_t* told = !window ? already : image == image_refused_by_windows ? elevated : nullptr;
    wchar_t line[200], message_line[128];
    const wchar_t* lines[2] = {line, message_line};
    const wchar_t* outcome = image == image_taken ? L"; it took the disc image, and its window was brought to the front"
                             : image == image_refused_by_windows
                                 ? L"; as administrator it could not take the disc image; its window was brought to "
                                   L"the front"
                             : window ? L"; its window was brought to the front"
                                      : L"";
    format_text(line, 200, L"another launcher runs from this folder (process %lu)%ls",
                (unsigned long)holder->process_id, outcome);
    if (told)
        format_text(message_line, 128, L"message: %ls", told);
    log_lines_aside(lines, told ? 2 : 1);
    if (window) {
        if (IsIconic(window))
            ShowWindow(window, SW_RESTORE);
        // A box the window shows holds it disabled: the box is what the
        // player must answer, so it takes the front and the keyboard.
        SetForegroundWindow(GetLastActivePopup(window));
    }
    if (told)
        show_message(told, MB_ICONINFORMATION);
    return image == image_taken ? exit_ok : exit_failure;
}
