/*
 * Repeats a blocked move, pausing between tries, until it succeeds or the pauses run out.
 */
#include "settings/settings_move.h"
#include "settings/move_backoff.h"

BOOL(WINAPI* move_settings_file)(LPCWSTR, LPCWSTR, DWORD) = MoveFileExW;

int move_settings_into_place(const wchar_t* temp, const wchar_t* path)
{
    for (unsigned failures = 1;; ++failures) {
        // No replace flag is passed, so an existing file at path makes this fail.
        if (move_settings_file(temp, path, MOVEFILE_WRITE_THROUGH))
            return 1;
        DWORD error = GetLastError();
        unsigned pause = move_pause_ms(failures);
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || pause == 0)
            return 0;
        Sleep(pause);
    }
}
