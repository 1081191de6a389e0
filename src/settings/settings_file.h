// Writing lv.ini whole or not at all.
#pragma once
#include <stddef.h>

enum settings_write_result {
    settings_written,
    settings_kept,      // lv.ini exists (it appeared meanwhile): left as it is
    settings_not_written,
};

// Writes text (length bytes, not empty) as the new lv.ini at path, through
// temp, never over an existing file: a launcher that fails or is killed
// while writing leaves no cut lv.ini. Logs nothing.
settings_write_result write_settings_file(const wchar_t* path, const wchar_t* temp, const char* text,
                                          size_t length);

// Removes the temporary file that a launcher killed while writing lv.ini
// left behind. Called once at start.
void remove_stale_settings_temp();
