/*
 * Holds the launcher's shared record and forms paths beneath its install_dir, which must be set
 * before form_path is called.
 */
#include "core/launcher_state.h"
#include "core/text.h"
#include <wchar.h>

launcher_state_record launcher_state;

int form_path(wchar_t* out, const wchar_t* relative)
{
    return join_path(out, path_chars, launcher_state.install_dir, relative);
}

int read_module_folder(wchar_t* folder, DWORD cap)
{
    DWORD n = GetModuleFileNameW(nullptr, folder, cap);
    // A cut path returns cap itself: with cap 260, 259 is whole, 260 is not.
    int whole = n > 0 && n < cap;
    if (n >= cap)
        n = cap - 1;
    folder[n] = L'\0';
    wchar_t* last = wcsrchr(folder, L'\\');
    if (last)
        *last = L'\0';
    return whole;
}
