#include "settings/renderer_setting.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/release_paths.h"
#include "settings/probe_process.h"
#include "settings/renderer_choice.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"

// lv.ini belongs to the game once it exists: the player's choices live in
// it, so it is never touched again, whatever it is (even a folder).
void probe_vulkan_and_write_settings()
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

    switch (write_settings_file(path, temp, text, length)) {
    case settings_written:
        log_printf(L"lv.ini written: renderer %ls (%ls)", gpu ? L"gpu" : L"software", reason_text);
        break;
    case settings_kept:
        log_printf(L"lv.ini exists, kept");   // it appeared while the probe ran
        break;
    case settings_not_written:
        log_printf(L"cannot write %ls", path);
        break;
    }
}
