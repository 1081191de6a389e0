#include "settings/settings_file.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/release_paths.h"
#include "core/text.h"
#include "settings/probe_process.h"
#include "settings/renderer_choice.h"
#include "settings/settings_move.h"
#include "settings/settings_text.h"

// Every byte reaches the disk, or 0. Written with WriteFile, not the C
// runtime: msvcrt's fclose (Wine's at least) reports success after its
// buffered write failed on a full disk.
static int write_file_whole(const wchar_t* path, const char* bytes, size_t n)
{
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    int whole = WriteFile(f, bytes, (DWORD)n, &written, nullptr) && written == n && FlushFileBuffers(f);
    return CloseHandle(f) && whole;
}

// The file goes to lv.ini.tmp first and is then moved into place, never over
// an existing lv.ini: a launcher that fails or is killed while writing leaves
// no cut lv.ini, which would be kept as the player's own from then on. A
// move that a scanner blocks for a moment is tried again for a while. A
// failed write or move removes the temporary file; one left by a killed
// launcher goes at the next start (remove_stale_settings_temp).
static int write_whole(const wchar_t* temp, const wchar_t* path, const char* text, size_t length)
{
    if (length == 0)
        return 0;
    if (!write_file_whole(temp, text, length) || !move_settings_into_place(temp, path)) {
        DeleteFileW(temp);
        return 0;
    }
    return 1;
}

void remove_stale_settings_temp()
{
    wchar_t temp[path_chars];
    if (form_path(temp, rel::settings_temp))
        DeleteFileW(temp);
}

// lv.ini belongs to the game once it exists: the player's choices live in
// it, so it is never touched again, whatever it is (even a folder).
void check_vulkan_and_write_settings()
{
    wchar_t path[path_chars], temp[path_chars];
    if (!form_path(path, rel::settings_file) || !form_path(temp, rel::settings_temp)) {
        log_printf(L"cannot write %ls", rel::settings_file);
        return;
    }
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        log_printf(L"lv.ini exists, kept");
        return;
    }

    static probe_report report;
    int answered = run_probe_process(&report);   // logs the devices, or why there is no answer
    wchar_t reason_text[reason_chars];
    int gpu = choose_renderer(answered ? &report : nullptr, reason_text);

    char reason[reason_utf8_bytes];
    if (WideCharToMultiByte(CP_UTF8, 0, reason_text, -1, reason, sizeof reason, nullptr, nullptr) <= 0)
        reason[0] = '\0';
    char text[settings_text_bytes];
    size_t length = make_settings_text(text, sizeof text, gpu, reason);

    if (!write_whole(temp, path, text, length)) {
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
            log_printf(L"lv.ini exists, kept");   // it appeared while the check ran
        else
            log_printf(L"cannot write %ls", path);
        return;
    }
    log_printf(L"lv.ini written: renderer %ls (%ls)", gpu ? L"gpu" : L"software", reason_text);
}
