// When the reader of one setup run reads, hands lines over, ends what the
// script left running and finishes: the rules, apart from the pipe, the
// process and the window, which the reader drives through them
// (setup/setup_reader.cpp).
//
// - Everything the script wrote before it exited is delivered, in order,
//   before the run's end. It is in the pipe by the time the script has
//   exited, so the reader is told how much waits then, and reads that much
//   whatever time it takes.
// - Only output that helpers of the script write after its exit is bounded:
//   by the time spent waiting for it (the time handing lines to the window
//   takes never counts) and by its size, so that a helper that holds the
//   pipe, quiet or chatty, cannot hold the run open. Then whatever the
//   script left running is ended, what those processes had written by then
//   is read too, and the output is read on for a last, shorter bound (a
//   writer outside the job may still hold the pipe).
// - Lines go to the window as they are cut; when its queue is full, the
//   reader waits for room and reads nothing in between.
#pragma once
#include <stdint.h>

enum {
    // After the script's exit: how long the reader waits for helpers' output,
    // and how much of it it takes, before it ends them.
    reader_grace_ms = 500,
    reader_grace_bytes = 1024 * 1024,
    // After they are ended: the same for anything still in flight.
    reader_drain_ms = 100,
    reader_drain_bytes = 128 * 1024,
};

enum reader_action {
    reader_read,            // wait for output, at most reader_wait_ms, watching the script until it exits
    reader_deliver,         // hand the cut lines over to the window
    reader_wait_room,       // the window's queue was full: pause, then deliver again
    reader_wait_script,     // the output has ended before the script: wait for its exit
    reader_end_leftovers,   // end whatever the script left running
    reader_stop_reading,    // the bounds are spent: take what the read got, and the unfinished line
    reader_finish,          // every line is delivered: the run ends with the script's status
};

struct reader_machine {
    int lines_waiting;     // cut lines that the window has not taken yet
    int queue_full;        // and it refused them: wait for room
    int output_over;       // the pipe has ended, or reading has stopped; the last line is cut
    int script_exited;
    int leftovers_ended;
    uint64_t owed_bytes;   // waiting in the pipe at the exit (or at the end of leftovers), still unread
    uint64_t bytes_left;   // what may be read beyond that before the bound is spent
    uint32_t ms_left;      // how long the reader may still wait for it
};

enum : uint32_t { reader_no_limit = 0xFFFFFFFFu };

// A run whose script has just started.
void reader_begin(reader_machine* m);

// What to do next.
reader_action reader_next(const reader_machine* m);

// How long reader_read may wait for output: reader_no_limit while the script
// runs or what it wrote is still owed.
uint32_t reader_wait_ms(const reader_machine* m);

// Events, as the reader meets them.
// count bytes were read (and cut); some lines were completed by them.
void reader_bytes_read(reader_machine* m, uint64_t count, int lines_completed);
// A read succeeded with no bytes: a writer wrote none (a pipe passes that on
// as an empty read). The output goes on; only the pipe's end or a failed read
// ends it. Once the wait is bounded, each such read counts as a millisecond
// of it, so that a helper writing nothing in a loop cannot hold the run open.
void reader_read_empty(reader_machine* m);
// ms went by waiting for output (whether or not some came).
void reader_waited(reader_machine* m, uint32_t ms);
// The script has exited; waiting bytes were in the pipe then.
void reader_script_exited(reader_machine* m, uint64_t waiting);
// The pipe has ended (every writer closed it, or it broke), or reading was
// stopped; the unfinished line has been cut, completing a line or not.
void reader_output_over(reader_machine* m, int lines_completed);
// The leftovers are ended; waiting bytes were in the pipe then.
void reader_leftovers_ended(reader_machine* m, uint64_t waiting);
// The window took the lines (or is gone, and they were dropped).
void reader_delivered(reader_machine* m);
// The window's queue was full.
void reader_refused(reader_machine* m);
// The pause for room is over.
void reader_room(reader_machine* m);
