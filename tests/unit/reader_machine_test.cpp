/*
 * Checks the state machine that tells the reader of a script's output what to do next: read,
 * deliver, wait, end leftover processes, stop or finish. Events go in through the reader_ calls,
 * then reader_next gives the action and, for a read, reader_wait_ms its time limit. One test
 * replays fixed event orders, one runs the machine against a simulated pipe and window, and one
 * feeds it reads without bytes. Between them they hold two rules against each other: what the
 * script wrote before its exit must be delivered, and a helper that outlives it must not keep the
 * run open.
 */
#include "setup/reader_machine.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
enum event_kind { bytes, bytes_lines, empty, waited, exited, over, over_line, ended, delivered, refused, room };

// One event and the answer expected right after it. The wait is compared only when the next action
// is a read, so rows with another action leave it out.
struct step {
    event_kind event;
    uint64_t arg;          // bytes, ms or bytes waiting
    reader_action next;    // what the reader does then
    uint32_t wait = 0;     // and, when it reads, how long it may wait
};

// The last argument of reader_bytes_read and reader_output_over says whether there are lines to
// hand on: with 1 the machine asks for a delivery, with 0 it goes on without one.
void apply(reader_machine* m, const step& s)
{
    switch (s.event) {
    case bytes: reader_bytes_read(m, s.arg, 0); break;
    case bytes_lines: reader_bytes_read(m, s.arg, 1); break;
    case empty: reader_read_empty(m); break;
    case waited: reader_waited(m, (uint32_t)s.arg); break;
    case exited: reader_script_exited(m, s.arg); break;
    case over: reader_output_over(m, 0); break;
    case over_line: reader_output_over(m, 1); break;
    case ended: reader_leftovers_ended(m, s.arg); break;
    case delivered: reader_delivered(m); break;
    case refused: reader_refused(m); break;
    case room: reader_room(m); break;
    }
}

const uint32_t none = reader_no_limit;

struct order {
    const char* name;
    std::vector<step> steps;
};
}  // namespace

// After the exit the machine goes through phases. Bytes that were in the pipe at the exit are owed
// and read without a time limit; then a grace runs, limited in time and bytes; then the leftovers
// are ended, what waits at that point is owed in the same way, and a drain with its own limits
// follows before reading stops.
TEST(ReaderMachine, EventOrders)
{
    // In the full-queue order the exit reports 65536 bytes waiting. The reads of 8192 and 57344
    // add up to just that, so the limit changes from none to reader_grace_ms only after the
    // second, and the two waits of 5000 ms cost nothing. In the chatty order 100 bytes are owed:
    // reading 100 + reader_grace_bytes - 1 leaves one byte of grace, and the next byte uses it up.
    const order orders[] = {
        {"a plain run: lines, exit, end of output",
         {{bytes_lines, 100, reader_deliver},
          {delivered, 0, reader_read, none},
          {exited, 0, reader_read, reader_grace_ms},
          {over, 0, reader_end_leftovers},
          {ended, 0, reader_finish}}},
        {"the queue stays full across the script's exit: all it wrote is still read, however long that takes",
         {{bytes_lines, 8192, reader_deliver},
          {refused, 0, reader_wait_room},
          {room, 0, reader_deliver},
          {refused, 0, reader_wait_room},
          {room, 0, reader_deliver},
          {delivered, 0, reader_read, none},
          {exited, 65536, reader_read, none},
          {waited, 5000, reader_read, none},
          {bytes_lines, 8192, reader_deliver},
          {refused, 0, reader_wait_room},
          {room, 0, reader_deliver},
          {delivered, 0, reader_read, none},
          {waited, 5000, reader_read, none},
          {bytes_lines, 57344, reader_deliver},
          {delivered, 0, reader_read, reader_grace_ms},
          {waited, reader_grace_ms, reader_end_leftovers},
          {ended, 0, reader_read, reader_drain_ms},
          {waited, reader_drain_ms, reader_stop_reading},
          {over_line, 0, reader_deliver},
          {refused, 0, reader_wait_room},
          {room, 0, reader_deliver},
          {delivered, 0, reader_finish}}},
        {"the output ends before the script: wait for it, then end its leftovers",
         {{bytes, 10, reader_read, none},
          {over_line, 0, reader_deliver},
          {delivered, 0, reader_wait_script},
          {exited, 0, reader_end_leftovers},
          {ended, 0, reader_finish}}},
        {"a quiet helper holds the pipe: the grace counts only time spent waiting for output",
         {{exited, 0, reader_read, reader_grace_ms},
          {waited, 300, reader_read, reader_grace_ms - 300},
          {bytes_lines, 20, reader_deliver},
          {refused, 0, reader_wait_room},
          {room, 0, reader_deliver},
          {delivered, 0, reader_read, reader_grace_ms - 300},
          {waited, 250, reader_end_leftovers},
          {ended, 0, reader_read, reader_drain_ms},
          {over, 0, reader_finish}}},
        {"a chatty helper: the grace is bounded by bytes too",
         {{exited, 100, reader_read, none},
          {bytes, 100 + reader_grace_bytes - 1, reader_read, reader_grace_ms},
          {bytes, 1, reader_end_leftovers},
          {ended, 4096, reader_read, none},
          {bytes, 4096, reader_read, reader_drain_ms},
          {bytes, reader_drain_bytes, reader_stop_reading},
          {over, 0, reader_finish}}},
        {"a read of no bytes ends nothing: it costs nothing while the script runs or its output is owed, a "
         "millisecond of the grace after",
         {{empty, 0, reader_read, none},
          {bytes_lines, 10, reader_deliver},
          {delivered, 0, reader_read, none},
          {exited, 20, reader_read, none},
          {empty, 0, reader_read, none},
          {bytes, 20, reader_read, reader_grace_ms},
          {empty, 0, reader_read, reader_grace_ms - 1},
          {bytes_lines, 5, reader_deliver},
          {delivered, 0, reader_read, reader_grace_ms - 1},
          {waited, reader_grace_ms - 2, reader_read, 1},
          {empty, 0, reader_end_leftovers},
          {ended, 0, reader_read, reader_drain_ms},
          {empty, 0, reader_read, reader_drain_ms - 1},
          {over, 0, reader_finish}}},
        {"a second exit report changes nothing",
         {{exited, 10, reader_read, none},
          {bytes, 10, reader_read, reader_grace_ms},
          {exited, 5000, reader_read, reader_grace_ms}}},
        {"bytes before the exit count against nothing",
         {{bytes, 10 * reader_grace_bytes, reader_read, none},
          {waited, 10 * reader_grace_ms, reader_read, none},
          {exited, 0, reader_read, reader_grace_ms}}},
    };
    for (const order& o : orders) {
        // Each order gets a new machine, since the state carries over from event to event.
        reader_machine m;
        reader_begin(&m);
        EXPECT_EQ(reader_next(&m), reader_read) << o.name;
        for (size_t i = 0; i < o.steps.size(); ++i) {
            const step& s = o.steps[i];
            apply(&m, s);
            EXPECT_EQ(reader_next(&m), s.next) << o.name << ", step " << i;
            if (s.next == reader_read) {
                EXPECT_EQ(reader_wait_ms(&m), s.wait) << o.name << ", step " << i;
            }
        }
    }
}

// A run played out against a model of the pipe and the window: the script
// writes, exits, and a helper writes on after it; the window takes a block
// only every so often. Whatever the window's pace, every byte the script
// wrote is delivered before the run ends, and the helper cannot keep it open.
TEST(ReaderMachine, EverythingWrittenBeforeTheExitIsDeliveredAtAnyPace)
{
    // A pace of 3 means that the window refuses two offers and takes the third.
    for (int window_pace : {1, 3, 50}) {
        for (uint32_t helper_gap_ms : {0u, 10u, 1000u}) {
            reader_machine m;
            reader_begin(&m);
            // 200 * 8192 + 123 is 1638523 bytes, about 25 times the pipe's 65536, so the script
            // can only finish because the reader keeps emptying the pipe. The odd 123 makes its
            // last block a partial one.
            uint64_t script_bytes = 200 * 8192 + 123, in_pipe = 0, written = 0, read = 0, from_script = 0;
            uint64_t pipe_cap = 65536;
            int offers = 0, steps = 0;
            bool exited_seen = false, finished = false;
            // The step limit turns a machine that never finishes into a failed check instead of a
            // hanging test.
            while (!finished && ++steps < 1000000) {
                // The script fills the pipe as far as it can, then exits.
                uint64_t more = std::min(script_bytes - written, pipe_cap - in_pipe);
                written += more;
                in_pipe += more;
                bool script_gone = written == script_bytes;
                switch (reader_next(&m)) {
                case reader_read: {
                    // The exit is reported once, before the next read, with what the pipe holds at
                    // that moment. Reading first would make the reported count too small. The
                    // break then asks the machine again, as its limits may have changed.
                    if (script_gone && !exited_seen) {
                        exited_seen = true;
                        reader_script_exited(&m, in_pipe);
                        break;
                    }
                    if (in_pipe == 0) {
                        // Nothing waits: the helper writes after a gap.
                        uint32_t limit = reader_wait_ms(&m);
                        uint32_t gap = helper_gap_ms ? helper_gap_ms : 1;
                        // If the limit is shorter than the helper's gap, the wait runs out with
                        // nothing read; otherwise the gap passes and the helper's line arrives. A
                        // gap of 0 is played as 1 ms.
                        if (limit != reader_no_limit && limit < gap) {
                            reader_waited(&m, limit);
                            break;
                        }
                        reader_waited(&m, gap);
                        in_pipe += 100;   // the helper's line
                    }
                    uint64_t got = std::min<uint64_t>(in_pipe, 8192);
                    in_pipe -= got;
                    // The helper writes only into an empty pipe after the script is done, so the
                    // first script_bytes bytes read are the script's and the rest are the
                    // helper's.
                    uint64_t scripts = std::min(got, script_bytes - from_script);
                    from_script += scripts;
                    read += got;
                    reader_bytes_read(&m, got, 1);
                    break;
                }
                case reader_deliver:
                    // A refused block is not lost: the machine waits for room and offers it again,
                    // which counts as a new offer.
                    if (++offers % window_pace == 0)
                        reader_delivered(&m);
                    else
                        reader_refused(&m);
                    break;
                case reader_wait_room: reader_room(&m); break;
                case reader_wait_script: reader_script_exited(&m, in_pipe); exited_seen = true; break;
                // The model's helper goes on writing even after this, so the drain's limits have
                // to end the run.
                case reader_end_leftovers: reader_leftovers_ended(&m, 0); break;
                case reader_stop_reading: reader_output_over(&m, 0); break;
                case reader_finish: finished = true; break;
                }
            }
            SCOPED_TRACE("pace " + std::to_string(window_pace) + ", helper gap " + std::to_string(helper_gap_ms));
            EXPECT_TRUE(finished);
            EXPECT_EQ(from_script, script_bytes);
            // A read is counted after it was made and may pass a limit, hence one block of 8192 on
            // top of the two byte limits.
            EXPECT_LE(read - from_script, (uint64_t)reader_grace_bytes + reader_drain_bytes + 8192);
        }
    }
}

// A helper that writes nothing, over and over, after the script's exit: the
// reads come back at once, with no bytes and no time measured, and still the
// run goes on to end the leftovers within the grace's count of reads.
TEST(ReaderMachine, EmptyReadsCannotHoldTheRunOpen)
{
    reader_machine m;
    reader_begin(&m);
    // Nothing is owed at the exit, so the grace starts at once.
    reader_script_exited(&m, 0);
    int reads = 0;
    // The bound on reads lets a machine that never moves on fail below instead of looping forever.
    while (reader_next(&m) == reader_read && reads <= reader_grace_ms) {
        // Each empty read costs one millisecond of the grace and the wait of 0 adds nothing, so
        // exactly reader_grace_ms reads use it up.
        reader_read_empty(&m);
        reader_waited(&m, 0);
        ++reads;
    }
    EXPECT_EQ(reader_next(&m), reader_end_leftovers);
    EXPECT_EQ(reads, reader_grace_ms);
}
