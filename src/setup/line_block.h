// The lines that one read of the setup output completes, gathered so that
// the reader posts them to the window together: under Wine each posted
// message costs a round trip to the server, which a flood of output pays
// once per read instead of once per line.
#pragma once
#include "setup/line_cutter.h"
#include <stddef.h>

enum {
    // One read completes at most an unfinished line from before and its own
    // bytes, each line followed by a zero: always less than this.
    line_block_bytes = 3 * setup_read_bytes,
};

struct line_block {
    unsigned count;
    size_t used;
    unsigned logged;       // the first lines, already in the launcher log
    size_t logged_used;    // ... and their bytes
    char bytes[line_block_bytes];
};

// The heap form handed to the window: the header, then count zero-terminated
// lines one after the other. The receiver frees it with free().
struct setup_lines {
    setup_lines* next;   // the next block waiting for the window (setup/output_queue.h)
    unsigned count;
    size_t bytes;
};

void block_begin(line_block* block);

// Adds a line up to its first zero byte (a line is a C string from here on).
// Returns 0 and changes nothing when it does not fit.
int block_add(line_block* block, const char* line);

// A heap copy of the block as setup_lines, or null when out of memory.
setup_lines* block_copy(const line_block* block);

// The first line of a posted block, and the line after a given one.
const char* first_line(const setup_lines* lines);
const char* next_line(const char* line);

// Where the log form of a block has got to: the next line and how many are
// left from it on.
struct log_cursor {
    const char* line;
    unsigned left;
};

// Puts the lines from the cursor on into out in the launcher log's form of a
// copied line ("  line\n" each), as many whole ones as fit in cap bytes,
// and moves the cursor past them. Returns the bytes put; 0 when the next
// line alone does not fit (or none is left), the cursor then unmoved.
size_t block_log_form(log_cursor* cursor, char* out, size_t cap);
