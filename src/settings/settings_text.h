// The bytes of lv.ini (settings/settings_file.h writes them).
#pragma once
#include <stddef.h>

enum {
    reason_chars = 300,          // the reason for the choice, wide
    reason_utf8_bytes = 700,     // the reason as written into the file
    settings_text_bytes = 1024,  // the whole file; the template and any reason fit
};

// Renders the settings file: three lines ending in CR LF, the last one
// "renderer = gpu        # Vulkan GPU found: <reason>" or
// "renderer = software        # software renderer, because: <reason>".
// A CR or LF in the reason becomes a space: the text has three lines always.
// Returns its length in bytes, or 0 (out empty) when cap is too small.
size_t make_settings_text(char* out, size_t cap, int gpu, const char* reason_utf8);

