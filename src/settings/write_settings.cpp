#include "settings/settings.h"
#include "core/child_process.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/release_paths.h"
#include "settings/settings_text.h"
#include "settings/vulkan_probe.h"

// lv.ini belongs to the game once it exists: the player's choices live in
// it, so it is never touched again, whatever it is (even a folder).
void write_settings()
{
    wchar_t path[path_chars];
    if (!form_path(path, rel::settings_file)) {
        log_printf(L"cannot write %ls", rel::settings_file);
        return;
    }
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        log_printf(L"lv.ini exists, kept");
        return;
    }

    vulkan_probe_result probe;
    probe_vulkan(&probe);

    char reason[reason_utf8_bytes];
    if (WideCharToMultiByte(CP_UTF8, 0, probe.reason, -1, reason, sizeof reason, nullptr, nullptr) <= 0)
        reason[0] = '\0';
    char text[settings_text_bytes];
    size_t length = make_settings_text(text, sizeof text, probe.found, reason);

    FILE* f = open_own_file(path, L"wb");
    if (!f) {
        log_printf(L"cannot write %ls", path);
        return;
    }
    // A cut file would be kept as the player's own from now on: remove it
    // so that the next successful setup writes it again.
    if (!write_and_close(f, text, length) || length == 0) {
        DeleteFileW(path);
        log_printf(L"cannot write %ls", path);
        return;
    }
    log_printf(L"lv.ini written: renderer %ls (%ls)", probe.found ? L"gpu" : L"software", probe.reason);
}
