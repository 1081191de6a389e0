// The launcher's command-line options.
#pragma once
#include <stddef.h>

enum {
    options_iso_path_chars = 32768,   // a command line holds at most 32767 characters
    options_language_chars = 86,      // a locale name with its terminator
};

struct launcher_options {
    int batch;          // --batch: no window, no message boxes
    int no_start;       // --no-start: do not start the game
    int force_setup;    // --setup, or --iso with a value
    int iso_path_too_long;   // the last --iso value did not fit iso_path: refused, never cut
    wchar_t iso_path[options_iso_path_chars];  // value of the last --iso, whole; empty when refused
    int language_given;                        // --language came with a value
    wchar_t language[options_language_chars];  // its last value; empty when it was too long for a tag
};

// Tells whether path names an existing file (not a folder).
typedef int (*file_exists_fn)(const wchar_t* path);

// Examines argv[1..argc-1] left to right. Every argument is compared whole
// and case-sensitively; unknown ones are ignored. "--iso" and "--language"
// take the next argument whatever it is; as the last argument either ends
// the examination. A
// value that does not fit iso_path whole is not cut: iso_path is left empty
// and iso_path_too_long set (a later value that fits clears it again).
// An argument that is no option, ends in ".iso" in any case, fits iso_path
// whole and names an existing file (file_exists; none: never) counts as
// "--iso" with it: that is how Windows hands over a disc image dropped on the
// launcher.
void parse_options(int argc, wchar_t* const* argv, launcher_options* out, file_exists_fn file_exists = nullptr);
