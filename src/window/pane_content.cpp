#include "window/pane_content.h"
#include <wchar.h>

size_t pane_chars_to_remove(size_t length)
{
    return length > pane_trim_above ? pane_trim_chars : 0;
}

void pane_content_begin(pane_content* content)
{
    content->text[0] = L'\0';
    content->length = 0;
    content->dropped = 0;
    content->shown_from = 0;
    content->shown_to = 0;
}

size_t pane_add_line(wchar_t* text, size_t length, const wchar_t* line)
{
    size_t remove = pane_chars_to_remove(length);
    if (remove > 0) {
        length -= remove;
        // The two ranges can overlap, hence wmemmove. The old zero is not moved, since a new one
        // is written after the line.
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

void pane_content_add(pane_content* content, const wchar_t* line)
{
    size_t before = content->length;
    size_t n = wcsnlen(line, protocol_text_chars - 1);
    content->length = pane_add_line(content->text, content->length, line);
    content->dropped += before + n + 2 - content->length;
}

int pane_content_waiting(const pane_content* content)
{
    // The front counts too: a control that shows only the newest lines, or still holds text
    // trimmed here, is waiting even when its end is up to date.
    return content->shown_from != content->dropped || content->shown_to != content->dropped + content->length;
}

int pane_content_behind(const pane_content* content)
{
    return content->shown_to != content->dropped + content->length;
}

pane_update pane_content_update(pane_content* content)
{
    pane_update update = {0, 0, 0, content->text + content->length, content->length};
    if (content->shown_from <= content->dropped && content->dropped <= content->shown_to) {
        update.cut = (size_t)(content->dropped - content->shown_from);
        update.keep = (size_t)(content->shown_to - content->dropped);
        update.append = content->text + update.keep;
    }
    // Once the control's whole text is cut away, or it shows only the
    // newest lines, one replacement does it; so it does when a cut would
    // have the control lay out more than a step's text again.
    int costly_cut = update.cut > 0 && update.keep > (size_t)pane_step_chars;
    if ((update.keep == 0 && content->shown_from != content->dropped) || costly_cut) {
        update.replace = 1;
        update.cut = 0;
        update.append = content->text;
    }
    content->shown_from = content->dropped;
    content->shown_to = content->dropped + content->length;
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
    // A quarter more than the view holds: 40 rows of 100 columns give 4000, then 5000, before the
    // two limits apply.
    chars += chars / 4;
    if (chars < (size_t)pane_least_tail_chars)
        return pane_least_tail_chars;
    return chars > (size_t)pane_tail_chars ? (size_t)pane_tail_chars : chars;
}

pane_update pane_content_update_newest(pane_content* content, size_t tail)
{
    uint64_t end = content->dropped + content->length;
    int little = content->shown_to >= content->dropped && end - content->shown_to <= tail;
    // What the control keeps behind a cut is laid out again: a costly cut
    // is left to the whole update, and the newest lines shown meanwhile.
    if (little && content->shown_from <= content->dropped &&
        (content->shown_from == content->dropped || content->shown_to - content->dropped <= (uint64_t)pane_step_chars))
        return pane_content_update(content);
    // The control shows newest lines still in the text: add the new ones.
    if (little && end - content->shown_from <= 2 * (uint64_t)tail) {
        size_t keep = (size_t)(content->shown_to - content->shown_from);
        pane_update update = {0, 0, keep, content->text + (content->shown_to - content->dropped),
                              (size_t)(end - content->shown_from)};
        content->shown_to = end;
        return update;
    }
    // The newest whole lines: the text ends with a line end.
    size_t from = content->length > tail ? content->length - tail : 0;
    while (from > 0 && content->text[from - 1] != L'\n')
        ++from;
    if (from == content->length && from > 0) {   // the newest line alone is longer: it whole
        from -= 2;
        while (from > 0 && content->text[from - 1] != L'\n')
            --from;
    }
    content->shown_from = content->dropped + from;
    content->shown_to = end;
    pane_update update = {1, 0, 0, content->text + from, content->length - from};
    return update;
}

uint64_t pane_rest_ms(uint64_t work_ms, uint64_t took_ms)
{
    uint64_t longer = work_ms > took_ms ? work_ms : took_ms;
    if (longer > pane_longest_rest_ms / pane_rest_factor)
        return pane_longest_rest_ms;
    return longer * pane_rest_factor;
}

pane_due pane_update_due(const pane_content* content, const pane_times* times, uint64_t now, int lines_waiting)
{
    uint64_t at = times->rest_until;
    uint64_t paused = times->newest_line + pane_pause_ms;
    pane_due due = {pane_never, 0};
    if (pane_content_behind(content)) {
        if (lines_waiting && times->lagging_since + pane_least_lag_ms > at)
            at = times->lagging_since + pane_least_lag_ms;
        // A pause can cut the rest short: with rest_until at 1400 and the pause complete at 1100,
        // the newest lines are due at 1100.
        if (!lines_waiting && paused < at)
            at = paused;
    } else if (!lines_waiting) {
        // The end is up to date, so only the front can differ. The whole text waits for both the
        // rest and the pause, whichever ends later. Text shown in full is not told apart here:
        // callers ask pane_content_waiting first.
        due.whole = 1;
        if (paused > at)
            at = paused;
    } else {
        // More lines are about to change the text, so wait stays pane_never and no whole update is
        // made now.
        return due;
    }
    due.wait = now >= at ? 0 : at - now;
    return due;
}

size_t pane_piece_end(const wchar_t* text, size_t length, size_t from)
{
    if (length - from <= (size_t)pane_step_chars)
        return length;
    size_t end = from + pane_step_chars;
    for (size_t i = end; i > from; --i) {
        if (text[i - 1] == L'\n')
            return i;
    }
    if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)   // a high surrogate stays with its low one
        --end;
    return end;
}
