// Finding why the game stopped in the tail of its play log. Pure: no
// Windows headers, so it is built and tested natively too.
#pragma once
#include <stddef.h>

enum {
    play_log_tail_bytes = 65536,   // only this much of the play log's end is read
    stop_line_bytes = 590,         // the first bytes of each line that count
    stop_text_bytes = 600,         // room for a stop reason or a crash text
};

// UTF-8 as read from the log; empty when absent.
struct stop_lines {
    char reason[stop_text_bytes];   // after "STOP: " or "==== STOP: ", last such line
    char crash[stop_text_bytes];    // a whole "==== CRASH" line, the last one
};

// Where the tail starts in a log of the given size (a negative size, a failed
// query, counts as small).
long long play_log_tail_start(long long size);

// Walks the zero-terminated tail line by line and fills out (zeroed first).
// The text ends at its first zero byte.
void scan_stop_lines(const char* tail, stop_lines* out);
