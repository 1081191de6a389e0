#include "core/single_instance.h"
#include "core/instance_name.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include <wchar.h>

enum { folded_path_chars = 32768 };

// What the launcher that owns the folder shares with later starts.
struct instance_record {
    DWORD process_id;
    DWORD reserved;
    volatile LONG64 window;   // its launcher window, or 0
};

static instance_record* own_record;   // mapped for the rest of our life

// install_dir as Windows compares paths: its long form, in upper case. The
// folder passed the plain-folder check, so ASCII folding is all it needs;
// only a short (8.3) name, which always holds a tilde, is first made long
// (that walks the folder tree, which a later start should not pay for).
static void folded_install_dir(wchar_t* out)
{
    lstrcpynW(out, launcher_state.install_dir, folded_path_chars);
    if (!wcschr(out, L'~')) {
        fold_ascii_upper(out);
        return;
    }
    DWORD n = GetLongPathNameW(launcher_state.install_dir, out, folded_path_chars);
    if (n == 0 || n >= folded_path_chars)
        lstrcpynW(out, launcher_state.install_dir, folded_path_chars);
    int length = lstrlenW(out);
    if (length == 0 || !LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, out, length, out, length, nullptr,
                                      nullptr, 0))
        fold_ascii_upper(out);
}

// The launcher window of the process that owns the folder, when it has one.
static HWND owner_window(const instance_record* record)
{
    HWND window = (HWND)(intptr_t)record->window;
    if (!window || !IsWindow(window))
        return nullptr;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner == record->process_id ? window : nullptr;
}

static void hand_over(HANDLE mapping)
{
    auto record = (const instance_record*)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(instance_record));
    DWORD owner = record ? record->process_id : 0;
    // Without --batch only: a run without a window takes no focus either.
    HWND window = record && !launcher_state.batch ? owner_window(record) : nullptr;
    if (record)
        UnmapViewOfFile(record);
    if (window) {
        log_printf(L"another launcher runs from this folder (process %lu); its window was brought to the front",
                   owner);
        if (IsIconic(window))
            ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
        return;
    }
    log_printf(L"another launcher runs from this folder (process %lu)", owner);
    report_message(L"Lornvale Dizido is already running from this folder.", MB_ICONINFORMATION);
}

int claim_release_folder()
{
    static wchar_t folded[folded_path_chars];
    folded_install_dir(folded);
    wchar_t name[instance_name_chars];
    instance_object_name(folded, name);

    // Never closed: the object lives as long as the first launcher that made it.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(instance_record),
                                        name);
    DWORD error = GetLastError();
    if (!mapping) {
        log_printf(L"cannot tell whether another launcher runs from this folder (Windows error %lu)", error);
        return 1;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        hand_over(mapping);
        CloseHandle(mapping);
        return 0;
    }
    own_record = (instance_record*)MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(instance_record));
    if (own_record)
        own_record->process_id = GetCurrentProcessId();
    return 1;
}

void publish_launcher_window(HWND window)
{
    if (own_record)
        InterlockedExchange64(&own_record->window, (LONG64)(intptr_t)window);
}
