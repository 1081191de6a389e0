// The output pane's text, kept here exactly as adding every shown line to the
// pane one by one would leave it, cut-backs included. Putting text into an
// edit control costs a layout and a repaint each time (tens of milliseconds
// under Wine once the control holds much), so the control is only brought up
// to date now and then: while lines keep waiting for the window (a flood) at
// most every pane_batch_interval_ms, and after an update that took long the
// control rests for a time that grows with what it took, so that the window
// keeps answering and keeps up with the output. Once the window has caught
// up, the control is brought up to date as soon as its rest is over. Each
// update makes the control hold exactly this text, with the fewest edits: a
// cut at its start and an addition at its end, or, once the control's text
// has been cut away entirely, the whole text at once.
#pragma once
#include "setup/line_protocol.h"
#include <stddef.h>
#include <stdint.h>

enum {
    // At most 60000 characters before a line is added (more are cut back
    // first), then the longest shown line, its CR LF and a terminator.
    pane_batch_chars = pane_trim_above + protocol_text_chars + 2,
    pane_batch_interval_ms = 250,   // shortest lag of the control while lines keep coming
    // After an update, the control rests for a time that grows with what
    // the update took: not at all up to pane_free_update_ms, then
    // pane_rest_factor times as long as it took beyond that, and steeper
    // still for what it took beyond pane_stall_ms, a stall of the window
    // that must stay rare.
    pane_free_update_ms = 10,
    pane_rest_factor = 20,
    pane_stall_ms = 50,
    pane_stall_rest_factor = 80,
    pane_longest_rest_ms = 10000,
};

struct pane_batch {
    wchar_t text[pane_batch_chars];   // the pane's text: the shown lines, each ended by CR LF
    size_t length;                    // characters in text
    // Positions in the run of every character ever shown, counted from the
    // first: text starts at dropped (what the cut-backs removed before it);
    // the control holds shown_from up to shown_to.
    uint64_t dropped;
    uint64_t shown_from;
    uint64_t shown_to;
};

// What to do to the control so that it holds text: either set the whole
// text, or remove cut characters from its start, put the caret at keep (its
// length then) and add append there.
struct pane_update {
    int replace;
    size_t cut;
    size_t keep;
    const wchar_t* append;   // zero-terminated; empty when nothing is new
};

// An empty pane, and an empty control.
void pane_batch_begin(pane_batch* batch);

// The rule itself, on a caller's text of length characters (room for
// pane_batch_chars): a text that holds more than 60000 characters loses its
// first 20000, then the line (at most protocol_text_chars - 1 characters are
// taken) and CR LF are added. Returns the new length; the text stays
// zero-terminated.
size_t pane_add_line(wchar_t* text, size_t length, const wchar_t* line);

// Adds one shown line to the pane's text (pane_add_line); the control is not
// touched.
void pane_batch_add(pane_batch* batch, const wchar_t* line);

// Whether the control lags behind the text.
int pane_batch_waiting(const pane_batch* batch);

// How long the control rests after an update that took took_ms.
uint64_t pane_rest_ms(uint64_t took_ms);

// Milliseconds until the control, lagging behind the text since
// lagging_since and resting until rest_until, is due for an update: 0 when
// due now. While lines wait for the window it waits at least
// pane_batch_interval_ms from lagging_since. All times in ms on one clock.
uint64_t pane_update_wait(uint64_t now, uint64_t lagging_since, uint64_t rest_until, int lines_waiting);

// The edits that bring the control up to date, which the caller then makes;
// from here on the control counts as holding the text.
pane_update pane_batch_update(pane_batch* batch);
