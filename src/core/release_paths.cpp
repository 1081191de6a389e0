/*
 * Derives the longest allowed install folder from the longest path used beneath it. A path missing
 * from the array is not counted.
 */
#include "core/release_paths.h"
#include <wchar.h>

size_t longest_relative_path()
{
    static const wchar_t* const all[] = {
        rel::logs, rel::launcher_log, rel::lock_file, rel::crash_dump, rel::crash_dump_temp, rel::version_file,
        rel::engine, rel::python, rel::setup_script, rel::toolchain_bin, rel::bin, rel::game_exe, rel::build_stamp,
        rel::bin_vulkan, rel::settings_file, rel::settings_temp, rel::play_log, rel::play_prev_log,
        rel::recordings_pattern, rel::recording_pad_example,
    };
    size_t longest = 0;
    for (const wchar_t* p : all) {
        size_t n = wcslen(p);
        if (n > longest)
            longest = n;
    }
    return longest;
}

size_t max_install_dir_chars(size_t path_capacity)
{
    // install_dir + '\' + relative + terminator must fit.
    size_t need = longest_relative_path() + 2;
    // The longest entry is recording_pad_example with 34 characters, so need is 36 and a capacity
    // of 260 leaves 224. The test keeps the unsigned subtraction from wrapping.
    return path_capacity > need ? path_capacity - need : 0;
}
