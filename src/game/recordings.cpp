#include "core/launcher_state.h"
#include "core/log.h"
#include "core/release_paths.h"
#include "core/text.h"
#include "game/recordings.h"
#include "game/recording_pruning.h"
#include <shellapi.h>
#include <string.h>

enum {
    // The shell's source list: the folder path and at least two zeros after it.
    folder_list_chars = path_chars + 2,
    recording_relative_chars = 64,
};

// Deletes one old recording when it holds a pad.txt, and logs the result.
// A path that does not fit is left alone, as a folder without pad.txt is.
static void remove_recording(const wchar_t* name)
{
    wchar_t relative[recording_relative_chars], folder[path_chars], pad[path_chars];
    if (!join_path(relative, recording_relative_chars, L"recordings", name) || !form_path(folder, relative))
        return;
    if (!join_path(pad, path_chars, folder, L"pad.txt"))
        return;
    if (GetFileAttributesW(pad) == INVALID_FILE_ATTRIBUTES)
        return;

    wchar_t from[folder_list_chars];
    memset(from, 0, sizeof from);
    copy_text(from, path_chars, folder);

    SHFILEOPSTRUCTW op = {};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from;
    op.pTo = nullptr;
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;   // 0x614, no undo
    int result = SHFileOperationW(&op);
    log_printf(L"old recording removed: %ls (%d)", name, result);
}

void prune_recordings()
{
    wchar_t pattern[path_chars];
    if (!form_path(pattern, rel::recordings_pattern))
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;

    recording_names table;   // a fixed table on the stack, about 32 KiB
    table.count = 0;
    do {
        gather_recording(&table, found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search, &found));
    FindClose(search);

    int old = sort_old_recordings(&table);
    for (int i = 0; i < old; ++i)
        remove_recording(table.names[i]);
}
