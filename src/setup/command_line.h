// The setup script's command line, with each argument quoted by the rules
// that CommandLineToArgvW and the C runtime use to split it again, so that
// no path can add, split or end arguments.
#pragma once
#include <stddef.h>

enum { setup_command_line_chars = 1624 };   // at most 1623 characters and a terminator

// Appends arg in double quotes at out[*used], doubling each run of
// backslashes that stands before a quote or before the closing quote and
// escaping each quote as \". Returns 0 when it does not fit in cap
// characters with the terminator (out then holds an unspecified prefix).
int append_quoted_argument(wchar_t* out, size_t cap, size_t* used, const wchar_t* arg);

// "python" -u -I "script" --root "root" [--iso "iso"] with each value
// quoted as above; --iso only when iso is not empty. A root that is a bare
// drive, D: say, goes as that drive's root folder, D:\ (quoted "D:\\").
// Returns 1 when it fit, else 0 with out empty.
int format_setup_command_line(wchar_t* out, size_t cap, const wchar_t* python, const wchar_t* script,
                              const wchar_t* root, const wchar_t* iso);
