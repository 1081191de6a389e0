#include "core/log.h"
#include "core/launcher_state.h"
#include <stdarg.h>
#include <stdio.h>

enum {
    log_text_chars = 4096,     // the design's cut: 4095 units and a terminator
    log_utf8_bytes = 12288,    // any 4095 UTF-16 units fit in three bytes each
};

static int format_text_v(wchar_t* out, size_t cap, const wchar_t* format, va_list args)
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

void log_printf(const wchar_t* format, ...)
{
    if (!launcher_state.log_file)
        return;
    wchar_t text[log_text_chars];
    va_list args;
    va_start(args, format);
    format_text_v(text, log_text_chars, format, args);
    va_end(args);

    char utf8[log_utf8_bytes];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr) <= 0)
        utf8[0] = '\0';

    SYSTEMTIME now;
    GetLocalTime(&now);
    // A log line that cannot be written changes nothing for the player.
    (void)fprintf(launcher_state.log_file, "%02d:%02d:%02d %s\n", now.wHour, now.wMinute, now.wSecond, utf8);
    (void)fflush(launcher_state.log_file);
}

void log_raw(const char* text)
{
    if (!launcher_state.log_file)
        return;
    (void)fprintf(launcher_state.log_file, "  %s\n", text);
    (void)fflush(launcher_state.log_file);
}

void report_message(const wchar_t* text, UINT icon)
{
    log_printf(L"message: %ls", text);
    if (!launcher_state.batch)
        MessageBoxW(nullptr, text, L"Lornvale Dizido", MB_OK | MB_SETFOREGROUND | icon);
}
