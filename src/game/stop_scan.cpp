/*
 * Walks the log tail line by line, keeps the latest stop reason and crash line, and trims their
 * ends once the walk is over.
 */
#include "game/stop_scan.h"
#include <string.h>

long long play_log_tail_start(long long size)
{
    return size >= play_log_tail_bytes ? size - play_log_tail_bytes : 0;
}

static int begins_with(const char* line, size_t n, const char* prefix)
{
    size_t p = strlen(prefix);
    return n >= p && memcmp(line, prefix, p) == 0;
}

// Replaces out with bytes [from, n) of the line; a later line of a kind wins.
static void take(char* out, const char* line, size_t from, size_t n)
{
    // Clearing first ends the text: at most 590 bytes are copied into 600, so zeros remain after
    // them.
    memset(out, 0, stop_text_bytes);
    memcpy(out, line + from, n - from);
}

static void trim_end(char* text)
{
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == ' '))
        text[--n] = '\0';
}

void scan_stop_lines(const char* tail, stop_lines* out)
{
    memset(out, 0, sizeof *out);
    const char* line = tail;
    while (*line) {
        const char* lf = strchr(line, '\n');
        size_t length = lf ? (size_t)(lf - line) : strlen(line);
        size_t n = length < (size_t)stop_line_bytes ? length : (size_t)stop_line_bytes;
        if (begins_with(line, n, "STOP: "))
            take(out->reason, line, 6, n);
        if (begins_with(line, n, "==== STOP: "))
            take(out->reason, line, 11, n);
        if (begins_with(line, n, "==== CRASH"))
            take(out->crash, line, 0, n);
        if (!lf)
            break;
        line = lf + 1;
    }
    // Lines are split at LF, so text from a CR LF log still carries its CR, which would make
    // report_end's comparison with "window closed" fail.
    trim_end(out->reason);
    trim_end(out->crash);
}
