// Texts of a right-to-left language with values inserted: each value keeps
// its own reading order and punctuation (a path, the setup script's English,
// a number, an option), and a text that Windows draws in its own direction
// still reads right to left. Pure: the marks are Unicode's explicit
// embeddings, which every Windows text path draws (see directional_text.cpp).
#pragma once
#include <stdarg.h>
#include <stddef.h>

enum : wchar_t {
    mark_lre = 0x202A,   // left-to-right embedding
    mark_rle = 0x202B,   // right-to-left embedding
    mark_pdf = 0x202C,   // pop directional formatting: ends an embedding or override
    mark_lro = 0x202D,
    mark_rlo = 0x202E,
    mark_lri = 0x2066,
    mark_rli = 0x2067,
    mark_fsi = 0x2068,
    mark_pdi = 0x2069,   // ends an isolate
};

// How format_directional treats the text.
enum : unsigned {
    // Each inserted value in an embedding of its own direction (its first
    // strong letter's, as Unicode's first-strong rule; left to right when it
    // has none, as a number), one per line: an embedding ends at a line feed.
    embed_values = 1,
    // Each line of the whole text in a right-to-left embedding, for a text
    // that Windows draws in the direction of its own language (the title
    // bar, the taskbar, the reason for a held log-off).
    embed_whole_rtl = 2,
};

// Whether text (up to its first line end) starts right to left: its first
// strong letter is Hebrew, Arabic or of another right-to-left script.
// Letters inside an isolate do not count; a text with no strong letter
// reads left to right.
int starts_right_to_left(const wchar_t* text);

// Formats format with its arguments into out (cap characters), with the
// marks that flags ask for. The placeholders are the string tables' own:
// %ls (a wide string; null as empty), %lu and %lx (unsigned long), %d and %u
// (int), %%; any other '%' is copied as it is. A value's own directional
// marks are kept balanced inside it: an unmatched end is dropped, an
// unmatched start closed at the value's end, so that no value can end our
// marks early or reach past itself. Returns 1 when the whole text fit, else
// 0 with the text cut before what did not fit; either way out is
// terminated and every mark written is closed.
int format_directional(wchar_t* out, size_t cap, unsigned flags, const wchar_t* format, ...);
int format_directional_v(wchar_t* out, size_t cap, unsigned flags, const wchar_t* format, va_list args);
