#include "core/second_start.h"
#include "core/exit_status.h"
#include "core/image_payload.h"
#include "core/launcher_state.h"
#include "core/log.h"

enum {
    image_send_ms = 10000,   // a launcher that does not take it within this never will
    program_path_chars = 32768,
};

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
// owner's current folder is not ours. Returns 1 when the window took it.
// A launcher of higher integrity (run as administrator) never gets it:
// Windows keeps our message from its window.
static int send_image(HWND window)
{
    static wchar_t full[program_path_chars];
    static unsigned char payload[image_payload_header_bytes + (image_payload_max_chars + 1) * 2];
    DWORD n = GetFullPathNameW(launcher_state.iso_path, program_path_chars, full, nullptr);
    if (n == 0 || n >= program_path_chars)
        return 0;
    size_t size = make_image_payload(payload, sizeof payload, GetCurrentProcessId(), full);
    if (size == 0)
        return 0;
    COPYDATASTRUCT copy = {image_payload_tag, (DWORD)size, payload};
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, (LPARAM)&copy, SMTO_ABORTIFHUNG, image_send_ms, &answer)
           && answer == TRUE;
}

DWORD hand_over_to(const lock_record* holder)
{
    // Without --batch only: a run without a window takes no focus either.
    HWND window = launcher_state.batch ? nullptr : owner_window(holder);
    int taken = window && launcher_state.iso_path[0] && send_image(window);

    static const wchar_t already[] = L"Lornvale Dizido is already running from this folder.";
    wchar_t line[160], message_line[96];
    const wchar_t* lines[2] = {line, message_line};
    format_text(line, 160, L"another launcher runs from this folder (process %lu)%ls",
                (unsigned long)holder->process_id,
                taken    ? L"; it took the disc image, and its window was brought to the front"
                : window ? L"; its window was brought to the front"
                         : L"");
    format_text(message_line, 96, L"message: %ls", already);
    log_lines_aside(lines, window ? 1 : 2);
    if (window) {
        if (IsIconic(window))
            ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    } else {
        show_message(already, MB_ICONINFORMATION);
    }
    return taken ? exit_ok : exit_failure;
}
