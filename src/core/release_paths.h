// Every file and folder the launcher touches beneath its own folder, as a
// path relative to install_dir. Keep the list complete: the longest entry
// decides how long install_dir may be (see longest_relative_path).
#pragma once
#include <stddef.h>

namespace rel {
inline constexpr wchar_t logs[] = L"logs";
inline constexpr wchar_t launcher_log[] = L"logs\\launcher.log";
// Held by the launcher that owns the folder (claim/folder_claim.h).
inline constexpr wchar_t lock_file[] = L"launcher.lock";
inline constexpr wchar_t crash_dump[] = L"logs\\launcher-crash.dmp";   // the launcher's own crash
inline constexpr wchar_t crash_dump_temp[] = L"logs\\launcher-crash.dmp.tmp";   // that dump while it is written
inline constexpr wchar_t version_file[] = L"engine\\version.txt";
inline constexpr wchar_t engine[] = L"engine";
inline constexpr wchar_t python[] = L"engine\\python\\python.exe";
inline constexpr wchar_t setup_script[] = L"engine\\src\\tools\\release\\setup.py";
inline constexpr wchar_t toolchain_bin[] = L"engine\\ucrt64\\bin";
inline constexpr wchar_t bin[] = L"bin";
inline constexpr wchar_t game_exe[] = L"bin\\lvboot.exe";
inline constexpr wchar_t build_stamp[] = L"bin\\build.txt";
inline constexpr wchar_t bin_vulkan[] = L"bin\\vulkan-1.dll";
inline constexpr wchar_t settings_file[] = L"lv.ini";
inline constexpr wchar_t settings_temp[] = L"lv.ini.tmp";   // lv.ini while it is written
inline constexpr wchar_t play_log[] = L"logs\\play.log";
inline constexpr wchar_t play_prev_log[] = L"logs\\play.prev.log";
// "\?" keeps "??-" from reading as a trigraph.
inline constexpr wchar_t recordings_pattern[] = L"recordings\\???????\?-??????";
// A recording folder's pad file: "recordings\" + 15-character name + "\pad.txt".
inline constexpr wchar_t recording_pad_example[] = L"recordings\\00000000-000000\\pad.txt";
}

// Length in characters of the longest relative path above.
size_t longest_relative_path();

// Largest install_dir length (characters) beneath which every path above
// still fits in a buffer of path_capacity characters with its terminator.
size_t max_install_dir_chars(size_t path_capacity);
