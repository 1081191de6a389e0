#include "setup/setup_reader.h"
#include "core/launcher_state.h"
#include "setup/line_block.h"
#include "setup/line_cutter.h"
#include "setup/output_handover.h"
#include "setup/post_retry.h"
#include "setup/reader_machine.h"
#include "setup/line_handling.h"
#include "setup/setup_start_seams.h"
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
    protocol_line read;   // no window to show it
    handle_setup_line(line, &read);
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
    if (!setup_seams.read_output(r->pipe, r->block, sizeof r->block, &r->overlapped)
        && GetLastError() != ERROR_IO_PENDING)
        return 0;
    r->pending = 1;   // done at once or later: the event tells
    return 1;
}

// Takes the finished read: the bytes it got in *got. Returns 0 when it failed:
// the output has ended (every writer closed its end: ERROR_BROKEN_PIPE, or end
// of file) or the pipe broke. A read that succeeds with no bytes is no end: a
// writer wrote nothing, and the pipe passes that on.
static int finish_read(output_read* r, DWORD* got)
{
    r->pending = 0;
    *got = 0;
    return GetOverlappedResult(r->pipe, &r->overlapped, got, FALSE);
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

static uint64_t bytes_waiting(HANDLE pipe)
{
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr))
        return 0;
    return waiting;
}

// One run's reading, driven by the rules of setup/reader_machine.h.
struct reader_run {
    setup_pipe* pipe;
    reader_machine machine;
    output_read read;
    line_cutter cutter;
    line_sink sink;
    line_block lines;   // window mode: cut lines not yet taken by the window
    unsigned refusals;  // in a row, of the window's queue
};

static void take_bytes(reader_run* run, DWORD got)
{
    cutter_feed(&run->cutter, run->read.block, got, run->sink, &run->lines);
    reader_bytes_read(&run->machine, got, run->lines.count > 0);
}

// The output is over (ended, or no longer read): what a read under way got,
// and the unfinished line, are taken too.
static void stop_reading(reader_run* run)
{
    DWORD got = abandon_read(&run->read);
    if (got > 0)
        cutter_feed(&run->cutter, run->read.block, got, run->sink, &run->lines);
    cutter_finish(&run->cutter, run->sink, &run->lines);
    reader_output_over(&run->machine, run->lines.count > 0);
}

// Takes a read that has finished. Returns 0 when the output has ended with it.
static int take_read(reader_run* run)
{
    DWORD got = 0;
    if (!finish_read(&run->read, &got)) {
        stop_reading(run);
        return 0;
    }
    if (got == 0)
        reader_read_empty(&run->machine);   // read again
    else
        take_bytes(run, got);
    return 1;
}

// Whether the script has exited, looked at after every read, so that a
// helper that floods the pipe cannot hide it. A read that completed before
// holds what the script wrote: it is taken first, so that what the machine
// is told waits counts only what is still in the pipe.
static void look_for_exit(reader_run* run)
{
    if (run->machine.script_exited || WaitForSingleObject(run->pipe->process, 0) != WAIT_OBJECT_0)
        return;
    if (run->read.pending && WaitForSingleObject(run->read.overlapped.hEvent, 0) == WAIT_OBJECT_0
        && !take_read(run))
        return;   // the machine waits for the exit next, and sees it at once
    reader_script_exited(&run->machine, bytes_waiting(run->pipe->read_end));
}

// Waits for output (and, until it exits, for the script) as long as the
// machine allows, and takes what comes.
static void read_some(reader_run* run)
{
    if (!begin_read(&run->read)) {
        stop_reading(run);   // every holder of the write end has closed it, or the pipe broke
        return;
    }
    uint32_t limit = reader_wait_ms(&run->machine);
    HANDLE events[2] = {run->read.overlapped.hEvent, run->pipe->process};
    ULONGLONG start = GetTickCount64();
    DWORD which = WaitForMultipleObjects(run->machine.script_exited ? 1 : 2, events, FALSE,
                                         limit == reader_no_limit ? INFINITE : limit);
    ULONGLONG waited = GetTickCount64() - start;
    reader_waited(&run->machine, waited < limit ? (uint32_t)waited : limit);
    if (which == WAIT_OBJECT_0) {
        if (!take_read(run))
            return;
    } else if (which != WAIT_OBJECT_0 + 1 && which != WAIT_TIMEOUT) {
        stop_reading(run);
        return;
    }
    look_for_exit(run);
}

static void deliver(reader_run* run)
{
    if (offer_lines(&run->lines) == handover_full) {
        reader_refused(&run->machine);
        return;
    }
    run->refusals = 0;
    reader_delivered(&run->machine);
}

DWORD WINAPI setup_reader(void* record)
{
    setup_pipe* pipe = (setup_pipe*)record;
    reader_run state = {};
    reader_run* run = &state;
    run->pipe = pipe;
    reader_begin(&run->machine);
    run->read.pipe = pipe->read_end;
    run->read.overlapped.hEvent = pipe->read_done;
    run->sink = launcher_state.batch ? handle_line_here : gather_line;
    cutter_begin(&run->cutter);
    block_begin(&run->lines);

    for (int finished = 0; !finished;) {
        switch (reader_next(&run->machine)) {
        case reader_read:
            read_some(run);
            break;
        case reader_deliver:
            deliver(run);
            break;
        case reader_wait_room:
            Sleep(post_pause_ms(run->refusals++));   // the window takes blocks as it goes
            reader_room(&run->machine);
            break;
        case reader_wait_script:
            WaitForSingleObject(pipe->process, INFINITE);
            reader_script_exited(&run->machine, 0);
            break;
        case reader_end_leftovers:
            end_leftovers();
            reader_leftovers_ended(&run->machine, bytes_waiting(pipe->read_end));
            break;
        case reader_stop_reading:
            stop_reading(run);
            break;
        case reader_finish:
            finished = 1;
            break;
        }
    }

    DWORD status = 0;
    if (!GetExitCodeProcess(pipe->process, &status))
        status = 1;
    CloseHandle(pipe->read_end);
    CloseHandle(pipe->read_done);
    CloseHandle(pipe->process);
    if (!launcher_state.batch)
        post_end(status);
    free(pipe);
    return status;
}
