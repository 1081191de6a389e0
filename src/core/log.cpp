#include "core/log.h"
#include "core/launcher_state.h"
#include "core/release_paths.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

enum {
    log_text_chars = 4096,     // the design's cut: 4095 units and a terminator
    log_utf8_bytes = 12288,    // any 4095 UTF-16 units fit in three bytes each
    log_line_bytes = 9 + log_utf8_bytes + 1,   // "hh:mm:ss ", the text and its LF
    aside_lines = 2,
};

int format_text_v(wchar_t* out, size_t cap, const wchar_t* format, va_list args)
{
    int n = _vsnwprintf(out, cap, format, args);
    out[cap - 1] = L'\0';
    return n >= 0 && (size_t)n < cap;
}

int format_text(wchar_t* out, size_t cap, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int fit = format_text_v(out, cap, format, args);
    va_end(args);
    return fit;
}

// Appends one whole line to the log with a single write, so that the line
// never mixes with another writer's: the log is opened for appending only
// (open_log_file), so every write lands at its end. A line that cannot be
// written changes nothing for the player.
static void append_to_log(const char* line, size_t n)
{
    DWORD written;
    WriteFile(launcher_state.log_file, line, (DWORD)n, &written, nullptr);
}

static char* put_two_digits(char* p, int value)
{
    *p++ = (char)('0' + value / 10 % 10);
    *p++ = (char)('0' + value % 10);
    return p;
}

// The log line of text, "hh:mm:ss text\n" in UTF-8, into out
// (log_line_bytes). Returns its length.
static size_t form_log_line(char* out, const wchar_t* text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char* p = put_two_digits(out, now.wHour);
    *p++ = ':';
    p = put_two_digits(p, now.wMinute);
    *p++ = ':';
    p = put_two_digits(p, now.wSecond);
    *p++ = ' ';
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, p, log_utf8_bytes, nullptr, nullptr);
    p += n > 0 ? n - 1 : 0;
    *p++ = '\n';
    return (size_t)(p - out);
}

void log_printf(const wchar_t* format, ...)
{
    if (!launcher_state.log_file)
        return;
    wchar_t text[log_text_chars];
    va_list args;
    va_start(args, format);
    format_text_v(text, log_text_chars, format, args);
    va_end(args);

    char line[log_line_bytes];
    append_to_log(line, form_log_line(line, text));
}

void log_raw(const char* text)
{
    if (!launcher_state.log_file)
        return;
    // "  text\n", in one write for any line a setup script or the game sends
    // (at most setup_line_max bytes); a longer text goes in three.
    size_t n = strlen(text);
    char line[2 + log_utf8_bytes + 1];
    if (n > log_utf8_bytes) {
        append_to_log("  ", 2);
        append_to_log(text, n);
        append_to_log("\n", 1);
        return;
    }
    line[0] = line[1] = ' ';
    memcpy(line + 2, text, n + 1);   // its zero, then the line feed over it
    line[2 + n] = '\n';
    append_to_log(line, n + 3);
}

void log_formed(const char* text, size_t n)
{
    if (launcher_state.log_file)
        append_to_log(text, n);
}

static HANDLE open_for_appending(const wchar_t* path)
{
    return CreateFileW(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE open_log_file(const wchar_t* path)
{
    HANDLE file = open_for_appending(path);
    return file != INVALID_HANDLE_VALUE ? file : nullptr;
}

void log_lines_aside(const wchar_t* const* texts, int count)
{
    wchar_t logs[path_chars], path[path_chars];
    if (count > aside_lines || !form_path(logs, rel::logs) || !form_path(path, rel::launcher_log))
        return;
    CreateDirectoryW(logs, nullptr);
    HANDLE file = open_for_appending(path);
    if (file == INVALID_HANDLE_VALUE)
        return;
    static char block[aside_lines * log_line_bytes];
    size_t used = 0;
    for (int i = 0; i < count; ++i)
        used += form_log_line(block + used, texts[i]);
    DWORD written = 0;
    WriteFile(file, block, (DWORD)used, &written, nullptr);   // the handle only appends
    CloseHandle(file);
}
