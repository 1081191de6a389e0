#include "settings/settings_file.h"
#include "core/fresh_file.h"
#include "core/launcher_state.h"
#include "core/release_paths.h"
#include "settings/settings_move.h"

// Every byte reaches the disk, or 0. Written with WriteFile, not the C
// runtime: msvcrt's fclose (Wine's at least) reports success after its
// buffered write failed on a full disk.
static int write_file_whole(const wchar_t* path, const char* bytes, size_t n)
{
    // A new file: a link at the temporary name never has its target cut.
    HANDLE f = create_fresh_file(path, GENERIC_WRITE, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    int whole = WriteFile(f, bytes, (DWORD)n, &written, nullptr) && written == n && FlushFileBuffers(f);
    return CloseHandle(f) && whole;
}

// The file goes to lv.ini.tmp first and is then moved into place, never over
// an existing lv.ini: one cut short would be kept as the player's own from
// then on. A move that a scanner blocks for a moment is tried again for a
// while. A failed write or move removes the temporary file; one left by a
// killed launcher goes at the next start (remove_stale_settings_temp).
settings_write_result write_settings_file(const wchar_t* path, const wchar_t* temp, const char* text,
                                          size_t length)
{
    if (length != 0 && write_file_whole(temp, text, length) && move_settings_into_place(temp, path))
        return settings_written;
    if (length != 0)
        DeleteFileW(temp);
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? settings_kept : settings_not_written;
}

void remove_stale_settings_temp()
{
    wchar_t temp[path_chars];
    if (form_path(temp, rel::settings_temp))
        DeleteFileW(temp);
}
