// Cuts the setup script's output into lines: LF ends a line, CR is dropped
// wherever it stands, and no line grows beyond setup_line_max bytes.
#pragma once
#include <stddef.h>

enum {
    setup_read_bytes = 8192,   // one read from the pipe
    setup_line_max = 8191,     // longest line delivered; a zero byte follows it
};

// Receives one line: its bytes (zero-terminated, no CR or LF) and its length.
// A zero byte of the output stays in the line and counts in length.
typedef void (*line_sink)(void* context, const char* line, size_t length);

struct line_cutter {
    char line[setup_line_max + 1];
    size_t length;
};

// Starts with an empty line.
void cutter_begin(line_cutter* cutter);

// Takes count bytes of output and delivers every line they complete. A line
// that is full when one more byte (not CR or LF) arrives is delivered as it
// is, and that byte begins the next line; a LF at that point only ends it.
void cutter_feed(line_cutter* cutter, const char* bytes, size_t count, line_sink sink, void* context);

// End of output: delivers the unfinished line when it holds a byte.
void cutter_finish(line_cutter* cutter, line_sink sink, void* context);
