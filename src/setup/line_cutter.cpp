#include "setup/line_cutter.h"
#include <string.h>

void cutter_begin(line_cutter* cutter)
{
    cutter->length = 0;
    cutter->line[0] = '\0';
}

static void deliver(line_cutter* cutter, line_sink sink, void* context)
{
    cutter->line[cutter->length] = '\0';
    sink(context, cutter->line, cutter->length);
    cutter->length = 0;
}

void cutter_feed(line_cutter* cutter, const char* bytes, size_t count, line_sink sink, void* context)
{
    const char* end = bytes + count;
    while (bytes < end) {
        // Copy the run of ordinary bytes up to the next CR or LF in one go.
        const char* stop = bytes;
        while (stop < end && *stop != '\n' && *stop != '\r')
            ++stop;
        while (bytes < stop) {
            if (cutter->length == setup_line_max)
                deliver(cutter, sink, context);   // full: this byte begins the next line
            size_t room = setup_line_max - cutter->length;
            size_t take = (size_t)(stop - bytes) < room ? (size_t)(stop - bytes) : room;
            memcpy(cutter->line + cutter->length, bytes, take);
            cutter->length += take;
            bytes += take;
        }
        if (bytes == end)
            break;
        if (*bytes == '\n')
            deliver(cutter, sink, context);
        ++bytes;   // the LF or CR itself belongs to no line
    }
}

void cutter_finish(line_cutter* cutter, line_sink sink, void* context)
{
    if (cutter->length > 0)
        deliver(cutter, sink, context);
}
