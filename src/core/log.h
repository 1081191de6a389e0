// The launcher log (logs\launcher.log). The boxes that reach the player are
// core/message_box.h.
#pragma once
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>

// One timestamped event line, "hh:mm:ss text". The format is always one of
// the launcher's own literals; outside text goes in as an argument. The text
// is cut at 4095 UTF-16 units.
void log_printf(const wchar_t* format, ...);

// One untimed line copied from another program, "  text", written unchanged.
void log_raw(const char* text);

// Text already in the log's form, whole lines each ending in a line feed,
// appended with one write (see log_raw).
void log_formed(const char* text, size_t n);

// Opens the launcher log at path for this launcher's life: a handle that
// may only append (every write lands whole at the end, beside the writes of
// another start), not inheritable. Null when it cannot be opened.
HANDLE open_log_file(const wchar_t* path);

// For a start that does not own the folder and so never opens the log as
// its own: appends count timestamped lines, as log_printf forms them, with
// one write through a handle of its own that only appends, so they land
// whole between the lines of the launcher that owns the log. Creates the
// log (and its folder) when missing; a failure changes nothing.
void log_lines_aside(const wchar_t* const* texts, int count);

// Bounded wide formatting: the text always ends with a zero in out.
// Returns 1 when it fit, 0 when it was cut at cap - 1 characters.
int format_text(wchar_t* out, size_t cap, const wchar_t* format, ...);

// format_text with a va_list.
int format_text_v(wchar_t* out, size_t cap, const wchar_t* format, va_list args);
