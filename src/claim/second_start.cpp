#include "claim/second_start.h"
#include "claim/crashed_holder.h"
#include "core/exit_status.h"
#include "claim/image_payload.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/message_box.h"
#include "lang/ui_text.h"

enum {
    image_send_ms = 10000,   // a launcher that does not take it within this never will
    program_path_chars = 32768,
};

second_start_seams hand_over_seams = {send_unless_crashed};

enum image_answer { image_not_taken, image_taken, image_run_not_started, image_refused_by_windows };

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
        return answer == image_answer_run_started       ? image_taken
               : answer == image_answer_run_not_started ? image_run_not_started
                                                        : image_not_taken;
    return GetLastError() == ERROR_ACCESS_DENIED ? image_refused_by_windows : image_not_taken;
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

    unsigned told = !window ? IDS_ALREADY_RUNNING : image == image_refused_by_windows ? IDS_ELEVATED_IMAGE : 0;
    wchar_t line[200], message_line[128];
    const wchar_t* lines[2] = {line, message_line};
    const wchar_t* outcome = image == image_taken ? L"; it took the disc image, and its window was brought to the front"
                             : image == image_refused_by_windows
                                 ? L"; as administrator it could not take the disc image; its window was brought to "
                                   L"the front"
                             : image == image_run_not_started
                                 ? L"; it could not start a run with the disc image, and its window was brought to "
                                   L"the front"
                             : window ? L"; its window was brought to the front"
                                      : L"";
    format_text(line, 200, L"another launcher runs from this folder (process %lu)%ls",
                (unsigned long)holder->process_id, outcome);
    if (told)
        format_text(message_line, 128, L"message: %ls", ui_text_english(told));
    log_lines_aside(lines, told ? 2 : 1);
    if (window) {
        // Nothing here waits for the window's thread, which may be busy or
        // stalled: a minimized window is restored by a request posted to it,
        // and the front is given, not asked of it.
        if (IsIconic(window))
            ShowWindowAsync(window, SW_RESTORE);
        // A box the window shows holds it disabled: the box is what the
        // player must answer, so it takes the front and the keyboard.
        SetForegroundWindow(GetLastActivePopup(window));
    }
    if (told)
        show_message(ui_text(told), MB_ICONINFORMATION);
    return image == image_taken ? exit_ok : exit_failure;
}

DWORD refuse_second_start(const wchar_t* why)
{
    wchar_t line[300], message_line[128];
    const wchar_t* lines[2] = {line, message_line};
    format_text(line, 300, L"another launcher runs from this folder: %ls; nothing was handed over", why);
    format_text(message_line, 128, L"message: %ls", ui_text_english(IDS_ALREADY_RUNNING));
    log_lines_aside(lines, 2);
    show_message(ui_text(IDS_ALREADY_RUNNING), MB_ICONINFORMATION);
    return exit_failure;
}
