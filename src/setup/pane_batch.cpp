/*
 * Keeps the pane's text in a buffer and counts positions over all characters ever shown, so that
 * comparing the control's range with the buffer's gives the edit between them. Adding lines
 * changes only the buffer; pane_batch_update works out the edit and records it as made, so the
 * caller must carry out each one.
 */
#include "setup/pane_batch.h"
#include <wchar.h>

void pane_batch_begin(pane_batch* batch)
{
    batch->text[0] = L'\0';
    batch->length = 0;
    batch->dropped = 0;
    batch->shown_from = 0;
    batch->shown_to = 0;
}

size_t pane_add_line(wchar_t* text, size_t length, const wchar_t* line)
{
    size_t remove = pane_chars_to_remove(length);
    if (remove > 0) {
        length -= remove;
        wmemmove(text, text + remove, length);
    }
    size_t n = wcsnlen(line, protocol_text_chars - 1);
    wmemcpy(text + length, line, n);
    length += n;
    text[length++] = L'\r';
    text[length++] = L'\n';
    text[length] = L'\0';
    return length;
}

void pane_batch_add(pane_batch* batch, const wchar_t* line)
{
    size_t before = batch->length;
    size_t n = wcsnlen(line, protocol_text_chars - 1);
    batch->length = pane_add_line(batch->text, batch->length, line);
    // What went in less what is left was cut: 60001 characters and a line of 10 leave 40013, so
    // dropped grows by 60001 + 12 - 40013 = 20000.
    batch->dropped += before + n + 2 - batch->length;
}

int pane_batch_waiting(const pane_batch* batch)
{
    return batch->shown_from != batch->dropped || batch->shown_to != batch->dropped + batch->length;
}

pane_update pane_batch_update(pane_batch* batch)
{
    pane_update update = {0, 0, 0, batch->text + batch->length};
    if (batch->shown_from <= batch->dropped && batch->dropped <= batch->shown_to) {
        // If the control holds 0 to 100 and the text now covers 30 to 120, cut is 30, keep is 70,
        // and the 20 characters from text + 70 are appended.
        update.cut = (size_t)(batch->dropped - batch->shown_from);
        update.keep = (size_t)(batch->shown_to - batch->dropped);
        update.append = batch->text + update.keep;
    }
    // Once the control's whole text is cut away, one replacement does it.
    if (update.keep == 0 && batch->shown_from != batch->dropped) {
        update.replace = 1;
        update.cut = 0;
        update.append = batch->text;
    }
    batch->shown_from = batch->dropped;
    batch->shown_to = batch->dropped + batch->length;
    return update;
}

uint64_t pane_rest_ms(uint64_t took_ms)
{
    if (took_ms <= pane_free_update_ms)
        return 0;
    // An update of 60 ms rests 50 * 20 = 1000 ms, and the 10 ms beyond the stall limit add 10 * 60
    // = 600, so 1600 in all.
    uint64_t rest = (took_ms - pane_free_update_ms) * pane_rest_factor;
    if (took_ms > pane_stall_ms)
        rest += (took_ms - pane_stall_ms) * (pane_stall_rest_factor - pane_rest_factor);
    if (rest > pane_longest_rest_ms)
        rest = pane_longest_rest_ms;
    return rest;
}

uint64_t pane_update_wait(uint64_t now, uint64_t lagging_since, uint64_t rest_until, int lines_waiting)
{
    uint64_t due = rest_until;
    if (lines_waiting && lagging_since + pane_batch_interval_ms > due)
        due = lagging_since + pane_batch_interval_ms;
    return now >= due ? 0 : due - now;
}
