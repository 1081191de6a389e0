/*
 * Replaces the launcher's inherited search path and Python settings with fixed ones; start_setup
 * calls it before creating the script's process.
 */
#include "setup/setup_environment.h"
#include "core/log.h"
#include <windows.h>

enum {
    system_folder_chars = 260,
    path_variable_chars = 780,   // three folders of at most 259 characters and two separators
};

void set_setup_environment(const wchar_t* toolchain)
{
    wchar_t system[system_folder_chars] = L"", windows[system_folder_chars] = L"";
    GetSystemDirectoryW(system, system_folder_chars);
    GetWindowsDirectoryW(windows, system_folder_chars);
    wchar_t path[path_variable_chars];
    format_text(path, path_variable_chars, L"%ls;%ls;%ls", toolchain, system, windows);
    SetEnvironmentVariableW(L"PATH", path);
    // A null value deletes the variable, so the user's own Python settings cannot redirect the
    // script's imports.
    SetEnvironmentVariableW(L"PYTHONHOME", nullptr);
    SetEnvironmentVariableW(L"PYTHONPATH", nullptr);
}
