/*
 * Decides the reader's next action from flags and counters alone: reader_next only looks, and the
 * other functions record what came of it. Completed lines go before everything else. Once the
 * script has exited, the bytes then waiting are read in full, and later ones only within a budget
 * of bytes and time. When that is spent, the leftovers are ended, which sets a second debt and
 * budget, and after those reading stops.
 */
#include "setup/reader_machine.h"

void reader_begin(reader_machine* m)
{
    *m = reader_machine();
}

reader_action reader_next(const reader_machine* m)
{
    if (m->lines_waiting)
        return m->queue_full ? reader_wait_room : reader_deliver;
    if (m->output_over) {
        if (!m->script_exited)
            return reader_wait_script;
        return m->leftovers_ended ? reader_finish : reader_end_leftovers;
    }
    if (!m->script_exited || m->owed_bytes > 0)
        return reader_read;
    if (m->bytes_left > 0 && m->ms_left > 0)
        return reader_read;
    return m->leftovers_ended ? reader_stop_reading : reader_end_leftovers;
}

uint32_t reader_wait_ms(const reader_machine* m)
{
    if (!m->script_exited || m->owed_bytes > 0)
        return reader_no_limit;
    return m->ms_left;
}

void reader_bytes_read(reader_machine* m, uint64_t count, int lines_completed)
{
    if (lines_completed)
        m->lines_waiting = 1;
    if (!m->script_exited)
        return;
    // With 100 bytes owed and 300 read, 100 settle the debt and 200 come off bytes_left, which
    // stops at zero instead of wrapping.
    uint64_t owed = count < m->owed_bytes ? count : m->owed_bytes;
    m->owed_bytes -= owed;
    uint64_t beyond = count - owed;
    m->bytes_left -= beyond < m->bytes_left ? beyond : m->bytes_left;
}

void reader_read_empty(reader_machine* m)
{
    // Counts as one millisecond, so that a row of empty reads uses up the time once nothing is
    // owed.
    reader_waited(m, 1);
}

void reader_waited(reader_machine* m, uint32_t ms)
{
    if (!m->script_exited || m->owed_bytes > 0)
        return;   // waiting for the script, or for what it wrote: never bounded
    m->ms_left -= ms < m->ms_left ? ms : m->ms_left;
}

// From here on, what waits now is owed, and what comes later is bounded.
static void owe(reader_machine* m, uint64_t waiting, uint64_t bytes, uint32_t ms)
{
    m->owed_bytes = waiting;
    m->bytes_left = bytes;
    m->ms_left = ms;
}

void reader_script_exited(reader_machine* m, uint64_t waiting)
{
    // A second report must not refill the budget.
    if (m->script_exited)
        return;
    m->script_exited = 1;
    owe(m, waiting, reader_grace_bytes, reader_grace_ms);
}

void reader_output_over(reader_machine* m, int lines_completed)
{
    m->output_over = 1;
    if (lines_completed)
        m->lines_waiting = 1;
}

void reader_leftovers_ended(reader_machine* m, uint64_t waiting)
{
    m->leftovers_ended = 1;
    owe(m, waiting, reader_drain_bytes, reader_drain_ms);
}

void reader_delivered(reader_machine* m)
{
    m->lines_waiting = 0;
    m->queue_full = 0;
}

void reader_refused(reader_machine* m)
{
    m->queue_full = 1;
}

void reader_room(reader_machine* m)
{
    m->queue_full = 0;
}
