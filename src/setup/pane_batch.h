// The output pane's text, kept here exactly as adding every shown line to the
// pane one by one would leave it, cut-backs included. Putting text into an
// edit control costs a layout and a repaint each time, so the control is only
// brought up to date now and then: at once while lines trickle in, at most
// every pane_batch_interval_ms while a flood runs (lines keep waiting), and
// whenever the window has caught up. Each update makes the control hold
// exactly this text, with the fewest edits: a cut at its start and an
// addition at its end, or, once the control's text has been cut away
// entirely, the whole text at once.
#pragma once
#include "setup/line_protocol.h"
#include <stddef.h>
#include <stdint.h>

enum {
    // At most 60000 characters before a line is added (more are cut back
    // first), then the longest shown line, its CR LF and a terminator.
    pane_batch_chars = pane_trim_above + protocol_text_chars + 2,
    pane_batch_interval_ms = 250,   // longest the control lags while lines keep coming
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

// The edits that bring the control up to date, which the caller then makes;
// from here on the control counts as holding the text.
pane_update pane_batch_update(pane_batch* batch);
