/*
 * Keeps the newest part of a growing text in one buffer and works out the edits that bring a
 * control's copy in line with it. Positions count characters since pane_batch_begin: text holds
 * dropped up to dropped + length, the control shown_from up to shown_to. Adding a line moves the
 * first range and an update moves the second, so the caller must carry out each update it gets.
 */
#include "window/pane_batch.h"
#include <wchar.h>

size_t pane_chars_to_remove(size_t length)
{
    return length > pane_trim_above ? pane_trim_chars : 0;
}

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
    // Trimming comes before the line is added, so the text can end above pane_trim_above by one
    // line; the buffer needs room for that line, its line end and the zero.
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
    // The same limit as in pane_add_line; a different one would put dropped out of step with the
    // text.
    size_t n = wcsnlen(line, protocol_text_chars - 1);
    batch->length = pane_add_line(batch->text, batch->length, line);
    // What was there plus what came, less what is left: 100 characters and a line of 10 that give
    // 112 add 0, and after a trim exactly the removed characters are added.
    batch->dropped += before + n + 2 - batch->length;
}

int pane_batch_waiting(const pane_batch* batch)
{
    return batch->shown_from != batch->dropped || batch->shown_to != batch->dropped + batch->length;
}

int pane_batch_behind(const pane_batch* batch)
{
    return batch->shown_to != batch->dropped + batch->length;
}

pane_update pane_batch_update(pane_batch* batch)
{
    pane_update update = {0, 0, 0, batch->text + batch->length, batch->length};
    if (batch->shown_from <= batch->dropped && batch->dropped <= batch->shown_to) {
        // If the control shows 0 to 100 and the text holds 30 to 120, then 30 are cut, 70 kept and
        // the last 20 appended.
        update.cut = (size_t)(batch->dropped - batch->shown_from);
        update.keep = (size_t)(batch->shown_to - batch->dropped);
        update.append = batch->text + update.keep;
    }
    // Once the control's whole text is cut away, or it shows only the
    // newest lines, one replacement does it.
    if (update.keep == 0 && batch->shown_from != batch->dropped) {
        update.replace = 1;
        update.cut = 0;
        update.append = batch->text;
    }
    // Marked as shown before the control is edited. append points into text, so the edit has to be
    // made before the next line is added.
    batch->shown_from = batch->dropped;
    batch->shown_to = batch->dropped + batch->length;
    return update;
}

size_t pane_tail_for_view(long rows, long columns)
{
    if (rows <= 0 || columns <= 0)
        return pane_least_tail_chars;
    // Both are a window's size in pixels over a character's at most: no
    // overflow, but the product is bounded first all the same.
    if (rows > pane_tail_chars || columns > pane_tail_chars)
        return pane_tail_chars;
    size_t chars = (size_t)rows * (size_t)columns;
    chars += chars / 4;
    if (chars < (size_t)pane_least_tail_chars)
        return pane_least_tail_chars;
    return chars > (size_t)pane_tail_chars ? (size_t)pane_tail_chars : chars;
}

pane_update pane_batch_update_newest(pane_batch* batch, size_t tail)
{
    uint64_t end = batch->dropped + batch->length;
    int little = batch->shown_to >= batch->dropped && end - batch->shown_to <= tail;
    if (little && batch->shown_from <= batch->dropped)
        return pane_batch_update(batch);
    // The control shows newest lines still in the text: add the new ones.
    if (little && end - batch->shown_from <= 2 * (uint64_t)tail) {
        // With a tail of 1000, a control showing 5000 to 5900 and an end at 6200: 300 are new and
        // 1200 in all, within 2000, so 900 are kept and 300 appended.
        size_t keep = (size_t)(batch->shown_to - batch->shown_from);
        pane_update update = {0, 0, keep, batch->text + (batch->shown_to - batch->dropped),
                              (size_t)(end - batch->shown_from)};
        batch->shown_to = end;
        return update;
    }
    // The newest whole lines: the text ends with a line end.
    size_t from = batch->length > tail ? batch->length - tail : 0;
    while (from > 0 && batch->text[from - 1] != L'\n')
        ++from;
    if (from == batch->length && from > 0) {   // the newest line alone is longer: it whole
        // Steps back over the last line's own \r\n, or the search would stop there at once with
        // nothing to show.
        from -= 2;
        while (from > 0 && batch->text[from - 1] != L'\n')
            --from;
    }
    batch->shown_from = batch->dropped + from;
    batch->shown_to = end;
    pane_update update = {1, 0, 0, batch->text + from, batch->length - from};
    return update;
}

uint64_t pane_rest_ms(uint64_t work_ms)
{
    if (work_ms > pane_longest_rest_ms / pane_rest_factor)
        return pane_longest_rest_ms;
    return work_ms * pane_rest_factor;
}

pane_due pane_update_due(const pane_batch* batch, const pane_times* times, uint64_t now, int lines_waiting)
{
    uint64_t at = times->rest_until;
    uint64_t paused = times->newest_line + pane_pause_ms;
    pane_due due = {pane_never, 0};
    if (pane_batch_behind(batch)) {
        // While lines wait, the update is held until the lag has lasted pane_batch_interval_ms, so
        // that lines arriving meanwhile share it; a rest that ends later still counts.
        if (lines_waiting && times->lagging_since + pane_batch_interval_ms > at)
            at = times->lagging_since + pane_batch_interval_ms;
        if (!lines_waiting && paused < at)
            at = paused;
    } else if (!lines_waiting) {
        due.whole = 1;
        if (paused > at)
            at = paused;
    } else {
        return due;
    }
    due.wait = now >= at ? 0 : at - now;
    return due;
}
