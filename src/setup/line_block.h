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
