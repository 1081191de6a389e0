/*
 * Packs zero-terminated lines end to end in a fixed buffer, copies them into one heap allocation
 * and walks them by their terminators; block_begin must run before the first block_add.
 */
#include "setup/line_block.h"
#include <stdlib.h>
#include <string.h>

void block_begin(line_block* block)
{
    block->count = 0;
    block->used = 0;
    block->logged = 0;
    block->logged_used = 0;
}

int block_add(line_block* block, const char* line)
{
    size_t n = strlen(line) + 1;
    // The terminator is counted in n; used never exceeds line_block_bytes, so the subtraction
    // cannot wrap.
    if (n > line_block_bytes - block->used)
        return 0;
    memcpy(block->bytes + block->used, line, n);
    block->used += n;
    ++block->count;
    return 1;
}

setup_lines* block_copy(const line_block* block)
{
    setup_lines* copy = (setup_lines*)malloc(sizeof(setup_lines) + block->used);
    if (!copy)
        return nullptr;
    copy->next = nullptr;
    // The logged counts are not carried over: the copy holds every line, logged or not.
    copy->count = block->count;
    copy->bytes = block->used;
    memcpy(copy + 1, block->bytes, block->used);
    return copy;
}

const char* first_line(const setup_lines* lines)
{
    return (const char*)(lines + 1);
}

const char* next_line(const char* line)
{
    return line + strlen(line) + 1;
}

size_t block_log_form(log_cursor* cursor, char* out, size_t cap)
{
    size_t used = 0;
    for (; cursor->left > 0; --cursor->left) {
        size_t n = strlen(cursor->line);
        // Two spaces and a newline are added, so "abc" needs 6 bytes; out gets no terminator.
        if (n + 3 > cap - used)
            break;
        out[used] = out[used + 1] = ' ';
        memcpy(out + used + 2, cursor->line, n);
        out[used + 2 + n] = '\n';
        used += n + 3;
        cursor->line += n + 1;
    }
    return used;
}
