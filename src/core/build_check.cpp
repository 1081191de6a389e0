/*
 * Compares the stamp file in the release with the stamp expected for the launcher's release
 * version, once the game program is known to exist. A path that cannot be formed or a stamp that
 * cannot be opened counts as not current.
 */
#include "core/build_check.h"
#include "core/child_process.h"
#include "core/launcher_state.h"
#include "core/release_paths.h"
#include "core/version_rules.h"

int build_is_current()
{
    wchar_t game[path_chars], stamp_path[path_chars];
    if (!form_path(game, rel::game_exe) || !form_path(stamp_path, rel::build_stamp))
        return 0;
    if (GetFileAttributesW(game) == INVALID_FILE_ATTRIBUTES)
        return 0;

    char stamp[stamp_bytes_read + 1];
    long long n = read_own_file(stamp_path, stamp, stamp_bytes_read, nullptr);
    if (n < 0)
        return 0;
    // read_own_file adds no terminator; the buffer's extra byte holds it even when the read filled
    // stamp_bytes_read.
    stamp[n] = '\0';

    char version[version_utf8_bytes];
    int converted = WideCharToMultiByte(CP_UTF8, 0, launcher_state.release_version, -1,
                                        version, sizeof version, nullptr, nullptr);
    char expected[expected_stamp_bytes];
    make_expected_stamp(expected, converted > 0 ? version : nullptr);
    return stamp_matches(stamp, expected);
}
