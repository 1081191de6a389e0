#include "setup/setup_reader.h"
#include "core/launcher_state.h"
#include "setup/line_block.h"
#include "setup/line_cutter.h"
#include "setup/output_handover.h"
#include "setup/setup_runner.h"
#include <stdlib.h>
#include <string.h>

enum {
    // Once the script has exited, what it and its helpers wrote before sits
    // in the pipe; this long we go on reading output still in flight from
    // processes it left running, before we end them.
    exit_grace_ms = 500,
    // After that, what the ended processes had written is taken too, within
    // this time and this many bytes (a writer outside the job cannot hold
    // the run open).
    final_drain_ms = 100,
    final_drain_bytes = 2 * setup_pipe_bytes,
};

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

// Ends whatever the exited script left running in setup_job.
static void end_leftovers()
{
    if (launcher_state.setup_job)
        TerminateJobObject(launcher_state.setup_job, 1);
}

// One overlapped read at a time on the pipe's read end.
struct output_read {
    HANDLE pipe;
    OVERLAPPED overlapped;
    int pending;
    char block[setup_read_bytes];
};

// Starts a read. Returns 0 when the output has ended (or the pipe broke).
static int begin_read(output_read* r)
{
    if (r->pending)
        return 1;
    if (!ReadFile(r->pipe, r->block, sizeof r->block, nullptr, &r->overlapped)
        && GetLastError() != ERROR_IO_PENDING)
        return 0;
    r->pending = 1;   // done at once or later: the event tells
    return 1;
}

// Takes the finished read: the bytes it got, 0 at the end of output.
static DWORD finish_read(output_read* r)
{
    r->pending = 0;
    DWORD got = 0;
    if (!GetOverlappedResult(r->pipe, &r->overlapped, &got, FALSE))
        return 0;
    return got;
}

// Gives up a read still under way, keeping whatever it got before.
static DWORD abandon_read(output_read* r)
{
    if (!r->pending)
        return 0;
    CancelIoEx(r->pipe, &r->overlapped);
    r->pending = 0;
    DWORD got = 0;
    if (!GetOverlappedResult(r->pipe, &r->overlapped, &got, TRUE))
        return 0;
    return got;
}

// Reads the output into the cutter until it ends, or until the script has
// exited and the grace for its helpers' output is over. Returns 1 when the
// script has exited by then (its leftovers are ended already).
static int read_output(setup_pipe* pipe, line_cutter* cutter, line_sink sink, line_block* lines)
{
    output_read r = {};
    r.pipe = pipe->read_end;
    r.overlapped.hEvent = pipe->read_done;
    int exited = 0, leftovers_ended = 0;
    ULONGLONG stop_at = 0;
    DWORD drain_left = final_drain_bytes;
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (!exited && WaitForSingleObject(pipe->process, 0) == WAIT_OBJECT_0) {
            exited = 1;
            stop_at = now + exit_grace_ms;
        }
        if (exited && !leftovers_ended && now >= stop_at) {
            end_leftovers();
            leftovers_ended = 1;
            stop_at = now + final_drain_ms;
        }
        if (leftovers_ended && (now >= stop_at || drain_left == 0))
            break;
        if (!begin_read(&r))
            break;

        HANDLE events[2] = {r.overlapped.hEvent, pipe->process};
        DWORD which = WaitForMultipleObjects(exited ? 1 : 2, events, FALSE,
                                             exited ? (DWORD)(stop_at - now) : INFINITE);
        if (which == WAIT_TIMEOUT || which == WAIT_OBJECT_0 + 1)
            continue;   // the script's end or the end of a grace: looked at above
        if (which != WAIT_OBJECT_0)
            break;
        DWORD got = finish_read(&r);
        if (got == 0)
            break;   // every holder of the write end has closed it, or the pipe broke
        cutter_feed(cutter, r.block, got, sink, lines);
        post_lines(lines);
        if (leftovers_ended)
            drain_left -= got < drain_left ? got : drain_left;
    }
    DWORD got = abandon_read(&r);
    if (got > 0)
        cutter_feed(cutter, r.block, got, sink, lines);
    return exited;
}

DWORD WINAPI setup_reader(void* record)
{
    setup_pipe* pipe = (setup_pipe*)record;
    line_sink sink = launcher_state.batch ? handle_line_here : gather_line;
    line_block lines;   // window mode: what one read completed
    block_begin(&lines);

    line_cutter cutter;
    cutter_begin(&cutter);
    int exited = read_output(pipe, &cutter, sink, &lines);
    cutter_finish(&cutter, sink, &lines);
    post_lines(&lines);

    // The output ended before the script did: it runs on until it exits.
    if (!exited)
        WaitForSingleObject(pipe->process, INFINITE);
    DWORD status = 0;
    if (!GetExitCodeProcess(pipe->process, &status))
        status = 1;
    end_leftovers();
    CloseHandle(pipe->read_end);
    CloseHandle(pipe->read_done);
    CloseHandle(pipe->process);
    if (!launcher_state.batch)
        post_end(status);
    free(pipe);
    return status;
}
