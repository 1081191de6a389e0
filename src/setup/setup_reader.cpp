#include "setup/setup_reader.h"
#include "core/launcher_state.h"
#include "setup/line_block.h"
#include "setup/line_cutter.h"
#include "setup/output_handover.h"
#include "setup/setup_runner.h"
#include <stdlib.h>
#include <string.h>

static void gather_line(void* context, const char* line, size_t)
{
    line_block* lines = (line_block*)context;
    if (!block_add(lines, line)) {   // cannot happen with one read's lines; never drop one
        post_lines(lines);
        block_add(lines, line);
    }
}

static void handle_line_here(void*, const char* line, size_t)
{
    handle_setup_line(line);
}

DWORD WINAPI setup_reader(void* record)
{
    setup_pipe* pipe = (setup_pipe*)record;
    line_sink sink = launcher_state.batch ? handle_line_here : gather_line;
    line_block lines;   // window mode: what one read completed
    block_begin(&lines);

    line_cutter cutter;
    cutter_begin(&cutter);
    char block[setup_read_bytes];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(pipe->read_end, block, sizeof block, &got, nullptr) || got == 0)
            break;   // every holder of the write end has closed it, or the pipe broke
        cutter_feed(&cutter, block, got, sink, &lines);
        post_lines(&lines);
    }
    cutter_finish(&cutter, sink, &lines);
    post_lines(&lines);

    WaitForSingleObject(pipe->process, INFINITE);
    DWORD status = 0;
    if (!GetExitCodeProcess(pipe->process, &status))
        status = 1;
    CloseHandle(pipe->read_end);
    CloseHandle(pipe->process);
    if (!launcher_state.batch)
        post_end(status);
    free(pipe);
    return status;
}
